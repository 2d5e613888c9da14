/*
 * Runs the HTTP client against a loopback server inside the test process and compares what the
 * caller sees with what the server recorded. Requests move only while the client is polled, so
 * each test starts them, drives them with finish() or pumpUntil(), and then reads result, code,
 * text and error. The client and the server configuration are static state shared by the whole
 * process, which is why the fixture resets them around each test. The form encoding tests need no
 * server and run without the fixture.
 */
#include "platform/Http.h"

#include <gtest/gtest.h>

#include "support/RefusingPort.h"
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <limits>

#include "support/LoopbackServer.h"
#include "platform/Log.h"
#include "platform/ServerConfig.h"

using engine::Http;
using engine::ServerConfig;
using engine::WebForm;
using engine::WebRequest;
using engine::WebResult;
using test::Answer;
using test::LoopbackServer;

namespace {

// Drives the client the way the frame loop does until the request ends. The bound only keeps a
// broken client from hanging the run; every request here has a time-out well inside it.
bool finish(const std::shared_ptr<WebRequest>& r, std::chrono::seconds limit = std::chrono::seconds(20)) {
    // A steady clock, so that a change of the system time can neither cut the wait short nor
    // stretch it.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!r->isDone() && std::chrono::steady_clock::now() < deadline) {
        Http::poll();
        // Asks again because poll() may just have ended the request, and waiting then would only
        // lose time.
        if (!r->isDone()) Http::waitForActivity(20);
    }
    // False means the bound was reached with the request still open, so callers assert on it
    // before they read a result.
    return r->isDone();
}

// Drives the client until the condition holds, within the same kind of bound.
template <typename Condition>
bool pumpUntil(Condition done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        Http::poll();
        Http::waitForActivity(20);
    }
    // Evaluated once more after the loop, so a condition met by the last poll still counts. It is
    // called many times and should have no side effects.
    return done();
}


// The static state is reset before a test as well as after it, so a test does not depend on what
// ran earlier in the process. A small response cap left behind, for example, would make later
// downloads fail.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServerConfig::reset();
        Http::setMaxResponseBytes(Http::kDefaultMaxResponseBytes);
    }
    void TearDown() override {
        // Client first: closing its kept-alive connections lets the server's workers end at once.
        Http::shutdown();
        server.stop();
        ServerConfig::reset();
        Http::setMaxResponseBytes(Http::kDefaultMaxResponseBytes);
    }

    // GoogleTest builds a new fixture object for each test, so the recorded requests start from
    // none and the counts below can be exact.
    LoopbackServer server;
};

TEST(WebFormTest, EncodesInOrderWithEscapes) {
    struct Case {
        std::vector<WebForm::Field> fields;
        std::string encoded;
    };
    // Bytes other than ASCII letters, digits and *-._ become % with two hex digits, and a space
    // becomes +. The work is done on UTF-8 bytes, not characters: ü is C3 BC and gives %C3%BC, and
    // the emoji gives four escapes. Repeated names stay separate, and an empty name or value still
    // keeps its equals sign.
    const std::vector<Case> cases = {
        {{}, ""},
        {{{"a", "1"}}, "a=1"},
        {{{"cars[]", "3"}, {"cars[]", "7"}, {"cars[]", "3"}}, "cars%5B%5D=3&cars%5B%5D=7&cars%5B%5D=3"},
        {{{"name", "red bike"}}, "name=red+bike"},
        {{{"q", "a&b=c"}}, "q=a%26b%3Dc"},
        {{{"plus", "1+1%"}}, "plus=1%2B1%25"},
        {{{"ville", "Zürich"}, {"emoji", "🏍"}}, "ville=Z%C3%BCrich&emoji=%F0%9F%8F%8D"},
        {{{"safe", "AZaz09*-._"}, {"tilde", "~"}}, "safe=AZaz09*-._&tilde=%7E"},
        {{{"empty", ""}, {"", "v"}}, "empty=&=v"},
        {{{"line", "a\r\nb"}}, "line=a%0D%0Ab"},
    };
    for (const auto& c : cases) {
        WebForm form;
        for (const auto& [name, value] : c.fields) form.addField(name, value);
        EXPECT_EQ(form.encode(), c.encoded);
        EXPECT_EQ(form.size(), c.fields.size());
    }
}

