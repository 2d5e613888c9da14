#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// Form fields in the order they were added. A name may repeat ("cars[]" once per car), so this
// is a list, not a map.
class WebForm {
public:
    using Field = std::pair<std::string, std::string>;

    void addField(std::string_view name, std::string_view value);
    void addField(std::string_view name, std::int64_t value);

    const std::vector<Field>& fields() const { return fields_; }
    bool empty() const { return fields_.empty(); }
    size_t size() const { return fields_.size(); }

    // application/x-www-form-urlencoded, fields in insertion order.
    std::string encode() const;
    // One name or value escaped the way encode() does it.
    static std::string escape(std::string_view text);

private:
    std::vector<Field> fields_;
};

enum class WebResult {
    InProgress,
    Success,
    ConnectionError,  // no usable answer: refused, time-out, TLS failure, too large, offline, aborted
    ProtocolError,    // the server answered with a status of 400 or more
};

const char* toString(WebResult result);

// One HTTP exchange. Made by Http; it runs while the frame loop calls Http::poll() and is finished
// from there, so it never blocks a frame. Hold the shared_ptr for as long as you read it; a
// request nobody holds still runs to its end (and its callback still fires).
class WebRequest {
    struct Token {};  // only Http makes requests

public:
    using Callback = std::function<void(WebRequest&)>;

    WebRequest(Token, std::string method, std::string url, double timeoutSeconds);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    bool isDone() const { return result_ != WebResult::InProgress; }
    WebResult result() const { return result_; }
    // HTTP status of the answer, 0 when none arrived.
    long responseCode() const { return responseCode_; }
    // The answer body, also for protocol errors (servers explain themselves there).
    const std::string& text() const { return body_; }
    std::span<const std::uint8_t> bytes() const;
    // Why it failed; empty on success.
    const std::string& error() const { return error_; }
    // Ended without trying because its server has no address: the game plays offline.
    bool isOffline() const { return result_ == WebResult::ConnectionError && error_ == kOfflineError; }
    static constexpr const char* kOfflineError = "offline";

    const std::string& method() const { return method_; }
    const std::string& url() const { return url_; }
    double timeoutSeconds() const { return timeoutSeconds_; }

    // Runs once from Http::poll() when the request finishes; at once if it already has.
    // Not run for abort() or Http::shutdown(): whoever ended it already knows.
    void onDone(Callback callback);
    // Stops the request: ConnectionError "aborted". Nothing happens once it is done.
    void abort();

private:
    friend class Http;
    friend struct HttpInternals;

    std::string method_;
    std::string url_;
    double timeoutSeconds_;
    std::string requestBody_;
    std::string contentType_;

    WebResult result_ = WebResult::InProgress;
    long responseCode_ = 0;
    std::string body_;
    std::string error_;
    Callback callback_;

    // Transfer state while curl owns the request.
    void* easy_ = nullptr;
    void* headerList_ = nullptr;
    size_t maxBytes_ = 0;
    bool tooLarge_ = false;
    bool deferred_ = false;  // finishes at the next poll without touching the network
    char errorBuffer_[256] = {};
};

// The game's HTTP client: libcurl's multi interface, driven once a frame by poll().
// Single-threaded: call everything from the game thread.
class Http {
public:
    static constexpr double kDefaultTimeoutSeconds = 30.0;
    static constexpr size_t kDefaultMaxResponseBytes = size_t{32} << 20;

    static std::shared_ptr<WebRequest> get(const std::string& url, double timeoutSeconds = kDefaultTimeoutSeconds);
    static std::shared_ptr<WebRequest> post(const std::string& url, const WebForm& form,
                                            double timeoutSeconds = kDefaultTimeoutSeconds);
    // A POST with a ready-made body, e.g. JSON for analytics.
    static std::shared_ptr<WebRequest> postData(const std::string& url, std::string body, std::string contentType,
                                                double timeoutSeconds = kDefaultTimeoutSeconds);

    // Requests to a server named in ServerConfig ("gameServer", ...). With the server not
    // configured the game is offline: the request ends at the next poll as ConnectionError "offline".
    static std::shared_ptr<WebRequest> getFrom(const std::string& server, const std::string& path,
                                               double timeoutSeconds = kDefaultTimeoutSeconds);
    static std::shared_ptr<WebRequest> postTo(const std::string& server, const std::string& path, const WebForm& form,
                                              double timeoutSeconds = kDefaultTimeoutSeconds);

    // Once a frame: advances every transfer without blocking, finishes those that ended and
    // runs their callbacks.
    static void poll();
    // Requests not finished yet.
    static size_t pending();
    // Blocks until a transfer has something to do, at most this long. For tools and tests that
    // have no frame loop; never call it from a frame. False when nothing is in flight.
    static bool waitForActivity(int maxMilliseconds);
    // Ends every request (ConnectionError "shut down", no callbacks) and closes all connections.
    // Http works again afterwards.
    static void shutdown();

    // Answers larger than this fail as ConnectionError. Applies to requests made afterwards.
    static void setMaxResponseBytes(size_t bytes);
    static size_t maxResponseBytes();
};

}  // namespace engine
