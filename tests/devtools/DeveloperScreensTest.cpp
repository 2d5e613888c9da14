/*
 * Checks the developer screens from the outside: the buttons they draw, the kit calls behind them,
 * the log lines that follow the kit's answers, and the PNG files of the capture tool. Control goes
 * in as a queued press or key and takes effect in the next step(); the kit's answers go in as text
 * messages to the KestronaManager object, which hands them to the listeners. Layout is read back
 * from the buttons of the last drawn frame. The Android flag and the screen reader are static, so
 * the shared fixture puts both back after a test.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Device.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Messaging.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "services/ABTest.h"
#include "devtools/AdmobTest.h"
#include "services/Analytics.h"
#include "devtools/AnalyticsDemo.h"
#include "devtools/BillingTest.h"
#include "devtools/CaptureScreen.h"
#include "devtools/DeveloperGUI.h"
#include "devtools/level.h"
#include "services/KestronaManager.h"
#include "services/KestronaTools.h"
#include "support/EngineFixture.h"

using engine::Debug;
namespace fs = std::filesystem;
namespace an = Kestrona::Analytics;

namespace {

// Counts lines whose whole text matches. Lines pile up during a test, so later checks expect the
// running total, not the number of new lines.
size_t linesEqual(const std::string& text) {
    size_t n = 0;
    for (const auto& l : Debug::lines()) n += l.text == text;
    return n;
}

std::vector<std::string> labels(const std::vector<GuiButton>& buttons) {
    std::vector<std::string> out;
    for (const auto& b : buttons) out.push_back(b.label);
    return out;
}

class DeveloperScreensTest : public testsupport::EngineFixture {
protected:
    // A reader left in place could still refer to locals of the finished test, as the lambda in
    // the RGB test captures readAtFrame by reference.
    void TearDown() override {
        KestronaTools::Platform::setAndroid(false);
        CaptureScreen::screenReader = nullptr;
        EngineFixture::TearDown();
    }

    // The component is live when this returns: the inventory test sends a kit answer straight
    // after it, with no step(). A component whose fields must be set before it starts needs an
    // object switched off first, as in placeCapture().
    template <typename T>
    T* place(const std::string& name) {
        return engine::GameObject::create(name)->AddComponent<T>();
    }
    // A tap on the labelled button, drawn in the next frame's GUI pass.
    void tap(const std::string& label) {
        DeveloperGUI::press(label);
        step();
    }
    static std::vector<std::string> kitCalls() {
        std::vector<std::string> out;
        for (const auto& c : KestronaTools::KitCallLog::calls()) out.push_back(c.describe());
        return out;
    }
    static void kitSays(const std::string& method, const std::string& text) {
        ASSERT_TRUE(engine::SendMessage(KestronaManager::kObjectName, method, text));
    }
};

// The developer scene holds every kit screen; the billing one is on, the others wait to be
// switched on one at a time, since they share the same place on the screen.
TEST_F(DeveloperScreensTest, TheDeveloperSceneHoldsTheKitScreensOneOnAtATime) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("developer"));
    step();
    EXPECT_FALSE(DeveloperGUI::drawnBy("Billing").empty());
    engine::GameObject::Find("Billing")->SetActive(false);
    // The hosts are still switched off, so the search is asked with true to take in inactive
    // objects.
    const std::pair<const char*, engine::Component*> screens[] = {
        {"Mediation", engine::FindObjectOfType<AdmobTest>(true)},
        {"Analytics", engine::FindObjectOfType<AnalyticsDemo>(true)},
        {"Level", engine::FindObjectOfType<level>(true)},
    };
    for (const auto& [name, screen] : screens) {
        SCOPED_TRACE(name);
        ASSERT_NE(screen, nullptr);
        engine::GameObject* host = screen->gameObject();
        EXPECT_EQ(host->name, name);
        EXPECT_FALSE(host->activeSelf());
        host->SetActive(true);
        step();
        EXPECT_FALSE(DeveloperGUI::drawnBy(name).empty());
        host->SetActive(false);
    }
}

// A screen size and the factors it must give against the 480 by 400 reference. The axes scale
// independently: 1920 / 480 = 4 but 1080 / 400 = 2.7.
struct LayoutCase {
    const char* name;
    int width;
    int height;
    float scaleX;
    float scaleY;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// The fixture already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would add a second copy of that base.
class ScreenLayouts : public DeveloperScreensTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ScreenLayouts, BillingAndMediationScaleTheReferenceLayoutAndStackTheirButtons) {
    const LayoutCase& c = GetParam();
    engine::SystemInfo::current().screenWidth = c.width;
    engine::SystemInfo::current().screenHeight = c.height;
    place<BillingTest>("billing");
    place<AdmobTest>("admob");
    step();

    const auto billing = DeveloperGUI::drawnBy("billing");
    const auto admob = DeveloperGUI::drawnBy("admob");
    EXPECT_EQ(labels(billing), (std::vector<std::string>{"Request Product Data", "Purchase Consumable",
                                                         "Purchase Nonconsumable", "Consume Product"}));
    EXPECT_EQ(labels(admob), (std::vector<std::string>{"Init", "Create banner", "Destroy Banner",
                                                       "Request Interstitial", "Display Interstitial"}));
    // Rects are in reference units, before scaling, so the same numbers hold for all three
    // screens. Button i starts at 40 + row * i.
    const float row = DeveloperGUI::kRowHeight + DeveloperGUI::kRowSpacing;
    for (size_t i = 0; i < billing.size(); ++i) {
        SCOPED_TRACE(billing[i].label);
        EXPECT_EQ(billing[i].rect, (GuiRect{48, 40 + row * i, DeveloperGUI::labelWidth(billing[i].label),
                                            DeveloperGUI::kRowHeight}));
        EXPECT_FLOAT_EQ(billing[i].scale.x, c.scaleX);
        EXPECT_FLOAT_EQ(billing[i].scale.y, c.scaleY);
    }
    for (size_t i = 0; i < admob.size(); ++i) {
        SCOPED_TRACE(admob[i].label);
        // Fixed width here, unlike billing, whose buttons follow their labels: the right edge is
        // 48 + 384 = 432 units, or 1728 pixels at a scale of 4.
        EXPECT_EQ(admob[i].rect, (GuiRect{48, 40 + row * i, 384, DeveloperGUI::kRowHeight}));
        EXPECT_FLOAT_EQ(admob[i].scale.x, c.scaleX);
        EXPECT_FLOAT_EQ(admob[i].scale.y, c.scaleY);
    }
    // The reference area's right edge lands at the same share of any screen.
    EXPECT_FLOAT_EQ(admob[0].pixelRect().x + admob[0].pixelRect().width, c.width * (432.0f / 480.0f));
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenLayouts,
                         ::testing::Values(LayoutCase{"Reference", 480, 400, 1, 1},
                                           LayoutCase{"Double", 960, 800, 2, 2},
                                           LayoutCase{"FullHd", 1920, 1080, 4, 2.7f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ButtonCase {
    const char* label;
    const char* kitCall;  // as the kit would have received it on Android
};

TEST_F(DeveloperScreensTest, EachButtonMakesItsKitCall) {
    KestronaTools::Platform::setAndroid(true);
    place<BillingTest>("billing");
    place<AdmobTest>("admob");
    step();
    const ButtonCase cases[] = {
        {"Request Product Data", R"(IAB.queryInventory(["new_coin_6","new_coin_5"]))"},
        {"Purchase Consumable", "IAB.purchaseProduct(new_coin_6, consume)"},
        {"Purchase Nonconsumable", "IAB.purchaseProduct(new_coin_5, nonconsume)"},
        {"Consume Product", "IAB.consumeProduct(new_coin_5)"},
        {"Init", "Mediation.init()"},
        {"Create banner", "Mediation.displayBanner(5)"},
        {"Destroy Banner", "Mediation.hideBanner()"},
        {"Request Interstitial", "Mediation.requestInterstitial()"},
        {"Display Interstitial", "Mediation.displayInterstitial()"},
    };
    // A tap goes by label alone with both screens drawn, so no label may occur on both. The log is
    // cleared before the tap, and comparing with a list of one also catches a second call.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        KestronaTools::KitCallLog::clear();
        tap(c.label);
        EXPECT_EQ(kitCalls(), std::vector<std::string>{c.kitCall});
    }
}

TEST_F(DeveloperScreensTest, WithTheInertKitTheButtonsWriteNoLogLines) {
    place<BillingTest>("billing");
    place<AdmobTest>("admob");
    step();
    Debug::clear();
    for (const char* label : {"Request Product Data", "Purchase Consumable", "Purchase Nonconsumable", "Consume Product",
                              "Init", "Create banner", "Destroy Banner", "Request Interstitial", "Display Interstitial"})
        tap(label);
    // The message after << is built only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(Debug::lines().empty()) << Debug::lines().front().text;
    EXPECT_TRUE(KestronaTools::KitCallLog::calls().empty());
}

TEST_F(DeveloperScreensTest, PurchaseCallbacksLogTheirSuccess) {
    KestronaTools::Platform::setAndroid(true);
    place<BillingTest>("billing");
    step();
    tap("Purchase Consumable");
    kitSays("purchaseFailed", R"({"result":"User canceled","response":1})");
    EXPECT_EQ(linesEqual("Success: False"), 1u);

    tap("Purchase Nonconsumable");
    kitSays("purchaseSucceeded", R"({"productId":"new_coin_5","developerPayload":"nonconsume"})");
    EXPECT_EQ(linesEqual("Success: True"), 1u);

    // A consumable is consumed first; the consume answer completes the purchase.
    tap("Purchase Consumable");
    kitSays("purchaseSucceeded", R"({"productId":"new_coin_6","developerPayload":"consume"})");
    // Still 1, from the nonconsumable purchase above: the purchase answer alone does not complete
    // a consumable.
    EXPECT_EQ(linesEqual("Success: True"), 1u);
    kitSays("consumePurchaseSucceeded", R"({"productId":"new_coin_6"})");
    EXPECT_EQ(linesEqual("Success: True"), 2u);
}

TEST_F(DeveloperScreensTest, AnInventoryAnswerLogsItsPurchaseCountOnceForGood) {
    const std::string answer = R"({"purchases":[{"productId":"new_coin_5"},{"productId":"sc011"}],"skus":[]})";
    BillingTest* billing = place<BillingTest>("billing");
    kitSays("queryInventorySucceeded", answer);
    EXPECT_EQ(linesEqual("2"), 1u);

    // Going off and on must not add a second listener, which would bring the count to 3 instead of
    // 2.
    billing->gameObject()->SetActive(false);
    billing->gameObject()->SetActive(true);
    kitSays("queryInventorySucceeded", answer);
    EXPECT_EQ(linesEqual("2"), 2u);

    // The single line logged after this shows that the listener outlives the screen, so its code
    // must not rely on the component still being there.
    engine::Destroy(billing->gameObject());
    step();
    kitSays("queryInventorySucceeded", R"({"purchases":[],"skus":[]})");
    EXPECT_EQ(linesEqual("0"), 1u);
}

TEST_F(DeveloperScreensTest, InterstitialClicksAreLoggedWhileTheMediationScreenIsEnabled) {
    AdmobTest* admob = place<AdmobTest>("admob");
    kitSays("mediationInterstitialClicked", "admob");
    EXPECT_EQ(linesEqual("Clicked: admob"), 1u);
    // Only the component is disabled, not its object, and that is enough to stop the listening:
    // the count stays at 1.
    admob->setEnabled(false);
    kitSays("mediationInterstitialClicked", "admob");
    EXPECT_EQ(linesEqual("Clicked: admob"), 1u);
    admob->setEnabled(true);
    kitSays("mediationInterstitialClicked", "unity");
    EXPECT_EQ(linesEqual("Clicked: unity"), 1u);
    step();
    EXPECT_EQ(DeveloperGUI::drawnBy("admob").size(), 5u);
}

TEST_F(DeveloperScreensTest, ADisabledScreenDrawsNothingAndATapOnNothingIsLogged) {
    AdmobTest* admob = place<AdmobTest>("admob");
    step();
    admob->setEnabled(false);
    DeveloperGUI::press("Init");
    step();
    EXPECT_TRUE(DeveloperGUI::drawn().empty());
    EXPECT_TRUE(Debug::contains("no button \"Init\""));
}

TEST_F(DeveloperScreensTest, TheAnalyticsDemoStartsTheClientWithItsTwoTests) {
    place<AnalyticsDemo>("demo");
    step();
    EXPECT_EQ(Debug::lines().front().text, "start");
    EXPECT_TRUE(Debug::contains("the bundle identifier and the bundle version must both be provided"));
    EXPECT_EQ(an::Analytics::logLevel(), an::LogLevel::DEBUG);
    const auto& tests = an::Analytics::abTests();
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_EQ(tests[0].Name, "buttonSize");
    EXPECT_FLOAT_EQ(tests[0].Percent, 0.2f);
    EXPECT_EQ(tests[0].GroupCount, 5);
    EXPECT_EQ(tests[1].Name, "buttonText");
    EXPECT_FLOAT_EQ(tests[1].Percent, 1.0f);
    EXPECT_EQ(tests[1].GroupCount, 2);
    EXPECT_FALSE(an::Analytics::bundleIdentifier().has_value());
}

// The label follows the group of textDraw and the width that of sizeDraw: size groups 0, 1 and 3
// give 150, 200 and 300.
struct AbCase {
    float sizeDraw;  // the stored draws of "buttonSize" and "buttonText"
    float textDraw;
    const char* label;
    float width;
};

TEST_F(DeveloperScreensTest, TheAbButtonFollowsThePlayersGroups) {
    // A group covers percent / count of the draw range. For the size that is 0.2 / 5 = 0.04, so
    // 0.03 is group 1 and 0.1 group 3; for the text 1.0 / 2 = 0.5, so 0.3 is group 1 and 0.9 group
    // 2. A draw equal to the percent is outside, hence 150 for 0.2 and text group 0 for 1.0, while
    // 0.5, on the border between the text groups, still gives group 1.
    const AbCase cases[] = {
        {0.5f, 1.0f, "AB SIKINTILI", 150},  // groups 0 and 0
        {0.03f, 0.9f, "AB B", 200},         // groups 1 and 2
        {0.1f, 0.3f, "AB A", 300},          // groups 3 and 1
        {0.2f, 0.5f, "AB A", 150},          // on the percent's edge: not in the test
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case needs a clean start, or the previous demo and its draws would still be there.
        // The order matters: the store is swapped in first, then the draws are written, and only
        // then is the demo placed, so that it finds them.
        engine::Engine::reset();
        engine::PlayerPrefs::useMemoryStore();
        engine::PlayerPrefs::store().setFloat("abr_buttonSize", c.sizeDraw);
        engine::PlayerPrefs::store().setFloat("abr_buttonText", c.textDraw);
        place<AnalyticsDemo>("demo");
        step();
        const auto drawn = DeveloperGUI::drawnBy("demo");
        ASSERT_EQ(drawn.size(), 4u);
        EXPECT_EQ(drawn[2].label, c.label);
        EXPECT_EQ(drawn[2].rect, (GuiRect{10, 120, c.width, 30}));
    }
    EXPECT_EQ(AnalyticsDemo::abButtonLabel(-1), "AB Grubu");
    EXPECT_EQ(AnalyticsDemo::abButtonWidth(-1), 300);
}

TEST_F(DeveloperScreensTest, TheAnalyticsButtonsStandAtTheirPlacesUnscaled) {
    engine::SystemInfo::current().screenWidth = 960;
    place<AnalyticsDemo>("demo");
    step();
    const auto drawn = DeveloperGUI::drawnBy("demo");
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].label, "SetUserProperty");
    EXPECT_EQ(drawn[0].rect, (GuiRect{10, 20, 150, 30}));
    EXPECT_EQ(drawn[1].label, "Log Sample Event");
    EXPECT_EQ(drawn[1].rect, (GuiRect{10, 70, 150, 30}));
    EXPECT_EQ(drawn[3].label, "DELETE PREFS");
    EXPECT_EQ(drawn[3].rect, (GuiRect{10, 170, 150, 30}));
    for (const auto& b : drawn) EXPECT_EQ(b.pixelRect(), b.rect);
}

TEST_F(DeveloperScreensTest, TheAnalyticsButtonsRecordPropertiesAndEvents) {
    place<AnalyticsDemo>("demo");
    step();
    tap("SetUserProperty");
    const auto& props = an::Analytics::userProperties();
    ASSERT_NE(props.find("hodo"), nullptr);
    EXPECT_EQ(*props.find("hodo"), an::Value("safasf"));
    ASSERT_NE(props.find("hede"), nullptr);
    EXPECT_EQ(*props.find("hede"), an::Value("saf"));

    // Events may have been logged before the tap, so positions are counted from here. The
    // reference taken below follows the live list, which grows again with the later tap on the A/B
    // button.
    const size_t before = an::Analytics::eventLog().size();
    tap("Log Sample Event");
    const auto& log = an::Analytics::eventLog();
    ASSERT_EQ(log.size(), before + 2);
    EXPECT_NE(log[before].find("\"deneme\""), std::string::npos);
    EXPECT_NE(log[before].find("5.47"), std::string::npos);
    EXPECT_NE(log[before + 1].find("\"deneme2\""), std::string::npos);
    EXPECT_NE(log[before + 1].find("\"garage\""), std::string::npos);

    const std::string abLabel = DeveloperGUI::drawnBy("demo")[2].label;
    tap(abLabel);
    ASSERT_EQ(log.size(), before + 3);
    EXPECT_NE(log.back().find("abtestbutton"), std::string::npos);
}

TEST_F(DeveloperScreensTest, DeletePrefsEmptiesThePreferenceStore) {
    place<AnalyticsDemo>("demo");
    step();
    auto& prefs = engine::PlayerPrefs::store();
    prefs.setInt("coins", 900);
    prefs.setString("name", "rider");
    tap("DELETE PREFS");
    EXPECT_FALSE(prefs.hasKey("coins"));
    EXPECT_FALSE(prefs.hasKey("name"));
    EXPECT_FALSE(prefs.hasKey("abr_buttonSize"));
}

// What decodePng() could read. A wrong signature leaves the defaults, with crcsMatch still true,
// so that flag means something only together with the list of chunks.
struct DecodedPng {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    std::string rows;  // the inflated image data, one filter byte a row
    bool crcsMatch = true;
    std::vector<std::string> chunks;
};

// Reads four bytes, highest first: 00 00 01 02 gives 258. The string must reach to at + 3. The
// cast to uint8_t comes first because a signed char of 0x80 or more would spread its sign over the
// upper bits.
uint32_t bigEndian(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) | (uint32_t(uint8_t(s[at + 2])) << 8) |
           uint32_t(uint8_t(s[at + 3]));
}

// Reads back just enough of the format to check the encoder without sharing its code: 8-bit RGB,
// with the rows left in their filtered form.
DecodedPng decodePng(const std::string& png) {
    DecodedPng out;
    if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return out;
    std::string idat;
    // A chunk is length, type, data and CRC, so even an empty one takes 12 bytes. The 13 data
    // bytes of IHDR make 25, and the next chunk starts at 8 + 25 = 33.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = bigEndian(png, at);
        const std::string type = png.substr(at + 4, 4);
        const std::string data = png.substr(at + 8, length);
        const uint32_t crc = bigEndian(png, at + 8 + length);
        // The CRC covers type and data but not the length, hence the start at + 4 and the count of
        // length + 4.
        const auto* bytes = reinterpret_cast<const Bytef*>(png.data() + at + 4);
        out.crcsMatch = out.crcsMatch && crc == uint32_t(crc32(0L, bytes, length + 4));
        out.chunks.push_back(type);
        if (type == "IHDR") {
            out.width = bigEndian(data, 0);
            out.height = bigEndian(data, 4);
            out.bitDepth = uint8_t(data[8]);
            out.colourType = uint8_t(data[9]);
        }
        // The format allows the image data to be split over several chunks that form one zlib
        // stream, so they are joined before inflating.
        if (type == "IDAT") idat += data;
        at += 12 + length;
    }
    // Three bytes a pixel plus one filter byte a row: 4 by 3 gives (12 + 1) * 3 = 39. uncompress()
    // takes size as the room available and sets it to the length written.
    uLongf size = (out.width * 3 + 1) * out.height;
    out.rows.assign(size, '\0');
    if (uncompress(reinterpret_cast<Bytef*>(out.rows.data()), &size, reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK)
        out.rows.clear();
    out.rows.resize(size);
    return out;
}

class CaptureScreenTest : public DeveloperScreensTest {
protected:
    void SetUp() override {
        DeveloperScreensTest::SetUp();
        engine::SystemInfo::current().screenWidth = 4;
        engine::SystemInfo::current().screenHeight = 3;
        folder = dataDir() + "/shots";
    }
    CaptureScreen* placeCapture(bool startOnPlay = true, bool oneShot = true) {
        auto* go = engine::GameObject::create("capture");
        // Off while the fields are set, so that the component starts with these values and not
        // with its defaults.
        go->SetActive(false);
        auto* c = go->AddComponent<CaptureScreen>();
        c->startOnPlay = startOnPlay;
        c->captureOneShot = oneShot;
        c->savePath = folder;
        c->fileName = "shot";
        go->SetActive(true);
        return c;
    }
    // A folder that does not exist yet counts as no shots. The iterator gives no fixed order,
    // hence the sort, which goes by text and so would put shot-10 before shot-2.
    std::vector<std::string> shots() const {
        std::vector<std::string> out;
        if (!fs::exists(folder)) return out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    static void pressR() { engine::Input::tapKey(CaptureScreen::kToggleKey); }

    std::string folder;
};

TEST_F(CaptureScreenTest, DefaultsSaveOneShotOnTheFirstFrameAndTheNextRunGoesOnCounting) {
    engine::PlayerPrefs::store().setInt("screenshotID", 7);
    placeCapture();
    step();
    EXPECT_EQ(shots(), std::vector<std::string>{"shot-7.png"});
    EXPECT_EQ(engine::PlayerPrefs::store().getInt("screenshotID"), 8);
    EXPECT_EQ(engine::Time::captureFramerate(), 60);
    step(5);
    EXPECT_EQ(shots().size(), 1u);

    // A new run: the same preferences, a new scene.
    engine::Engine::reset();
    placeCapture();
    step();
    EXPECT_EQ(shots(), (std::vector<std::string>{"shot-7.png", "shot-8.png"}));
    EXPECT_EQ(engine::PlayerPrefs::store().getInt("screenshotID"), 9);
}

TEST_F(CaptureScreenTest, WithoutOneShotEveryFrameIsSavedUntilRIsPressed) {
    placeCapture(true, false);
    step(3);
    EXPECT_EQ(shots(), (std::vector<std::string>{"shot-0.png", "shot-1.png", "shot-2.png"}));
    pressR();
    step();  // the frame of the key still shoots before the key turns the shots off
    EXPECT_EQ(shots().size(), 4u);
    EXPECT_EQ(engine::Time::captureFramerate(), 0);
    step(3);
    EXPECT_EQ(shots().size(), 4u);
    pressR();
    step();
    // The key's frame turns capturing on after the point where it would have shot, so the fifth
    // file comes one frame later.
    EXPECT_EQ(engine::Time::captureFramerate(), 60);
    step();
    EXPECT_EQ(shots().size(), 5u);
    EXPECT_EQ(shots().back(), "shot-4.png");
}

TEST_F(CaptureScreenTest, StartingOffTakesNoShotUntilR) {
    CaptureScreen* c = placeCapture(false, true);
    step(3);
    EXPECT_TRUE(shots().empty());
    EXPECT_EQ(engine::Time::captureFramerate(), 0);
    pressR();
    step();
    // startOnPlay doubles as the running on/off switch: R sets it, and the one shot clears it
    // again.
    EXPECT_TRUE(c->startOnPlay);
    EXPECT_EQ(engine::Time::captureFramerate(), 60);
    EXPECT_TRUE(shots().empty());
    step();
    EXPECT_EQ(shots(), std::vector<std::string>{"shot-0.png"});
    EXPECT_FALSE(c->startOnPlay);
}

TEST_F(CaptureScreenTest, TheFileIsAnRgbPngOfTheWholeDrawnScreen) {
    int readAtFrame = -1;
    CaptureScreen::screenReader = [&](int w, int h) {
        readAtFrame = static_cast<int>(engine::Time::frameCount());
        ScreenPixels p{w, h, {}};
        // The largest value, 3 * 60 + 2 * 7 + 2 = 196, still fits a byte, and all 36 values
        // differ, so a flipped row, mirrored column or swapped channel would show.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < 3; ++ch) p.rgb.push_back(static_cast<uint8_t>(x * 60 + y * 7 + ch));
        return p;
    };
    placeCapture();
    step();
    EXPECT_EQ(readAtFrame, 1);
    auto bytes = engine::readFile(folder + "/shot-0.png");
    ASSERT_TRUE(bytes.has_value());
    const DecodedPng png = decodePng(*bytes);
    EXPECT_EQ(png.width, 4u);
    EXPECT_EQ(png.height, 3u);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colourType, 2);
    EXPECT_TRUE(png.crcsMatch);
    EXPECT_EQ(png.chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    ASSERT_EQ(png.rows.size(), 3u * (4 * 3 + 1));
    for (int y = 0; y < 3; ++y) {
        // Filter type 0 stores the row as it is, so the 12 pixel bytes after it can be compared
        // directly.
        EXPECT_EQ(png.rows[y * 13], '\0');
        for (int x = 0; x < 4; ++x)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(uint8_t(png.rows[y * 13 + 1 + x * 3 + ch]), x * 60 + y * 7 + ch);
    }
}

TEST_F(CaptureScreenTest, AShotReplacesAFileOfTheSameName) {
    fs::create_directories(folder);
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // shot. A PNG merely added behind it would fail the signature check and give width 0.
    std::ofstream(folder + "/shot-0.png") << "old";
    placeCapture();
    step();
    auto bytes = engine::readFile(folder + "/shot-0.png");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(decodePng(*bytes).width, 4u);
}

TEST_F(CaptureScreenTest, AnEmptySavePathMeansTheDataFolder) {
    auto* go = engine::GameObject::create("capture");
    go->SetActive(false);
    auto* c = go->AddComponent<CaptureScreen>();
    c->fileName = "frame";
    go->SetActive(true);
    step();
    EXPECT_TRUE(fs::exists(dataDir() + "/frame-0.png"));
}

TEST_F(CaptureScreenTest, AFailedWriteOrReadIsLoggedAndTheToolGoesOn) {
    // A plain file under the folder's name makes both creating the folder and writing into it
    // fail.
    std::ofstream(dataDir() + "/blocked") << "a file where the folder should be";
    folder = dataDir() + "/blocked";
    placeCapture(true, false);
    step();
    EXPECT_TRUE(Debug::contains("CaptureScreen: could not write " + folder + "/shot-0.png"));

    CaptureScreen::screenReader = [](int, int) { return ScreenPixels{}; };
    step();
    EXPECT_TRUE(Debug::contains("the screen could not be read"));
    // Both failed shots used up a number, 0 for the write and 1 for the read.
    EXPECT_EQ(engine::PlayerPrefs::store().getInt("screenshotID"), 2);
}

TEST_F(CaptureScreenTest, TheSceneSetsTheFlagsTheFolderAndTheName) {
    useScratchAssets();
    writeAsset("Tools/Capture.json", R"({"template": {"name": "capture", "components": [
        {"type": "CaptureScreen", "startOnPlay": false, "captureOneShot": false,
         "savePath": "/tmp/shots", "fileName": "menu"}]}})");
    engine::GameObject* go = engine::Instantiate("Tools/Capture");
    ASSERT_NE(go, nullptr);
    auto* c = go->GetComponent<CaptureScreen>();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->startOnPlay);
    EXPECT_FALSE(c->captureOneShot);
    EXPECT_EQ(c->savePath, "/tmp/shots");
    EXPECT_EQ(c->fileName, "menu");
}

// An image of 2 by 2 pixels needs 2 * 2 * 3 = 12 bytes, so 11 is refused; so is a width of 0.
TEST_F(CaptureScreenTest, EncodingRefusesPixelsThatDoNotFitTheSize) {
    EXPECT_TRUE(CaptureScreen::EncodeToPNG(ScreenPixels{0, 3, {}}).empty());
    EXPECT_TRUE(CaptureScreen::EncodeToPNG(ScreenPixels{2, 2, std::vector<uint8_t>(11)}).empty());
    EXPECT_FALSE(CaptureScreen::EncodeToPNG(ScreenPixels{2, 2, std::vector<uint8_t>(12)}).empty());
}

}  // namespace
