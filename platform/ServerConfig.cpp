/*
 * Holds the servers' base URLs in two process-wide layers, one filled from configuration files and
 * one from explicit overrides, and answers lookups from the override first. Every address, whether
 * from a file line, a set() call or the command line, passes the same refusal check and loses its
 * trailing slashes before it is stored. Files must be loaded in order of rising precedence,
 * because a later entry replaces an earlier one in the same layer.
 */
#include "platform/ServerConfig.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "platform/Files.h"
#include "platform/Log.h"

namespace engine {
namespace {

struct ConfigState {
    // An empty value is a deliberate "offline" that hides the layer below.
    std::map<std::string, std::string, std::less<>> fromFiles;
    // Kept apart from fromFiles so that dropping an override brings the file's value back.
    std::map<std::string, std::string, std::less<>> overrides;
    // Names whose offline notice has already been given.
    std::set<std::string, std::less<>> toldOffline;
};

ConfigState& state() {
    static ConfigState s;
    return s;
}

std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string normalise(std::string_view url) {
    while (!url.empty() && url.back() == '/') url.remove_suffix(1);
    return std::string(url);
}

}  // namespace

const std::vector<std::string>& ServerConfig::names() {
    static const std::vector<std::string> all = {std::string(kGameServer), std::string(kAnalyticsServer),
                                                 std::string(kRaceConfigServer)};
    return all;
}

bool ServerConfig::isKnownName(std::string_view name) {
    const auto& all = names();
    return std::find(all.begin(), all.end(), name) != all.end();
}

// Trims its own copies of both arguments, so callers that store the values must trim them too. An
// empty url is accepted because it stands for offline.
std::optional<std::string> ServerConfig::refusal(std::string_view name, std::string_view url) {
    name = trim(name);
    url = trim(url);
    if (!isKnownName(name)) {
        std::string known;
        const auto& all = names();
        // Joins the names as "gameServer, analyticsServer or raceConfigServer", with " or " before
        // the last.
        for (size_t i = 0; i < all.size(); ++i) known += (i == 0 ? "" : i + 1 == all.size() ? " or " : ", ") + all[i];
        return "unknown server name '" + std::string(name) + "': the name is " + known;
    }
    if (!url.empty() && !isValidBaseUrl(url))
        return std::string(name) + " address '" + std::string(url) +
               "' rejected: an address starts with http:// or https:// and names a host, without blanks or control characters";
    return std::nullopt;
}

bool ServerConfig::isValidBaseUrl(std::string_view url) {
    size_t schemeLength = 0;
    if (startsWithNoCase(url, "http://")) schemeLength = 7;
    else if (startsWithNoCase(url, "https://")) schemeLength = 8;
    else return false;
    // The cast keeps bytes above 0x7F, such as UTF-8 text, from turning negative where char is
    // signed and being refused as control characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
    std::string_view rest = url.substr(schemeLength);
    // When none of these follows the host, hostEnd is npos and substr takes the whole rest.
    size_t hostEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, hostEnd);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    return !authority.empty() && authority.front() != ':';
}

std::optional<std::string> ServerConfig::get(std::string_view name) {
    auto& s = state();
    const std::string* value = nullptr;
    // Being present decides the layer, not having a value: an empty override ends the search here
    // and hides the file's address.
    if (auto it = s.overrides.find(name); it != s.overrides.end()) value = &it->second;
    else if (auto f = s.fromFiles.find(name); f != s.fromFiles.end()) value = &f->second;
    if (!value || value->empty()) return std::nullopt;
    return *value;
}

std::optional<std::string> ServerConfig::url(std::string_view name, std::string_view path) {
    auto base = get(name);
    if (!base) return std::nullopt;
    if (path.empty()) return base;
    if (path.front() == '?' || path.front() == '#') return *base + std::string(path);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return *base + "/" + std::string(path);
}

bool ServerConfig::set(std::string_view name, std::string_view url) {
    // refusal() trims only its own copy, and normalise() below stores this one.
    url = trim(url);
    if (auto why = refusal(name, url)) {
        Debug::LogWarning("Server address not set: " + *why);
        return false;
    }
    state().overrides.insert_or_assign(std::string(name), normalise(url));
    return true;
}

