#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "online/MultiplayerConnection.h"
#include "services/GraphicsDimensions.h"
#include "services/KestronaManager.h"
#include "shell/ApplicationController.h"
#include "core/RacingController.h"
#include "platform/Files.h"
#include "platform/Scene.h"
#include "support/EngineFixture.h"
#include "support/LoopbackServer.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

struct RunResult {
    int exitCode;
    std::string out;  // standard output
    std::string err;  // standard error
};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs the built game from its own scratch folder. XDG_DATA_HOME is unset and, unless env (what
// follows "env -u XDG_DATA_HOME") says otherwise, HOME is a scratch folder: no run reaches real data.
class AppRun {
public:
    AppRun() { fs::create_directory(home()); }
    std::string home() const { return dir_.path() + "/home"; }
    std::string path(const std::string& name) const { return dir_.path() + "/" + name; }

    RunResult run(const std::string& args, std::optional<std::string> env = std::nullopt) const {
        const std::string errFile = path("stderr.txt");
        std::string cmd = "cd '" + dir_.path() + "' && env -u XDG_DATA_HOME " + env.value_or("HOME=" + home()) + " " +
                          VANTORIA_APP_PATH + " " + args + " 2>'" + errFile + "'";
        RunResult r{-1, {}, {}};
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return r;
        std::array<char, 512> buf{};
        while (std::fgets(buf.data(), buf.size(), p)) r.out += buf.data();
        int status = ::pclose(p);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = slurp(errFile);
        fs::remove(errFile);
        return r;
    }

private:
    testsupport::TempDir dir_;
};

// A new rider's balances, as the summary shows them.
const std::string kNewRider = "; coins 28000, tickets 1, level 1";

size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::vector<std::string> errorLines(const std::string& log) {
    std::vector<std::string> found;
    for (const std::string& line : linesOf(log))
        if (line.starts_with("[error]")) found.push_back(line);
    return found;
}

// The built game as a process of its own, for signals: standard output goes to a file, standard
// error is read as it comes, so a test can wait for a line before it acts.
class Spawned {
public:
    Spawned(const AppRun& app, const std::vector<std::string>& args) : outFile_(app.path("spawned-out.txt")) {
        std::vector<std::string> argv = {"/usr/bin/env", "-u", "XDG_DATA_HOME", "HOME=" + app.home(), VANTORIA_APP_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);

        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&files, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&files, fds[0]);
        posix_spawn_file_actions_addclose(&files, fds[1]);
        // A group of its own whose parent is in another group of the session: not orphaned, so
        // the system carries out a stop signal instead of discarding it.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        if (posix_spawn(&pid_, raw[0], &files, &attr, raw.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
        ::close(fds[1]);
        // A game that never reaches what a test waits for fails that test instead of hanging it.
        watchdog_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            const bool ended = grew_.wait_for(lock, std::chrono::minutes(2), [this] { return ended_; });
            if (!ended && pid_ > 0) ::kill(pid_, SIGKILL);
        });
        reader_ = std::thread([this, fd = fds[0]] {
            std::array<char, 4096> buf{};
            for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) {
                std::lock_guard lock(mutex_);
                err_.append(buf.data(), static_cast<size_t>(n));
                grew_.notify_all();
            }
            ::close(fd);
            std::lock_guard lock(mutex_);
            closed_ = true;
            grew_.notify_all();
        });
    }
    ~Spawned() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
        endWatch();
    }
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int sig) const { ::kill(pid_, sig); }

    // Blocks until standard error holds the text (times times); false when the game closed it first.
    bool waitForLog(const std::string& text, size_t times = 1) {
        std::unique_lock lock(mutex_);
        grew_.wait(lock, [&] { return closed_ || countOf(err_, text) >= times; });
        return countOf(err_, text) >= times;
    }
    // The raw status of the next change: a stop, a continue or the end.
    int waitForChange() {
        int status = 0;
        ::waitpid(pid_, &status, WUNTRACED | WCONTINUED);
        if (WIFEXITED(status) || WIFSIGNALED(status)) reaped_ = true;
        return status;
    }
    int waitForEnd() {
        int status = 0;
        while (!reaped_) status = waitForChange();
        if (reader_.joinable()) reader_.join();
        endWatch();
        return status;
    }
    std::string err() {
        std::lock_guard lock(mutex_);
        return err_;
    }
    std::string out() const { return slurp(outFile_); }

