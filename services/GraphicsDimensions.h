#pragma once
#include <string>

#include "platform/AnalyticsPlugin.h"
#include "platform/Object.h"

// Starts the platform's analytics plug-in and reports the graphics API ("opengl" followed by
// one character of the device's graphics version text) as its custom dimension 01.
class KSAnalytics : public engine::Component {
public:
    static constexpr const char* kDimensionPrefix = "opengl";
    static constexpr size_t kVersionCharIndex = 10;

    static KSAnalytics* instance();

    void awake() override;
    void start() override;

    void SetDimension1(const std::string& customDimension);
    void SetDimension2(const std::string& customDimension);
    void SetDimension3(const std::string& customDimension);

    // What the plug-in is started with: every "opengl" + one printable character is allowed.
    static engine::AnalyticsPlugin::Settings pluginSettings();

private:
    static engine::Handle<KSAnalytics>& slot();
};