TEST(WebFormTest, NumbersAreWrittenInDecimal) {
    WebForm form;
    form.addField("coins", std::int64_t{-42});
    // Above 4294967295, the largest unsigned 32-bit value, so narrowing anywhere on the way would
    // change the digits.
    form.addField("best", 9000000000LL);
    EXPECT_EQ(form.encode(), "coins=-42&best=9000000000");
}

TEST_F(HttpTest, FormFieldsArriveInOrderWithRepeatsAndExactValues) {
    // The cars[] entries are kept apart by other fields and 12 occurs twice, so a form that
    // grouped names or dropped duplicates would fail the comparison with the server's decoded
    // list.
    const std::vector<WebForm::Field> sent = {
        {"player", "Ana María"}, {"cars[]", "12"}, {"note", "a&b=c d+e%f"}, {"cars[]", "5"},
        {"city", "東京"},        {"cars[]", "12"}, {"empty", ""},
    };
    WebForm form;
    for (const auto& [name, value] : sent) form.addField(name, value);

    auto r = Http::post(server.url("/settings/sync"), form);
    ASSERT_TRUE(finish(r));
    EXPECT_EQ(r->result(), WebResult::Success) << r->error();

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/settings/sync");
    EXPECT_EQ(seen[0].header("Content-Type").value_or(""), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].form, sent);
    EXPECT_EQ(seen[0].formValues("cars[]"), (std::vector<std::string>{"12", "5", "12"}));
    // With an Expect header a client may hold the body back until the server sends an interim 100
    // answer, which would delay small posts.
    EXPECT_FALSE(seen[0].header("Expect").has_value());
}

TEST_F(HttpTest, GetAndPostSucceedWithTheirBodies) {
    server.answer("/news", Answer::ok("today: rain on the coast track"));
    server.answer("/race/result", [](const test::RecordedRequest& req) {
        // The echoed value shows that the form reached the handler; at() throws if the field did
        // not arrive.
        return Answer::ok("got " + req.formValues("time").at(0));
    });

    auto get = Http::get(server.url("/news?lang=fr&v=2"));
    WebForm form;
    form.addField("time", "61.25");
    auto post = Http::post(server.url("/race/result"), form);
    // Both count as pending before any poll, so the two requests are open side by side.
    EXPECT_EQ(Http::pending(), 2u);
    // Polling serves all open requests, so the post may already be finished when this returns.
    ASSERT_TRUE(finish(get));
    ASSERT_TRUE(finish(post));
    EXPECT_EQ(Http::pending(), 0u);

    EXPECT_EQ(get->result(), WebResult::Success);
    EXPECT_EQ(get->responseCode(), 200);
    EXPECT_EQ(get->text(), "today: rain on the coast track");
    EXPECT_EQ(get->bytes().size(), get->text().size());
    EXPECT_EQ(get->bytes()[0], static_cast<std::uint8_t>('t'));
    EXPECT_TRUE(get->error().empty());

    EXPECT_EQ(post->result(), WebResult::Success);
    EXPECT_EQ(post->text(), "got 61.25");

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    // The order of arrival is not fixed for two requests in flight together, so the GET is picked
    // by its method and not by its index.
    const auto& g = seen[0].method == "GET" ? seen[0] : seen[1];
    EXPECT_EQ(g.path, "/news");
    EXPECT_EQ(g.query, "lang=fr&v=2");
    // rfind with position 0 looks only at the start of the string, so a result of 0 means that the
    // header begins with this prefix.
    EXPECT_EQ(g.header("User-Agent").value_or("").rfind("Vantoria/", 0), 0u);
}

TEST_F(HttpTest, PostDataSendsTheBodyAsGiven) {
    auto r = Http::postData(server.url("/events"), R"({"event":"lap","n":3})", "application/json");
    ASSERT_TRUE(finish(r));
    EXPECT_EQ(r->result(), WebResult::Success);
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, R"({"event":"lap","n":3})");
    EXPECT_EQ(seen[0].header("Content-Type").value_or(""), "application/json");
}