private:
    void endWatch() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
            grew_.notify_all();
        }
        if (watchdog_.joinable()) watchdog_.join();
    }

    std::string outFile_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    bool ended_ = false;
    std::thread reader_;
    std::thread watchdog_;
    std::mutex mutex_;
    std::condition_variable grew_;
    std::string err_;
    bool closed_ = false;
};

TEST(AppTest, RunsTheBootSceneForTheGivenGameTime) {
    AppRun app;
    // A fresh folder each: one second of loader, then the intro of a first run.
    const std::string forms[] = {"--seconds 1.5 --data-dir " + app.path("spaced"),
                                 "--seconds=1.5 --data-dir=" + app.path("joined")};
    for (const std::string& form : forms) {
        auto r = app.run(form);
        EXPECT_EQ(r.exitCode, 0) << form << "\n" << r.err;
        EXPECT_EQ(r.out, "Ran 90 frames, 1.50 s of game time; scene 'scenario', showing the intro" + kNewRider + "\n")
            << form;
    }
}

// The summary tells what a player would be looking at: on a first run the profile editor, which
// waits for the rider's name. A healthy start logs nothing at error level.
TEST(AppTest, TheDefaultRunReachesTheMainMenuOnAFirstRunToo) {
    AppRun app;
    auto r = app.run("--data-dir " + app.path("fresh"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Ran 1200 frames, 20.00 s of game time; scene 'mainmenu', showing the profile editor, waiting "
                     "for a name" + kNewRider + "\n")
        << r.err;
    EXPECT_EQ(errorLines(r.err), std::vector<std::string>{}) << r.err;
    EXPECT_NE(r.err.find("initSdk(): the publisher's kit is absent on this platform"), std::string::npos) << r.err;
}

TEST(AppTest, RefusesBadArgumentsBeforeTouchingAnyFolder) {
    AppRun app;
    const std::string data = app.path("data");
    const std::string cases[] = {
        "--seconds", "--seconds abc", "--seconds -1", "--seconds=-1", "--seconds nan", "--seconds inf",
        "--seconds 10000001", "--seconds=", "--frobnicate", "stray", "--server nowhere=http://x",
        "--server=gameServer", "--server=", "--server gameServer=ftp://x", "--server=gameServer=http://",
        "--data-dir=", "--data-dir ''", "--data-dir= " + data, "--assets=", "--log=",
    };
    for (const std::string& args : cases) {
        auto r = app.run(args);
        EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err, "") << args << ": the refusal is explained";
        EXPECT_TRUE(r.err.ends_with("\nRun with --help for more information.\n")) << args << "\n" << r.err;
        EXPECT_FALSE(fs::exists(data)) << args;
        EXPECT_TRUE(fs::is_empty(app.home())) << args;
    }
    EXPECT_NE(app.run("--data-dir=").err.find("--data-dir: must not be empty"), std::string::npos);
    EXPECT_NE(app.run("--seconds 1e8").err.find("'1e8' is not a number of seconds from 0 to 10000000"),
              std::string::npos);
}

// One sentence names the setting, the value and the rule, on the command line and in the file alike;
// the command line is refused, the file's line is skipped and the run goes on.
TEST(AppTest, ABadServerAddressIsExplainedTheSameWayOnTheCommandLineAndInTheFile) {
    AppRun app;
    const std::string rule = "gameServer address 'ftp://example.org' rejected: an address starts with http:// or "
                             "https:// and names a host, without blanks or control characters";
    auto given = app.run("--server gameServer=ftp://example.org --data-dir " + app.path("data"));
    EXPECT_EQ(given.exitCode, 2);
    EXPECT_EQ(given.err, "--server: " + rule + "\nRun with --help for more information.\n");

    const std::string data = app.path("data");
    fs::create_directories(data);
    std::ofstream(data + "/vantoria.conf") << "# home server\ngameServer = ftp://example.org\n";
    auto file = app.run("--seconds 0.5 --data-dir " + data);
    EXPECT_EQ(file.exitCode, 0) << file.err;
    EXPECT_NE(file.err.find("[warning] " + data + "/vantoria.conf:2: " + rule + ", line skipped\n"), std::string::npos)
        << file.err;
    EXPECT_NE(file.out.find("Ran 30 frames"), std::string::npos);

    auto unknown = app.run("--server gameserver=http://127.0.0.1:8080");
    EXPECT_EQ(unknown.err,
              "--server: unknown server name 'gameserver': the name is gameServer, analyticsServer or raceConfigServer\n"
              "Run with --help for more information.\n");
    // An empty address is a deliberate offline, not a mistake.
    auto offline = app.run("--seconds 0 --server gameServer= --data-dir " + data);
    EXPECT_EQ(offline.exitCode, 0) << offline.err;
}

