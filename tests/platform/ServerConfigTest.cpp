/*
 * Checks how server addresses get from config text, files and command line flags into
 * ServerConfig, and how they are read back by name. Loading goes line by line: a good line stores
 * its value, a bad one is logged with file name and line number and counted, and the rest still
 * load. Values from the command line lie over those from files, so a lookup meets the override
 * first. The configuration is reached through static calls and outlives a test, which is why each
 * one starts and ends with a reset.
 */
#include "platform/ServerConfig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "platform/Files.h"
#include "platform/Log.h"

using engine::Debug;
using engine::ServerConfig;
namespace fs = std::filesystem;

namespace {

class ServerConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both are shared by the whole process: a server left by an earlier test would answer
        // get(), and old log lines would upset the counts.
        ServerConfig::reset();
        Debug::clear();
    }
    void TearDown() override { ServerConfig::reset(); }
};

TEST_F(ServerConfigTest, ParsesGoodLinesAndSkipsBadOnesWithALogLine) {
    struct Case {
        const char* line;
        const char* name;                 // the server the line is about
        std::optional<std::string> value;  // what get() answers afterwards
        bool bad;
    };
    const Case cases[] = {
        {"gameServer = http://127.0.0.1:8080", "gameServer", "http://127.0.0.1:8080", false},
        {"gameServer=https://game.example.org/", "gameServer", "https://game.example.org", false},
        {"  analyticsServer\t=\thttp://10.0.0.2:9000/collect  ", "analyticsServer", "http://10.0.0.2:9000/collect", false},
        {"raceConfigServer = HTTPS://Races.example.org # shipped", "raceConfigServer", "HTTPS://Races.example.org", false},
        {"gameServer = http://h/#anchor", "gameServer", "http://h/#anchor", false},
        {"gameServer = http://127.0.0.1:8080\r", "gameServer", "http://127.0.0.1:8080", false},
        {"gameServer =", "gameServer", std::nullopt, false},
        {"# gameServer = http://127.0.0.1:1", "gameServer", std::nullopt, false},
        {"   ", "gameServer", std::nullopt, false},
        {"gameServer http://127.0.0.1:8080", "gameServer", std::nullopt, true},
        {"= http://127.0.0.1:8080", "gameServer", std::nullopt, true},
        {"gameserver = http://127.0.0.1:8080", "gameServer", std::nullopt, true},
        {"gameServer = ftp://127.0.0.1/files", "gameServer", std::nullopt, true},
        {"gameServer = file:///etc/passwd", "gameServer", std::nullopt, true},
        {"gameServer = 127.0.0.1:8080", "gameServer", std::nullopt, true},
        {"gameServer = http://", "gameServer", std::nullopt, true},
        {"gameServer = http://:8080/", "gameServer", std::nullopt, true},
        {"gameServer = http://bad host/", "gameServer", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ServerConfig::reset();
        Debug::clear();
        // loadText answers the number of refused lines, so 0 is success. Lines are counted from 1,
        // hence the "test.conf:1:" for a text of a single line.
        EXPECT_EQ(ServerConfig::loadText(c.line, "test.conf"), c.bad ? 1u : 0u);
        EXPECT_EQ(ServerConfig::get(c.name), c.value);
        EXPECT_EQ(Debug::count("test.conf:1:"), c.bad ? 1u : 0u);
    }
}

TEST_F(ServerConfigTest, AWholeFileKeepsTheGoodLinesAroundTheBad) {
    // The text opens with a UTF-8 byte order mark; if it were not skipped, the first line would no
    // longer start with '#' and would count as a third bad one. Comment and blank lines count in
    // the numbering, which puts the two bad lines at 4 and 5.
    const char* text =
        "\xEF\xBB\xBF# servers of the staging build\n"
        "gameServer = http://127.0.0.1:8080\n"
        "\n"
        "analyticsServer = gopher://old.example.org\n"
        "this line makes no sense\n"
        "raceConfigServer = http://127.0.0.1:8082/config/\n"
        "gameServer = http://127.0.0.1:9090\n";
    EXPECT_EQ(ServerConfig::loadText(text, "staging.conf"), 2u);
    EXPECT_EQ(ServerConfig::get("gameServer"), "http://127.0.0.1:9090");  // the later line wins
    EXPECT_EQ(ServerConfig::get("analyticsServer"), std::nullopt);
    EXPECT_EQ(ServerConfig::get("raceConfigServer"), "http://127.0.0.1:8082/config");
    EXPECT_TRUE(Debug::contains("staging.conf:4:"));
    EXPECT_TRUE(Debug::contains("staging.conf:5:"));
}

TEST_F(ServerConfigTest, UrlJoinsBaseAndPathWithOneSlash) {
    ASSERT_TRUE(ServerConfig::set("gameServer", "http://127.0.0.1:8080/api/"));
    struct Case {
        const char* path;
        const char* url;
    };
    // The base is joined without its own trailing slash. Slashes before the path shrink to one, an
    // empty path adds none, and a query is attached directly: "?v=2" gives "/api?v=2", not
    // "/api/?v=2".
    const Case cases[] = {
        {"/race/start", "http://127.0.0.1:8080/api/race/start"},
        {"race/start", "http://127.0.0.1:8080/api/race/start"},
        {"//race", "http://127.0.0.1:8080/api/race"},
        {"", "http://127.0.0.1:8080/api"},
        {"?v=2", "http://127.0.0.1:8080/api?v=2"},
    };
    for (const auto& c : cases) EXPECT_EQ(ServerConfig::url("gameServer", c.path), c.url) << c.path;
    EXPECT_EQ(ServerConfig::url("analyticsServer", "/e"), std::nullopt);
}

TEST_F(ServerConfigTest, CommandLineOverridesTheFilesWhateverTheOrder) {
    // Covers both spellings, "--server x" and "--server=x". In the second, the first '=' ends the
    // flag and the next one parts name from address. Flags it doesn't know, such as --fullscreen,
    // are passed over and don't make the call fail.
    const char* argv[] = {"vantoria",           "--server", "gameServer=http://127.0.0.1:7000", "--fullscreen",
                          "--server=analyticsServer=https://a.example.org", "--server", "raceConfigServer="};
    ASSERT_TRUE(ServerConfig::applyCommandLine(7, argv));
    ServerConfig::loadText("gameServer = http://127.0.0.1:8080\nraceConfigServer = http://127.0.0.1:8082\n", "x.conf");

    EXPECT_EQ(ServerConfig::get("gameServer"), "http://127.0.0.1:7000");
    EXPECT_EQ(ServerConfig::get("analyticsServer"), "https://a.example.org");
    EXPECT_EQ(ServerConfig::get("raceConfigServer"), std::nullopt);  // offline on purpose

    // An empty override still hides the file's value, unlike having no override. Once cleared, the
    // file's addresses show without being loaded again, so they must have been stored beneath the
    // overrides.
    ServerConfig::clearOverride("gameServer");
    ServerConfig::clearOverride("raceConfigServer");
    EXPECT_EQ(ServerConfig::get("gameServer"), "http://127.0.0.1:8080");
    EXPECT_EQ(ServerConfig::get("raceConfigServer"), "http://127.0.0.1:8082");
}

TEST_F(ServerConfigTest, RefusedFlagsAreLoggedAndChangeNothing) {
    ASSERT_TRUE(ServerConfig::set("gameServer", "http://127.0.0.1:8080"));
    // In turn: a scheme that isn't accepted, no '=', an unknown name, and a flag with nothing
    // after it. Each must log exactly one line and leave the earlier address in place.
    const std::vector<std::vector<const char*>> lines = {
        {"vantoria", "--server", "gameServer=ws://127.0.0.1:1"},
        {"vantoria", "--server", "gameServer"},
        {"vantoria", "--server", "nosuchServer=http://127.0.0.1:1"},
        {"vantoria", "--server"},
    };
    for (const auto& args : lines) {
        Debug::clear();
        EXPECT_FALSE(ServerConfig::applyCommandLine(static_cast<int>(args.size()), args.data()));
        EXPECT_EQ(Debug::lines().size(), 1u);
        EXPECT_EQ(ServerConfig::get("gameServer"), "http://127.0.0.1:8080");
    }
    Debug::clear();
    EXPECT_FALSE(ServerConfig::set("gameServer", "javascript:alert(1)"));
    EXPECT_TRUE(Debug::contains("rejected"));
}

TEST_F(ServerConfigTest, DefaultFilesDataFolderWinsOverAssets) {
    // The process id keeps test runs going on side by side out of each other's folder, and the
    // first remove_all clears what an earlier run with the same id may have left.
    const fs::path root =
        fs::path(VANTORIA_TEST_BINARY_DIR) / ("server-config-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "assets" / "config");
    fs::create_directories(root / "data");
    ASSERT_TRUE(engine::writeFileAtomic((root / "assets" / "config" / "servers.conf").string(),
                                        "gameServer = http://127.0.0.1:1000\nanalyticsServer = http://127.0.0.1:1001\n"));
    ASSERT_TRUE(engine::writeFileAtomic((root / "data" / "vantoria.conf").string(),
                                        "gameServer = http://127.0.0.1:2000\n"));

    // The two files are merged name by name: gameServer comes from the data folder, while
    // analyticsServer, which only the assets file has, remains.
    ServerConfig::loadDefaultFiles((root / "assets").string(), (root / "data").string());

    EXPECT_EQ(ServerConfig::get("gameServer"), "http://127.0.0.1:2000");
    EXPECT_EQ(ServerConfig::get("analyticsServer"), "http://127.0.0.1:1001");
    EXPECT_EQ(ServerConfig::get("raceConfigServer"), std::nullopt);
    EXPECT_FALSE(ServerConfig::loadFile((root / "missing.conf").string()));
    fs::remove_all(root);
}

TEST_F(ServerConfigTest, OfflineIsNotedOncePerNameUntilReset) {
    // True means this is the first note for that name, so a caller can report a missing server
    // once rather than at every request. Each name is remembered separately.
    EXPECT_TRUE(ServerConfig::noteOffline("gameServer"));
    EXPECT_FALSE(ServerConfig::noteOffline("gameServer"));
    EXPECT_TRUE(ServerConfig::noteOffline("analyticsServer"));
    ServerConfig::reset();
    EXPECT_TRUE(ServerConfig::noteOffline("gameServer"));
}

}  // namespace
