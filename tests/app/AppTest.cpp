#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "online/MultiplayerConnection.h"
#include "services/GraphicsDimensions.h"
#include "services/KestronaManager.h"
#include "shell/ApplicationController.h"
#include "core/RacingController.h"
#include "platform/Files.h"
#include "platform/Scene.h"
#include "support/EngineFixture.h"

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

TEST(AppTest, RunsTheBootSceneForTheGivenGameTime) {
    AppRun app;
    // A fresh folder each: one second of loader, then the intro of a first run.
    const std::string forms[] = {"--seconds 1.5 --data-dir " + app.path("spaced"),
                                 "--seconds=1.5 --data-dir=" + app.path("joined")};
    for (const std::string& form : forms) {
        auto r = app.run(form);
        EXPECT_EQ(r.exitCode, 0) << form << "\n" << r.err;
        EXPECT_EQ(r.out, "Ran 90 frames, 1.50 s of game time; scene 'scenario'\n") << form;
    }
}

TEST(AppTest, TheDefaultRunReachesTheMainMenuOnAFirstRunToo) {
    AppRun app;
    auto r = app.run("--data-dir " + app.path("fresh"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Ran 1200 frames, 20.00 s of game time; scene 'mainmenu'\n") << r.err;
}

TEST(AppTest, RefusesBadArgumentsBeforeTouchingAnyFolder) {
    AppRun app;
    const std::string data = app.path("data");
    const std::string cases[] = {
        "--seconds", "--seconds abc", "--seconds -1", "--seconds=-1", "--seconds nan", "--seconds inf",
        "--seconds 10000001", "--seconds=", "--frobnicate", "stray", "--server nowhere=http://x",
        "--server=gameServer", "--server=", "--data-dir=", "--data-dir ''", "--data-dir= " + data, "--assets=",
        "--log=",
    };
    for (const std::string& args : cases) {
        auto r = app.run(args);
        EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err, "") << args << ": the refusal is explained";
        EXPECT_FALSE(fs::exists(data)) << args;
        EXPECT_TRUE(fs::is_empty(app.home())) << args;
    }
    EXPECT_NE(app.run("--data-dir=").err.find("--data-dir: must not be empty"), std::string::npos);
    EXPECT_NE(app.run("--seconds 1e8").err.find("'1e8' is not a number of seconds from 0 to 10000000"),
              std::string::npos);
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
        EXPECT_NE(r.err.find("cannot be used; the game does not start without a place to keep it"),
                  std::string::npos)
            << c.what << "\n" << r.err;
    }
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
    EXPECT_EQ(r.out, "Ran 30 frames, 0.50 s of game time; scene 'boot'\n");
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