TEST(AppTest, TellsItsVersionAndTheLimitsItChecks) {
    AppRun app;
    auto version = app.run("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "vantoria " + engine::Application::version() + "\n");

    auto help = app.run("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* stated : {"--seconds", "from 0 to 10000000 (default 20)", "--data-dir DIR", "not empty",
                               "--assets DIR", "--server NAME=URL", "gameServer, analyticsServer",
                               "http:// or https://", "--log FILE", "--version"})
        EXPECT_NE(help.out.find(stated), std::string::npos) << stated << "\n" << help.out;
    EXPECT_TRUE(fs::is_empty(app.home()));
}

TEST(AppTest, ADataFolderThatCannotKeepTheGameStopsIt) {
    AppRun app;
    std::ofstream(app.path("plain-file")) << "not a folder";
    struct Case {
        const char* what;
        std::string args;
        std::optional<std::string> env;
    };
    const Case cases[] = {
        {"a file", "--data-dir " + app.path("plain-file"), std::nullopt},
        {"below a file", "--data-dir=" + app.path("plain-file") + "/sub", std::nullopt},
        {"a folder nobody can write", "--data-dir /proc", std::nullopt},
        {"the default one, below a file", "", "HOME=" + app.path("plain-file")},
    };
    for (const Case& c : cases) {
        auto r = app.run(c.args + " --seconds 1", c.env);
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.what << ": no session was played";
        EXPECT_NE(r.err.find("cannot be used; the game does not start without a place to keep it ("),
                  std::string::npos)
            << c.what << "\n" << r.err;
        // One thing is said: that it does not start, and why; not also that settings would be lost.
        EXPECT_EQ(errorLines(r.err).size(), 1u) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.find("will not be kept"), std::string::npos) << c.what << "\n" << r.err;
    }
    EXPECT_NE(app.run("--data-dir /proc").err.find("(/proc/prefs.db: opening: unable to open database file)"),
              std::string::npos);
}

// A folder the game may write holding a prefs.db it may not (another account's, mode 644): SQLite
// opens such a file read-only without a word, so the game would play a session that every save
// fails to keep. The file is made read-only; root writes any file whatever its mode, so as root the
// game runs without the capabilities that let it ignore file modes (it stays root, so it still
// reaches its own program and assets wherever the checkout lies).
TEST(AppTest, APreferenceFileTheGameMayNotWriteStopsItBeforeItPlays) {
    AppRun app;
    const std::string data = app.path("data");
    ASSERT_EQ(app.run("--seconds 0 --data-dir " + data).exitCode, 0);
    const std::string prefs = data + "/prefs.db";
    ASSERT_TRUE(fs::exists(prefs));
    ASSERT_EQ(::chmod(prefs.c_str(), 0444), 0);
    std::string env = "HOME=" + app.home();
    if (::geteuid() == 0)
        env += " setpriv --bounding-set=-dac_override,-dac_read_search --inh-caps=-dac_override,-dac_read_search";
    const auto before = fs::last_write_time(prefs);

    auto r = app.run("--data-dir " + data, env);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "") << "no session was played";
    EXPECT_EQ(errorLines(r.err),
              std::vector<std::string>{"[error] Data folder " + data +
                                       " cannot be used; the game does not start without a place to keep it (" +
                                       prefs + ": attempt to write a readonly database)"})
        << r.err;
    EXPECT_EQ(r.err.find("saving failed"), std::string::npos) << r.err;
    EXPECT_EQ(fs::last_write_time(prefs), before);
}

TEST(AppTest, WithoutHomeOrXdgDataHomeItRefusesToGuessAFolder) {
    AppRun app;
    auto r = app.run("--seconds 1", "-u HOME");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("No data folder: neither XDG_DATA_HOME nor HOME is set; give one with --data-dir DIR"),
              std::string::npos)
        << r.err;
    for (const auto& entry : fs::directory_iterator(app.path("")))
        EXPECT_EQ(entry.path().filename(), "home") << "nothing was made in the current folder";

    auto given = app.run("--seconds 0 --data-dir " + app.path("given"), "-u HOME");
    EXPECT_EQ(given.exitCode, 0) << given.err;
    auto xdg = app.run("--seconds 0", "HOME=" + app.home() + " XDG_DATA_HOME=" + app.path("xdg"));
    EXPECT_EQ(xdg.exitCode, 0) << xdg.err;
    EXPECT_NE(xdg.err.find("Data folder: " + app.path("xdg") + "/vantoria\n"), std::string::npos) << xdg.err;
}

