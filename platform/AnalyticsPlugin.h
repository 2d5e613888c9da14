#pragma once
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The platform's analytics plug-in (separate from the maker's analytics client). Headless, it
// records what it was started with and the custom dimensions it was given, so the game's use
// of it can be checked. Like the real plug-in, a dimension value outside the allowed list of
// its settings is refused with a log line.
class AnalyticsPlugin {
public:
    struct Settings {
        // Accepted values per custom dimension (01, 02, 03); an empty list accepts none.
        std::vector<std::string> customDimensions01;
        std::vector<std::string> customDimensions02;
        std::vector<std::string> customDimensions03;
    };

    static void initialize(Settings settings);
    static bool isInitialized();
    static int initializeCount();
    static const Settings& settings();

    // False, with a log line, when the plug-in is not started or the value is not allowed.
    static bool setCustomDimension01(const std::string& value);
    static bool setCustomDimension02(const std::string& value);
    static bool setCustomDimension03(const std::string& value);

    // The value each dimension holds now (index 1 to 3), and every value accepted, in order.
    static std::optional<std::string> customDimension(int index);
    struct DimensionSet {
        int index;
        std::string value;
        bool operator==(const DimensionSet&) const = default;
    };
    static const std::vector<DimensionSet>& history();

    // Forgets everything, as at start-up; also done by Engine::reset.
    static void reset();
};

}  // namespace engine
