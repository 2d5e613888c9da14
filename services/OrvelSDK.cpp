/*
 * Turns each game request to the publisher's Android kit into one static call by method name on a
 * single shared class handle. An operation hands its log line, the kit's method name and its
 * arguments to one of three helpers, which log the line, fetch the handle, make the call and turn
 * an AndroidCallError into a default answer. The handle is opened on first need and then kept
 * together with the class path in one state object, which an engine reset replaces. initSdk runs
 * apart from these helpers, because it also needs the engine's player class and must make its kit
 * calls in a fixed order.
 */
#include "services/OrvelSDK.h"

#include <utility>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "services/KestronaTools.h"

using engine::AndroidArg;
using engine::AndroidClass;
using engine::PublisherKit;

namespace {

struct SdkState {
    std::string classPath = OrvelSDK::kDefaultClassPath;
    std::unique_ptr<AndroidClass> adClass;
};

// A function-local static is built on first use, so the state exists even when another file's
// static initialisation reaches it first.
SdkState& sdk() {
    static SdkState s;
    return s;
}

// The initialiser runs only for its side effect, registering resetStatics with the engine once at
// load; the bool merely gives it something to initialise.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { OrvelSDK::resetStatics(); });
    return true;
}();

bool onAndroid() { return KestronaTools::Platform::isAndroid(); }

// The kit's class on Android, made on first need; nothing off Android or when it cannot be opened.
AndroidClass* kitClass() {
    // The platform is asked on every call, before the stored handle is looked at, so a handle
    // opened earlier is not used once the platform stops reporting Android.
    if (!onAndroid()) return nullptr;
    auto& s = sdk();
    // A failed open leaves adClass null, so the next operation tries again; after a success the
    // class path is no longer read.
    if (!s.adClass) s.adClass = PublisherKit::openClass(s.classPath);
    return s.adClass.get();
}

// An error raised on the Android side stays here: it is logged and the operation answers its default.
void kitFailed(const std::string& operation, const engine::AndroidCallError& e) {
    engine::Debug::LogError("OrvelSDK: " + operation + " failed on the Android side: " + e.what());
}

// Whether the call reached the kit.
bool call(const std::string& line, const char* method, std::vector<AndroidArg> args = {}) {
    engine::Debug::LogError(line);
    AndroidClass* c = kitClass();
    if (!c) return false;
    try {
        c->CallStatic(method, std::move(args));
        return true;
    } catch (const engine::AndroidCallError& e) {
        kitFailed(method, e);
        return false;
    }
}

// False can mean the kit said no, there is no handle, or the call failed; only the last adds a
// second log line.
bool callBool(const std::string& line, const char* method) {
    engine::Debug::LogError(line);
    AndroidClass* c = kitClass();
    if (!c) return false;
    try {
        return c->CallStaticBool(method);
    } catch (const engine::AndroidCallError& e) {
        kitFailed(method, e);
        return false;
    }
}

// An empty text stands both for a missing handle or failed call and for an empty answer from the
// kit, so callers cannot tell them apart.
std::string callText(const std::string& line, const char* method, std::vector<AndroidArg> args = {}) {
    engine::Debug::LogError(line);
    AndroidClass* c = kitClass();
    if (!c) return {};
    try {
        return c->CallStaticText(method, std::move(args));
    } catch (const engine::AndroidCallError& e) {
        kitFailed(method, e);
        return {};
    }
}

}  // namespace

const std::string& OrvelSDK::classPath() { return sdk().classPath; }
// Takes effect only while no handle is open. To switch class later, call resetStatics first and
// then set the path, since the reset also restores the default path.
void OrvelSDK::setClassPath(const std::string& path) { sdk().classPath = path; }
// Only looks at the stored handle and never opens one, so it is null until an operation on Android
// has succeeded in opening the class. The pointer stays owned by the state.
AndroidClass* OrvelSDK::mAdClass() { return sdk().adClass.get(); }