TEST(AppTest, TheSummaryGoesToStandardOutputAndTheLogToStandardError) {
    AppRun app;
    auto r = app.run("--seconds 0.5 --data-dir " + app.path("data"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Ran 30 frames, 0.50 s of game time; scene 'boot', showing the loading screen" + kNewRider + "\n");
    EXPECT_EQ(r.err.find("Ran "), std::string::npos);
    EXPECT_NE(r.err.find("Data folder: " + app.path("data")), std::string::npos) << r.err;
}

TEST(AppTest, TheLogFileKeepsEachRunWithTimestamps) {
    AppRun app;
    const std::string logFile = app.path("game.log");
    auto first = app.run("--seconds 0.5 --data-dir " + app.path("data") + " --log " + logFile);
    auto second = app.run("--seconds 0.5 --data-dir " + app.path("data") + " --log=" + logFile);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;

    std::vector<std::string> shown = linesOf(first.err);
    for (const std::string& line : linesOf(second.err)) shown.push_back(line);
    const std::vector<std::string> kept = linesOf(slurp(logFile));
    ASSERT_EQ(kept.size(), shown.size()) << "the file is appended to, run after run";
    ASSERT_FALSE(kept.empty());
    const std::regex stamp(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z )");
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_TRUE(std::regex_search(kept[i], stamp)) << kept[i];
        EXPECT_EQ(kept[i].substr(21), shown[i]);
        EXPECT_FALSE(std::regex_search(shown[i], stamp)) << "standard error has no timestamps: " << shown[i];
    }

    auto unopenable = app.run("--seconds 0 --data-dir " + app.path("data") + " --log " + app.path("data"));
    EXPECT_EQ(unopenable.exitCode, 1);
    EXPECT_NE(unopenable.err.find("Cannot open the log file " + app.path("data")), std::string::npos)
        << unopenable.err;
}

// SIGINT and SIGTERM end the run after the frame in hand: the store is closed (its journal folded
// back into the file), the summary says a signal stopped it, and the status is 128 + the signal.
// Sent at once after the start, at the data folder's line and in the frame loop, again and again.
TEST(AppTest, AStopSignalEndsTheRunWithItsSummaryAndTheShellsStatus) {
    AppRun app;
    const std::string data = app.path("data");
    const char* moments[] = {"", "Data folder: ", "No address for raceConfigServer"};
    int caught = 0;
    for (int round = 0; round < 12; ++round) {
        const int sig = round % 2 == 0 ? SIGINT : SIGTERM;
        const std::string name = sig == SIGINT ? "SIGINT" : "SIGTERM";
        const std::string moment = moments[round % 3];
        SCOPED_TRACE("round " + std::to_string(round) + ", " + name + " at '" + moment + "'");
        Spawned game(app, {"--seconds", "10000000", "--data-dir", data});
        ASSERT_GT(game.pid(), 0);
        if (!moment.empty()) ASSERT_TRUE(game.waitForLog(moment)) << game.err();
        game.signal(sig);
        const int status = game.waitForEnd();
        if (moment.empty() && WIFSIGNALED(status)) {
            // Before the game could catch it: the shell tells the same 128 + signal.
            EXPECT_EQ(WTERMSIG(status), sig);
            continue;
        }
        ++caught;
        ASSERT_TRUE(WIFEXITED(status)) << game.err();
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig) << game.err();
        const std::string out = game.out();
        EXPECT_TRUE(std::regex_match(out, std::regex("Ran \\d+ frames, [0-9.]+ s of game time; scene '[a-z]+', showing "
                                                     "[^;]+; coins \\d+, tickets \\d+, level \\d+; stopped by signal " +
                                                     name + "\n")))
            << out;
        EXPECT_FALSE(fs::exists(data + "/prefs.db-wal")) << "the store was closed";
        EXPECT_EQ(errorLines(game.err()), std::vector<std::string>{}) << game.err();
    }
    EXPECT_GE(caught, 8);
    auto after = app.run("--seconds 0 --data-dir " + data);
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(after.err.find("damaged"), std::string::npos) << after.err;
}

