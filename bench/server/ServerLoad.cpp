// A load run against the game server on 127.0.0.1: starts the server program with a fresh
// database, signs up players, gives the room a ride, then has keep-alive clients (one player
// each) call the settings sync and the opponent search for a fixed time, and measures how a new
// call fares beside clients that trickle bytes or idle on open connections. One line per figure.
// Bounded: every phase runs for a fixed time and every wait has a limit; the server is stopped at
// the end (and killed if it does not stop).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <latch>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "online/GameData.h"
#include "online/IngameData.h"
#include "platform/Base64.h"

// Handed to posix_spawn so that the server starts with this program's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPhase = 3s;
// Given to each call as its own deadline, so a call begun just before a phase ends can still run
// past that end.
constexpr auto kCallLimit = 15s;
// A ride of about three minutes; --ride-samples N for another.
int rideSamples = 2000;
constexpr int kSlowClients = 20;
// Even if all five probe calls took their full 15 s, a trickling client would have sent about 26
// bytes by then, roughly the request line alone. Its request therefore stays unfinished for the
// whole probe.
constexpr auto kTrickleEvery = 3s;
constexpr int kIdleClients = 20;
constexpr int kProbeCalls = 5;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Percent-encodes every byte outside the unreserved set, a space becoming %20. Base64 text depends
// on this, since a bare '+' in a form means a space: '+' is 0x2B, so the high half gives '2', the
// low half 'B', and the result is %2B. The loop variable must be unsigned, or bytes above 127
// would be negative indexes into kHex.
std::string urlEncode(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Fields keep their given order, and an empty value still sends its key: {"level", "5"}, {"pass",
// ""} becomes level=5&pass=.
std::string form(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [k, v] : fields) {
        if (!out.empty()) out += '&';
        out += urlEncode(k) + "=" + urlEncode(v);
    }
    return out;
}

// No Connection header is sent, because HTTP/1.1 keeps the connection open by default.
// Content-Length counts the body after encoding.
std::string request(const std::string& path, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Returns a blocking socket that the caller must close, or -1 on failure.
int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Without TCP_NODELAY the kernel may hold a small segment back until earlier data is
    // acknowledged, which would distort latencies and bunch up the trickled bytes.
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One keep-alive HTTP connection; it connects again when the server has closed it.
class Connection {
public:
    // Nothing is opened here; the first call() connects, so connecting is part of that call's
    // time.
    explicit Connection(int port) : port_(port) {}
    ~Connection() { drop(); }
    // The destructor closes the descriptor, so a copy would close it a second time.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The status and body, or nothing when the call failed or passed the limit.
    std::optional<std::pair<int, std::string>> call(const std::string& req, Clock::time_point deadline) {
        // On a kept connection that fails, the first pass drops it and the second connects and
        // sends the whole request again. On a connection made in the same pass a failure is final,
        // so a server that refuses to answer costs one try, not two.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (fd_ < 0) {
                fd_ = connectTo(port_);
                if (fd_ < 0) return std::nullopt;
                ++connects;
                fresh_ = true;
            }
            // Cleared before the exchange, so only the first request on a connection counts as
            // fresh.
            const bool wasFresh = fresh_;
            fresh_ = false;
            if (auto r = exchange(req, deadline)) return r;
            drop();
            // A kept-alive connection the server closed meanwhile is tried once more afresh.
            if (wasFresh || Clock::now() >= deadline) return std::nullopt;
        }
        return std::nullopt;
    }
    // Resetting fd_ makes a second drop() do nothing and makes the next call() connect again.
    void drop() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Successful connects only. One per client is the least a phase can show; more means
    // connections were lost or closed along the way.
    int connects = 0;

private:
    bool waitReadable(Clock::time_point deadline) {
        // Rounds down to whole milliseconds, so less than 1 ms left already counts as expired. A
        // hang-up also makes poll return 1; the recv that follows then reports it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd in{fd_, POLLIN, 0};
        return ::poll(&in, 1, static_cast<int>(left)) == 1;
    }
    // Sends the request, then reads until the headers and the declared body are complete. After an
    // empty result the connection may hold half an answer, so call() must drop it before using
    // this object again.
    std::optional<std::pair<int, std::string>> exchange(const std::string& req, Clock::time_point deadline) {
        size_t sent = 0;
        // send may take only part of a large body, such as a ride upload, so the loop continues
        // from where it stopped.
        while (sent < req.size()) {
            const ssize_t n = ::send(fd_, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return std::nullopt;
            sent += static_cast<size_t>(n);
        }
        std::string got;
        size_t headerEnd = std::string::npos;
        size_t length = 0;
        bool close = false;
        char buf[65536];
        for (;;) {
            if (headerEnd == std::string::npos) {
                // Searches all bytes received so far, so a blank line split between two reads is
                // still found. Once found, the headers are not parsed again.
                headerEnd = got.find("\r\n\r\n");
                if (headerEnd != std::string::npos) {
                    std::string head = got.substr(0, headerEnd);
                    // Header names may come in any case. Only this copy is lowered; the body in
                    // got is left as it came.
                    std::transform(head.begin(), head.end(), head.begin(), ::tolower);
                    const size_t cl = head.find("content-length:");
                    // 15 is the length of "content-length:"; strtoul skips the space after it and
                    // stops at the line end. Without the header the body is taken as empty.
                    length = cl == std::string::npos ? 0 : std::strtoul(head.c_str() + cl + 15, nullptr, 10);
                    close = head.find("connection: close") != std::string::npos;
                }
            }
            // With headers ending at offset 100 and a length of 42, the answer is complete at 146
            // bytes, the 4 being the blank line's "\r\n\r\n".
            if (headerEnd != std::string::npos && got.size() >= headerEnd + 4 + length) break;
            if (!waitReadable(deadline)) return std::nullopt;
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return std::nullopt;
            got.append(buf, static_cast<size_t>(n));
        }
        // "HTTP/1.1 " is nine characters long, so the status code starts at offset 9.
        const int status = std::atoi(got.c_str() + 9);
        std::string body = got.substr(headerEnd + 4, length);
        // Dropping now lets the next call connect at once instead of first failing on a connection
        // the server said it would close.
        if (close) drop();
        return std::make_pair(status, std::move(body));
    }

    int port_;
    int fd_ = -1;
    bool fresh_ = false;
};

// The identity the server hands out at sign-up; the later request bodies send both fields.
struct Player {
    int id = 0;
    std::string pass;
};

// The server program as a child with its own database; its log goes to a file.
class ServerChild {
public:
    // Port 0 lets the system choose a free port, which the server then prints on its standard
    // output. Any failure here leaves port() at 0 or below.
    ServerChild(const std::string& program, const std::string& dir) {
        const std::string db = dir + "/load.db";
        const std::string log = dir + "/server.log";
        std::vector<std::string> args = {program, "--port", "0", "--db", db};
        // These pointers lead into the strings of args, so args must stay unchanged until the
        // spawn is done.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child runs these actions in the order they were added: its standard output becomes
        // the pipe, and its standard error goes to the log file.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawn returns an error number and not -1. With pid_ at -1 both the read loop below
        // and stop() do nothing.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The first line is the port; a server that prints none within the limit is not used.
        pollfd in{out[0], POLLIN, 0};
        // Read byte by byte up to the newline, the 20 s limit starting anew for each byte. Since
        // the parent has closed its own writing end, a child that exits without printing ends the
        // loop by end of file instead of by the limit.
        std::string line;
        char c = 0;
        while (pid_ > 0 && ::poll(&in, 1, 20000) == 1 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        // Text that is not a number gives 0, which main refuses just as it does -1.
        port_ = line.empty() ? -1 : std::atoi(line.c_str());
    }
    // Also ends the server on main's early returns. After an explicit stop() pid_ is -1, so
    // nothing is signalled twice.
    ~ServerChild() { stop(); }
    int port() const { return port_; }
    // Milliseconds the stop took, or -1 when it had to be killed.
    double stop() {
        if (pid_ <= 0) return 0;
        // A pidfd turns readable when the process exits, which gives a wait with a time limit;
        // plain waitpid has none. If it cannot be opened, the child is killed at once and -1
        // returned.
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        const auto from = Clock::now();
        ::kill(pid_, SIGTERM);
        pollfd exited{pidfd, POLLIN, 0};
        double took = -1;
        if (pidfd >= 0 && ::poll(&exited, 1, 5000) == 1) took = ms(Clock::now() - from);
        else ::kill(pid_, SIGKILL);
        if (pidfd >= 0) ::close(pidfd);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return took;
    }

private:
    pid_t pid_ = -1;
    int port_ = -1;
};

// The file comes in pairs of lines, column names and then values, so both are read in step until
// the name matches. The count covers the whole network namespace since its start, which is why
// load() takes a difference. Returns -1 when the counter is not there.
long listenOverflows() {
    std::ifstream in("/proc/net/netstat");
    std::string names, values;
    while (std::getline(in, names) && std::getline(in, values)) {
        if (names.rfind("TcpExt:", 0) != 0) continue;
        std::istringstream n(names), v(values);
        std::string name, value;
        while (n >> name && v >> value)
            if (name == "ListenOverflows") return std::atol(value.c_str());
    }
    return -1;
}

// calls counts answers with status 200 and failed the rest, while latencies holds both kinds in
// milliseconds. Only load() fills overflows; a probe leaves it at 0.
struct Figures {
    size_t calls = 0;
    size_t failed = 0;
    double seconds = 0;
    std::vector<double> latencies;
    int connects = 0;
    long overflows = 0;
};

// Nearest-rank percentile; it sorts v in place. For a probe's five values p50 gives index
// ceil(2.5) - 1 = 2, the middle one, and p99 gives index ceil(4.95) - 1 = 4, the largest.
double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())) - 1));
    return v[i];
}