// Assigning a fresh state destroys the open handle, so pointers obtained earlier from mAdClass()
// must not be used afterwards.
void OrvelSDK::resetStatics() { sdk() = SdkState{}; }

void OrvelSDK::initSdk() {
    // A trace of the start, not a fault: a healthy start logs nothing at error level.
    if (!onAndroid()) {
        engine::Debug::Log("initSdk(): the publisher's kit is absent on this platform; its calls are recorded and answer nothing");
        return;
    }
    engine::Debug::Log("initSdk()");
    AndroidClass* kit = kitClass();
    // Both temporary handles close when this returns, also when a kit call fails.
    std::unique_ptr<AndroidClass> player = PublisherKit::openClass(PublisherKit::kPlayerClass);
    if (!player) {
        engine::Debug::LogError("initSdk: the engine's player class is missing; the kit was not started");
        return;
    }
    // One try covers the whole sequence: the first call that throws skips the rest. If "init"
    // fails, for example, neither receiver name is set and "onCreate" is not called.
    try {
        const engine::AndroidActivity activity = player->GetStaticActivity(PublisherKit::kActivityField);
        if (!kit) return;
        engine::Debug::Log("init ad");
        kit->CallStatic("init", {activity});
        engine::Debug::Log("init ad curActivity");
        kit->CallStatic("setHandleName", {activity, std::string(kVideoReceiver)});
        engine::Debug::Log("init ad setHandleName");
        engine::Debug::Log("init pay");
        kit->CallStatic("onCreate", {activity});
        engine::Debug::Log("init pay curActivity");
        // Unlike the video receiver's call above, this form of setHandleName takes the name alone,
        // without the activity.
        kit->CallStatic("setHandleName", {std::string(kPayReceiver)});
        engine::Debug::Log("init pay setHandleName");
    } catch (const engine::AndroidCallError& e) {
        kitFailed("initSdk", e);
    }
}

// The text overload uses its own kit method, doChargeForString, and reports whether the call got
// through; the integer overloads below use doCharge and return nothing.
bool OrvelSDK::doCharge(const std::string& productId) {
    return call("doCharge()" + productId, "doChargeForString", {productId});
}

// The log line leaves out the level: newShowAd(3, 12) writes "showAd()3", the same text as
// ShowAd(3), so the log alone does not tell the two apart.
bool OrvelSDK::newShowAd(int32_t position, int32_t level) {
    return call("showAd()" + std::to_string(position), "newShowAd", {position, level});
}

void OrvelSDK::commonLog(const std::string& logName, const std::string& paramsa) {
    call("commonLog()", "commonLog", {logName, paramsa});
}

void OrvelSDK::ShowAd(int32_t position) { call("showAd()" + std::to_string(position), "showAd", {position}); }
bool OrvelSDK::checkVideoIsReadyToPlay() { return callBool("checkVideoIsReadyToPlay()", "checkVideoIsReadyToPlay"); }
bool OrvelSDK::isNativeAdReady() { return callBool("isNativeAdReady()", "isNativeAdReady"); }
std::string OrvelSDK::getDeviceID() { return callText("getDeviceID()", "getDeviceID"); }
std::string OrvelSDK::getMcc() { return callText("getMcc()", "getMcc"); }

// The log line names only the operation; key and content go to the kit but are not written to the
// log here.
std::string OrvelSDK::encodingString(const std::string& key, const std::string& content) {
    return callText("encodingString()", "encodingString", {key, content});
}

// The kit's method is spelled getSha, and Java method names are case-sensitive, so the two
// spellings must stay different.
std::string OrvelSDK::getSHA() { return callText("getSHA()", "getSha"); }
void OrvelSDK::toast(const std::string& message) { call("toast()", "toast", {message}); }

void OrvelSDK::showNativeAd(const std::string& position, int32_t x, int32_t y, int32_t width, int32_t height) {
    call("showNativeAd()" + position, "showNativeAd", {position, x, y, width, height});
}

