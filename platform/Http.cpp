/*
 * Runs HTTP requests without blocking the frame, through libcurl's multi interface. The request
 * functions build a WebRequest and put it in one of two lists in a shared State: active for real
 * transfers, deferred for those that fail before they start. Http::poll, which Engine::step calls
 * once per frame, ends the deferred ones, drives the active ones and runs callbacks, so early
 * failures and real answers reach the caller the same way. The lists' shared_ptr keeps a request
 * alive while curl holds raw pointers into it. There is no lock on the state, so calls belong on
 * one thread.
 */
#include "platform/Http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <type_traits>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/ServerConfig.h"

namespace engine {

// ---- WebForm ----

void WebForm::addField(std::string_view name, std::string_view value) { fields_.emplace_back(name, value); }

void WebForm::addField(std::string_view name, std::int64_t value) { fields_.emplace_back(name, std::to_string(value)); }

namespace {
// Form encoding, byte by byte: "a b/c" becomes "a+b%2Fc", where '/' is 0x2F and its two halves
// index kHex. A character of several UTF-8 bytes gives one escape per byte.
void appendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
                     c == '-' || c == '.' || c == '_';
        if (plain) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
}
}  // namespace

std::string WebForm::escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

std::string WebForm::encode() const {
    std::string out;
    size_t guess = 0;
    // The 2 covers '=' and '&'. Escapes can make the text longer than this, so it is a hint and
    // not a bound.
    for (const auto& [name, value] : fields_) guess += name.size() + value.size() + 2;
    out.reserve(guess);
    for (const auto& [name, value] : fields_) {
        // After the first field the text holds at least its '=', so the separator is right even
        // when that field has an empty name and value.
        if (!out.empty()) out += '&';
        appendEscaped(out, name);
        out += '=';
        appendEscaped(out, value);
    }
    return out;
}

const char* toString(WebResult result) {
    switch (result) {
        case WebResult::InProgress: return "InProgress";
        case WebResult::Success: return "Success";
        case WebResult::ConnectionError: return "ConnectionError";
        case WebResult::ProtocolError: return "ProtocolError";
    }
    return "?";
}

// ---- the client ----

namespace {
// libcurl is opened at the first request, not linked: it and the TLS, Kerberos and LDAP libraries
// behind it cost every start of the game about 10 ms to map and set up, and most runs are offline.
struct CurlLib {
    // True only when every function below was found; one missing symbol makes the whole library
    // count as unavailable.
    bool loaded = false;
    std::string failure;
    // Taking the types from the curl headers keeps each pointer in step with the declaration it is
    // called through.
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_strerror) multi_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

CurlLib openCurl() {
    CurlLib lib;
    // The soname the headers were built against; never unloaded, its handles live to the exit.
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        lib.failure = why ? why : "libcurl.so.4 cannot be opened";
        return lib;
    }
    bool complete = true;
    // Goes on after a missing symbol but keeps the first one's name as the failure text.
    const auto bind = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
        if (!fn) {
            complete = false;
            if (lib.failure.empty()) lib.failure = std::string("libcurl.so.4 lacks ") + name;
        }
    };
    bind(lib.easy_cleanup, "curl_easy_cleanup");
    bind(lib.easy_getinfo, "curl_easy_getinfo");
    bind(lib.easy_init, "curl_easy_init");
    bind(lib.easy_reset, "curl_easy_reset");
    bind(lib.easy_setopt, "curl_easy_setopt");
    bind(lib.easy_strerror, "curl_easy_strerror");
    bind(lib.global_init, "curl_global_init");
    bind(lib.multi_add_handle, "curl_multi_add_handle");
    bind(lib.multi_cleanup, "curl_multi_cleanup");
    bind(lib.multi_info_read, "curl_multi_info_read");
    bind(lib.multi_init, "curl_multi_init");
    bind(lib.multi_perform, "curl_multi_perform");
    bind(lib.multi_poll, "curl_multi_poll");
    bind(lib.multi_remove_handle, "curl_multi_remove_handle");
    bind(lib.multi_strerror, "curl_multi_strerror");
    bind(lib.slist_append, "curl_slist_append");
    bind(lib.slist_free_all, "curl_slist_free_all");
    lib.loaded = complete;
    return lib;
}

// Only called once a transfer exists or is being made, so after a successful load.
const CurlLib& curlLib() {
    // The library is opened once per process. A failed attempt is remembered too, so it is not
    // tried again.
    static const CurlLib lib = openCurl();
    return lib;
}
}  // namespace

