// The headless game: loads the boot scene and runs the frame loop at a fixed step.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/ServerConfig.h"
#include "platform/SqlitePreferenceStore.h"
#include "platform/Time.h"

namespace {
// A first run spends about 12.6 s in the loader and the intro; the default reaches the menu after it.
constexpr double kDefaultSeconds = 20.0;
constexpr double kMaxSeconds = 1e7;

constexpr int kExitRan = 0;
constexpr int kExitCannotRun = 1;
constexpr int kExitRefused = 2;

struct Options {
    double seconds = kDefaultSeconds;
    std::optional<std::string> dataDir;
    std::optional<std::string> assetsDir;
    std::vector<std::string> servers;
    std::optional<std::string> logFile;
};

std::string secondsRange() { return "0 to " + std::to_string(static_cast<long>(kMaxSeconds)); }

CLI::Validator secondsLimit() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double v = 0;
            // NaN fails both comparisons, so it is refused with the rest.
            if (CLI::detail::lexical_cast(text, v) && v >= 0 && v <= kMaxSeconds) return {};
            return "'" + text + "' is not a number of seconds from " + secondsRange();
        },
        "");
}

CLI::Validator notEmpty() {
    return CLI::Validator([](std::string& text) -> std::string { return text.empty() ? "must not be empty" : ""; }, "");
}

// The arguments as CLI11 takes them, last first. "--name=" is an empty value, which CLI11 would
// otherwise take from the next argument; it is passed on as one so that it is refused as empty.
std::vector<std::string> commandLine(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = argc - 1; i >= 1; --i) {
        std::string a = argv[i];
        if (a.size() > 3 && a.starts_with("--") && a.find('=') == a.size() - 1) {
            args.emplace_back();
            a.pop_back();
        }
        args.push_back(std::move(a));
    }
    return args;
}

// Never a folder the player did not ask for: without HOME or XDG_DATA_HOME there is no user folder.
std::optional<std::string> chooseDataFolder(const Options& options) {
    if (options.dataDir) return *options.dataDir;
    if (auto folder = engine::Application::defaultDataPath()) return folder;
    engine::Debug::LogError(
        "No data folder: neither XDG_DATA_HOME nor HOME is set; give one with --data-dir DIR");
    return std::nullopt;
}

// A session whose progress cannot be stored is not played: the player would lose it on quitting.
bool openDataFolder(const std::string& dir) {
    const std::string refusal =
        "Data folder " + dir + " cannot be used; the game does not start without a place to keep it";
    if (!engine::Application::setPersistentDataPath(dir)) {
        engine::Debug::LogError(refusal);
        return false;
    }
    auto store = std::make_unique<engine::SqlitePreferenceStore>(dir);
    if (!store->isPersistent()) {
        engine::Debug::LogError(refusal);
        return false;
    }
    engine::PlayerPrefs::setStore(std::move(store));
    return true;
}

int runGame(const Options& options) {
    if (options.logFile && !engine::Debug::setLogFile(*options.logFile)) {
        std::fprintf(stderr, "[error] Cannot open the log file %s: %s\n", options.logFile->c_str(),
                     std::strerror(errno));
        return kExitCannotRun;
    }
    engine::Debug::setEcho(true);
    if (options.assetsDir) engine::Application::setAssetsPath(*options.assetsDir);
    // Addresses given here win over the files read below; a refused one stops before any folder is touched.
    for (const auto& server : options.servers)
        if (!engine::ServerConfig::applyAssignment(server)) return kExitRefused;

    const auto dataDir = chooseDataFolder(options);
    if (!dataDir || !openDataFolder(*dataDir)) return kExitCannotRun;
    engine::Debug::Log("Data folder: " + engine::Application::persistentDataPath());
    engine::ServerConfig::loadDefaultFiles();

    if (!engine::SceneManager::loadSceneNow("boot")) return kExitCannotRun;

    const long frames = std::lround(options.seconds / engine::Engine::kFixedStep);
    long ran = 0;
    while (ran < frames && !engine::Application::quitRequested()) {
        engine::Engine::step(engine::Engine::kFixedStep);
        ++ran;
    }
    std::printf("Ran %ld frames, %.2f s of game time; scene '%s'%s\n", ran, engine::Time::timeDouble(),
                engine::SceneManager::activeSceneName().c_str(),
                engine::Application::quitRequested() ? "; the game quit" : "");
    std::fflush(stdout);
    engine::Engine::reset();
    engine::Http::shutdown();
    engine::PlayerPrefs::setStore(nullptr);
    engine::Debug::setLogFile("");
    return kExitRan;
}
}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App cli{"Vantoria runs headless: it loads the boot scene and steps the game at a fixed 1/60 s.",
                 "vantoria"};
    cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    cli.set_version_flag("--version", "vantoria " + engine::Application::version());
    // The help states each limit with the same constant the check uses.
    cli.add_option("--seconds", options.seconds,
                   "Game time to run, in seconds, from " + secondsRange() + " (default " +
                       std::to_string(static_cast<int>(kDefaultSeconds)) + ")")
        ->check(secondsLimit());
    cli.add_option("--data-dir", options.dataDir,
                   "Where player data lives; not empty, created when missing, and the game\n"
                   "does not start when it cannot keep its data there\n"
                   "(default: $XDG_DATA_HOME/vantoria, else $HOME/.local/share/vantoria)")
        ->type_name("DIR")
        ->check(notEmpty());
    cli.add_option("--assets", options.assetsDir, "The game's assets folder; not empty")
        ->type_name("DIR")
        ->check(notEmpty());
    cli.add_option("--server", options.servers,
                   "A server address, repeatable; NAME is gameServer, analyticsServer or\n"
                   "raceConfigServer, URL starts with http:// or https://, an empty URL\n"
                   "means offline; overrides vantoria.conf in the data folder")
        ->type_name("NAME=URL")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cli.add_option("--log", options.logFile,
                   "Also append the log to FILE, each line behind its UTC time;\n"
                   "standard error keeps it too; not empty")
        ->type_name("FILE")
        ->check(notEmpty());
    cli.footer(
        "The run summary goes to standard output, the log to standard error.\n"
        "Exit status: 0 when the run ended, 1 when the game could not run, 2 when the command line was refused.");
    try {
        cli.parse(commandLine(argc, argv));
    } catch (const CLI::ParseError& e) {
        const int code = cli.exit(e);
        return code == 0 ? kExitRan : kExitRefused;
    }
    return runGame(options);
}
