#include "LoopbackServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace test {
namespace {

// Gives -1 for a character that is not a hex digit, which formDecode uses to tell a real escape
// from a plain percent sign.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Written apart from the client's encoder so the tests check one against the other.
std::string formDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, a slash. A cut or malformed escape such as "%4" at the
            // end fails the test above and is copied as it stands.
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits before decoding, so an encoded "&" or "=" stays inside its field. "a=1&&b" gives a with
// "1" and b with an empty value; the empty piece is dropped. Repeated names are kept in the order
// sent.
std::vector<RecordedRequest::Pair> parseForm(std::string_view body) {
    std::vector<RecordedRequest::Pair> fields;
    while (!body.empty()) {
        size_t amp = body.find('&');
        std::string_view part = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        if (part.empty()) continue;
        // Only the first "=" separates, so "a=b=c" is the field a with the value "b=c".
        size_t eq = part.find('=');
        if (eq == std::string_view::npos) fields.emplace_back(formDecode(part), "");
        else fields.emplace_back(formDecode(part.substr(0, eq)), formDecode(part.substr(eq + 1)));
    }
    return fields;
}

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts are needed since tolower is undefined for negative values.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Owns both objects and frees them when it goes out of scope, also when only one was made; both
// free functions accept null.
struct KeyAndCertificate {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    ~KeyAndCertificate() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// A fresh self-signed certificate for 127.0.0.1, valid for a day.
bool makeSelfSigned(KeyAndCertificate& out) {
    out.key = EVP_EC_gen("P-256");
    out.cert = X509_new();
    if (!out.key || !out.cert) return false;
    // The field counts from zero, so 2 means X.509 version 3.
    X509_set_version(out.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(out.cert), 1);
    // Starts a minute in the past, so that a validity check in the same second does not find it
    // too early.
    X509_gmtime_adj(X509_getm_notBefore(out.cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(out.cert), 24 * 3600);
    X509_set_pubkey(out.cert, out.key);
    X509_NAME* name = X509_get_subject_name(out.cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // The issuer equals the subject, which makes it self-signed. Signing comes last because the
    // signature covers the fields set before it.
    X509_set_issuer_name(out.cert, name);
    return X509_sign(out.cert, out.key, EVP_sha256()) > 0;
}

}  // namespace

// Header names ignore case; if a name was sent more than once, the first value is returned.
std::optional<std::string> RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (equalsNoCase(key, name)) return value;
    return std::nullopt;
}

// Unlike headers, field names must match exactly. Returns every value in the order sent, or an
// empty list.
std::vector<std::string> RecordedRequest::formValues(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : form)
        if (key == name) values.push_back(value);
    return values;
}

// The state shared by the worker threads and the test. The mutex guards the records, handlers,
// fallback, hold count and both stop flags.
struct LoopbackServer::Impl {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;  // a request arrived, a hold began, or stop began
    std::vector<RecordedRequest> records;
    std::map<std::string, Handler> handlers;
    Answer fallback;
    size_t held = 0;
    bool stopping = false;
    bool stopped = false;

