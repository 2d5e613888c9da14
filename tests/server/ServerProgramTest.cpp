/*
 * Runs the built server as a child process and judges it from outside: by its first output line,
 * exit status, log, database files and HTTP answers. A started server prints its port, so a test
 * reads that line before it connects through httplib or a raw socket; an empty line means the
 * output ended without a port, as with a refused database or settings file. A stop method then
 * collects the exit status. The log and the database files are checked after that, when the child
 * can no longer change them.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/SqlitePreferenceStore.h"
#include "support/EngineFixture.h"

// Handed to posix_spawn so that the server inherits the environment of the test program.
extern char** environ;

namespace {

// A stop that never comes shows as this; a sound stop takes well under a second.
constexpr std::chrono::milliseconds kHung{10000};

// The built vantoria_server as a child, its standard output on a pipe and its log in a file.
class ServerProcess {
public:
    // Takes the arguments by value because argv points into these strings, which have to stay
    // alive and unmoved until posix_spawn has returned.
    explicit ServerProcess(std::vector<std::string> args) {
        // The program path goes in before any pointer is taken, since an insertion can move the
        // strings.
        args.insert(args.begin(), VANTORIA_SERVER_PATH);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child carries out these actions in the order they were added, before the server
        // program starts.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // O_TRUNC empties the log, and as only standard error goes there, log() never mixes in the
        // printed port.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // posix_spawn returns an error number and may leave the pid unset, so -1 is put back to
        // tell the destructor that there is no child.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The parent has closed its copy of the write end by now. While it held one, fgets would
        // wait forever after the child's exit instead of seeing the end of the output.
        stdout_ = ::fdopen(out[0], "r");
    }
    // Covers tests that leave early through a failed ASSERT, and servers that hung. SIGKILL cannot
    // be caught, so the waitpid after it returns and no zombie stays behind.
    ~ServerProcess() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        // Closes the read end of the pipe as well, since fdopen gave the descriptor to the stream.
        if (stdout_) std::fclose(stdout_);
    }

    // The next line the server prints; empty once it has closed its output.
    std::string line() {
        // Holds up to 255 characters of a line, with its newline; the rest of a longer line would
        // come with the next call.
        std::array<char, 256> buf{};
        if (!stdout_ || !std::fgets(buf.data(), buf.size(), stdout_)) return {};
        return buf.data();
    }
    // Exit status; -1 when it did not exit by itself.
    int stopAndWait(int signal = SIGTERM) {
        // Signal 0 sends nothing and just waits for a server that ends by itself.
        if (signal) ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Once waited for, the pid may be given to another process, so the destructor must not
        // signal it any more.
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Like stopAndWait, but a server still running after `bound` counts as hung: it is killed
    // and -2 comes back.
    int stopAndWaitAtMost(int signal, std::chrono::milliseconds bound) {
        // A pidfd turns readable when the process exits, which gives a wait with a time limit that
        // still leaves the exit status to be collected. If it cannot be opened, -3 comes back and
        // no signal has been sent.
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd < 0) return -3;
        if (signal) ::kill(pid_, signal);
        pollfd exited{pidfd, POLLIN, 0};
        const int ready = ::poll(&exited, 1, static_cast<int>(bound.count()));
        ::close(pidfd);
        // Also taken when poll itself fails. waited_ is still false here, so it is the destructor
        // that kills the server.
        if (ready != 1) return -2;
        // The process has already exited, so this returns at once; 0 keeps it from being signalled
        // a second time.
        return stopAndWait(0);
    }
    // Reads the file anew on each call, so the text is complete only once the server has ended.
    std::string log() const {
        std::ifstream in(logPath());
        return std::string(std::istreambuf_iterator<char>(in), {});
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
    // Port 0 leaves the choice to the system, so that tests do not fight over a fixed number.
    ServerProcess server({"--port", "0", "--db", db});
    const std::string printed = server.line();
    ASSERT_FALSE(printed.empty());
    // stoi stops at the newline that line() leaves on the text.
    const int port = std::stoi(printed);
    ASSERT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    // User id 0 with an empty pass makes a new player, and the first one in a fresh database gets
    // id 1.
    auto r = client.Post("/cmd/sync", httplib::Params{{"user_id", "0"}, {"pass", ""}, {"sync_type", "ALL"},
                                                      {"name", "Anka"}, {"level", "1"}, {"wins", "0"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    const auto answer = nlohmann::json::parse(r->body);
    EXPECT_EQ(answer.at("userID"), 1);
    EXPECT_EQ(answer.at("settings").at("gameTypes").size(), 4u);
    // Drops the kept-alive connection so that this test sees a plain stop; open connections have a
    // test of their own below.
    client.stop();

    EXPECT_EQ(server.stopAndWait(SIGTERM), 0);
    EXPECT_TRUE(std::ifstream(db).good());
}

TEST(ServerProgramTest, RefusesABadCommandLineAndAnUnusableDatabase) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // Status 2 stands for a bad option value or a settings file that is not there, 1 for a
    // well-formed command line whose database cannot be opened.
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
        // No signal is sent, so the status is the one the program chose itself.
        EXPECT_EQ(server.stopAndWait(0), c.exitCode);
    }
}

TEST(ServerProgramTest, RefusesACopyOfTheGamesPreferencesAsItsDatabase) {
    testsupport::TempDir data;
    {
        // The inner block closes the store, so that its contents are in the file before the server
        // opens it.
        engine::SqlitePreferenceStore prefs(data.path());
        prefs.setString("name", "Anka");
    }
    const std::string db = data.path() + "/" + engine::SqlitePreferenceStore::kDatabaseFile;
    ServerProcess server({"--port", "0", "--db", db});
    EXPECT_EQ(server.line(), "");
    EXPECT_EQ(server.stopAndWaitAtMost(0, kHung), 1);
    EXPECT_NE(server.log().find("Cannot use the database: cannot use " + db + ": the file is not a Vantoria server database"),
              std::string::npos)
        << server.log();
    // Read back after the refusal: the player's own data must still be there.
    EXPECT_EQ(engine::SqlitePreferenceStore(data.path()).getString("name"), "Anka");
}

TEST(ServerProgramTest, RefusesARoomLongerThanARideCanHoldBeforeSeedingAnything) {
    testsupport::TempDir data;
    const std::string settings = data.path() + "/long.json";
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the server reads it.
    std::ofstream(settings) << R"({"gameTypes": [{"RoomID": 7, "Name": "Far", "TargetDistance": 2000000}]})";
    ServerProcess server({"--port", "0", "--db", data.path() + "/home.db", "--settings", settings});
    EXPECT_EQ(server.line(), "");
    EXPECT_EQ(server.stopAndWaitAtMost(0, kHung), 1);
    EXPECT_NE(server.log().find("Cannot use the settings: " + settings +
                                ": room 7: TargetDistance 2000000 km is beyond what a ride can hold"),
              std::string::npos)
        << server.log();
    // Opening for reading creates nothing, so a good stream would mean that the server had made
    // the database before it checked the rooms.
    EXPECT_FALSE(std::ifstream(data.path() + "/home.db").good()) << "nothing was made of it";
}

// A TCP connection to the server that sends what it is given and nothing more.
class RawConnection {
public:
    explicit RawConnection(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failure is only remembered here, so a test has to check connected() before it sends.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    bool connected() const { return connected_; }
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the whole test program. A send of only part of the bytes counts as failed.
    bool send(const std::string& bytes) { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
    // What has come once the first bytes are in.
    std::string readSome(std::chrono::milliseconds bound) {
        pollfd in{fd_, POLLIN, 0};
        if (::poll(&in, 1, static_cast<int>(bound.count())) != 1) return {};
        char buf[4096];
        // A single recv may bring just the start of an answer, which is enough to look for the
        // status line. A timeout, a closed connection and an error all come back as empty text.
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }
    // Everything until the server closes the connection (or `bound` passes without a byte).
    std::string readToEnd(std::chrono::milliseconds bound) {
        std::string got;
        for (;;) {
            pollfd in{fd_, POLLIN, 0};
            // The bound starts again with every wait, so the whole read may take longer than it.
            // The marker tells a timeout from a real end.
            if (::poll(&in, 1, static_cast<int>(bound.count())) != 1) return got + "<no end>";
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            // Zero is an orderly close; an error such as a reset counts as the end too.
            if (n <= 0) return got;
            got.append(buf, static_cast<size_t>(n));
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// The announced length is free to differ from the size of the body: with more announced than sent,
// the server is left waiting for the rest.
std::string syncRequest(const std::string& body, size_t announced) {
    return "POST /cmd/sync HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           std::to_string(announced) + "\r\n\r\n" + body;
}

TEST(ServerProgramTest, AStopSignalRightAfterStartEndsTheServerCleanlyEveryTime) {
    testsupport::TempDir data;
    const std::string db = data.path() + "/home.db";
    // All rounds share one database, so each start after the first also opens the file the last
    // stop left behind.
    for (int round = 0; round < 20; ++round) {
        // Even rounds send SIGTERM and odd ones SIGINT, ten of each.
        const int signal = round % 2 ? SIGINT : SIGTERM;
        SCOPED_TRACE("round " + std::to_string(round) + (signal == SIGINT ? " SIGINT" : " SIGTERM"));
        ServerProcess server({"--port", "0", "--db", db});
        // The port is printed before the listener runs its loop: the signal lands in between.
        ASSERT_FALSE(server.line().empty());
        ASSERT_EQ(server.stopAndWaitAtMost(signal, kHung), 0);
        EXPECT_NE(server.log().find("Stopped"), std::string::npos) << server.log();
        // SQLite removes the -wal file when the last connection closes properly, so one left over
        // shows that the store was not closed.
        EXPECT_FALSE(std::ifstream(db + "-wal").good()) << "the database was left open";
    }
}

TEST(ServerProgramTest, AStopSignalMidRequestOrWithIdleConnectionsEndsTheServerCleanly) {
    testsupport::TempDir data;
    const std::string db = data.path() + "/home.db";
    ServerProcess server({"--port", "0", "--db", db});
    const std::string printed = server.line();
    ASSERT_FALSE(printed.empty());
    const int port = std::stoi(printed);

    // One connection that finished a call and idles, kept alive; one halfway through its body.
    const std::string form = "user_id=0&pass=&sync_type=USER&name=Anka&level=1&wins=0";
    RawConnection idle(port);
    ASSERT_TRUE(idle.connected());
    ASSERT_TRUE(idle.send(syncRequest(form, form.size())));
    RawConnection halfway(port);
    ASSERT_TRUE(halfway.connected());
    // Sends 10 of the 55 announced bytes, so this request stays open with 45 to come.
    ASSERT_TRUE(halfway.send(syncRequest(form.substr(0, 10), form.size())));
    // Waiting for the answer makes sure that the call is over and the connection really idles when
    // the signal comes.
    EXPECT_NE(idle.readSome(kHung).find("200 OK"), std::string::npos);
    {
        // Shows that another client is still served while the halfway request is pending; the
        // block closes this connection before the stop.
        httplib::Client probe("127.0.0.1", port);
        auto r = probe.Post("/cmd/sync", form, "application/x-www-form-urlencoded");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
    }

    EXPECT_EQ(server.stopAndWaitAtMost(SIGTERM, kHung), 0) << server.log();
    EXPECT_NE(server.log().find("Stopped"), std::string::npos);
    // The marker would mean that the connection was still open after the server had ended.
    EXPECT_EQ(idle.readToEnd(kHung).find("<no end>"), std::string::npos);
    EXPECT_EQ(halfway.readToEnd(kHung).find("<no end>"), std::string::npos);
    EXPECT_FALSE(std::ifstream(db + "-wal").good()) << "the database was left open";
    // Both players made it into the database.
    ServerProcess again({"--port", "0", "--db", db});
    const int againPort = std::stoi(again.line());
    httplib::Client client("127.0.0.1", againPort);
    auto r = client.Post("/cmd/sync", form, "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    // The idle connection made player 1 and the probe player 2. The halfway request never
    // completed and made none, so the next id is 3.
    EXPECT_EQ(nlohmann::json::parse(r->body).at("userID"), 3);
    client.stop();
    EXPECT_EQ(again.stopAndWaitAtMost(SIGTERM, kHung), 0);
}

}  // namespace
