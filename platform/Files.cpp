/*
 * Keeps the application's process-wide settings and offers whole-file reading and writing. The
 * Application functions share one AppState: the folders, the quit flag that Engine::run checks
 * before each frame, the store link scheme and the links opened so far. A link passes through
 * acceptableURL before openURL records it, and setStoreScheme changes what that check lets
 * through. The state has no lock.
 */
#include "platform/Files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <fcntl.h>

#include "platform/Log.h"

namespace engine {
namespace fs = std::filesystem;
namespace {
// The colon is part of the scheme, so a prefix match cannot stop in the middle of a longer scheme
// name.
constexpr const char* kDefaultStoreScheme = "market:";
constexpr size_t kMaxURLLength = 2048;

struct AppState {
    std::string dataPath;
    std::string assetsPath = VANTORIA_ASSET_DIR;
    bool quit = false;
    std::vector<std::string> openedURLs;
    std::string storeScheme = kDefaultStoreScheme;
};
AppState& state() {
    static AppState s;
    return s;
}
}  // namespace

std::optional<std::string> Application::defaultDataPath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/vantoria";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/vantoria";
    return std::nullopt;
}

const std::string& Application::persistentDataPath() {
    auto& s = state();
    // Only a program that never chose a folder gets here; the game itself refuses to start without one.
    if (s.dataPath.empty()) setPersistentDataPath(defaultDataPath().value_or("./vantoria-data"));
    return s.dataPath;
}

bool Application::setPersistentDataPath(const std::string& dir) {
    // Stored before the folder is checked, so the new path stays in force even when this returns
    // false.
    state().dataPath = dir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        Debug::LogError("Cannot create data folder " + dir + ": " + ec.message());
        return false;
    }
    if (!fs::is_directory(dir, ec)) {
        Debug::LogError("Data folder " + dir + " is not a folder");
        return false;
    }
    return true;
}

const std::string& Application::assetsPath() { return state().assetsPath; }
void Application::setAssetsPath(const std::string& dir) { state().assetsPath = dir; }
const std::string& Application::version() {
    static const std::string v = "1.56.0";
    return v;
}
const std::string& Application::bundleIdentifier() {
    static const std::string id = "com.vantoria.ride";
    return id;
}
void Application::quit() { state().quit = true; }
bool Application::quitRequested() { return state().quit; }
void Application::resetQuit() { state().quit = false; }

namespace {
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower(s[i]) != lower(prefix[i])) return false;
    return true;
}

// Bytes are compared unsigned, so those from 0x80 up, as in UTF-8 text, pass.
bool plainText(const std::string& s) {
    for (unsigned char c : s)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}
}  // namespace

bool Application::acceptableURL(const std::string& url, bool storeLinkAllowed) {
    if (url.empty() || url.size() > kMaxURLLength || !plainText(url)) return false;
    if (startsWithNoCase(url, "https://")) {
        size_t hostEnd = url.find_first_of("/?#", 8);
        return (hostEnd == std::string::npos ? url.size() : hostEnd) > 8;
    }
    const std::string& store = state().storeScheme;
    // The size test refuses a bare scheme with nothing after it.
    return storeLinkAllowed && startsWithNoCase(url, store) && url.size() > store.size();
}

bool Application::openURL(const std::string& url) {
    if (!acceptableURL(url, true)) {
        // The refused text goes to the log, so it is cut to 200 bytes and its control characters
        // are replaced; a line break in it cannot forge a second log line.
        std::string shown = url.size() > 200 ? url.substr(0, 200) + "..." : url;
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        Debug::LogWarning("Application: refused to open '" + shown + "'");
        return false;
    }
    state().openedURLs.push_back(url);
    return true;
}

const std::vector<std::string>& Application::openedURLs() { return state().openedURLs; }
const std::string& Application::storeScheme() { return state().storeScheme; }

bool Application::setStoreScheme(const std::string& scheme) {
    // Needs a leading letter and a closing colon. The loop then checks what lies between: for
    // "a+b:" it looks at indexes 1 and 2.
    bool ok = scheme.size() >= 2 && scheme.back() == ':' && lower(scheme[0]) >= 'a' && lower(scheme[0]) <= 'z';
    for (size_t i = 1; ok && i + 1 < scheme.size(); ++i) {
        char c = lower(scheme[i]);
        ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    }
    if (!ok) {
        Debug::LogWarning("Application: '" + scheme + "' is not a link scheme like \"market:\"");
        return false;
    }
    state().storeScheme = scheme;
    return true;
}

// The data and assets folders are left as they are.
void Application::resetURLs() {
    state().openedURLs.clear();
    state().storeScheme = kDefaultStoreScheme;
}

bool writeFileAtomic(const std::string& path, const std::string& contents) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const char* p = contents.data();
    size_t left = contents.size();
    // write may take only part of the data, so each round continues where the last one stopped.
    // Empty contents skip the loop and give an empty file.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0) { ::close(fd); ::unlink(tmp.c_str()); return false; }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) { ::unlink(tmp.c_str()); return false; }
    // Comes after the flush, so the final name never points at data still waiting to be written.
    // The temporary file lies in the same folder, which lets rename replace the old file in one
    // step.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) { ::unlink(tmp.c_str()); return false; }
    return true;
}

// An empty file gives an empty string, which callers can tell from the nullopt of a file that
// cannot be opened.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace engine
