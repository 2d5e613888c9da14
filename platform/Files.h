#pragma once
#include <optional>
#include <string>

namespace engine {

// Where the game keeps its files: the player's data folder and the shipped assets.
class Application {
public:
    static const std::string& persistentDataPath();
    // Creates the folder when missing. False, logged, when it cannot be created or is not a folder.
    static bool setPersistentDataPath(const std::string& dir);
    static const std::string& assetsPath();
    static void setAssetsPath(const std::string& dir);
    static const std::string& version();
    static const std::string& bundleIdentifier();

    // The default data folder of the user: $XDG_DATA_HOME/vantoria or $HOME/.local/share/vantoria;
    // none when neither is set.
    static std::optional<std::string> defaultDataPath();

    static void quit();
    static bool quitRequested();
    static void resetQuit();
};

// Whole-file helpers for the data folder. Writes go to a temporary file first and are renamed
// into place, so a crash mid-write leaves the old file, never half of a new one.
bool writeFileAtomic(const std::string& path, const std::string& contents);
std::optional<std::string> readFile(const std::string& path);

}  // namespace engine