void print(const std::string& what, Figures f) {
    const double p50 = percentile(f.latencies, 0.50), p99 = percentile(f.latencies, 0.99);
    // Relies on percentile() having sorted the latencies just before, so the last one is the
    // largest.
    const double max = f.latencies.empty() ? 0 : f.latencies.back();
    const size_t over100 = static_cast<size_t>(
        std::count_if(f.latencies.begin(), f.latencies.end(), [](double l) { return l > 100; }));
    std::printf("%-26s %9.0f req/s  p50 %8.2f ms  p99 %8.2f ms  max %8.1f ms  >100ms %4zu  failed %3zu  "
                "connects %5d  listen overflows %ld\n",
                what.c_str(), f.seconds > 0 ? static_cast<double>(f.calls) / f.seconds : 0, p50, p99, max, over100,
                f.failed, f.connects, f.overflows);
    std::fflush(stdout);
}

// Sends user id 0 and an empty password, and takes the new id and password from the answer.
std::optional<Player> signUp(int port, const std::string& name) {
    Connection c(port);
    auto r = c.call(request("/cmd/sync", form({{"user_id", "0"}, {"pass", ""}, {"sync_type", "USER"}, {"name", name},
                                               {"level", "5"}, {"wins", "1"}})),
                    Clock::now() + kCallLimit);
    if (!r || r->first != 200) return std::nullopt;
    // With exceptions turned off, text that is not JSON gives a discarded value, which the
    // is_object test then rejects.
    const auto j = nlohmann::json::parse(r->second, nullptr, false);
    if (!j.is_object() || !j.contains("userID") || !j.contains("pass")) return std::nullopt;
    return Player{j["userID"].get<int>(), j["pass"].get<std::string>()};
}