    // Runs on a worker thread, possibly several at once: copies the request, records it, picks the
    // answer and writes it out.
    void serve(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest r;
        r.method = req.method;
        r.path = req.path;
        if (size_t q = req.target.find('?'); q != std::string::npos) r.query = req.target.substr(q + 1);
        for (const auto& [key, value] : req.headers) r.headers.emplace_back(key, value);
        r.body = req.body;
        // Compares only the start, so a type followed by a charset still counts as a form.
        if (auto type = r.header("Content-Type"); type && type->starts_with("application/x-www-form-urlencoded"))
            r.form = parseForm(r.body);

        Handler handler;
        Answer answer;
        {
            // Recording and choosing share one lock. The handler is copied out, so the test may
            // replace it while this request still uses it.
            std::lock_guard lock(mutex);
            records.push_back(r);
            if (auto it = handlers.find(r.path); it != handlers.end()) handler = it->second;
            else answer = fallback;
        }
        changed.notify_all();
        // Called without the lock, so a handler may itself use the server's methods, and a slow
        // one does not block other requests.
        if (handler) answer = handler(r);

        if (answer.never) {
            std::unique_lock lock(mutex);
            ++held;
            changed.notify_all();
            // Waiting gives up the mutex, so other requests go on. The flag is checked again after
            // each wake-up, since new requests signal the same condition.
            changed.wait(lock, [this] { return stopping; });
            --held;
            res.status = 503;
            return;
        }
        res.status = answer.status;
        for (const auto& [key, value] : answer.headers) res.set_header(key, value);
        if (answer.chunked) {
            // The provider is called after this function has returned, so it shares ownership of
            // the body. A body of 150000 bytes goes out as 65536, 65536 and 18928 bytes, then the
            // end is signalled.
            auto body = std::make_shared<std::string>(std::move(answer.body));
            res.set_chunked_content_provider(answer.contentType, [body](size_t offset, httplib::DataSink& sink) {
                constexpr size_t kChunk = 64 * 1024;
                if (offset < body->size()) {
                    return sink.write(body->data() + offset, std::min(kChunk, body->size() - offset));
                }
                sink.done();
                return true;
            });
        } else {
            res.set_content(answer.body, answer.contentType);
        }
    }
};

// Returns only once the server accepts requests, and throws if the certificate, setup, binding or
// start fails.
LoopbackServer::LoopbackServer(Transport transport) : impl_(std::make_unique<Impl>()) {
    // A client that gave up leaves a closed socket behind; writing to it must not kill the test.
    std::signal(SIGPIPE, SIG_IGN);

    if (transport == Transport::SelfSignedTls) {
        KeyAndCertificate kc;
        if (!makeSelfSigned(kc)) throw std::runtime_error("LoopbackServer: cannot make a certificate");
        impl_->server = std::make_unique<httplib::SSLServer>(kc.cert, kc.key);  // takes its own references
        tls_ = true;
    } else {
        impl_->server = std::make_unique<httplib::Server>();
    }
    if (!impl_->server->is_valid()) throw std::runtime_error("LoopbackServer: server setup failed");

    auto& s = *impl_->server;
    s.set_keep_alive_timeout(1);  // bounds how long stop() waits for an idle kept-alive connection
    s.set_tcp_nodelay(true);      // headers and body go out in two writes; Nagle would hold the second 40 ms
    auto serve = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) { impl->serve(req, res); };
    s.Get(".*", serve);
    s.Post(".*", serve);
    s.Put(".*", serve);
    s.Patch(".*", serve);
    s.Delete(".*", serve);
    s.Options(".*", serve);

    // The system picks a free port. Binding happens before the thread starts, so the port is
    // already known when the constructor returns.
    port_ = s.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("LoopbackServer: cannot bind 127.0.0.1");
    impl_->thread = std::thread([&s] { s.listen_after_bind(); });

    // The socket already listens; waiting for the accept loop keeps stop() from racing its start.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!s.is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The destructor does not run when a constructor throws, and destroying a thread that
            // is still joinable would end the process.
            stop();
            throw std::runtime_error("LoopbackServer: the server thread did not start");
        }
        std::this_thread::yield();
    }
}

LoopbackServer::~LoopbackServer() { stop(); }

// Later calls return at once, so the destructor may follow an explicit stop. The lock is released
// before the server stops, because requests still in progress need it to finish.
void LoopbackServer::stop() {
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->stopped) return;
        impl_->stopped = true;
        impl_->stopping = true;
    }
    impl_->changed.notify_all();  // held requests return, so the worker threads can be joined
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

bool LoopbackServer::running() const { return impl_->server->is_running(); }

std::string LoopbackServer::baseUrl() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::string LoopbackServer::url(const std::string& path) const { return baseUrl() + path; }

void LoopbackServer::answer(const std::string& path, Answer fixed) {
    // Wraps the fixed answer in a handler that returns a fresh copy each time, so it serves any
    // number of requests.
    answer(path, Handler([a = std::move(fixed)](const RecordedRequest&) { return a; }));
}

// Replaces an earlier answer for the same path. The path must match exactly, and the query takes
// no part in the choice.
void LoopbackServer::answer(const std::string& path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->handlers.insert_or_assign(path, std::move(handler));
}

void LoopbackServer::setDefault(Answer answer) {
    std::lock_guard lock(impl_->mutex);
    impl_->fallback = std::move(answer);
}

// Returns a copy, which stays unchanged while further requests arrive.
std::vector<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->records;
}

size_t LoopbackServer::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->records.size();
}

// Counts from the server's start, not from this call, so it returns at once if n requests have
// already arrived. False means the limit passed first.
bool LoopbackServer::waitForRequests(size_t n, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, limit, [&] { return impl_->records.size() >= n; });
}

// Counts requests now waiting on an answer that never comes; it falls again as stop() releases
// them.
size_t LoopbackServer::heldCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->held;
}

}  // namespace test