void OrvelSDK::shar2Fb(const std::string& message, const std::string& imgStr) {
    call("shar2Fb()", "shar2Fb", {message, imgStr});
}

void OrvelSDK::closeNativeAd() { call("closeNative()", "closeNativeAd"); }
void OrvelSDK::loginFb() { call("loginFb()", "loginFb"); }
void OrvelSDK::closeBannerAd() { call("closeBannerAd()", "closeBannerAd"); }
void OrvelSDK::sendGameLoadCallBack() { call("sendGameLoadCallBack()", "sendGameLoadCallBack"); }

void OrvelSDK::enterGameLevels(const std::string& carid, int32_t level, int32_t challengeTimes) {
    call("enterGameLevels()", "enterGameLevels", {carid, level, challengeTimes});
}

void OrvelSDK::enter_Lever2() { call("enter_Lever2()", "enter_Lever2"); }
void OrvelSDK::showExitDialog() { call("showExitDialog()", "showExitDialog"); }
void OrvelSDK::checkOffer(const std::string& productId) { call("checkOffer()" + productId, "checkOffer", {productId}); }
void OrvelSDK::doCharge(int32_t productId) { call("doCharge()" + std::to_string(productId), "doCharge", {productId}); }

void OrvelSDK::doCharge(int32_t productId, const std::string& payStr) {
    call("doCharge()" + std::to_string(productId), "doCharge", {productId, payStr});
}

void OrvelSDK::offerCharge(const std::string& productId) {
    call("offerCharge()" + productId, "offerCharge", {productId});
}

// Restoring purchases is not offered by this kit.
void OrvelSDK::doRestore() {}

void OrvelSDK::newDoCharge(const std::string& productId, int32_t position, int32_t level) {
    call("doCharge()" + productId, "newDoCharge", {productId, position, level});
}

// The logged text differs from the method called, here and in several operations below; search the
// log for "showLevelDialog()", not "gotoGameLevels".
void OrvelSDK::gotoGameLevels(const std::string& carId, int32_t point, int32_t n2o, int32_t level) {
    call("showLevelDialog()", "gotoGameLevels", {carId, point, n2o, level});
}

void OrvelSDK::getGoods(const std::string& name, int32_t amount, int32_t position, int32_t level) {
    call("showGetGoodsDialog()", "getGoods", {name, amount, position, level});
}

void OrvelSDK::consumeGoods(const std::string& name, int32_t amount, int32_t position, int32_t level) {
    call("showConsumeGoodsDialog()", "consumeGoods", {name, amount, position, level});
}

void OrvelSDK::buttonClick(const std::string& name, int32_t position) {
    call("showButtonClickDialog()", "buttonClick", {name, position});
}

void OrvelSDK::userCar(const std::string& carInfo, int32_t userLevel) {
    call("showUserCarDialog()", "userCar", {carInfo, userLevel});
}

void OrvelSDK::userControl(int32_t level, const std::string& gravite_percent, const std::string& gesture_percent) {
    call("showUserControlDialog()", "userControl", {level, gravite_percent, gesture_percent});
}

void OrvelSDK::userCarInfos(const std::string& infos) { call("userCarInfos()", "userCarInfos", {infos}); }

void OrvelSDK::consume(const std::string& car_id, int32_t position, int32_t level) {
    call("consume()", "consume", {car_id, position, level});
}

// Arguments reach the kit by position, and five of the six are plain integers, so a swapped pair
// would still compile; keep this order in step with the kit's method.
void OrvelSDK::quitGameLevels(const std::string& carId, int32_t result, int32_t level, int32_t coinTimes,
                              int32_t videoTimes, int32_t challengeTimes) {
    call("quitGameLevels()", "quitGameLevels", {carId, result, level, coinTimes, videoTimes, challengeTimes});
}
