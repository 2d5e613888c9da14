// Cost of Http::poll() inside a frame: idle, and handing back one finished request.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Http.h"
#include "platform/ServerConfig.h"

namespace {

using engine::Http;
using engine::WebRequest;

// A keep-alive HTTP server on 127.0.0.1 that answers each request only when told to, so the
// benchmark can have the answer sitting in the client's socket before the measured poll.
class HeldAnswerServer {
public:
    HeldAnswerServer() {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len);
        ::listen(listenFd_, 4);
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~HeldAnswerServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        ::shutdown(listenFd_, SHUT_RDWR);
        thread_.join();
        ::close(listenFd_);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/bench"; }

    long received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Lets one held request be answered and returns once the answer is written.
    void answerOne() {
        std::unique_lock lock(mutex_);
        ++allowed_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return answered_ >= allowed_ || stopping_; });
    }

private:
    void run() {
        static const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: text/plain\r\n\r\nok";
        while (true) {
            int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd < 0) return;
            std::string buffer;
            char chunk[4096];
            while (true) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 50) == 0) {
                    std::lock_guard lock(mutex_);
                    if (stopping_) break;
                    continue;
                }
                ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) break;
                buffer.append(chunk, static_cast<size_t>(n));
                size_t end;
                bool stop = false;
                while ((end = buffer.find("\r\n\r\n")) != std::string::npos) {
                    buffer.erase(0, end + 4);  // the benchmark sends GETs only, no body follows
                    std::unique_lock lock(mutex_);
                    ++received_;
                    changed_.notify_all();
                    changed_.wait(lock, [&] { return allowed_ > answered_ || stopping_; });
                    if (stopping_) { stop = true; break; }
                    ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
                    ++answered_;
                    changed_.notify_all();
                }
                if (stop) break;
            }
            ::close(fd);
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
    }

    int listenFd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    long received_ = 0;
    long allowed_ = 0;
    long answered_ = 0;
    bool stopping_ = false;
};

void BM_PollIdle(benchmark::State& state) {
    Http::shutdown();
    for (auto _ : state) Http::poll();
}
BENCHMARK(BM_PollIdle);

// Requests to an unconfigured server end at the next poll: the hand-back path without curl.
void BM_PollHandsBackOfflineRequest(benchmark::State& state) {
    Http::shutdown();
    engine::ServerConfig::reset();
    engine::ServerConfig::noteOffline("analyticsServer");  // the once-per-run log line is not what is measured
    long handled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto r = Http::getFrom("analyticsServer", "/e");
        r->onDone([&handled](WebRequest&) { ++handled; });
        state.ResumeTiming();
        Http::poll();
    }
    if (handled != static_cast<long>(state.iterations())) state.SkipWithError("a request was not handed back");
    Http::shutdown();
}
BENCHMARK(BM_PollHandsBackOfflineRequest);

// The answer of a real loopback transfer is already in the socket: the measured poll reads it,
// finishes the request and runs its handler.
void BM_PollHandsBackFinishedTransfer(benchmark::State& state) {
    Http::shutdown();
    HeldAnswerServer server;
    const std::string url = server.url();
    long sent = 0;
    long handled = 0;
    long missed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto r = Http::get(url, 10.0);
        r->onDone([&handled](WebRequest&) { ++handled; });
        ++sent;
        // Let curl connect (first time only) and send the request, then have the answer written.
        while (server.received() < sent) {
            Http::poll();
            Http::waitForActivity(1);
        }
        server.answerOne();
        bool early = r->isDone();
        state.ResumeTiming();
        Http::poll();
        state.PauseTiming();
        // Iterations where the measured poll did not do the hand-back, shown so a number is not trusted blindly.
        if (early || !r->isDone()) ++missed;
        while (!r->isDone()) {
            Http::waitForActivity(10);
            Http::poll();
        }
        state.ResumeTiming();
    }
    state.counters["missed"] = static_cast<double>(missed);
    if (handled != sent) state.SkipWithError("a request was not handed back");
    Http::shutdown();
}
BENCHMARK(BM_PollHandsBackFinishedTransfer)->Iterations(20000);

}  // namespace
