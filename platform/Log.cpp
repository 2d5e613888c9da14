/*
 * Collects log lines in one shared state. Every level goes through append(), which keeps the line
 * in memory, then echoes it to standard error if asked, and last writes it to the log file if one
 * is open. The query methods look only at the lines in memory, so they miss those already dropped
 * or cleared.
 */
#include "platform/Log.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/Clock.h"

namespace engine {
namespace {
// unique_ptr calls this only for a non-null handle, so fclose never gets null.
struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
struct LogState {
    std::vector<LogLine> lines;
    bool echo = false;
    size_t capacity = 100000;
    std::unique_ptr<std::FILE, CloseFile> file;
    std::string filePath;
};
LogState& state() {
    static LogState s;
    return s;
}
const char* prefixOf(LogLevel level) {
    return level == LogLevel::Error ? "[error] " : level == LogLevel::Warning ? "[warning] " : "";
}
// Needs an open file, which append() checks first.
void writeToFile(LogState& s, LogLevel level, const std::string& text) {
    std::time_t t = static_cast<std::time_t>(Clock::utcNow());
    std::tm utc{};
    char stamp[32] = "unknown time";
    if (gmtime_r(&t, &utc)) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    // Flushed line by line, so the last lines before a crash have already left the process's
    // buffer.
    if (std::fprintf(s.file.get(), "%s %s%s\n", stamp, prefixOf(level), text.c_str()) < 0 ||
        std::fflush(s.file.get()) != 0) {
        // A full disk must not stop the game; say it once where the player can see it.
        std::fprintf(stderr, "[error] Cannot write the log file %s; it is closed\n", s.filePath.c_str());
        // With the handle empty, append() skips the file from now on, while memory and echo carry
        // on.
        s.file.reset();
    }
}
void append(LogLevel level, const std::string& text) {
    auto& s = state();
    // Dropping half at once keeps the costly shift of the vector rare: at 100000 lines the oldest
    // 50000 go.
    if (s.lines.size() >= s.capacity) s.lines.erase(s.lines.begin(), s.lines.begin() + static_cast<long>(s.capacity / 2));
    s.lines.push_back({level, text});
    if (s.echo) std::fprintf(stderr, "%s%s\n", prefixOf(level), text.c_str());
    if (s.file) writeToFile(s, level, text);
}
}  // namespace

void Debug::Log(const std::string& text) { append(LogLevel::Info, text); }
void Debug::LogWarning(const std::string& text) { append(LogLevel::Warning, text); }
void Debug::LogError(const std::string& text) { append(LogLevel::Error, text); }
// This is the live vector; logging another line may invalidate iterators and references into it.
const std::vector<LogLine>& Debug::lines() { return state().lines; }
bool Debug::contains(const std::string& fragment) { return count(fragment) > 0; }
size_t Debug::count(const std::string& fragment) {
    size_t n = 0;
    for (const auto& l : state().lines)
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}
void Debug::clear() { state().lines.clear(); }
void Debug::setEcho(bool echoToStderr) { state().echo = echoToStderr; }
bool Debug::setLogFile(const std::string& path) {
    auto& s = state();
    // The old file is closed even if the new one then fails to open.
    s.file.reset();
    s.filePath = path;
    if (path.empty()) return true;
    s.file.reset(std::fopen(path.c_str(), "a"));
    return s.file != nullptr;
}
// At least 2, since a capacity of 1 would halve to 0 and append() would drop nothing.
void Debug::setCapacity(size_t maxLines) { state().capacity = maxLines < 2 ? 2 : maxLines; }

}  // namespace engine
