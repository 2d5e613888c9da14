#pragma once
#include <cstdint>
#include <string>

#include "devtools/DeveloperGUI.h"

// Developer screen for the analytics client: it starts the client with two A/B tests and offers
// buttons that set user properties, log events, show the player's groups and clear the
// preference store. No game code places it.
class AnalyticsDemo final : public DeveloperScreen {
public:
    static constexpr const char* kButtonSizeTest = "buttonSize";
    static constexpr const char* kButtonTextTest = "buttonText";

    void start() override;
    void onGUI() override;

    // The A/B button's label and width for the groups of "buttonText" and "buttonSize".
    static std::string abButtonLabel(int32_t textGroup);
    static float abButtonWidth(int32_t sizeGroup);
};