// The working half of Http and WebRequest, with access to the request's private fields. A waiting
// request sits in exactly one list, and deferred_ tells which; poll, abort and shutdown each take
// it out before it ends.
struct HttpInternals {
    struct State {
        CURLM* multi = nullptr;
        std::vector<std::shared_ptr<WebRequest>> active;    // owned by curl
        std::vector<std::shared_ptr<WebRequest>> deferred;  // end at the next poll
        // Handles given up by releaseTransfer, already detached from multi, for start to reuse.
        std::vector<CURL*> spare;                           // reset handles, saves an allocation per request
        size_t maxResponseBytes = Http::kDefaultMaxResponseBytes;

        ~State() { HttpInternals::shutdown(*this); }
    };

    static State& state() {
        static State s;
        return s;
    }

    static constexpr size_t kMaxSpareHandles = 8;
    static constexpr long kMaxConnectMs = 10000;

    static void globalInit() {
        // shutdown frees the multi handle and a later request makes a new one, but curl's global
        // setup must not be repeated with it.
        static std::once_flag once;
        std::call_once(once, [] { curlLib().global_init(CURL_GLOBAL_DEFAULT); });
    }

    // Gives the shared multi handle, made at first use and again after a shutdown. Returns null
    // when libcurl is unavailable, which is logged once and not for every request.
    static CURLM* multi(State& s) {
        if (!s.multi) {
            const CurlLib& lib = curlLib();
            if (!lib.loaded) {
                static bool told = false;
                if (!told) Debug::LogError("HTTP client unavailable: " + lib.failure);
                told = true;
                return nullptr;
            }
            globalInit();
            s.multi = lib.multi_init();
        }
        return s.multi;
    }

