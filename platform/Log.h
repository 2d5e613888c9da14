#pragma once
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// The game's debug log. Lines are kept in memory so tests can read them, echoed to standard
// error when the executable asks for it, and appended to a log file when one is set.
class Debug {
public:
    static void Log(const std::string& text);
    static void LogWarning(const std::string& text);
    static void LogError(const std::string& text);

    static const std::vector<LogLine>& lines();
    static bool contains(const std::string& fragment);
    static size_t count(const std::string& fragment);
    static void clear();
    static void setEcho(bool echoToStderr);
    // Appends every later line to the file, each behind its UTC time ("2024-05-01T12:34:56Z "),
    // flushed as it is written. An empty path closes the file. False when it cannot be opened.
    static bool setLogFile(const std::string& path);
    // Lines beyond this many are dropped from the front so a long run cannot grow without bound.
    static void setCapacity(size_t maxLines);
};

}  // namespace engine
