#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "shell/ApplicationController.h"
#include "core/RacingController.h"
#include "platform/Scene.h"
#include "support/EngineFixture.h"

namespace {
struct RunResult {
    int exitCode;
    std::string output;
};

RunResult run(const std::string& args) {
    std::string cmd = std::string(VANTORIA_APP_PATH) + " " + args + " 2>&1";
    RunResult r{-1, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), buf.size(), p)) r.output += buf.data();
    int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(AppTest, RunsTheBootSceneForTheGivenGameTime) {
    testsupport::TempDir dir;
    auto r = run("--seconds 1.5 --data-dir " + dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Ran 90 frames, 1.50 s of game time; scene '"), std::string::npos) << r.output;
}

TEST(AppTest, RefusesBadArguments) {
    const char* cases[] = {"--seconds", "--seconds abc", "--seconds -1", "--frobnicate", "--server nowhere=http://x"};
    for (const char* args : cases) {
        auto r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.output;
    }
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
}  // namespace
