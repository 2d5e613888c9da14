#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/PublisherKit.h"

// The game's only path to the publisher's Android kit: purchases by product id, rewarded videos
// by AD id and the kit's event log. Each operation writes its line to the debug log (error
// level) and, on Android only, calls the kit's static method of the same purpose by name.
// Purchase and video results come back later as messages to PayCallback and AdVedioCallBack.
// A failure raised by the Android side (engine::AndroidCallError) is logged here and the
// operation answers its default (nothing, false or the empty text).
class OrvelSDK {
public:
    // The kit's Android class (configuration).
    static constexpr const char* kDefaultClassPath = "com.orvel.sdk.GameBridge";
    // The scene objects the kit sends its results to.
    static constexpr const char* kVideoReceiver = "AdVedioCallBack";
    static constexpr const char* kPayReceiver = "PayCallback";
    static const std::string& classPath();
    static void setClassPath(const std::string& path);
    // The kit's class handle once an Android call made it; never released.
    static engine::AndroidClass* mAdClass();

    // Gives the kit the activity and the names of the two receivers.
    static void initSdk();
    // True when the call reached the kit; the answer comes later, and only then.
    static bool doCharge(const std::string& productId);
    static bool newShowAd(int32_t position, int32_t level);
    static void commonLog(const std::string& logName, const std::string& paramsa);

    // Offered by the kit; nothing in the game calls them.
    static void ShowAd(int32_t position);
    static bool checkVideoIsReadyToPlay();
    static bool isNativeAdReady();
    static std::string getDeviceID();
    static std::string getMcc();
    static std::string encodingString(const std::string& key, const std::string& content);
    static std::string getSHA();
    static void toast(const std::string& message);
    static void showNativeAd(const std::string& position, int32_t x, int32_t y, int32_t width, int32_t height);
    static void shar2Fb(const std::string& message, const std::string& imgStr);
    static void closeNativeAd();
    static void loginFb();
    static void closeBannerAd();
    static void sendGameLoadCallBack();
    static void enterGameLevels(const std::string& carid, int32_t level, int32_t challengeTimes);
    static void enter_Lever2();
    static void showExitDialog();
    static void checkOffer(const std::string& productId);
    static void doCharge(int32_t productId);
    static void doCharge(int32_t productId, const std::string& payStr);
    static void offerCharge(const std::string& productId);
    static void doRestore();
    static void newDoCharge(const std::string& productId, int32_t position, int32_t level);
    static void gotoGameLevels(const std::string& carId, int32_t point, int32_t n2o, int32_t level);
    static void getGoods(const std::string& name, int32_t amount, int32_t position, int32_t level);
    static void consumeGoods(const std::string& name, int32_t amount, int32_t position, int32_t level);
    static void buttonClick(const std::string& name, int32_t position);
    static void userCar(const std::string& carInfo, int32_t userLevel);
    static void userControl(int32_t level, const std::string& gravite_percent, const std::string& gesture_percent);
    static void userCarInfos(const std::string& infos);
    static void consume(const std::string& car_id, int32_t position, int32_t level);
    static void quitGameLevels(const std::string& carId, int32_t result, int32_t level, int32_t coinTimes,
                               int32_t videoTimes, int32_t challengeTimes);

    // Drops the class handle and restores the class path, as in a new process; Engine::reset calls it.
    static void resetStatics();
};