    // Called by curl from within multi_perform for each piece of the body. Returning anything but
    // the piece's length makes curl fail the transfer.
    static size_t onData(char* data, size_t size, size_t count, void* user) {
        auto* r = static_cast<WebRequest*>(user);
        size_t len = size * count;
        // Compares the piece with the room left: with a cap of 100 and 90 bytes held, a piece of
        // 20 is refused. The min keeps the unsigned subtraction from wrapping round.
        if (len > r->maxBytes_ - std::min(r->maxBytes_, r->body_.size())) {
            // curl will report only a write error, so this flag tells finishTransfer the real
            // cause.
            r->tooLarge_ = true;
            return CURL_WRITEFUNC_ERROR;
        }
        if (r->body_.empty()) {
            // One allocation for the whole answer when the server says how long it is.
            curl_off_t announced = -1;
            curlLib().easy_getinfo(static_cast<CURL*>(r->easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            // The announced length comes from the server, so one above the cap reserves nothing.
            // It is -1 when unknown, and for a compressed answer it is the packed size; append
            // grows the buffer as needed.
            if (announced > 0 && static_cast<size_t>(announced) <= r->maxBytes_)
                r->body_.reserve(static_cast<size_t>(announced));
        }
        r->body_.append(data, len);
        return len;
    }

    // Frees the header list and gives up the easy handle. Both pointers are cleared, so a second
    // call, or a call for a deferred request that never had a handle, does nothing.
    static void releaseTransfer(State& s, WebRequest& r) {
        if (r.headerList_) {
            curlLib().slist_free_all(static_cast<curl_slist*>(r.headerList_));
            r.headerList_ = nullptr;
        }
        auto* easy = static_cast<CURL*>(r.easy_);
        if (!easy) return;
        r.easy_ = nullptr;
        // The handle must leave multi before it is cleaned up or given to another request.
        if (s.multi) curlLib().multi_remove_handle(s.multi, easy);
        if (s.spare.size() < kMaxSpareHandles) {
            s.spare.push_back(easy);  // reset when reused, not in the frame that hands the answer back
        } else {
            curlLib().easy_cleanup(easy);
        }
    }

    // Removes the request by moving the last element into its place: taking B from A, B, C, D
    // leaves A, D, C, so the list does not keep request order. The returned pointer keeps the
    // request alive after it has left the list.
    static std::shared_ptr<WebRequest> take(std::vector<std::shared_ptr<WebRequest>>& list, WebRequest* r) {
        for (auto& p : list) {
            if (p.get() == r) {
                auto found = std::move(p);
                p = std::move(list.back());
                list.pop_back();
                return found;
            }
        }
        return nullptr;
    }

    static void fail(WebRequest& r, std::string message) {
        r.result_ = WebResult::ConnectionError;
        r.error_ = std::move(message);
    }

    // Turns curl's outcome into the request's result. Everything that needs the easy handle is
    // read before releaseTransfer puts it among the spares.
    static void finishTransfer(State& s, WebRequest& r, CURLcode code) {
        auto* easy = static_cast<CURL*>(r.easy_);
        // Stays 0 when no HTTP answer arrived.
        long status = 0;
        curlLib().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        r.responseCode_ = status;
        // Tested first because a body refused by onData also arrives as a curl error, and would
        // otherwise be reported as a plain write failure.
        if (r.tooLarge_ || code == CURLE_FILESIZE_EXCEEDED) {
            std::string().swap(r.body_);  // a partial answer is of no use and may be big
            fail(r, "answer larger than " + std::to_string(r.maxBytes_) + " bytes");
        } else if (code != CURLE_OK) {
            // The buffer holds curl's detailed message for this transfer; when curl left it empty,
            // the general text for the code is used.
            fail(r, r.errorBuffer_[0] ? std::string(r.errorBuffer_) : std::string(curlLib().easy_strerror(code)));
        } else if (status >= 400) {
            r.result_ = WebResult::ProtocolError;
            r.error_ = "HTTP " + std::to_string(status);
        } else {
            r.result_ = WebResult::Success;
        }
        releaseTransfer(s, r);
    }

    static void runCallback(WebRequest& r) {
        if (!r.callback_) return;
        // Moved out before the call, so the callback runs at most once.
        auto callback = std::move(r.callback_);
        r.callback_ = nullptr;  // drops what it captured, the request itself included
        try {
            callback(r);
        } catch (const std::exception& e) {
            Debug::LogError("HTTP callback for " + r.url_ + " threw: " + e.what());
        }
    }

    // NaN, infinite, zero and negative values all become the default, which also keeps the
    // conversion to milliseconds in start well defined.
    static double sanitiseTimeout(double seconds) {
        return std::isfinite(seconds) && seconds > 0 ? seconds : Http::kDefaultTimeoutSeconds;
    }

    // Makes a request that is sure to fail but ends only at the next poll, so the caller has time
    // to set its callback, just as with a real transfer.
    static std::shared_ptr<WebRequest> makeDeferred(std::string method, std::string url, double timeout,
                                                    std::string error) {
        auto r = std::make_shared<WebRequest>(WebRequest::Token{}, std::move(method), std::move(url), timeout);
        r->deferred_ = true;
        r->error_ = std::move(error);  // shown once it ends
        state().deferred.push_back(r);
        return r;
    }

    static std::shared_ptr<WebRequest> start(std::string method, std::string url, double timeoutSeconds,
                                             std::string body, std::string contentType) {
        double timeout = sanitiseTimeout(timeoutSeconds);
        // Decided before libcurl is touched, so an empty URL does not load the library.
        if (url.empty()) return makeDeferred(std::move(method), std::move(url), timeout, "empty URL");

        auto& s = state();
        CURLM* m = multi(s);
        auto r = std::make_shared<WebRequest>(WebRequest::Token{}, std::move(method), std::move(url), timeout);
        r->requestBody_ = std::move(body);
        r->contentType_ = std::move(contentType);
        // The cap is copied here, so a later setMaxResponseBytes leaves running requests alone.
        r->maxBytes_ = s.maxResponseBytes;

        CURL* easy = nullptr;
        if (!s.spare.empty()) {
            easy = s.spare.back();
            s.spare.pop_back();
            curlLib().easy_reset(easy);  // still points at the request it last served
        } else if (m) {
            easy = curlLib().easy_init();
        }
        if (!m || !easy) {
            if (easy) curlLib().easy_cleanup(easy);
            r->deferred_ = true;
            r->error_ = "HTTP client unavailable";
            s.deferred.push_back(r);
            return r;
        }
        r->easy_ = easy;

        // curl reads a timeout of 0 as no limit, so 0.0002 seconds, which rounds to 0, is raised
        // to 1 ms. The upper cap gives 1000000000 ms, which fits even a 32-bit long.
        long timeoutMs = std::max(1L, std::lround(std::min(timeout, 1e6) * 1000.0));
        static const std::string userAgent = "Vantoria/" + Application::version();

        curlLib().easy_setopt(easy, CURLOPT_URL, r->url_.c_str());
        // Lets poll find the request again from the handle that curl reports as finished.
        curlLib().easy_setopt(easy, CURLOPT_PRIVATE, r.get());
        curlLib().easy_setopt(easy, CURLOPT_ERRORBUFFER, r->errorBuffer_);
        curlLib().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);  // the game thread must never get SIGALRM/SIGPIPE from curl
        curlLib().easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
        // The connect limit never exceeds the whole timeout: 3 seconds gives 3000 ms, 30 seconds
        // gives 10000 ms.
        curlLib().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, kMaxConnectMs));
        curlLib().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curlLib().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // our servers answer directly; a redirect is a fault
        curlLib().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curlLib().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // Local servers are reached directly even when the environment names a proxy.
        curlLib().easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
        curlLib().easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");  // decoded size still counts against the cap
        // Lets curl refuse an answer early when its announced length is over the cap; onData
        // enforces the cap on the bytes that actually arrive.
        curlLib().easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r->maxBytes_));
        curlLib().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpInternals::onData);
        curlLib().easy_setopt(easy, CURLOPT_WRITEDATA, r.get());
        curlLib().easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str());

        if (r->method_ == "POST") {
            // No "Expect: 100-continue": some servers never answer it, which costs a second per upload.
            curl_slist* headers = curlLib().slist_append(nullptr, "Expect:");
            if (headers && !r->contentType_.empty())
                headers = curlLib().slist_append(headers, ("Content-Type: " + r->contentType_).c_str());
            // The request owns the list because curl only borrows it; releaseTransfer frees it.
            r->headerList_ = headers;
            curlLib().easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
            // With the size given, curl does not look for a terminating zero, so the body may hold
            // zero bytes.
            curlLib().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->requestBody_.size()));
            // curl keeps this pointer and makes no copy, so requestBody_ must not change while the
            // transfer runs.
            curlLib().easy_setopt(easy, CURLOPT_POSTFIELDS, r->requestBody_.c_str());
        } else {
            curlLib().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }

        // A transfer that curl will not take gives its handle back and joins the deferred list, to
        // fail at the next poll.
        if (CURLMcode mc = curlLib().multi_add_handle(m, easy); mc != CURLM_OK) {
            releaseTransfer(s, *r);
            r->deferred_ = true;
            r->error_ = curlLib().multi_strerror(mc);
            s.deferred.push_back(r);
            return r;
        }
        s.active.push_back(r);
        return r;
    }

    // The request ends at the next poll with kOfflineError. Its URL is the bare path, since there
    // is no address to put before it.
    static std::shared_ptr<WebRequest> offline(const std::string& server, const std::string& method,
                                               const std::string& path, double timeout) {
        if (ServerConfig::noteOffline(server))
            Debug::Log("No address for " + server + ": its requests end offline");
        return makeDeferred(method, path, sanitiseTimeout(timeout), WebRequest::kOfflineError);
    }

    // Ends the deferred requests first, then drives the transfers. A transfer started by a
    // deferred request's callback is already in the active list and gets its first drive in this
    // same call.
    static void poll(State& s) {
        if (!s.deferred.empty()) {
            // Swapped out first: what a callback adds now belongs to the next frame.
            auto batch = std::move(s.deferred);
            s.deferred.clear();
            // The whole batch gets its result before the first callback runs, so a callback that
            // looks at another request of the batch sees it ended.
            for (auto& r : batch) {
                r->deferred_ = false;
                r->result_ = WebResult::ConnectionError;
            }
            for (auto& r : batch) runCallback(*r);
        }
        if (s.active.empty()) return;

        int running = 0;
        curlLib().multi_perform(s.multi, &running);
        // As many still running as are listed means none has finished, so the message queue need
        // not be read.
        if (static_cast<size_t>(running) == s.active.size()) return;

        std::vector<std::shared_ptr<WebRequest>> finished;
        int queued = 0;
        while (CURLMsg* msg = curlLib().multi_info_read(s.multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            char* raw = nullptr;
            curlLib().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            CURLcode code = msg->data.result;  // msg dies with the handle's removal
            auto r = take(s.active, reinterpret_cast<WebRequest*>(raw));
            if (!r) continue;
            finishTransfer(s, *r, code);
            finished.push_back(std::move(r));
        }
        // Callbacks wait until curl's queue is drained, because they may start or abort requests
        // and so change the active list and the multi handle. The finished list keeps the requests
        // alive meanwhile.
        for (auto& r : finished) runCallback(*r);
    }

    // Ends a waiting request at once without running its callback. A request that is already done
    // keeps its result.
    static void abort(WebRequest& r) {
        if (r.isDone()) return;
        auto& s = state();
        // Held until the end of this function, the last owner may be the list it is leaving.
        auto keep = take(r.deferred_ ? s.deferred : s.active, &r);
        releaseTransfer(s, r);
        r.deferred_ = false;
        r.callback_ = nullptr;
        fail(r, "aborted");
    }

    // Ends all waiting requests without running their callbacks. The State stays usable: the next
    // request makes a new multi handle. When no transfer was ever made, nothing here calls
    // curlLib, so libcurl is not loaded just to shut down.
    static void shutdown(State& s) {
        auto active = std::move(s.active);
        auto deferred = std::move(s.deferred);
        s.active.clear();
        s.deferred.clear();
        for (auto* list : {&active, &deferred}) {
            for (auto& r : *list) {
                releaseTransfer(s, *r);
                r->deferred_ = false;
                r->callback_ = nullptr;
                fail(*r, "shut down");
            }
        }
        // Runs after the loop above, which may have added handles to the spares, and before
        // multi_cleanup, since easy handles should be gone before their multi handle.
        for (CURL* easy : s.spare) curlLib().easy_cleanup(easy);
        s.spare.clear();
        if (s.multi) {
            curlLib().multi_cleanup(s.multi);
            s.multi = nullptr;
        }
    }
};

