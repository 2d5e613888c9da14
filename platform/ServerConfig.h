#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Where the game's servers are. Each is a base URL such as http://127.0.0.1:8080, read from
// configuration files and overridden from the command line. A server without an address means
// the game plays offline for what it serves.
//
// File format: one "name = url" a line; '#' starts a comment (at the start of a line or after a
// blank). An empty url says "offline" and hides what an earlier file set. Bad lines are logged
// and skipped. Precedence, lowest first: assets/config/servers.conf, <data folder>/vantoria.conf,
// set() and the command line.
class ServerConfig {
public:
    static constexpr std::string_view kGameServer = "gameServer";
    static constexpr std::string_view kAnalyticsServer = "analyticsServer";
    static constexpr std::string_view kRaceConfigServer = "raceConfigServer";

    // The server names the game knows; others are refused so a typo is not a silent offline.
    static const std::vector<std::string>& names();
    static bool isKnownName(std::string_view name);

    // The base URL, without a trailing '/'. Empty when the server is not configured.
    static std::optional<std::string> get(std::string_view name);
    // Base URL joined with a path ("/race/start" or "race/start"); empty when not configured.
    static std::optional<std::string> url(std::string_view name, std::string_view path);

    // An override that wins over every file. An empty url makes the server offline.
    // False, logged, and nothing changed when the name or url is refused.
    static bool set(std::string_view name, std::string_view url);
    // Drops the override; the files decide again.
    static void clearOverride(std::string_view name);

    // Reads a file into the file layer; later files win over earlier ones. False when unreadable.
    static bool loadFile(const std::string& path);
    // Parses configuration text; origin names it in log lines. Returns how many lines were bad.
    static size_t loadText(std::string_view text, std::string_view origin);
    // The shipped assets/config/servers.conf, then <data folder>/vantoria.conf, each if present.
    static void loadDefaultFiles();
    static void loadDefaultFiles(const std::string& assetsDir, const std::string& dataDir);
    // One "NAME=URL" as given to --server; set() decides. False, logged, when refused.
    static bool applyAssignment(std::string_view assignment);
    // Takes "--server NAME=URL" and "--server=NAME=URL"; leaves other arguments alone.
    // False when one of them was refused.
    static bool applyCommandLine(int argc, const char* const* argv);

    // http:// or https:// followed by a host, with no blanks or control characters.
    static bool isValidBaseUrl(std::string_view url);
    // Why an address is refused, naming the server, the value and the rule; nothing when it is
    // taken. The command line and the files refuse with this same sentence.
    static std::optional<std::string> refusal(std::string_view name, std::string_view url);

    // Forgets every address and every offline notice, as at start-up.
    static void reset();
    // True the first time it is asked for a name since start-up, so offline is told only once.
    static bool noteOffline(std::string_view name);
};

}  // namespace engine
