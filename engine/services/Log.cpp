/*
 * Sends each line to the console through spdlog and then to the registered listeners, with Write
 * as the single path for every level. The listeners, the console switch and the machine-lines flag
 * are process-wide state.
 */
#include "engine/services/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <utility>
#include <vector>

namespace engine {
namespace {

struct LogState {
    std::vector<std::pair<int, Log::Listener>> listeners;
    int nextToken = 1;
    bool console = true;
    std::shared_ptr<spdlog::logger> logger;
    bool writing = false;
};

LogState& State() {
    static LogState state;
    return state;
}

spdlog::logger& Logger() {
    LogState& s = State();
    // Made by the first console line, then kept: spdlog registers the name and throws if it is
    // created twice.
    if (!s.logger) {
        s.logger = spdlog::stderr_color_mt("prismgun");
        s.logger->set_pattern("[%l] %v");
    }
    return *s.logger;
}

} // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "info";
}

void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Log::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    if (s.console) {
        switch (level) {
        case LogLevel::Info:
            // The text goes in as an argument, so braces inside it are not read as format fields.
            Logger().info("{}", text);
            break;
        case LogLevel::Warning:
            Logger().warn("{}", text);
            break;
        case LogLevel::Error:
            Logger().error("{}", text);
            break;
        }
    }
    // A listener that logs must not recurse into itself.
    if (s.writing) {
        // A line logged from inside a listener has reached the console by now, but no listener
        // gets it.
        return;
    }
    s.writing = true;
    // Copy: a listener may add or remove listeners.
    auto listeners = s.listeners;
    // Adding or removing listeners here takes effect from the next line.
    for (auto& [token, fn] : listeners) {
        fn(level, text);
    }
    s.writing = false;
}

int Log::AddListener(Listener listener) {
    LogState& s = State();
    // Tokens count up and are not reused, so an old token cannot remove a newer listener.
    const int token = s.nextToken++;
    s.listeners.emplace_back(token, std::move(listener));
    return token;
}

void Log::RemoveListener(int token) {
    auto& l = State().listeners;
    std::erase_if(l, [token](const auto& p) { return p.first == token; });
}

void Log::SetConsole(bool on) {
    State().console = on;
}

namespace {
bool g_aboutMachine = false;
}

// Saving the former value lets scopes nest, provided they end in reverse order of creation.
Log::MachineLines::MachineLines(bool on) : previous_(g_aboutMachine) {
    g_aboutMachine = on;
}

Log::MachineLines::~MachineLines() {
    g_aboutMachine = previous_;
}

bool Log::AboutMachine() {
    return g_aboutMachine;
}

} // namespace engine