// ---- WebRequest ----

WebRequest::WebRequest(Token, std::string method, std::string url, double timeoutSeconds)
    : method_(std::move(method)), url_(std::move(url)), timeoutSeconds_(timeoutSeconds) {}

WebRequest::~WebRequest() {
    // Only reached once curl and the lists let go, so there is no transfer left to stop.
    if (headerList_) curlLib().slist_free_all(static_cast<curl_slist*>(headerList_));
}

// The span points into the request's own body, so it must not outlive the request.
std::span<const std::uint8_t> WebRequest::bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(body_.data()), body_.size()};
}

// On a finished request the callback runs at once, inside this call, and what it throws reaches
// the caller. Otherwise it is kept for poll and replaces any callback set before.
void WebRequest::onDone(Callback callback) {
    if (isDone()) {
        if (callback) callback(*this);
        return;
    }
    callback_ = std::move(callback);
}

void WebRequest::abort() { HttpInternals::abort(*this); }

// ---- Http ----

std::shared_ptr<WebRequest> Http::get(const std::string& url, double timeoutSeconds) {
    return HttpInternals::start("GET", url, timeoutSeconds, {}, {});
}

std::shared_ptr<WebRequest> Http::post(const std::string& url, const WebForm& form, double timeoutSeconds) {
    return HttpInternals::start("POST", url, timeoutSeconds, form.encode(), "application/x-www-form-urlencoded");
}

