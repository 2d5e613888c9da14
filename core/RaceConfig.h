#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Http.h"
#include "platform/Routine.h"

// The remote race configuration: once per process the application object asks the
// configuration endpoint for a newer configuration than the stored one. A new one arrives as
// Base64 of gzip data; it is unpacked, stored with its version, and the race catalogue reloads
// its progress. The text itself is only stored: nothing in the game reads or runs it.
class RaceConfig {
public:
    static constexpr std::string_view kPath = "/vtconfig/vtride/config.php";
    static constexpr std::string_view kBundleVersion = "1.4.11";
    static constexpr std::string_view kVersionKey = "RaceConfigsVer";
    static constexpr std::string_view kConfigKey = "RaceConfigs";
    // Sent when no version is stored.
    static constexpr int32_t kDefaultVersion = 1;

    // What an answer carries once checked: its version and the Base64 text (empty: nothing new).
    struct Answer {
        int32_t ver = 0;
        std::string configFile;
    };

    // The stored version, or kDefaultVersion when none is stored.
    static int32_t storedVersion();
    // The form with the one field "action": {"method": "1", "params": {"ver", "bundle_ver"}}.
    static engine::WebForm requestForm(int32_t version);

    // A JSON object whose "params" object holds "ver" (a whole number or numeric text from 1 to
    // the int range) and "config_file" (text; missing or null counts as empty). Nothing, with
    // `error`, for any other shape.
    static std::optional<Answer> readAnswer(std::string_view text, std::string& error);
    // Base64, then gzip (at most Utilities::kMaxGZipOutput bytes), then UTF-8 text without NUL
    // bytes. Nothing, with `error`, at the first step that fails.
    static std::optional<std::string> unpack(std::string_view configFile, std::string& error);
    // Checks the whole answer text and, only when every check passed, stores the configuration
    // and reloads the race catalogue's progress. True when a configuration was stored.
    static bool apply(std::string_view answerText);

    // Starts the download on the application object; nothing while one is already running.
    static engine::RoutineHandle StartDownload();
    static engine::Routine Download();

private:
    static inline engine::RoutineHandle _running;
};
