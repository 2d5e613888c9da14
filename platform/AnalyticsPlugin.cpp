/*
 * Keeps one shared record of how the game uses analytics: the settings, the start count, the
 * current dimension values and the history of accepted ones. The three public setters funnel into
 * setDimension, which checks first that the plug-in was started and then that the value is
 * allowed, and writes to the record after both pass. So initialize has to run before a dimension
 * can be set.
 */
#include "platform/AnalyticsPlugin.h"

#include <algorithm>
#include <utility>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace engine {
namespace {

struct PluginState {
    AnalyticsPlugin::Settings settings;
    int initializeCount = 0;
    std::optional<std::string> dimensions[3];
    std::vector<AnalyticsPlugin::DimensionSet> history;
};

PluginState& plugin() {
    static PluginState s;
    // A static of its own, so the reset hook is added once, on first use, however often plugin()
    // is called.
    static const bool hooked = [] {
        Engine::beforeReset().add([] { AnalyticsPlugin::reset(); });
        return true;
    }();
    (void)hooked;
    return s;
}

bool setDimension(int index, const std::string& value) {
    auto& s = plugin();
    const std::string name = "custom dimension 0" + std::to_string(index);
    if (s.initializeCount == 0) {
        Debug::LogWarning("Analytics plug-in: " + name + " set before the plug-in was initialised");
        return false;
    }
    const auto& allowed = index == 1   ? s.settings.customDimensions01
                          : index == 2 ? s.settings.customDimensions02
                                       : s.settings.customDimensions03;
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) {
        Debug::LogWarning("Analytics plug-in: " + name + " value '" + value + "' is not in the allowed list");
        return false;
    }
    // Dimensions count from 1 but are stored from 0, so dimension 2 lands in slot 1. Setting the
    // same value again still adds a history entry.
    s.dimensions[index - 1] = value;
    s.history.push_back({index, value});
    return true;
}

}  // namespace

// A repeated call replaces the allowed lists but keeps the dimensions and history accepted under
// the old ones.
void AnalyticsPlugin::initialize(Settings settings) {
    auto& s = plugin();
    s.settings = std::move(settings);
    ++s.initializeCount;
}

bool AnalyticsPlugin::isInitialized() { return plugin().initializeCount > 0; }
int AnalyticsPlugin::initializeCount() { return plugin().initializeCount; }
const AnalyticsPlugin::Settings& AnalyticsPlugin::settings() { return plugin().settings; }

bool AnalyticsPlugin::setCustomDimension01(const std::string& value) { return setDimension(1, value); }
bool AnalyticsPlugin::setCustomDimension02(const std::string& value) { return setDimension(2, value); }
bool AnalyticsPlugin::setCustomDimension03(const std::string& value) { return setDimension(3, value); }

std::optional<std::string> AnalyticsPlugin::customDimension(int index) {
    if (index < 1 || index > 3) return std::nullopt;
    return plugin().dimensions[index - 1];
}

const std::vector<AnalyticsPlugin::DimensionSet>& AnalyticsPlugin::history() { return plugin().history; }

void AnalyticsPlugin::reset() { plugin() = PluginState{}; }

}  // namespace engine
