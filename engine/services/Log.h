#pragma once
// The engine's log: information, warning and error lines, UTF-8. Every line goes to the console
// (spdlog) and to every listener, which is how traces and tests read it.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level); // "info", "warning", "error"

class Log {
public:
    using Listener = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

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
