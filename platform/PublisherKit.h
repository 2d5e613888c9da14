#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// The host activity as the Android side hands it over.
struct AndroidActivity {
    std::string label;
    bool operator==(const AndroidActivity&) const = default;
};

// One argument of a call into the Android side: whole numbers go as 32-bit ints.
using AndroidArg = std::variant<int32_t, std::string, AndroidActivity>;

// What a call into the Android side raised; it reaches whoever made the call.
class AndroidCallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One static call as the Android side received it.
struct AndroidCall {
    std::string className;
    std::string method;
    std::vector<AndroidArg> args;

    // Ints in decimal, texts as they are, the activity by its label.
    std::vector<std::string> argumentTexts() const;
    // "newShowAd(9, -1)"
    std::string describe() const;
};

// A handle on one class of the Android side, open while the object lives.
class AndroidClass {
public:
    ~AndroidClass();
    AndroidClass(const AndroidClass&) = delete;
    AndroidClass& operator=(const AndroidClass&) = delete;

    const std::string& name() const { return name_; }

    void CallStatic(const std::string& method, std::vector<AndroidArg> args = {});
    bool CallStaticBool(const std::string& method, std::vector<AndroidArg> args = {});
    std::string CallStaticText(const std::string& method, std::vector<AndroidArg> args = {});
    // A static object field of the class, such as the player class's current activity.
    AndroidActivity GetStaticActivity(const std::string& field);

    // Handles of any class open right now, so a test can see that temporary ones were released.
    static int openHandles();

private:
    friend class PublisherKit;
    explicit AndroidClass(std::string name);
    std::string name_;
};

// The headless Android side of the publisher's kit. Every class name opens (unless a test says
// the class is missing); static calls are recorded by method name and answered with false or the
// empty text unless a test set an answer. The kit learns where to send its results from
// "setHandleName": the call with the activity names the video receiver, the call with the name
// alone the purchase receiver. Tests answer as the kit would, with a "handleResult" message.
class PublisherKit {
public:
    // The engine's own Android player class and its field holding the host activity.
    static constexpr const char* kPlayerClass = "com.vantoria.engine.GamePlayer";
    static constexpr const char* kActivityField = "currentActivity";
    static constexpr const char* kResultMethod = "handleResult";
    static constexpr size_t kCapacity = 512;

    // Nothing when the Android side has no class of that name.
    static std::unique_ptr<AndroidClass> openClass(const std::string& className);

    // The calls received, oldest first (the last kCapacity), and how many there were in all.
    static const std::deque<AndroidCall>& calls();
    static size_t total();
    static std::vector<AndroidCall> callsTo(const std::string& method);
    static void clearCalls();

    // The receivers' object names as the kit was told them; empty until then.
    static const std::string& videoReceiver();
    static const std::string& payReceiver();

    // Test side: the kit's answers, as messages to the named receivers. False (logged) when the
    // kit was never told a receiver or no live object takes the message.
    static bool sendVideoResult(const std::string& text);
    static bool sendPayResult(const std::string& text);

    // Test side: shape the Android side.
    static void setClassMissing(const std::string& className, bool missing = true);
    static void setAnswer(const std::string& method, bool value);
    static void setAnswer(const std::string& method, const std::string& value);
    // Without it a literal would choose the bool answer.
    static void setAnswer(const std::string& method, const char* value) { setAnswer(method, std::string(value)); }
    // Calls of the method raise AndroidCallError with this message.
    static void setFailure(const std::string& method, const std::string& message);
    static void clearFailure(const std::string& method);

    // Forgets calls, answers, failures and receiver names; also done by Engine::reset.
    static void reset();
};

}  // namespace engine