// Ctrl-Z pauses the game, then stops the process as the shell expects; SIGCONT brings it back and
// the game hears that it resumed.
TEST(AppTest, SuspendingPausesTheGameAndContinuingResumesIt) {
    AppRun app;
    Spawned game(app, {"--seconds", "10000000", "--data-dir", app.path("data")});
    ASSERT_GT(game.pid(), 0);
    ASSERT_TRUE(game.waitForLog("No address for raceConfigServer")) << game.err();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        game.signal(SIGTSTP);
        int status = game.waitForChange();
        ASSERT_TRUE(WIFSTOPPED(status)) << game.err();
        EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
        game.signal(SIGCONT);
        status = game.waitForChange();
        ASSERT_TRUE(WIFCONTINUED(status)) << game.err();
        // As a player would: the next Ctrl-Z comes once the game runs again.
        ASSERT_TRUE(game.waitForLog("\nResumed\n", round + 1)) << game.err();
    }
    game.signal(SIGTERM);
    const int status = game.waitForEnd();
    ASSERT_TRUE(WIFEXITED(status)) << game.err();
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    std::vector<std::string> told;
    for (const std::string& line : linesOf(game.err()))
        if (line.starts_with("Paused by") || line == "Resumed") told.push_back(line);
    std::vector<std::string> expected;
    for (int round = 0; round < 3; ++round) {
        expected.push_back("Paused by SIGTSTP; SIGCONT resumes the game");
        expected.push_back("Resumed");
    }
    EXPECT_EQ(told, expected) << game.err();
    EXPECT_NE(game.out().find("; stopped by signal SIGTERM\n"), std::string::npos) << game.out();
}

// With a server given, one line tells that the settings sync reached it, or why it did not.
TEST(AppTest, TheSettingsSyncTellsWhetherItReachedTheServer) {
    AppRun app;
    test::LoopbackServer server;
    server.answer("/cmd/sync", test::Answer::ok(R"({"userID": 7, "pass": "pw"})"));
    const std::string sync = "Settings sync (ALL) with " + server.url("/cmd/sync");
    auto answered = app.run("--seconds 60 --data-dir " + app.path("a") + " --server gameServer=" + server.baseUrl());
    EXPECT_EQ(answered.exitCode, 0) << answered.err;
    EXPECT_EQ(answered.err.find("No address for gameServer"), std::string::npos) << answered.err;
    EXPECT_EQ(countOf(answered.err, sync + " answered\n"), 1u) << answered.err;

    server.answer("/cmd/sync", test::Answer::withStatus(503, "busy"));
    auto refused = app.run("--seconds 60 --data-dir " + app.path("b") + " --server gameServer=" + server.baseUrl());
    EXPECT_EQ(refused.exitCode, 0) << refused.err;
    EXPECT_NE(refused.err.find("[warning] " + sync + " failed: HTTP 503\n"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find(" answered\n"), std::string::npos) << refused.err;
}

class BootSceneTest : public testsupport::EngineFixture {};

TEST_F(BootSceneTest, HoldsTheSurvivingApplicationAndRaceCatalogue) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("boot"));
    step(2);
    ASSERT_NE(ApplicationController::instance(), nullptr);
    ASSERT_NE(RacingController::instance(), nullptr);
    EXPECT_GE(ApplicationController::instance()->data().cars.size(), 12u);
    EXPECT_EQ(RacingController::instance()->maps.size(), 7u);
}

// The kit receiver, the analytics object and the game-server client live through every scene.
TEST_F(BootSceneTest, HoldsTheServicesThatOutliveEveryScene) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("boot"));
    step(2);
    engine::GameObject* kit = engine::GameObject::Find("KestronaManager");
    ASSERT_NE(kit, nullptr) << "kit messages are sent to this name";
    EXPECT_EQ(KestronaManager::instance(), kit->GetComponent<KestronaManager>());
    ASSERT_NE(MultiplayerConnection::Instance(), nullptr);
    ASSERT_NE(engine::FindObjectOfType<KSAnalytics>(), nullptr);
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
    step();
    EXPECT_EQ(KestronaManager::instance(), kit->GetComponent<KestronaManager>());
    EXPECT_NE(MultiplayerConnection::Instance(), nullptr);
    EXPECT_NE(engine::FindObjectOfType<KSAnalytics>(), nullptr);
    EXPECT_EQ(engine::FindObjectsOfType<KestronaManager>().size(), 1u);
}
}  // namespace
