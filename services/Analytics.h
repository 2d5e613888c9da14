#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/ServerConfig.h"
#include "services/ABTest.h"
#include "services/AnalyticsRecords.h"

namespace Kestrona::Analytics {

// Collects the settings of the client; Build starts it.
class AnalyticsBuilder {
public:
    AnalyticsBuilder& SetAbTests(std::vector<ABTest> abTests);
    AnalyticsBuilder& SetInitProperties(PropertyMap initProperties);
    AnalyticsBuilder& SetPushInterval(float seconds);
    AnalyticsBuilder& SetBundleIdentifier(std::string bundleIdentifier);
    AnalyticsBuilder& SetBundleVersion(std::string bundleVersion);
    AnalyticsBuilder& SetLogLevel(LogLevel logLevel);

    void Build();

    const std::vector<ABTest>& abTests() const { return abTests_; }
    const PropertyMap& initProperties() const { return initProperties_; }
    float pushInterval() const { return pushInterval_; }
    LogLevel logLevel() const { return logLevel_; }
    const std::optional<std::string>& bundleIdentifier() const { return bundleIdentifier_; }
    const std::optional<std::string>& bundleVersion() const { return bundleVersion_; }

private:
    std::vector<ABTest> abTests_;
    PropertyMap initProperties_;
    float pushInterval_ = 3.0f;
    LogLevel logLevel_ = LogLevel::WARNING;
    std::optional<std::string> bundleIdentifier_;
    std::optional<std::string> bundleVersion_;
};

// The maker's analytics client. Every operation is class-wide; the one scene object it makes
// at Init pushes the event log to the analytics server and survives scene loads.
//
// Records stay in the event-log file until a 2xx answer for the batch that carried them, so a
// failed post or a dying game loses none (a batch the server took just before a crash may come
// again). Engine::reset ends the process for this client: the file is synced and the memory
// cleared, and the next Init reads the files as a new start would.
class Analytics final : public engine::Component {
public:
    static constexpr const char* USER_PROPERTIES_FILE = "ks_an_us";
    static constexpr const char* EVENT_LOG_FILE = "ks_an_el";
    // The analytics endpoint: the "analyticsServer" base address with this path and the version.
    static constexpr std::string_view API_SERVER = engine::ServerConfig::kAnalyticsServer;
    static constexpr const char* API_ENDPOINT = "/eventv";
    static constexpr int32_t API_VERSION = 5;

    static constexpr const char* UDID_KEY = "analytics_udid";
    static constexpr const char* INSTALL_LOGGED_KEY = "INSTALL_LOGGED";

    // Bounds the text leaves open: the log keeps at most this many records (the oldest waiting
    // ones go first; the file drops them at its next save), and failed pushes slow the client
    // by at most kMaxExtraPushInterval seconds.
    static constexpr size_t kMaxKeptRecords = 5000;
    static constexpr float kMaxExtraPushInterval = 60.0f;

    static AnalyticsBuilder& Builder();
    static Analytics* instance();

    static void Init(std::vector<ABTest> abTests, PropertyMap initProperties, float pushInterval, LogLevel logLevel,
                     std::optional<std::string> bundleIdentifier, std::optional<std::string> bundleVersion);

    static void LogEvent(const std::string& eventName, const PropertyMap& parameters);
    static void LogEvent(const std::string& eventName);
    static void LogScreen(const std::string& screenName);
    static void LogButton(const std::string& screenName, const std::string& buttonName);
    static void LogPurchase(const std::string& sku, double price, const std::string& currency);
    static void LogPurchase(const std::string& sku, double price, const std::string& currency,
                            const PropertyMap& parameters);

    // Refused for reserved keys; otherwise stored and saved.
    static void SetUserProperty(const std::string& key, Value value);
    // "user_id" is reserved so that only this call sets it.
    static void SetUserID(const std::string& userID);

    // The group of the first registered test of that name; -1 when none has it.
    static int32_t GetGroupForABTest(const std::string& abTestName);

    // Whether callers may not use the key (logged when so).
    static bool isReservedKey(const std::string& key);

    // State, for the game's screens and for tests.
    static const std::deque<std::string>& eventLog();  // waiting to be sent, in send order
    static size_t inFlightRecords();                    // in batches the server has not answered
    static float pushInterval();
    static double lastPush();
    static LogLevel logLevel();
    static const std::string& SESSION_ID();
    static const std::string& deviceIdentifier();
    static const std::optional<std::string>& bundleIdentifier();
    static const std::optional<std::string>& bundleVersion();
    static const PropertyMap& userProperties();
    static const PropertyMap& initProperties();
    static std::vector<ABTest>& abTests();
    static const std::vector<std::string>& reservedKeywords();
    static std::string userPropertiesPath();
    static std::string eventLogPath();

    void update() override;
    void onDisable() override;
    void onDestroy() override;
    // The platform's pause and quit notices: both make the event log durable.
    void onApplicationPause(bool paused) override;
    void onApplicationQuit();

private:
    engine::Routine requestRoutine(uint64_t batchId, std::string batch);
};

}  // namespace Kestrona::Analytics