TEST_F(HttpTest, ErrorStatusesAreProtocolErrorsWithTheAnswerText) {
    struct Case {
        const char* method;
        int status;
        const char* body;
    };
    // Status 404 comes twice with different bodies on the same path, so the second answer has to
    // replace the first. The 418 row has no body: text() is then empty while error() still reads
    // "HTTP 418".
    const Case cases[] = {
        {"GET", 400, "bad lap time"}, {"GET", 404, "no such track"},   {"POST", 404, "no such player"},
        {"GET", 500, "database down"}, {"POST", 503, "maintenance"}, {"GET", 418, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status));
        std::string path = "/status/" + std::to_string(c.status);
        server.answer(path, Answer::withStatus(c.status, c.body));
        auto r = std::string(c.method) == "GET" ? Http::get(server.url(path)) : Http::post(server.url(path), WebForm{});
        ASSERT_TRUE(finish(r));
        // The server did answer, so the code and the body stay readable. A ConnectionError, by
        // contrast, comes with response code 0 in the tests below.
        EXPECT_EQ(r->result(), WebResult::ProtocolError);
        EXPECT_EQ(r->responseCode(), c.status);
        EXPECT_EQ(r->text(), c.body);
        EXPECT_EQ(r->error(), "HTTP " + std::to_string(c.status));
    }
}

TEST_F(HttpTest, RedirectsAreNotFollowed) {
    Answer moved = Answer::withStatus(302, "moved");
    moved.headers = {{"Location", server.url("/elsewhere")}};
    server.answer("/old", moved);

    auto r = Http::get(server.url("/old"));
    ASSERT_TRUE(finish(r));
    // A 302 counts as Success, so a caller that cares about redirects has to look at
    // responseCode().
    EXPECT_EQ(r->result(), WebResult::Success);
    EXPECT_EQ(r->responseCode(), 302);
    // One request in all shows that the Location address was not fetched.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(HttpTest, RefusedConnectionIsAConnectionError) {
    testsupport::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    auto r = Http::get("http://127.0.0.1:" + std::to_string(refusing.port()) + "/x", 5.0);
    ASSERT_TRUE(finish(r));
    EXPECT_EQ(r->result(), WebResult::ConnectionError);
    // Code 0 stands for no HTTP answer at all.
    EXPECT_EQ(r->responseCode(), 0);
    EXPECT_FALSE(r->error().empty());
    EXPECT_EQ(Http::pending(), 0u);
}

TEST_F(HttpTest, SilentServerTimesOutAndStillStopsCleanly) {
    server.answer("/slow", Answer::neverAnswer());
    // 0.3 seconds is far below the 20 seconds of finish(), so it is the request's own time-out
    // that ends it.
    auto r = Http::get(server.url("/slow"), 0.3);
    ASSERT_TRUE(finish(r));
    EXPECT_EQ(r->result(), WebResult::ConnectionError);
    EXPECT_NE(r->error().find("timed out"), std::string::npos) << r->error();
    EXPECT_EQ(r->responseCode(), 0);

    // The client gives up by its own clock, so the test first makes sure that the server has seen
    // the request. Only then does stop() have a held request to let go of.
    ASSERT_TRUE(server.waitForRequests(1));
    server.stop();
    EXPECT_FALSE(server.running());
    EXPECT_EQ(server.heldCount(), 0u);
}

