#pragma once
// The engine's log: information, warning and error lines, UTF-8. Every line goes to the console
// (spdlog) and to every listener, which is how traces and tests read it.
#include <spdlog/fmt/fmt.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

/// Names the node a line is about, the one way components do it: formats as `kind "name"`
/// (weapon "Red", enemy "Enemy 2"); a kind such as "Animator on" gives `Animator on "Rig"`.
/// `Log::Warning(About{...}, fmt, args...)` writes `kind "name": problem`.
struct About {
    std::string_view kind;
    std::string name;
};

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level); // "info", "warning", "error"

class Log {
public:
    using Listener = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    /// The same lines formatted by fmt: `Log::Warning("{}: no such node", path)`.
    template <class... Args>
    requires(sizeof...(Args) > 0) static void Info(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    requires(sizeof...(Args) > 0) static void Warning(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    requires(sizeof...(Args) > 0) static void Error(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
    }
    /// A warning about one node: `kind "name": problem`.
    template <class... Args>
    static void Warning(const About& about, fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Warning, fmt::format("{} \"{}\": {}", about.kind, about.name,
                                             fmt::format(format, std::forward<Args>(args)...)));
    }

    /// Warns and gives `result` back, for the exit of a call that cannot go on:
    /// `if (!gun) return Log::Warned(nullptr, "{}: no gun", caller);`
    template <class Result, class... Args>
    [[nodiscard]] static Result Warned(Result result, fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
        return result;
    }

    /// Adds a listener; returns a token for RemoveListener.
    static int AddListener(Listener listener);
    static void RemoveListener(int token);

    /// Console output on or off (listeners always receive lines).
    static void SetConsole(bool on);

    /// While one lives, lines are about the machine rather than the game (the audio device, a
    /// controller plugged in, a screenshot file): a replay recorder keeps them to say them again,
    /// since a replay elsewhere meets another machine. Nests; `on = false` marks the game's own.
    class MachineLines {
    public:
        explicit MachineLines(bool on = true);
        ~MachineLines();
        MachineLines(const MachineLines&) = delete;
        MachineLines& operator=(const MachineLines&) = delete;

    private:
        bool previous_;
    };
    /// True while the line being written is about the machine.
    static bool AboutMachine();
};

} // namespace engine

template <>
struct fmt::formatter<engine::About> : fmt::formatter<std::string_view> {
    template <class FormatContext>
    auto format(const engine::About& about, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{} \"{}\"", about.kind, about.name);
    }
};
