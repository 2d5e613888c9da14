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
struct AppState {
    std::string dataPath;
    std::string assetsPath = VANTORIA_ASSET_DIR;
    bool quit = false;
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

bool writeFileAtomic(const std::string& path, const std::string& contents) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const char* p = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0) { ::close(fd); ::unlink(tmp.c_str()); return false; }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) { ::unlink(tmp.c_str()); return false; }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) { ::unlink(tmp.c_str()); return false; }
    return true;
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace engine
