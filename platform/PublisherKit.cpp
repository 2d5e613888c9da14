/*
 * Records static calls aimed at the Android side in one shared state and answers them from tables
 * that tests fill. A call through a class handle goes first to receive, which notes it and may
 * throw a set failure, and then, when a result is wanted, to answerFor. Results travel the other
 * way as messages to object names learned from earlier "setHandleName" calls, so such a call must
 * come before a result can be sent. Failures and answers are looked up by method name alone,
 * whatever the class.
 */
#include "platform/PublisherKit.h"

#include <map>
#include <set>
#include <utility>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Messaging.h"

namespace engine {
namespace {

using Answer = std::variant<bool, std::string>;

struct KitState {
    std::deque<AndroidCall> calls;
    size_t total = 0;
    std::set<std::string> missingClasses;
    std::map<std::string, Answer> answers;
    std::map<std::string, std::string> failures;
    std::string videoReceiver;
    std::string payReceiver;
};

// The hook is registered on the first use of the state. Before that there is nothing for a reset
// to forget.
KitState& kit() {
    static KitState s;
    static const bool hooked = [] {
        Engine::beforeReset().add([] { PublisherKit::reset(); });
        return true;
    }();
    (void)hooked;
    return s;
}

// Kept apart from KitState because a reset does not close handles. If the count were cleared with
// one handle open, that handle's destructor would take it to -1.
int& handleCount() {
    static int n = 0;
    return n;
}

std::string argText(const AndroidArg& a) {
    if (auto* n = std::get_if<int32_t>(&a)) return std::to_string(*n);
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    return std::get<AndroidActivity>(a).label;
}

// Records the call, learns receiver names and raises the failure a test set for the method.
void receive(const std::string& className, const std::string& method, std::vector<AndroidArg>&& args) {
    auto& s = kit();
    // The name must be copied out before args is moved into the record below. An activity followed
    // by "Ads" sets the video receiver to "Ads"; "Ads" alone sets the purchase receiver. Other
    // shapes are recorded but teach nothing.
    if (method == "setHandleName" && !args.empty()) {
        if (auto* name = std::get_if<std::string>(&args.back())) {
            if (args.size() == 2 && std::holds_alternative<AndroidActivity>(args.front())) s.videoReceiver = *name;
            else if (args.size() == 1) s.payReceiver = *name;
        }
    }
    s.calls.push_back(AndroidCall{className, method, std::move(args)});
    // Only the record is bounded, not the count: after 513 calls the deque holds the last 512 and
    // total is 513.
    if (s.calls.size() > PublisherKit::kCapacity) s.calls.pop_front();
    ++s.total;
    // Thrown last, so a failing call is still recorded and counted, and a receiver it named is
    // kept.
    if (auto f = s.failures.find(method); f != s.failures.end()) throw AndroidCallError(f->second);
}

template <class R>
R answerFor(const std::string& method) {
    auto& s = kit();
    auto it = s.answers.find(method);
    // No answer set gives false for bool and the empty text for a string.
    if (it == s.answers.end()) return R{};
    if (auto* v = std::get_if<R>(&it->second)) return *v;
    // As on the device: asking a method for the wrong type of result fails in the call.
    throw AndroidCallError("method " + method + " does not answer this type");
}

// True only when a receiver name is known and SendMessage reports success.
bool sendResult(const std::string& receiver, const char* kind, const std::string& text) {
    if (receiver.empty()) {
        Debug::LogWarning(std::string("Publisher kit: no ") + kind + " receiver was named; result not sent");
        return false;
    }
    return SendMessage(receiver, PublisherKit::kResultMethod, text);
}

}  // namespace

std::vector<std::string> AndroidCall::argumentTexts() const {
    std::vector<std::string> out;
    out.reserve(args.size());
    for (const auto& a : args) out.push_back(argText(a));
    return out;
}

std::string AndroidCall::describe() const {
    std::string out = method + "(";
    auto texts = argumentTexts();
    for (size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + texts[i];
    return out + ")";
}

AndroidClass::AndroidClass(std::string name) : name_(std::move(name)) { ++handleCount(); }
AndroidClass::~AndroidClass() { --handleCount(); }

int AndroidClass::openHandles() { return handleCount(); }

void AndroidClass::CallStatic(const std::string& method, std::vector<AndroidArg> args) {
    receive(name_, method, std::move(args));
}

bool AndroidClass::CallStaticBool(const std::string& method, std::vector<AndroidArg> args) {
    receive(name_, method, std::move(args));
    return answerFor<bool>(method);
}

std::string AndroidClass::CallStaticText(const std::string& method, std::vector<AndroidArg> args) {
    receive(name_, method, std::move(args));
    return answerFor<std::string>(method);
}

// The label is the class name, a dot and the field, so "a.B" and "f" give "a.B.f". This is not
// recorded as a call and cannot raise a set failure.
AndroidActivity AndroidClass::GetStaticActivity(const std::string& field) {
    return AndroidActivity{name_ + "." + field};
}

std::unique_ptr<AndroidClass> PublisherKit::openClass(const std::string& className) {
    if (className.empty() || kit().missingClasses.count(className)) return nullptr;
    // The constructor is private to AndroidClass and its friend, so make_unique could not reach
    // it. Missing classes are checked only here; a handle that is already open keeps working.
    return std::unique_ptr<AndroidClass>(new AndroidClass(className));
}

const std::deque<AndroidCall>& PublisherKit::calls() { return kit().calls; }
size_t PublisherKit::total() { return kit().total; }

// Returns copies, which later calls do not change, unlike the live deque from calls(). Calls
// already pushed out by the capacity are not found.
std::vector<AndroidCall> PublisherKit::callsTo(const std::string& method) {
    std::vector<AndroidCall> out;
    for (const auto& c : kit().calls)
        if (c.method == method) out.push_back(c);
    return out;
}

// Receiver names, answers and failures stay; reset() drops those too.
void PublisherKit::clearCalls() {
    kit().calls.clear();
    kit().total = 0;
}

const std::string& PublisherKit::videoReceiver() { return kit().videoReceiver; }
const std::string& PublisherKit::payReceiver() { return kit().payReceiver; }

bool PublisherKit::sendVideoResult(const std::string& text) { return sendResult(kit().videoReceiver, "video", text); }
bool PublisherKit::sendPayResult(const std::string& text) { return sendResult(kit().payReceiver, "purchase", text); }

void PublisherKit::setClassMissing(const std::string& className, bool missing) {
    if (missing) kit().missingClasses.insert(className);
    else kit().missingClasses.erase(className);
}

// One answer is kept per method, so setting a text after a bool replaces the bool, and
// CallStaticBool on that method then throws.
void PublisherKit::setAnswer(const std::string& method, bool value) { kit().answers[method] = value; }
void PublisherKit::setAnswer(const std::string& method, const std::string& value) { kit().answers[method] = value; }

// Stays in force for every later call of the method until it is cleared or the kit is reset, and
// takes precedence over any answer.
void PublisherKit::setFailure(const std::string& method, const std::string& message) {
    kit().failures[method] = message;
}

void PublisherKit::clearFailure(const std::string& method) { kit().failures.erase(method); }

void PublisherKit::reset() { kit() = KitState{}; }

}  // namespace engine
