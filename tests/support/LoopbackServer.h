#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test {

// One request as the server saw it.
struct RecordedRequest {
    using Pair = std::pair<std::string, std::string>;

    std::string method;
    std::string path;   // decoded, without the query
    std::string query;  // raw, after '?'
    std::vector<Pair> headers;
    std::string body;   // raw
    std::vector<Pair> form;  // url-encoded body fields in order, repeats kept

    std::optional<std::string> header(const std::string& name) const;  // case-insensitive
    std::vector<std::string> formValues(const std::string& name) const;
};

// How the server answers.
struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;  // extra ones, e.g. Location
    bool chunked = false;  // no Content-Length, so the client learns the size only by reading
    bool never = false;    // hold the request until the server stops

    static Answer ok(std::string body) { return {200, std::move(body)}; }
    static Answer withStatus(int status, std::string body) { return {status, std::move(body)}; }
    static Answer neverAnswer() {
        Answer a;
        a.never = true;
        return a;
    }
};

// An HTTP server on 127.0.0.1 and an ephemeral port, serving from a background thread, for tests
// of the game's HTTP client. It records every request and answers as the test told it to.
class LoopbackServer {
public:
    using Handler = std::function<Answer(const RecordedRequest&)>;

    // SelfSignedTls serves https with a certificate made on the spot that no client trusts.
    enum class Transport { Plain, SelfSignedTls };

    // Returns once the server accepts connections.
    explicit LoopbackServer(Transport transport = Transport::Plain);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Releases held requests and joins the server thread. Safe to call twice.
    void stop();
    bool running() const;

    int port() const { return port_; }
    std::string baseUrl() const;                     // http(s)://127.0.0.1:PORT
    std::string url(const std::string& path) const;  // baseUrl() + path

    // Answers for an exact path (no query); anything else gets the default (200, empty body).
    void answer(const std::string& path, Answer answer);
    void answer(const std::string& path, Handler handler);
    void setDefault(Answer answer);

    std::vector<RecordedRequest> requests() const;
    size_t requestCount() const;
    // Waits until at least n requests arrived, at most the limit. False on time-out.
    bool waitForRequests(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Requests held by a never-answer that are waiting right now.
    size_t heldCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    bool tls_ = false;
};

}  // namespace test