std::shared_ptr<WebRequest> Http::postData(const std::string& url, std::string body, std::string contentType,
                                           double timeoutSeconds) {
    return HttpInternals::start("POST", url, timeoutSeconds, std::move(body), std::move(contentType));
}

// Without an address for the server the caller still gets a request, which fails at the next poll,
// so no null check is needed for being offline.
std::shared_ptr<WebRequest> Http::getFrom(const std::string& server, const std::string& path, double timeoutSeconds) {
    if (auto url = ServerConfig::url(server, path)) return get(*url, timeoutSeconds);
    return HttpInternals::offline(server, "GET", path, timeoutSeconds);
}

std::shared_ptr<WebRequest> Http::postTo(const std::string& server, const std::string& path, const WebForm& form,
                                         double timeoutSeconds) {
    if (auto url = ServerConfig::url(server, path)) return post(*url, form, timeoutSeconds);
    return HttpInternals::offline(server, "POST", path, timeoutSeconds);
}

void Http::poll() { HttpInternals::poll(HttpInternals::state()); }

size_t Http::pending() {
    auto& s = HttpInternals::state();
    return s.active.size() + s.deferred.size();
}

// Sleeps until a transfer has something to do or the time is up, for loops that have no frame to
// pace them. It does not advance transfers; poll must follow. True means that requests are
// waiting, even after a timeout; false means that there is nothing to wait for.
bool Http::waitForActivity(int maxMilliseconds) {
    auto& s = HttpInternals::state();
    // Deferred requests are ready to end, so sleeping would only delay them.
    if (!s.deferred.empty()) return true;
    if (s.active.empty() || !s.multi) return false;
    int fds = 0;
    curlLib().multi_poll(s.multi, nullptr, 0, std::max(0, maxMilliseconds), &fds);
    return true;
}

void Http::shutdown() { HttpInternals::shutdown(HttpInternals::state()); }

// 0 is raised to 1 because curl takes a file size limit of 0 as no limit.
void Http::setMaxResponseBytes(size_t bytes) { HttpInternals::state().maxResponseBytes = std::max<size_t>(bytes, 1); }

size_t Http::maxResponseBytes() { return HttpInternals::state().maxResponseBytes; }

}  // namespace engine
