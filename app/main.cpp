// The headless game: loads the boot scene and runs the frame loop at a fixed step.
#include <CLI/CLI.hpp>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/DataController.h"
#include "menus/MenuController.h"
#include "menus/PopupController.h"
#include "menus/ProfileEditorController.h"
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
#if defined(__SANITIZE_ADDRESS__)
#define VANTORIA_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTORIA_SANITIZED_HEAP 1
#endif
#endif

// Start-up builds about ten megabytes of scenes and templates on a fresh heap, which costs a page
// fault for every 4 KB page touched. The heap's first stretch is made in one step and offered to
// the kernel for huge pages, where it has them; sanitizers keep their own heap.
void backHeapWithHugePages() {
#ifndef VANTORIA_SANITIZED_HEAP
    constexpr size_t kHugePage = size_t{2} << 20;
    constexpr size_t kFirstStretch = size_t{32} << 20;
    constexpr int kDefaultTopPad = 128 * 1024;
    // Blocks under the mmap threshold, until the heap grows: it then grows by the whole stretch.
    constexpr size_t kBlock = 96 * 1024;
    // Kept: a heap trimmed back would lose the advice with the pages.
    if (mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kFirstStretch)) != 1) return;
    if (mallopt(M_TOP_PAD, static_cast<int>(kFirstStretch)) != 1) return;
    const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
    void* blocks[4] = {};
    for (void*& b : blocks)
        if (reinterpret_cast<uintptr_t>(sbrk(0)) == before) b = std::malloc(kBlock);
    const auto from = (before + kHugePage - 1) & ~(kHugePage - 1);
    const auto to = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    for (void* b : blocks) std::free(b);
    mallopt(M_TOP_PAD, kDefaultTopPad);
#endif
}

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

// The same rule the configuration file's lines go through, so both refuse with one sentence.
CLI::Validator serverAssignment() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const size_t eq = text.find('=');
            if (eq == std::string::npos) return "'" + text + "' is not NAME=URL";
            return engine::ServerConfig::refusal(text.substr(0, eq), text.substr(eq + 1)).value_or("");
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

// Signals are noted by the handlers and acted on by the frame loop between two frames, where the
// game is in a state it can save and report.
volatile std::sig_atomic_t stopSignal = 0;
volatile std::sig_atomic_t pauseAsked = 0;

extern "C" void noteSignal(int signal);

void handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // Reads and writes the signal lands in carry on rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

extern "C" void noteSignal(int signal) {
    if (signal == SIGTSTP) {
        pauseAsked = 1;
    } else if (signal == SIGCONT) {
        // Continued before the loop could stop it: there is nothing left to pause. After the
        // game's own stop, Ctrl-Z is caught again from here on, before any later one can arrive.
        pauseAsked = 0;
        handle(SIGTSTP, noteSignal);
    } else if (stopSignal == 0) {
        stopSignal = signal;
    }
}

void catchSignals() {
    for (int signal : {SIGINT, SIGTERM, SIGTSTP, SIGCONT}) handle(signal, noteSignal);
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        default: return "a signal";
    }
}

// Ctrl-Z: the game hears that it goes to the background, then the process stops as the shell
// expects, by the default action of the same signal. raise() returns once the process runs again
// (SIGCONT, or at once where the system discards the stop), and the game hears it came back.
void stopForTheShell() {
    pauseAsked = 0;
    engine::Debug::Log("Paused by SIGTSTP; SIGCONT resumes the game");
    engine::Engine::applicationPause(true);
    handle(SIGTSTP, SIG_DFL);
    std::raise(SIGTSTP);
    handle(SIGTSTP, noteSignal);
    engine::Debug::Log("Resumed");
    engine::Engine::applicationPause(false);
}

// Between two frames. A SIGCONT after a stop the game could not hear of (SIGSTOP) resumes nothing:
// it was never told it paused.
void deliverPause() {
    // A run that is ending does not stop first: the stop would hold its summary back.
    if (pauseAsked && stopSignal == 0) stopForTheShell();
}

// What a player would be looking at: the scene's screen, and on the menu the overlay on top.
std::string shownScreen(const std::string& scene) {
    if (scene == "boot") return "the loading screen";
    if (scene == "scenario") return "the intro";
    if (scene == "game") return "the race";
    if (scene != "mainmenu") return "its own screen";
    if (ProfileEditorController::isOpen()) {
        DataController* data = DataController::instance();
        return data && data->playerName().empty() ? "the profile editor, waiting for a name" : "the profile editor";
    }
    if (PopupController::isOpen()) return "a popup";
    switch (MenuController::menuState) {
        case MenuState::PLAYNOWSCREEN: return "the main screen";
        case MenuState::CARSELECT: return "the garage";
        case MenuState::MODESELECT: return "the map";
        case MenuState::GANGS_MENU: return "the gangs menu";
        case MenuState::FREERIDE_MENU: return "the free-ride picker";
        case MenuState::ONLINE_RACES_MENU: return "the online lobby";
        case MenuState::POLICE_MODE_MENU: return "the police picker";
        case MenuState::MISSIONS_MENU: return "the missions map";
        default: return "the main screen";
    }
}