std::string syncBody(const Player& p) {
    return form({{"user_id", std::to_string(p.id)}, {"pass", p.pass}, {"sync_type", "ALL"}, {"name", "Rider"},
                 {"level", "5"}, {"wins", "1"}, {"version", "46"}});
}

// Room and multiplayer version match those in saveBody, so the search is aimed at the ride
// uploaded there. The signature must stay the same as syncBody's, since load() takes either as a
// function pointer.
std::string findBody(const Player& p) {
    const MultiPlayerCarData bike{"bike02", 240, 1, 0, 0, 170, 1.1f, 0.6f, 6, 70};
    return form({{"user_id", std::to_string(p.id)}, {"pass", p.pass}, {"user_level", "5"}, {"room_id", "1"},
                 {"car_data", bike.toJsonText()}, {"multiplayer_version", "3"}});
}

std::string saveBody(const Player& p) {
    std::vector<CarPositionData> samples;
    for (int k = 0; k < rideSamples; ++k) {
        // Samples lie 0.1 s apart, so 2000 of them end at t = 199.9. Distance grows by 30 a
        // second, and the sideways position drifts and jumps back every 300 samples: k = 1000
        // gives 1.75 - 0.1 = 1.65.
        const float t = static_cast<float>(k) * 0.1f;
        samples.push_back({t, 1.75f - 0.001f * static_cast<float>(k % 300), 30.0f * t, 0.01f * static_cast<float>(k % 7),
                           std::floor(30.0f * t)});
    }
    const auto events = IngameData::SerializeAll({std::make_shared<IngameDataNitroChanged>(3.0f, true),
                                                  std::make_shared<IngameDataFinished>(190.0f)});
    const MultiPlayerCarData bike{"bike03", 320, 0, 2, 1, 195, 1.2f, 0.7f, 7, 85};
    return form({{"user_id", std::to_string(p.id)}, {"pass", p.pass}, {"user_level", "5"}, {"version", "46"},
                 {"multiplayer_version", "3"}, {"game_id", "0"}, {"room_id", "1"}, {"seed", "4242"},
                 {"speed", "1"}, {"is_P1", "1"}, {"did_win", "1"}, {"did_finish", "1"},
                 {"car_data", bike.toJsonText()},
                 {"car_positions", engine::Base64::encode(CarPositionData::SerializeAll(samples))},
                 {"ingame_data", engine::Base64::encode(events)}});
}

