/*
 * Builds the analytics client once at start, then draws buttons that send it sample data. The A/B
 * button takes its label from one test's group and its width from the other's, so both groups can
 * be seen on one control.
 */
#include "devtools/AnalyticsDemo.h"

#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "services/Analytics.h"

VANTORIA_REGISTER_COMPONENT(AnalyticsDemo);

namespace an = Kestrona::Analytics;

void AnalyticsDemo::start() {
    engine::Debug::Log("start");
    // No identifier or version on purpose: the demo shows the builder's warning.
    an::Analytics::Builder()
        .SetLogLevel(an::LogLevel::DEBUG)
        .SetAbTests({an::ABTest(0.2f, kButtonSizeTest, 5), an::ABTest(1.0f, kButtonTextTest, 2)})
        .Build();
}

std::string AnalyticsDemo::abButtonLabel(int32_t textGroup) {
    switch (textGroup) {
        case 0: return "AB SIKINTILI";
        case 1: return "AB A";
        case 2: return "AB B";
        default: return "AB Grubu";
    }
}

// Groups other than 0 and 1, negative ones included, get the widest button.
float AnalyticsDemo::abButtonWidth(int32_t sizeGroup) {
    switch (sizeGroup) {
        case 0: return 150;
        case 1: return 200;
        default: return 300;
    }
}

void AnalyticsDemo::onGUI() {
    using an::Analytics;
    if (DeveloperGUI::Button({10, 20, 150, 30}, "SetUserProperty")) {
        Analytics::SetUserProperty("hodo", "safasf");
        Analytics::SetUserProperty("hede", "saf");
    }
    if (DeveloperGUI::Button({10, 70, 150, 30}, "Log Sample Event")) {
        Analytics::LogPurchase("deneme", 5.47, "TRY");
        // The second purchase also carries a property map, so both forms of LogPurchase are
        // exercised.
        an::PropertyMap parameters;
        parameters.set("store", "garage");
        Analytics::LogPurchase("deneme2", 5.43, "TRY", parameters);
    }
    // Asked anew at every GUI pass, so the button follows the client's current groups. Text group
    // 1 with size group 0 gives "AB A" at width 150.
    const std::string label = abButtonLabel(Analytics::GetGroupForABTest(kButtonTextTest));
    const float width = abButtonWidth(Analytics::GetGroupForABTest(kButtonSizeTest));
    if (DeveloperGUI::Button({10, 120, width, 30}, label)) Analytics::LogButton("demo", "abtestbutton");
    // Clears the whole preference store, not only what the analytics client put there.
    if (DeveloperGUI::Button({10, 170, 150, 30}, "DELETE PREFS")) engine::PlayerPrefs::store().deleteAll();
}
