/*
 * Reports which OpenGL version the device runs as an analytics custom dimension. awake() starts
 * the plug-in with the list of allowed values, and start() then picks one character of the version
 * text and sends it, so the plug-in is set up before the dimension is set. The three setters pass
 * their text straight through.
 */
#include "services/GraphicsDimensions.h"

#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Scene.h"

VANTORIA_REGISTER_COMPONENT(KSAnalytics);

engine::Handle<KSAnalytics>& KSAnalytics::slot() {
    static engine::Handle<KSAnalytics> instance;
    return instance;
}

KSAnalytics* KSAnalytics::instance() {
    auto& s = slot();
    if (!s) s.reset(engine::FindObjectOfType<KSAnalytics>());
    return s.get();
}

engine::AnalyticsPlugin::Settings KSAnalytics::pluginSettings() {
    engine::AnalyticsPlugin::Settings settings;
    // Runs from space to tilde, 95 values, so whatever printable ASCII character start() picks is
    // on the list.
    for (char c = 0x20; c < 0x7F; ++c) settings.customDimensions01.push_back(std::string(kDimensionPrefix) + c);
    return settings;
}

void KSAnalytics::awake() {
    engine::AnalyticsPlugin::initialize(pluginSettings());
    // Only the instance property registers an object, so this guards against a copy only after
    // something has asked for the instance.
    if (KSAnalytics* other = slot().get(); other && other != this) {
        engine::Destroy(gameObject());
        return;
    }
    engine::DontDestroyOnLoad(gameObject());
}

void KSAnalytics::start() {
    const std::string& version = engine::SystemInfo::current().graphicsDeviceVersion;
    // Index 10 must exist: "OpenGL ES 3.2" has '3' there and gives "opengl3", while a text of ten
    // characters or fewer reports nothing.
    if (version.size() <= kVersionCharIndex) return;
    std::string dimension = std::string(kDimensionPrefix) + version[kVersionCharIndex];
    engine::Debug::Log(dimension);
    engine::AnalyticsPlugin::setCustomDimension01(dimension);
}

void KSAnalytics::SetDimension1(const std::string& customDimension) {
    engine::AnalyticsPlugin::setCustomDimension01(customDimension);
}
void KSAnalytics::SetDimension2(const std::string& customDimension) {
    engine::AnalyticsPlugin::setCustomDimension02(customDimension);
}
void KSAnalytics::SetDimension3(const std::string& customDimension) {
    engine::AnalyticsPlugin::setCustomDimension03(customDimension);
}
