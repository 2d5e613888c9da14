#pragma once
#include <string>

#include "devtools/DeveloperGUI.h"

// Developer screen for the maker kit's mediation ads: init, banner and interstitial buttons,
// and a log line for every interstitial click. No game code places it.
class AdmobTest final : public DeveloperScreen {
public:
    void onEnable() override;
    void onDisable() override;
    void onGUI() override;

    void interstitialClicked(const std::string& network);
};