TEST_F(HttpTest, AnswersOverTheCapAreRejected) {
    struct Case {
        const char* name;
        size_t cap;  // 0: the default cap
        size_t bodySize;
        bool chunked;
        const char* contentType;
        bool accepted;
    };
    // The cap is inclusive: 1000 bytes pass at a cap of 1000 and 1001 do not. A chunked answer
    // announces no length, so its bytes have to be counted as they come in. The compressed row
    // needs the count taken after decoding, since 200000 equal characters gzip to far less than
    // 1000 bytes.
    const Case cases[] = {
        {"announced length over cap", 1000, 1001, false, "application/octet-stream", false},
        {"announced length at cap", 1000, 1000, false, "application/octet-stream", true},
        {"unannounced length over cap", 1000, 5000, true, "application/octet-stream", false},
        {"unannounced length at cap", 1000, 1000, true, "application/octet-stream", true},
        {"small when compressed, big when decoded", 1000, 200000, false, "text/plain", false},
        {"default cap", 0, Http::kDefaultMaxResponseBytes + 1, false, "application/octet-stream", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each row, because the cap is static and would otherwise carry over from the
        // row before.
        Http::setMaxResponseBytes(c.cap ? c.cap : Http::kDefaultMaxResponseBytes);
        Answer big = Answer::ok(std::string(c.bodySize, 'x'));
        big.chunked = c.chunked;
        big.contentType = c.contentType;
        server.answer("/big", big);

        auto r = Http::get(server.url("/big"));
        ASSERT_TRUE(finish(r));
        if (c.accepted) {
            EXPECT_EQ(r->result(), WebResult::Success) << r->error();
            EXPECT_EQ(r->text().size(), c.bodySize);
        } else {
            EXPECT_EQ(r->result(), WebResult::ConnectionError);
            EXPECT_NE(r->error().find("larger than"), std::string::npos) << r->error();
            // A rejected answer gives no text at all, not the part that fitted under the cap.
            EXPECT_TRUE(r->text().empty());
        }
    }
}

TEST_F(HttpTest, UnconfiguredServerEndsOfflineAtTheNextPollAndSaysSoOnce) {
    // The log counts at the end are exact, so messages from earlier tests must go first.
    engine::Debug::clear();
    WebForm form;
    form.addField("cars[]", "1");
    int called = 0;
    // SetUp() reset the configuration, so neither name has an address here.
    std::vector<std::shared_ptr<WebRequest>> requests = {
        Http::postTo("gameServer", "/sync", form),
        Http::postTo("gameServer", "/sync", form),
        Http::getFrom("raceConfigServer", "/config"),
    };
    for (auto& r : requests) r->onDone([&called](WebRequest& done) {
        EXPECT_EQ(done.result(), WebResult::ConnectionError);
        ++called;
    });
    // Even a request that cannot be sent stays open until the next poll. This gives the caller
    // time to set onDone() after the call returns, as the loop above does.
    for (auto& r : requests) EXPECT_FALSE(r->isDone());
    EXPECT_EQ(Http::pending(), 3u);

    Http::poll();
    EXPECT_EQ(called, 3);
    EXPECT_EQ(Http::pending(), 0u);
    for (auto& r : requests) {
        EXPECT_EQ(r->result(), WebResult::ConnectionError);
        EXPECT_EQ(r->error(), "offline");
        EXPECT_EQ(r->responseCode(), 0);
    }
    // A later request to the same name still ends offline but adds no message: three requests to
    // gameServer, one line in the log.
    auto more = Http::postTo("gameServer", "/sync", form);
    Http::poll();
    EXPECT_EQ(more->error(), "offline");
    EXPECT_EQ(engine::Debug::count("gameServer"), 1u);
    EXPECT_EQ(engine::Debug::count("raceConfigServer"), 1u);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpTest, ConfiguredServerIsReachedByName) {
    // The address ends in a slash and the path begins with one. The url() check below requires
    // them to be joined with a single slash.
    ASSERT_TRUE(ServerConfig::set("gameServer", server.baseUrl() + "/"));
    server.answer("/api/profile", Answer::ok("{}"));
    auto r = Http::getFrom("gameServer", "/api/profile");
    ASSERT_TRUE(finish(r));
    EXPECT_EQ(r->result(), WebResult::Success);
    EXPECT_EQ(r->url(), server.url("/api/profile"));
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/api/profile");
}

TEST_F(HttpTest, UnusableUrlsFailWithoutContactingAnyone) {
    const std::string port = std::to_string(server.port());
    // The ftp and gopher addresses name the live server's port, so a client that treated them as
    // HTTP would show up in requestCount(). The others are an empty string, a local file and text
    // without a scheme.
    for (const std::string& url : {std::string(), "ftp://127.0.0.1:" + port + "/file", std::string("file:///etc/hostname"),
                                  "gopher://127.0.0.1:" + port + "/", std::string("not a url")}) {
        SCOPED_TRACE(url);
        auto r = Http::get(url);
        ASSERT_TRUE(finish(r));
        EXPECT_EQ(r->result(), WebResult::ConnectionError);
        EXPECT_FALSE(r->error().empty());
        EXPECT_TRUE(r->text().empty());
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpTest, UntrustedCertificateIsRefused) {
    LoopbackServer tls(LoopbackServer::Transport::SelfSignedTls);
    auto r = Http::get(tls.url("/secure"), 5.0);
    ASSERT_TRUE(finish(r));
    EXPECT_EQ(r->result(), WebResult::ConnectionError);
    EXPECT_NE(r->error().find("certificate"), std::string::npos) << r->error();
    // The certificate is refused during the TLS handshake, before any HTTP request is sent, so the
    // server records none.
    EXPECT_EQ(tls.requestCount(), 0u);
    // This server is local to the test and stops before TearDown() runs, so the client has to
    // close its connections here for the order used there to hold.
    Http::shutdown();
    tls.stop();
}

TEST_F(HttpTest, CallbackRunsOnceFromPollAndMayStartTheNextRequest) {
    server.answer("/first", Answer::ok("1"));
    server.answer("/second", Answer::ok("2"));
    std::vector<std::string> order;
    std::shared_ptr<WebRequest> second;

    auto first = Http::get(server.url("/first"));
    first->onDone([&](WebRequest& done) {
        order.push_back(done.text());
        // Starts a request from inside poll(), so the client has to cope with its set of requests
        // growing while it reports finished ones.
        second = Http::get(server.url("/second"));
        second->onDone([&](WebRequest& d) { order.push_back(d.text()); });
    });
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(finish(first));
    // The callback has filled this in by the time finish() sees the first request done.
    ASSERT_TRUE(second);
    ASSERT_TRUE(finish(second));
    // One more poll after both have ended; a callback run a second time would add a third entry to
    // order.
    Http::poll();
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2"}));

    // Set on a finished request, it runs at once.
    int late = 0;
    first->onDone([&late](WebRequest&) { ++late; });
    EXPECT_EQ(late, 1);
}

TEST_F(HttpTest, AbortAndShutdownEndRequestsWithoutCallbacks) {
    server.answer("/hold", Answer::neverAnswer());
    bool called = false;
    auto aborted = Http::get(server.url("/hold"));
    auto cut = Http::get(server.url("/hold"));
    // Waits until the server holds both requests, so that they are cut off in mid-flight. The
    // offline request is made only afterwards, because the polling here would already have ended
    // it.
    ASSERT_TRUE(pumpUntil([this] { return server.heldCount() == 2; }));
    auto offline = Http::getFrom("analyticsServer", "/e");  // would end at the next poll
    for (auto* r : {&aborted, &cut, &offline}) (*r)->onDone([&called](WebRequest&) { called = true; });

    aborted->abort();
    EXPECT_TRUE(aborted->isDone());
    EXPECT_EQ(aborted->result(), WebResult::ConnectionError);
    EXPECT_EQ(aborted->error(), "aborted");
    // Only cut and offline are left; an aborted request leaves the count at once, without a poll.
    EXPECT_EQ(Http::pending(), 2u);
    aborted->abort();  // no effect once done
    EXPECT_EQ(aborted->error(), "aborted");

    // Ends every open request itself, so offline reports "shut down" here and not "offline".
    Http::shutdown();
    for (auto* r : {&cut, &offline}) {
        EXPECT_EQ((*r)->result(), WebResult::ConnectionError);
        EXPECT_EQ((*r)->error(), "shut down");
    }
    EXPECT_EQ(Http::pending(), 0u);
    // A callback that had merely been put off would run in this poll.
    Http::poll();
    EXPECT_FALSE(called);

    // Usable again after a shutdown.
    server.answer("/again", Answer::ok("yes"));
    auto again = Http::get(server.url("/again"));
    ASSERT_TRUE(finish(again));
    EXPECT_EQ(again->text(), "yes");
}

TEST_F(HttpTest, RequestNobodyHoldsStillRunsToItsEnd) {
    server.answer("/fire", Answer::ok("done"));
    std::string seen;
    // The returned pointer is gone at the end of this statement, so the client must keep the
    // request alive itself. The callback writes to a local, which is why the test pumps until
    // nothing is pending before it returns.
    Http::get(server.url("/fire"))->onDone([&seen](WebRequest& r) { seen = r.text(); });
    EXPECT_TRUE(pumpUntil([] { return Http::pending() == 0; }));
    EXPECT_EQ(seen, "done");
}

TEST_F(HttpTest, NonsenseTimeoutsFallBackToTheDefault) {
    // NaN is false in every ordered comparison, so a plain check for t <= 0 would let it through,
    // and infinity passes that check too.
    for (double t : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        auto r = Http::get(server.url("/t"), t);
        EXPECT_EQ(r->timeoutSeconds(), Http::kDefaultTimeoutSeconds);
        // Ends the request without a poll, so none of these is left open.
        r->abort();
    }
    // A usable value is kept as given; TearDown() ends this request.
    EXPECT_EQ(Http::get(server.url("/t"), 2.5)->timeoutSeconds(), 2.5);
}

}  // namespace
