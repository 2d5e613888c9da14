/*
 * Runs the OrvelSDK operations against PublisherKit, which records the calls it gets and answers
 * with what a test has set. One table pairs each listed operation with its log line and kit call,
 * and three tests walk it: off Android, on Android, and with the kit method failing. The platform
 * switch, log, recorded calls and class handle are shared state, so a test picks the platform
 * before its first call and clears what it is about to count.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "platform/Log.h"
#include "platform/PublisherKit.h"
#include "services/KestronaTools.h"
#include "services/OrvelSDK.h"
#include "support/EngineFixture.h"

using engine::AndroidCall;
using engine::AndroidClass;
using engine::Debug;
using engine::LogLevel;
using engine::PublisherKit;

namespace {

class OrvelSDKTest : public testsupport::EngineFixture {
protected:
    void onAndroid() { KestronaTools::Platform::setAndroid(true); }

    // Turns the recorded calls into text in the order they came, so one comparison with a list
    // checks method names, arguments, number of calls and order together.
    static std::vector<std::string> described() {
        std::vector<std::string> out;
        for (const auto& c : PublisherKit::calls()) out.push_back(c.describe());
        return out;
    }
    // Judges only the first line whose whole text matches: a later copy at another level is not
    // looked at, and a text that was never logged gives false.
    static bool loggedAsError(const std::string& line) {
        for (const auto& l : Debug::lines())
            if (l.text == line) return l.level == LogLevel::Error;
        return false;
    }
};

struct OperationCase {
    const char* name;
    // The query rows carry their own EXPECT on the returned default, false or an empty string, so
    // that default is checked on both platforms and when the kit fails.
    std::function<void()> call;
    const char* logLine;
    const char* onAndroid;  // the kit call as the Android side records it
};

const std::vector<OperationCase>& operationCases() {
    // Arguments are written twice in a row, in the lambda and in the expected texts, and must be
    // changed together. Take newShowAd(9, -1): the log has showAd()9, with the first argument
    // only, while the kit records newShowAd(9, -1). The doCharge overloads part ways at the kit:
    // the text one becomes doChargeForString, the two that begin with an int stay doCharge.
    static const std::vector<OperationCase> cases = {
        {"doCharge(text)", [] { OrvelSDK::doCharge("sc003"); }, "doCharge()sc003", "doChargeForString(sc003)"},
        {"newShowAd", [] { OrvelSDK::newShowAd(9, -1); }, "showAd()9", "newShowAd(9, -1)"},
        {"commonLog", [] { OrvelSDK::commonLog("gold_video", ""); }, "commonLog()", "commonLog(gold_video, )"},
        {"ShowAd", [] { OrvelSDK::ShowAd(4); }, "showAd()4", "showAd(4)"},
        {"checkVideoIsReadyToPlay", [] { EXPECT_FALSE(OrvelSDK::checkVideoIsReadyToPlay()); },
         "checkVideoIsReadyToPlay()", "checkVideoIsReadyToPlay()"},
        {"isNativeAdReady", [] { EXPECT_FALSE(OrvelSDK::isNativeAdReady()); }, "isNativeAdReady()", "isNativeAdReady()"},
        {"getDeviceID", [] { EXPECT_EQ(OrvelSDK::getDeviceID(), ""); }, "getDeviceID()", "getDeviceID()"},
        {"getMcc", [] { EXPECT_EQ(OrvelSDK::getMcc(), ""); }, "getMcc()", "getMcc()"},
        {"encodingString", [] { EXPECT_EQ(OrvelSDK::encodingString("k", "c"), ""); }, "encodingString()",
         "encodingString(k, c)"},
        {"getSHA", [] { EXPECT_EQ(OrvelSDK::getSHA(), ""); }, "getSHA()", "getSha()"},
        {"toast", [] { OrvelSDK::toast("hi"); }, "toast()", "toast(hi)"},
        {"showNativeAd", [] { OrvelSDK::showNativeAd("p1", 1, 2, 3, 4); }, "showNativeAd()p1", "showNativeAd(p1, 1, 2, 3, 4)"},
        {"shar2Fb", [] { OrvelSDK::shar2Fb("m", "img"); }, "shar2Fb()", "shar2Fb(m, img)"},
        {"closeNativeAd", [] { OrvelSDK::closeNativeAd(); }, "closeNative()", "closeNativeAd()"},
        {"loginFb", [] { OrvelSDK::loginFb(); }, "loginFb()", "loginFb()"},
        {"closeBannerAd", [] { OrvelSDK::closeBannerAd(); }, "closeBannerAd()", "closeBannerAd()"},
        {"sendGameLoadCallBack", [] { OrvelSDK::sendGameLoadCallBack(); }, "sendGameLoadCallBack()",
         "sendGameLoadCallBack()"},
        {"enterGameLevels", [] { OrvelSDK::enterGameLevels("bike03", 7, 2); }, "enterGameLevels()",
         "enterGameLevels(bike03, 7, 2)"},
        {"enter_Lever2", [] { OrvelSDK::enter_Lever2(); }, "enter_Lever2()", "enter_Lever2()"},
        {"showExitDialog", [] { OrvelSDK::showExitDialog(); }, "showExitDialog()", "showExitDialog()"},
        {"checkOffer", [] { OrvelSDK::checkOffer("sc002"); }, "checkOffer()sc002", "checkOffer(sc002)"},
        {"doCharge(int)", [] { OrvelSDK::doCharge(3); }, "doCharge()3", "doCharge(3)"},
        {"doCharge(int, text)", [] { OrvelSDK::doCharge(5, "pay"); }, "doCharge()5", "doCharge(5, pay)"},
        {"offerCharge", [] { OrvelSDK::offerCharge("sc004"); }, "offerCharge()sc004", "offerCharge(sc004)"},
        {"newDoCharge", [] { OrvelSDK::newDoCharge("sc005", 2, -1); }, "doCharge()sc005", "newDoCharge(sc005, 2, -1)"},
        {"gotoGameLevels", [] { OrvelSDK::gotoGameLevels("bike01", 1, 2, 3); }, "showLevelDialog()",
         "gotoGameLevels(bike01, 1, 2, 3)"},
        {"getGoods", [] { OrvelSDK::getGoods("coin", 500, 4, -1); }, "showGetGoodsDialog()", "getGoods(coin, 500, 4, -1)"},
        {"consumeGoods", [] { OrvelSDK::consumeGoods("coin", 50, 1, 2); }, "showConsumeGoodsDialog()",
         "consumeGoods(coin, 50, 1, 2)"},
        {"buttonClick", [] { OrvelSDK::buttonClick("store", 3); }, "showButtonClickDialog()", "buttonClick(store, 3)"},
        {"userCar", [] { OrvelSDK::userCar("bike02", 12); }, "showUserCarDialog()", "userCar(bike02, 12)"},
        {"userControl", [] { OrvelSDK::userControl(3, "40", "60"); }, "showUserControlDialog()", "userControl(3, 40, 60)"},
        {"userCarInfos", [] { OrvelSDK::userCarInfos("{}"); }, "userCarInfos()", "userCarInfos({})"},
        {"consume", [] { OrvelSDK::consume("bike04", 1, 9); }, "consume()", "consume(bike04, 1, 9)"},
        {"quitGameLevels", [] { OrvelSDK::quitGameLevels("bike05", 1, 2, 3, 4, 5); }, "quitGameLevels()",
         "quitGameLevels(bike05, 1, 2, 3, 4, 5)"},
    };
    return cases;
}

TEST_F(OrvelSDKTest, OffAndroidEveryOperationOnlyWritesItsErrorLine) {
    for (const auto& c : operationCases()) {
        SCOPED_TRACE(c.name);
        Debug::clear();
        c.call();
        EXPECT_TRUE(loggedAsError(c.logLine));
        EXPECT_EQ(Debug::lines().size(), 1u);
    }
    EXPECT_EQ(PublisherKit::total(), 0u);
    EXPECT_EQ(OrvelSDK::mAdClass(), nullptr);
    EXPECT_EQ(AndroidClass::openHandles(), 0);
}

TEST_F(OrvelSDKTest, OnAndroidEveryOperationCallsItsKitMethodWithItsArguments) {
    onAndroid();
    for (const auto& c : operationCases()) {
        SCOPED_TRACE(c.name);
        Debug::clear();
        // Both records are cleared per row, so the one-element list below means exactly one kit
        // call, with no extra call beside it.
        PublisherKit::clearCalls();
        c.call();
        EXPECT_TRUE(loggedAsError(c.logLine));
        EXPECT_EQ(described(), std::vector<std::string>{c.onAndroid});
        EXPECT_EQ(PublisherKit::calls().front().className, OrvelSDK::kDefaultClassPath);
    }
    // The class handle is made by the first call and kept for all the others.
    EXPECT_EQ(AndroidClass::openHandles(), 1);
}

TEST_F(OrvelSDKTest, NumbersGoAsIntsAndTextsAsStrings) {
    onAndroid();
    OrvelSDK::newShowAd(9, -1);
    OrvelSDK::doCharge("sc003");
    auto shows = PublisherKit::callsTo("newShowAd");
    ASSERT_EQ(shows.size(), 1u);
    ASSERT_EQ(shows[0].args.size(), 2u);
    // std::get throws when the argument holds another type, so a number sent as text fails here.
    // described() would not show that: 9 and the text 9 print alike.
    EXPECT_EQ(std::get<int32_t>(shows[0].args[0]), 9);
    EXPECT_EQ(std::get<int32_t>(shows[0].args[1]), -1);
    EXPECT_TRUE(PublisherKit::callsTo("doCharge").empty());
    auto charges = PublisherKit::callsTo("doChargeForString");
    ASSERT_EQ(charges.size(), 1u);
    EXPECT_EQ(std::get<std::string>(charges[0].args[0]), "sc003");
}

TEST_F(OrvelSDKTest, CareerStageEventNamesTheMapAndTheNextRaceNumber) {
    onAndroid();
    const int raceId = 4;
    // The event name is the prefix plus the enum's name, and the race number is raised by one
    // before it is sent: Desert with raceId 4 gives account_stage_Desert and 5.
    OrvelSDK::commonLog("account_stage_" + std::string(enumName(LevelType::Desert)), std::to_string(raceId + 1));
    EXPECT_EQ(described(), std::vector<std::string>{"commonLog(account_stage_Desert, 5)"});
    EXPECT_TRUE(loggedAsError("commonLog()"));
}

TEST_F(OrvelSDKTest, DoRestoreNeitherLogsNorCalls) {
    // The table's operations log on both platforms and call the kit on Android, so doRestore has
    // to be silent in both settings to count as doing nothing.
    for (bool android : {false, true}) {
        KestronaTools::Platform::setAndroid(android);
        Debug::clear();
        OrvelSDK::doRestore();
        EXPECT_TRUE(Debug::lines().empty());
        EXPECT_EQ(PublisherKit::total(), 0u);
    }
}

TEST_F(OrvelSDKTest, QueriesAnswerWhatTheKitSaysOnAndroid) {
    onAndroid();
    // Answers are stored under the kit's method name, which is why the one for getSHA is set as
    // getSha. isNativeAdReady and getMcc get no answer here and so return false and an empty
    // string.
    PublisherKit::setAnswer("checkVideoIsReadyToPlay", true);
    PublisherKit::setAnswer("getDeviceID", "device-7");
    PublisherKit::setAnswer("getSha", "ab12");
    EXPECT_TRUE(OrvelSDK::checkVideoIsReadyToPlay());
    EXPECT_FALSE(OrvelSDK::isNativeAdReady());
    EXPECT_EQ(OrvelSDK::getDeviceID(), "device-7");
    EXPECT_EQ(OrvelSDK::getSHA(), "ab12");
    EXPECT_EQ(OrvelSDK::getMcc(), "");
}

TEST_F(OrvelSDKTest, MissingKitClassMakesCallsNoOpsUntilItCanBeOpened) {
    onAndroid();
    // Opening the class fails from here on. The operation still writes its log line, but no handle
    // is kept and the query falls back to false.
    PublisherKit::setClassMissing(OrvelSDK::kDefaultClassPath);
    OrvelSDK::newShowAd(1, -1);
    EXPECT_FALSE(OrvelSDK::checkVideoIsReadyToPlay());
    EXPECT_EQ(OrvelSDK::mAdClass(), nullptr);
    EXPECT_EQ(PublisherKit::total(), 0u);
    EXPECT_EQ(Debug::count("showAd()1"), 1u);

    // A failed open is not remembered: once the class is there, the next call opens it and goes
    // through, with no reset in between.
    PublisherKit::setClassMissing(OrvelSDK::kDefaultClassPath, false);
    OrvelSDK::newShowAd(1, -1);
    ASSERT_NE(OrvelSDK::mAdClass(), nullptr);
    EXPECT_EQ(described(), std::vector<std::string>{"newShowAd(1, -1)"});
}

TEST_F(OrvelSDKTest, ClassPathIsConfiguration) {
    onAndroid();
    OrvelSDK::setClassPath("com.example.publisher.Bridge");
    OrvelSDK::commonLog("new_package", "");
    ASSERT_EQ(PublisherKit::calls().size(), 1u);
    EXPECT_EQ(PublisherKit::calls().front().className, "com.example.publisher.Bridge");
}

TEST_F(OrvelSDKTest, InitSdkOffAndroidSaysAtInfoLevelThatTheKitIsAbsent) {
    OrvelSDK::initSdk();
    ASSERT_EQ(Debug::lines().size(), 1u);
    // Unlike the table's operations, which log at error level, initSdk off Android reports the
    // absent kit as plain information.
    EXPECT_EQ(Debug::lines().front().level, LogLevel::Info);
    EXPECT_EQ(Debug::lines().front().text,
              "initSdk(): the publisher's kit is absent on this platform; its calls are recorded and answer nothing");
    EXPECT_EQ(PublisherKit::total(), 0u);
}

TEST_F(OrvelSDKTest, InitSdkStartsBothKitPartsAndNamesTheReceivers) {
    onAndroid();
    OrvelSDK::initSdk();
    const std::string activity = std::string(PublisherKit::kPlayerClass) + "." + PublisherKit::kActivityField;
    // The ad part is started and given its receiver first, then the pay part. The receiver names
    // are the game object names that answers are later addressed to, so the spelling
    // AdVedioCallBack has to stay the same on both sides.
    EXPECT_EQ(described(), (std::vector<std::string>{"init(" + activity + ")",
                                                     "setHandleName(" + activity + ", AdVedioCallBack)",
                                                     "onCreate(" + activity + ")", "setHandleName(PayCallback)"}));
    std::vector<std::string> lines;
    for (const auto& l : Debug::lines()) lines.push_back(l.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"initSdk()", "init ad", "init ad curActivity", "init ad setHandleName",
                                               "init pay", "init pay curActivity", "init pay setHandleName"}));
    EXPECT_EQ(PublisherKit::videoReceiver(), "AdVedioCallBack");
    EXPECT_EQ(PublisherKit::payReceiver(), "PayCallback");
    // The player class handle was temporary; the kit's class stays.
    EXPECT_EQ(AndroidClass::openHandles(), 1);
}

TEST_F(OrvelSDKTest, InitSdkFailureIsLoggedAtTheBridgeAfterReleasingItsHandles) {
    onAndroid();
    PublisherKit::setFailure("onCreate", "kit not installed");
    EXPECT_NO_THROW(OrvelSDK::initSdk());
    // One handle is the count after a successful start too: the player class handle was given back
    // although the kit raised an error halfway.
    EXPECT_EQ(AndroidClass::openHandles(), 1);
    // These are init, setHandleName and onCreate: the call that fails is recorded as well, and the
    // pay part's setHandleName is not reached.
    EXPECT_EQ(described().size(), 3u);
    EXPECT_FALSE(Debug::contains("init pay curActivity"));
    EXPECT_TRUE(Debug::contains("kit not installed"));
}

TEST_F(OrvelSDKTest, InitSdkWithoutThePlayerClassStopsWithALine) {
    onAndroid();
    PublisherKit::setClassMissing(PublisherKit::kPlayerClass);
    OrvelSDK::initSdk();
    EXPECT_EQ(PublisherKit::total(), 0u);
    EXPECT_TRUE(Debug::contains("player class is missing"));
    EXPECT_EQ(AndroidClass::openHandles(), 1);
}

// An error raised on the Android side stays at the bridge: every operation logs it and answers
// its default, and the next call goes through again.
TEST_F(OrvelSDKTest, KitErrorsOfEveryOperationAreLoggedAndAnswerTheDefault) {
    onAndroid();
    for (const auto& c : operationCases()) {
        SCOPED_TRACE(c.name);
        const std::string call(c.onAndroid);
        // The method name is the part before the first bracket, so newShowAd(9, -1) gives
        // newShowAd, and the failure is set for the kit's name, not the operation's.
        const std::string method = call.substr(0, call.find('('));
        PublisherKit::setFailure(method, "no activity for " + method);
        Debug::clear();
        EXPECT_NO_THROW(c.call());
        EXPECT_TRUE(loggedAsError(c.logLine));
        EXPECT_TRUE(Debug::contains("no activity for " + method));
    }
    // Lifts the failures set in the loop, without which newShowAd would still raise its error; the
    // platform stays Android, as the recorded call shows.
    PublisherKit::reset();
    PublisherKit::clearCalls();
    OrvelSDK::newShowAd(3, -1);
    EXPECT_EQ(described(), std::vector<std::string>{"newShowAd(3, -1)"});
}

TEST_F(OrvelSDKTest, ResetForgetsTheClassHandleAndThePath) {
    onAndroid();
    OrvelSDK::setClassPath("x.Y");
    OrvelSDK::loginFb();
    ASSERT_NE(OrvelSDK::mAdClass(), nullptr);
    // The engine's reset reaches OrvelSDK as well: the handle is closed, not just forgotten, as
    // the count of zero shows, and the path goes back to the default.
    engine::Engine::reset();
    EXPECT_EQ(OrvelSDK::mAdClass(), nullptr);
    EXPECT_EQ(OrvelSDK::classPath(), OrvelSDK::kDefaultClassPath);
    EXPECT_EQ(AndroidClass::openHandles(), 0);
}

}  // namespace
