#include <gtest/gtest.h>
#include <httplib.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/EngineFixture.h"

extern char** environ;

namespace {

// The built vantoria_server as a child, its standard output on a pipe and its log in a file.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> args) {
        args.insert(args.begin(), VANTORIA_SERVER_PATH);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        stdout_ = ::fdopen(out[0], "r");
    }
    ~ServerProcess() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (stdout_) std::fclose(stdout_);
    }

    // The next line the server prints; empty once it has closed its output.
    std::string line() {
        std::array<char, 256> buf{};
        if (!stdout_ || !std::fgets(buf.data(), buf.size(), stdout_)) return {};
        return buf.data();
    }
    // Exit status; -1 when it did not exit by itself.
    int stopAndWait(int signal = SIGTERM) {
        if (signal) ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string logPath() const { return dir_.path() + "/server.log"; }
    std::string path(const std::string& name) const { return dir_.path() + "/" + name; }

private:
    testsupport::TempDir dir_;
    pid_t pid_ = -1;
    FILE* stdout_ = nullptr;
    bool waited_ = false;
};

TEST(ServerProgramTest, PrintsTheFreePortItTookServesAndStopsCleanlyOnSigterm) {
    testsupport::TempDir data;
    const std::string db = data.path() + "/home.db";
    ServerProcess server({"--port", "0", "--db", db});
    const std::string printed = server.line();
    ASSERT_FALSE(printed.empty());
    const int port = std::stoi(printed);
    ASSERT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    auto r = client.Post("/cmd/sync", httplib::Params{{"user_id", "0"}, {"pass", ""}, {"sync_type", "ALL"},
                                                      {"name", "Anka"}, {"level", "1"}, {"wins", "0"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    const auto answer = nlohmann::json::parse(r->body);
    EXPECT_EQ(answer.at("userID"), 1);
    EXPECT_EQ(answer.at("settings").at("gameTypes").size(), 4u);
    client.stop();

    EXPECT_EQ(server.stopAndWait(SIGTERM), 0);
    EXPECT_TRUE(std::ifstream(db).good());
}

TEST(ServerProgramTest, RefusesABadCommandLineAndAnUnusableDatabase) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {{"--port", "70000"}, 2},
        {{"--port", "0", "--db="}, 2},
        {{"--settings", "/nonexistent/settings.json"}, 2},
        {{"--port", "0", "--db", "/nonexistent/folder/home.db"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        ServerProcess server(c.args);
        EXPECT_EQ(server.line(), "");
        EXPECT_EQ(server.stopAndWait(0), c.exitCode);
    }
}

}  // namespace
