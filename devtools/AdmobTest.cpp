/*
 * Draws buttons that call the mediation functions by hand and, while the screen is enabled, logs
 * the network of each clicked interstitial.
 */
#include "devtools/AdmobTest.h"

#include "platform/Log.h"
#include "platform/Scene.h"
#include "services/KestronaManager.h"
#include "services/KestronaTools.h"

VANTORIA_REGISTER_COMPONENT(AdmobTest);

void AdmobTest::onEnable() {
    DeveloperScreen::onEnable();
    KestronaManager::mediationInterstitialClickedEvent.add(this, &AdmobTest::interstitialClicked);
}

void AdmobTest::onDisable() {
    // Takes the same object and method as the add in onEnable, so switching the screen off and on
    // leaves one subscription, not two.
    KestronaManager::mediationInterstitialClickedEvent.remove(this, &AdmobTest::interstitialClicked);
    DeveloperScreen::onDisable();
}

void AdmobTest::interstitialClicked(const std::string& network) { engine::Debug::Log("Clicked: " + network); }

void AdmobTest::onGUI() {
    using KestronaTools::Mediation;
    // Maps a layout of 480 by 400 units to the real screen: 960 by 800 pixels give a factor of 2
    // on both axes.
    DeveloperGUI::setScale(DeveloperGUI::screenWidth() / 480.0f, DeveloperGUI::screenHeight() / 400.0f);
    DeveloperGUI::BeginArea({48, 40, 384, 400});
    if (DeveloperGUI::LayoutButton("Init", true)) Mediation::Init();
    if (DeveloperGUI::LayoutButton("Create banner", true)) Mediation::CreateBanner(KestronaTools::AdPlacement::BottomCenter);
    if (DeveloperGUI::LayoutButton("Destroy Banner", true)) Mediation::DestroyBanner();
    if (DeveloperGUI::LayoutButton("Request Interstitial", true)) Mediation::RequestInterstitial();
    if (DeveloperGUI::LayoutButton("Display Interstitial", true)) Mediation::DisplayInterstitial();
    DeveloperGUI::EndArea();
}
