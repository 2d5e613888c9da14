/*
 * Checks the file copy of the Debug log: a chosen file is appended to, with a UTC time before each
 * line, and a path that cannot be opened is refused without stopping the log in memory.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "support/EngineFixture.h"

namespace {
using engine::Debug;

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class LogFileTest : public testsupport::EngineFixture {
protected:
    void TearDown() override {
        // Closes the file while its folder exists; the dir member is destroyed only after
        // TearDown.
        Debug::setLogFile("");
        EngineFixture::TearDown();
    }
    testsupport::TempDir dir;
};

TEST_F(LogFileTest, AppendsEachLineBehindItsUtcTime) {
    const std::string path = dir.path() + "/game.log";
    std::ofstream(path) << "an earlier run\n";
    ASSERT_TRUE(Debug::setLogFile(path));
    Debug::Log("Data folder: /x");
    // The test clock moves 61 seconds, which turns 00:00:00 into 00:01:01.
    engine::Clock::advance(61);
    Debug::LogWarning("slow");
    Debug::LogError("broken");
    // Closed before it is read back. The line that follows reaches memory only.
    ASSERT_TRUE(Debug::setLogFile(""));
    Debug::Log("after closing");

    EXPECT_EQ(slurp(path),
              "an earlier run\n"
              "2026-01-01T00:00:00Z Data folder: /x\n"
              "2026-01-01T00:01:01Z [warning] slow\n"
              "2026-01-01T00:01:01Z [error] broken\n");
    EXPECT_EQ(Debug::lines().size(), 4u) << "the lines are kept in memory as before";
    EXPECT_EQ(Debug::lines()[0].text, "Data folder: /x");
}

TEST_F(LogFileTest, AFileThatCannotBeOpenedIsRefused) {
    // A folder is no file, and missing folders are not created.
    EXPECT_FALSE(Debug::setLogFile(dir.path()));
    EXPECT_FALSE(Debug::setLogFile(dir.path() + "/missing/game.log"));
    Debug::Log("still logged");
    EXPECT_TRUE(Debug::contains("still logged"));
}
}  // namespace