// `clients` keep-alive connections, one player each, calling as fast as answers come.
Figures load(int port, const std::vector<Player>& players, int clients, const std::string& path,
             std::string (*body)(const Player&)) {
    // One slot per client, sized before the threads start, so each thread writes its own without a
    // lock.
    std::vector<Figures> each(static_cast<size_t>(clients));
    // Counts the clients plus this thread, so the clock starts only once every client has built
    // its request.
    std::latch ready(clients + 1);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // Plain variables shared with the clients: they are written before go is set and read only
    // after go is seen, and that order is what makes the reads valid.
    Clock::time_point start, end;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            Figures& f = each[static_cast<size_t>(i)];
            Connection c(port);
            // Built ahead of the start signal, so encoding the body is not measured. players must
            // hold at least as many entries as there are clients.
            const std::string req = request(path, body(players[static_cast<size_t>(i)]));
            ready.count_down();
            while (!go) std::this_thread::yield();
            while (Clock::now() < end) {
                const auto from = Clock::now();
                auto r = c.call(req, from + kCallLimit);
                const auto took = Clock::now() - from;
                if (!r || r->first != 200) ++f.failed;
                else ++f.calls;
                f.latencies.push_back(ms(took));
            }
            f.connects = c.connects;
        });
    }
    ready.arrive_and_wait();
    // The clients have not connected yet, since that happens in their first call, so overflows
    // from the burst of connects are counted.
    const long overflowsBefore = listenOverflows();
    start = Clock::now();
    end = start + kPhase;
    go = true;
    for (auto& t : threads) t.join();
    Figures all;
    // Taken after the joins, so calls that ran past the end count in both time and calls: 6400
    // calls over 3.2 s are shown as 2000 a second.
    all.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (Figures& f : each) {
        all.calls += f.calls;
        all.failed += f.failed;
        all.connects += f.connects;
        all.latencies.insert(all.latencies.end(), f.latencies.begin(), f.latencies.end());
    }
    all.overflows = listenOverflows() - overflowsBefore;
    return all;
}

// Fresh connections, one sync each in turn, while the given connections hold on.
Figures probe(int port, const Player& p) {
    Figures f;
    const auto start = Clock::now();
    for (int i = 0; i < kProbeCalls; ++i) {
        // A new connection each time, so every latency includes connecting and waiting for the
        // server to take the connection up.
        Connection c(port);
        const auto from = Clock::now();
        auto r = c.call(request("/cmd/sync", syncBody(p)), from + kCallLimit);
        f.latencies.push_back(ms(Clock::now() - from));
        if (!r || r->first != 200) ++f.failed;
        else ++f.calls;
        f.connects += c.connects;
    }
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return f;
}

// Clients that send a sync one byte at a time, a byte every few seconds, during the probe.
Figures slowTrickle(int port, const Player& p) {
    const std::string req = request("/cmd/sync", syncBody(p));
    std::vector<int> fds;
    // A failed connect stays in the list as -1 and is skipped when sending and closing. The list
    // does not change while the trickler runs.
    for (int i = 0; i < kSlowClients; ++i) fds.push_back(connectTo(port));
    std::atomic<bool> done{false};
    std::thread trickler([&] {
        size_t at = 0;
        // Every client gets the byte at the same offset before any gets the next one.
        while (!done && at < req.size()) {
            for (int fd : fds)
                if (fd >= 0) ::send(fd, req.data() + at, 1, MSG_NOSIGNAL);
            ++at;
            // Waits on a pipe-free poll so the run can end it between bytes.
            for (auto waited = 0ms; !done && waited < kTrickleEvery; waited += 50ms) ::poll(nullptr, 0, 50);
        }
    });
    ::poll(nullptr, 0, 500);  // the slow clients take their seats first
    Figures f = probe(port, p);
    // The order matters: the trickler must have ended before its sockets are closed, or it could
    // send on a closed or reused descriptor. It notices the flag within about 50 ms.
    done = true;
    trickler.join();
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
    return f;
}

