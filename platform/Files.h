#pragma once
#include <optional>
#include <string>

namespace engine {

// Where the game keeps its files: the player's data folder and the shipped assets.
class Application {
public:
    static const std::string& persistentDataPath();
    static void setPersistentDataPath(const std::string& dir);  // creates it when missing
    static const std::string& assetsPath();
    static void setAssetsPath(const std::string& dir);
    static const std::string& version();
    static const std::string& bundleIdentifier();

    // The default data folder of the user: $XDG_DATA_HOME/vantoria or ~/.local/share/vantoria.
    static std::string defaultDataPath();

    static void quit();
    static bool quitRequested();
    static void resetQuit();
};

// Whole-file helpers for the data folder. Writes go to a temporary file first and are renamed
// into place, so a crash mid-write leaves the old file, never half of a new one.
bool writeFileAtomic(const std::string& path, const std::string& contents);
std::optional<std::string> readFile(const std::string& path);

}  // namespace engine
