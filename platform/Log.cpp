#include "platform/Log.h"

#include <cstdio>

namespace engine {
namespace {
struct LogState {
    std::vector<LogLine> lines;
    bool echo = false;
    size_t capacity = 100000;
};
LogState& state() {
    static LogState s;
    return s;
}
void append(LogLevel level, const std::string& text) {
    auto& s = state();
    if (s.lines.size() >= s.capacity) s.lines.erase(s.lines.begin(), s.lines.begin() + static_cast<long>(s.capacity / 2));
    s.lines.push_back({level, text});
    if (s.echo) {
        const char* prefix = level == LogLevel::Error ? "[error] " : level == LogLevel::Warning ? "[warning] " : "";
        std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
    }
}
}  // namespace

void Debug::Log(const std::string& text) { append(LogLevel::Info, text); }
void Debug::LogWarning(const std::string& text) { append(LogLevel::Warning, text); }
void Debug::LogError(const std::string& text) { append(LogLevel::Error, text); }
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
void Debug::setCapacity(size_t maxLines) { state().capacity = maxLines < 2 ? 2 : maxLines; }

}  // namespace engine