void ServerConfig::clearOverride(std::string_view name) {
    auto& o = state().overrides;
    if (auto it = o.find(name); it != o.end()) o.erase(it);
}

// Works line by line and keeps going after a bad one. A refused line leaves any earlier address
// for that name as it was.
size_t ServerConfig::loadText(std::string_view text, std::string_view origin) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // editors on some systems add a BOM
    size_t bad = 0;
    size_t lineNumber = 0;
    auto complain = [&](const std::string& why) {
        ++bad;
        Debug::LogWarning(std::string(origin) + ":" + std::to_string(lineNumber) + ": " + why + ", line skipped");
    };
    while (!text.empty() || lineNumber == 0) {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        // Also takes off the '\r' of files with Windows line ends.
        line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        // A '#' after a blank starts a comment; inside a value (a URL fragment) it does not.
        for (size_t i = 1; i < line.size(); ++i) {
            // "gameServer = # off" is cut to "gameServer =", which gives an empty value and so
            // means offline.
            if (line[i] == '#' && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line = trim(line.substr(0, i));
                break;
            }
        }
        // Splits at the first '=', so an address may hold more of them in its query.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            complain("expected 'name = url'");
            continue;
        }
        std::string_view key = trim(line.substr(0, eq));
        std::string_view value = trim(line.substr(eq + 1));
        if (key.empty()) {
            complain("missing server name");
            continue;
        }
        if (auto why = refusal(key, value)) {
            complain(*why);
            continue;
        }
        state().fromFiles.insert_or_assign(std::string(key), normalise(value));
    }
    return bad;
}

// True means only that the file was read; refused lines are logged by loadText and do not change
// the result.
bool ServerConfig::loadFile(const std::string& path) {
    auto text = readFile(path);
    if (!text) return false;
    loadText(*text, path);
    return true;
}

void ServerConfig::loadDefaultFiles() { loadDefaultFiles(Application::assetsPath(), Application::persistentDataPath()); }

void ServerConfig::loadDefaultFiles(const std::string& assetsDir, const std::string& dataDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The order sets the precedence: the data folder's file comes second and replaces entries of
    // the shipped one.
    for (const std::string& path : {assetsDir + "/config/servers.conf", dataDir + "/vantoria.conf"}) {
        // The overload with an error code does not throw, so a missing file is passed over
        // silently.
        if (fs::is_regular_file(path, ec)) {
            if (!loadFile(path)) Debug::LogWarning("Cannot read " + path);
        }
    }
}

bool ServerConfig::applyAssignment(std::string_view assignment) {
    size_t eq = assignment.find('=');
    if (eq == std::string_view::npos) {
        Debug::LogWarning("--server expects NAME=URL, got '" + std::string(assignment) + "'");
        return false;
    }
    // The name is trimmed here because set() stores it as given; set() trims the url itself.
    return set(trim(assignment.substr(0, eq)), assignment.substr(eq + 1));
}

// Goes through every argument even after a refusal, so one bad address does not stop later ones
// from taking effect.
bool ServerConfig::applyCommandLine(int argc, const char* const* argv) {
    bool allTaken = true;
    auto apply = [&](std::string_view assignment) {
        if (!applyAssignment(assignment)) allTaken = false;
    };
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        std::string_view arg = argv[i];
        if (arg == "--server") {
            if (i + 1 >= argc || !argv[i + 1]) {
                Debug::LogWarning("--server expects NAME=URL after it");
                allTaken = false;
                continue;
            }
            // Steps past the value so that the loop does not look at it as an argument of its own.
            apply(argv[++i]);
        } else if (arg.starts_with("--server=")) {
            // 9 is the length of "--server=".
            apply(arg.substr(9));
        }
    }
    return allTaken;
}

void ServerConfig::reset() {
    auto& s = state();
    s.fromFiles.clear();
    s.overrides.clear();
    s.toldOffline.clear();
}

// emplace() reports whether the name was newly inserted, which makes asking and remembering a
// single step.
bool ServerConfig::noteOffline(std::string_view name) { return state().toldOffline.emplace(name).second; }

}  // namespace engine
