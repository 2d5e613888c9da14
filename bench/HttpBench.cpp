// Cost of Http::poll() inside a frame: idle, and handing back one finished request.
#include <benchmark/benchmark.h>

#include "BenchCounters.h"
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/Http.h"
#include "platform/ServerConfig.h"

namespace {

using engine::Http;
using engine::WebRequest;

// A keep-alive HTTP peer on 127.0.0.1 served from the benchmark's own thread: it reads requests
// when pumped and answers only when told to, so the answer can sit in the client's socket before
// the measured poll, with no second thread waking up and cooling the caches in between.
class InlinePeer {
public:
    InlinePeer() {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len);
        ::listen(listenFd_, 4);
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~InlinePeer() {
        if (fd_ >= 0) ::close(fd_);
        ::close(listenFd_);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/bench"; }

    // Accepts and reads what is there; true once a whole request has arrived.
    bool pump() {
        if (fd_ < 0) fd_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK);
        if (fd_ < 0) return false;
        char chunk[4096];
        ssize_t n;
        while ((n = ::recv(fd_, chunk, sizeof chunk, 0)) > 0) buffer_.append(chunk, static_cast<size_t>(n));
        size_t end = buffer_.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        buffer_.erase(0, end + 4);  // GETs only: no body follows
        return true;
    }
    bool answer() {
        static const std::string text = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: text/plain\r\n\r\nok";
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }

private:
    int listenFd_ = -1;
    int fd_ = -1;
    int port_ = 0;
    std::string buffer_;
};

void BM_PollIdle(benchmark::State& state) {
    reportCounters(state, {});
    Http::shutdown();
    for (auto _ : state) Http::poll();
}
BENCHMARK(BM_PollIdle);

// Requests to an unconfigured server end at the next poll: the hand-back path without curl.
void BM_PollHandsBackOfflineRequest(benchmark::State& state) {
    reportCounters(state, {});
    Http::shutdown();
    engine::ServerConfig::reset();
    engine::ServerConfig::noteOffline("analyticsServer");  // the once-per-run log line is not what is measured
    long handled = 0;
    for (auto _ : state) {
        auto r = Http::getFrom("analyticsServer", "/e");
        r->onDone([&handled](WebRequest&) { ++handled; });
        auto start = std::chrono::steady_clock::now();
        Http::poll();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (handled != static_cast<long>(state.iterations())) state.SkipWithError("a request was not handed back");
    Http::shutdown();
}
BENCHMARK(BM_PollHandsBackOfflineRequest)->UseManualTime();

// The answer of a real loopback transfer is already in the socket: the measured poll reads it,
// finishes the request and runs its handler.
void BM_PollHandsBackFinishedTransfer(benchmark::State& state) {
    reportCounters(state, {});
    Http::shutdown();
    InlinePeer peer;
    const std::string url = peer.url();
    long sent = 0;
    long handled = 0;
    long missed = 0;
    for (auto _ : state) {
        auto r = Http::get(url, 10.0);
        r->onDone([&handled](WebRequest&) { ++handled; });
        ++sent;
        // Let curl connect (first time only) and send the request, then write the answer.
        while (!peer.pump()) Http::poll();
        if (!peer.answer()) {
            state.SkipWithError("the peer could not answer");
            break;
        }
        bool early = r->isDone();
        auto start = std::chrono::steady_clock::now();
        Http::poll();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Iterations where the measured poll did not do the hand-back, shown so a number is not trusted blindly.
        if (early || !r->isDone()) ++missed;
        for (int i = 0; i < 1000000 && !r->isDone(); ++i) Http::poll();
    }
    // A label, not a counter: the CSV report needs every benchmark to carry the same counters.
    state.SetLabel("missed " + std::to_string(missed) + " of " + std::to_string(sent));
    if (handled != sent) state.SkipWithError("a request was not handed back");
    Http::shutdown();
}
// Timed by hand around the one poll: pausing the benchmark clock costs about as much as what is measured.
BENCHMARK(BM_PollHandsBackFinishedTransfer)->UseManualTime();

// A frame while a request waits for its answer: curl checks the socket and finds nothing.
void BM_PollWaitingForAnswer(benchmark::State& state) {
    reportCounters(state, {});
    Http::shutdown();
    InlinePeer peer;
    auto r = Http::get(peer.url(), 60.0);
    while (!peer.pump()) Http::poll();
    for (auto _ : state) Http::poll();
    if (r->isDone()) state.SkipWithError("the request ended while waiting");
    Http::shutdown();
}
BENCHMARK(BM_PollWaitingForAnswer);

}  // namespace
