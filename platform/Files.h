#pragma once
#include <optional>
#include <string>
#include <vector>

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

    // Asks the game to end: the frame loop stops before its next frame.
    static void quit();
    static bool quitRequested();
    static void resetQuit();

    // Opens a web page or a store page: only https links and links of the store scheme, and
    // anything else is refused with a log line. Headless, opened links are only recorded.
    static bool openURL(const std::string& url);
    static const std::vector<std::string>& openedURLs();
    // The scheme of store links, "market:" unless set otherwise.
    static const std::string& storeScheme();
    static bool setStoreScheme(const std::string& scheme);
    // Whether a link from outside may be opened: https with a host, or, where store links are
    // expected, one of the store scheme. Plain text only: no spaces or control characters.
    static bool acceptableURL(const std::string& url, bool storeLinkAllowed = false);
    // Forgets the opened links and puts the store scheme back; Engine::reset calls it.
    static void resetURLs();
};

// Whole-file helpers for the data folder. Writes go to a temporary file first and are renamed
// into place, so a crash mid-write leaves the old file, never half of a new one.
bool writeFileAtomic(const std::string& path, const std::string& contents);
std::optional<std::string> readFile(const std::string& path);

}  // namespace engine