// Clients that made one call each at the same moment and keep their connections open, saying
// nothing more.
Figures idleConnections(int port, const Player& p) {
    // The answers are never read; they stay in the clients' sockets until these are closed.
    const std::string req = request("/cmd/sync", syncBody(p));
    std::vector<int> fds;
    for (int i = 0; i < kIdleClients; ++i) {
        fds.push_back(connectTo(port));
        if (fds.back() >= 0) ::send(fds.back(), req.data(), req.size(), MSG_NOSIGNAL);
    }
    // Starts without a pause, so the first probe calls may compete with the syncs just sent.
    Figures f = probe(port, p);
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    std::string program = VANTORIA_SERVER_PATH;
    // An option given last, without a value, is ignored. A sample count that is not a number
    // becomes 0 and is clamped to 1.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--server") program = argv[i + 1];
        else if (std::string(argv[i]) == "--ride-samples") rideSamples = std::clamp(std::atoi(argv[i + 1]), 1, 100000);
    // An ignored signal stays ignored across a spawn, so the server starts with SIGPIPE ignored
    // too.
    std::signal(SIGPIPE, SIG_IGN);
    char dirTemplate[] = "/tmp/vantoria-server-load-XXXXXX";
    const char* dir = ::mkdtemp(dirTemplate);
    if (!dir) return 1;
    int status = 0;
    {
        // The inner block makes the server end before the files it uses are removed below.
        ServerChild server(program, dir);
        const int port = server.port();
        if (port <= 0) {
            std::fprintf(stderr, "the server %s did not start\n", program.c_str());
            return 1;
        }
        std::printf("server %s on 127.0.0.1:%d, %u cores, %lld s a phase, a ride of %d samples\n", program.c_str(),
                    port, std::thread::hardware_concurrency(), static_cast<long long>(kPhase.count()), rideSamples);
        std::vector<Player> players;
        // 32 players for the largest load, which takes them from the front, and one more whose
        // only part is uploading the ride. No searching player is therefore the owner of that
        // ride.
        for (int i = 0; i < 33; ++i) {
            auto p = signUp(port, "Rider" + std::to_string(i));
            if (!p) {
                std::fprintf(stderr, "sign-up failed\n");
                return 1;
            }
            players.push_back(*p);
        }
        // The last player's ride is the one every search finds.
        Connection up(port);
        auto saved = up.call(request("/cmd/savegame", saveBody(players.back())), Clock::now() + kCallLimit);
        if (!saved || saved->first != 200) {
            std::fprintf(stderr, "the ride upload failed: %d %s\n", saved ? saved->first : 0,
                         saved ? saved->second.c_str() : "no answer");
            return 1;
        }
        // Closed so that this connection does not sit open at the server during the measured
        // phases.
        up.drop();
        for (int clients : {1, 8, 32}) print("sync " + std::to_string(clients) + " clients", load(port, players, clients, "/cmd/sync", syncBody));
        for (int clients : {1, 8, 32})
            print("find-game " + std::to_string(clients) + " clients",
                  load(port, players, clients, "/cmd/findgame", findBody));
        print("sync beside " + std::to_string(kSlowClients) + " trickling", slowTrickle(port, players[0]));
        print("sync beside " + std::to_string(kIdleClients) + " idle", idleConnections(port, players[0]));
        // Stopped explicitly to get the time it took; the destructor then finds nothing left to
        // stop.
        const double took = server.stop();
        if (took < 0) {
            std::printf("stop: did not end within 5 s, killed\n");
            status = 1;
        } else {
            std::printf("stop: %.1f ms\n", took);
        }
    }
    // rmdir removes only an empty folder, so each file has to be listed here, including the -wal
    // and -shm files SQLite keeps beside a database in write-ahead mode. Names that do not exist
    // are passed over.
    for (const char* name : {"/load.db", "/load.db-wal", "/load.db-shm", "/server.log"})
        ::unlink((std::string(dir) + name).c_str());
    ::rmdir(dir);
    return status;
}