std::string balances() {
    DataController* data = DataController::instance();
    if (!data) return "";
    return "; coins " + std::to_string(data->coins()) + ", tickets " + std::to_string(data->tickets()) + ", level " +
           std::to_string(data->playerLevel());
}

// Never a folder the player did not ask for: without HOME or XDG_DATA_HOME there is no user folder.
std::optional<std::string> chooseDataFolder(const Options& options) {
    if (options.dataDir) return *options.dataDir;
    if (auto folder = engine::Application::defaultDataPath()) return folder;
    engine::Debug::LogError(
        "No data folder: neither XDG_DATA_HOME nor HOME is set; give one with --data-dir DIR");
    return std::nullopt;
}

// Why a folder cannot be made or is no folder; nothing when it is one.
std::optional<std::string> folderProblem(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return "cannot create it: " + ec.message();
    if (!fs::is_directory(dir, ec)) return std::string("it is not a folder");
    return std::nullopt;
}

// A session whose progress cannot be stored is not played: the player would lose it on quitting.
// One line says so, with the cause.
bool openDataFolder(const std::string& dir) {
    auto refuse = [&dir](const std::string& cause) {
        engine::Debug::LogError("Data folder " + dir +
                                " cannot be used; the game does not start without a place to keep it (" + cause + ")");
        return false;
    };
    if (auto problem = folderProblem(dir)) return refuse(*problem);
    if (!engine::Application::setPersistentDataPath(dir)) return refuse("it cannot be set");
    auto store = std::make_unique<engine::SqlitePreferenceStore>(
        dir, engine::SqlitePreferenceStore::WhenUnusable::LeaveToCaller);
    if (!store->isPersistent()) return refuse(store->failure());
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
    // Addresses given here win over the files read below; each was checked with the command line.
    for (const auto& server : options.servers)
        if (!engine::ServerConfig::applyAssignment(server)) return kExitRefused;

    const auto dataDir = chooseDataFolder(options);
    if (!dataDir || !openDataFolder(*dataDir)) return kExitCannotRun;
    engine::Debug::Log("Data folder: " + engine::Application::persistentDataPath());
    engine::ServerConfig::loadDefaultFiles();

    if (!engine::SceneManager::loadSceneNow("boot")) return kExitCannotRun;

    const long frames = std::lround(options.seconds / engine::Engine::kFixedStep);
    long ran = 0;
    while (ran < frames && !engine::Application::quitRequested() && stopSignal == 0) {
        engine::Engine::step(engine::Engine::kFixedStep);
        ++ran;
        deliverPause();
    }
    const int stoppedBy = stopSignal;
    const std::string& scene = engine::SceneManager::activeSceneName();
    std::string ending;
    if (stoppedBy != 0) ending = std::string("; stopped by signal ") + signalName(stoppedBy);
    else if (engine::Application::quitRequested()) ending = "; the game quit";
    std::printf("Ran %ld frames, %.2f s of game time; scene '%s', showing %s%s%s\n", ran, engine::Time::timeDouble(),
                scene.c_str(), shownScreen(scene).c_str(), balances().c_str(), ending.c_str());
    std::fflush(stdout);
    engine::Engine::shutdown();
    engine::Http::shutdown();
    // Closing the store checkpoints its journal into the file.
    engine::PlayerPrefs::setStore(nullptr);
    engine::Debug::setLogFile("");
    // The shell's convention for a run a signal ended.
    return stoppedBy != 0 ? 128 + stoppedBy : kExitRan;
}
}  // namespace

int main(int argc, char** argv) {
    backHeapWithHugePages();
    catchSignals();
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
        ->check(serverAssignment())
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cli.add_option("--log", options.logFile,
                   "Also append the log to FILE, each line behind its UTC time;\n"
                   "standard error keeps it too; not empty")
        ->type_name("FILE")
        ->check(notEmpty());
    cli.footer(
        "The run summary goes to standard output, the log to standard error.\n"
        "SIGINT or SIGTERM ends the run after the current frame; Ctrl-Z (SIGTSTP) pauses the game\n"
        "and stops it, SIGCONT resumes it.\n"
        "Exit status: 0 when the run ended, 1 when the game could not run, 2 when the command line was refused,\n"
        "128 + the signal's number when a signal ended it.");
    try {
        cli.parse(commandLine(argc, argv));
    } catch (const CLI::ParseError& e) {
        const int code = cli.exit(e);
        return code == 0 ? kExitRan : kExitRefused;
    }
    return runGame(options);
}
