/*
 * Asks the server for a configuration newer than the stored one and keeps it in the preferences.
 * Download posts the stored version, waits for the reply and passes its text to apply, which has
 * readAnswer check the JSON and unpack decode the payload before anything is written. A failed
 * check therefore leaves both stored values as they were. The stored version links one run to the
 * next: apply writes it last, and the next request sends it.
 */
#include "core/RaceConfig.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/ApplicationData.h"
#include "core/RacingController.h"
#include "core/Utilities.h"
#include "platform/Base64.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/ServerConfig.h"

namespace {
engine::PreferenceStore& prefs() { return engine::PlayerPrefs::store(); }
const std::string& versionKey() {
    static const std::string key(RaceConfig::kVersionKey);
    return key;
}
const std::string& configKey() {
    static const std::string key(RaceConfig::kConfigKey);
    return key;
}

void reject(const std::string& why) { engine::Debug::LogWarning("Race configuration answer rejected: " + why); }

// A whole number from 1 to the int range, given as a JSON number or as decimal text.
std::optional<int32_t> versionFrom(const nlohmann::json& v) {
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    int64_t n = 0;
    if (v.is_number_unsigned()) {
        // Compared while still unsigned: a value above the int64 range could turn negative in the
        // cast below.
        if (v.get<uint64_t>() > static_cast<uint64_t>(kMax)) return std::nullopt;
        n = static_cast<int64_t>(v.get<uint64_t>());
    } else if (v.is_number_integer()) {
        n = v.get<int64_t>();
    } else if (v.is_number_float()) {
        double d = v.get<double>();
        // 3.0 passes as 3, while 3.5 fails the floor test. The range is tested before the cast
        // because converting a double that does not fit the integer type is undefined.
        if (!std::isfinite(d) || d != std::floor(d) || d < 1 || d > static_cast<double>(kMax)) return std::nullopt;
        n = static_cast<int64_t>(d);
    } else if (v.is_string()) {
        std::string_view text = v.get_ref<const std::string&>();
        auto start = text.find_first_not_of(" \t");
        auto end = text.find_last_not_of(" \t");
        // Text of blanks alone gives npos, and substr would throw on that start.
        if (start == std::string_view::npos) return std::nullopt;
        text = text.substr(start, end - start + 1);
        // from_chars takes a minus sign but no plus, so a leading plus is dropped here: " +12 " is
        // trimmed to "+12" and read as 12.
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        // from_chars stops at the first character that is not a digit, so "12a" yields 12 with ptr
        // short of the end; comparing ptr rejects it.
        if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Zero and negative numbers from the signed and text branches end here, and past this test the
    // narrowing loses nothing.
    if (n < 1 || n > kMax) return std::nullopt;
    return static_cast<int32_t>(n);
}

bool isUtf8WithoutNul(const std::vector<uint8_t>& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        uint8_t c = bytes[i];
        if (c == 0) return false;
        if (c < 0x80) { ++i; continue; }
        size_t len = 0;
        uint32_t cp = 0;
        // The high bits of the lead byte give the sequence length, and its remaining bits start
        // the code point.
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1Fu; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0Fu; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07u; }
        else return false;
        if (i + len > bytes.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (bytes[i + k] & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr uint32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 80 would decode to 0 in two bytes and slip past the NUL test above; the two-byte
        // minimum of 0x80 catches it.
        if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}
}  // namespace

int32_t RaceConfig::storedVersion() {
    return prefs().hasKey(versionKey()) ? prefs().getInt(versionKey(), kDefaultVersion) : kDefaultVersion;
}

engine::WebForm RaceConfig::requestForm(int32_t version) {
    // For version 1 the field reads {"method":"1","params":{"ver":"1","bundle_ver":"1.4.11"}}: the
    // version travels as text, and ordered_json keeps the keys in this order.
    nlohmann::ordered_json action = {
        {"method", "1"},
        {"params", {{"ver", std::to_string(version)}, {"bundle_ver", std::string(kBundleVersion)}}}};
    engine::WebForm form;
    form.addField("action", action.dump());
    return form;
}

std::optional<RaceConfig::Answer> RaceConfig::readAnswer(std::string_view text, std::string& error) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not JSON";
        return std::nullopt;
    }
    if (!j.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    auto params = j.find("params");
    if (params == j.end() || !params->is_object()) {
        error = "no \"params\" object";
        return std::nullopt;
    }
    auto ver = params->find("ver");
    std::optional<int32_t> version = ver == params->end() ? std::nullopt : versionFrom(*ver);
    if (!version) {
        error = "\"ver\" is not a whole number from 1 to " + std::to_string(std::numeric_limits<int32_t>::max());
        return std::nullopt;
    }
    Answer answer;
    answer.ver = *version;
    auto file = params->find("config_file");
    // Missing or null leaves configFile empty, which apply takes as nothing new rather than as an
    // error.
    if (file != params->end() && !file->is_null()) {
        if (!file->is_string()) {
            error = "\"config_file\" is not text";
            return std::nullopt;
        }
        answer.configFile = file->get<std::string>();
    }
    return answer;
}

std::optional<std::string> RaceConfig::unpack(std::string_view configFile, std::string& error) {
    std::optional<std::vector<uint8_t>> packed = engine::Base64::decode(configFile);
    if (!packed) {
        error = "config_file is not Base64";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    if (!Utilities::GZipDecompress(*packed, bytes, error)) return std::nullopt;
    if (!isUtf8WithoutNul(bytes)) {
        error = "the configuration is not UTF-8 text";
        return std::nullopt;
    }
    return std::string(bytes.begin(), bytes.end());
}

bool RaceConfig::apply(std::string_view answerText) {
    std::string error;
    std::optional<Answer> answer = readAnswer(answerText, error);
    if (!answer) {
        reject(error);
        return false;
    }
    // Nothing new: no log line, and the stored version stays even if the answer names another.
    if (answer->configFile.empty()) return false;
    std::optional<std::string> config = unpack(answer->configFile, error);
    if (!config) {
        engine::Debug::LogError("Decompression exception " + error);
        return false;
    }
    try {
        // The text before its version: cut short between the two, the old version asks again.
        prefs().setString(configKey(), *config);
        prefs().setInt(versionKey(), answer->ver);
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("Decompression exception ") + e.what());
        return false;
    }
    // The configuration is stored by now, so a missing catalogue does not change the result.
    if (RacingController* races = RacingController::instance()) races->InitRaceData();
    return true;
}

engine::RoutineHandle RaceConfig::StartDownload() {
    // A caller that comes while a download runs gets the handle of that download, and no second
    // request starts.
    if (_running.isRunning()) return _running;
    ApplicationData* app = ApplicationData::instance();
    if (!app) {
        engine::Debug::LogWarning("Race configuration download skipped: no application object");
        return {};
    }
    _running = app->startRoutine(Download());
    return _running;
}

engine::Routine RaceConfig::Download() {
    auto request = engine::Http::postTo(std::string(engine::ServerConfig::kRaceConfigServer), std::string(kPath),
                                        requestForm(storedVersion()));
    co_await engine::WaitUntil{[request] { return request->isDone(); }};
    // A transport error or an error status ends it quietly; the stored configuration stays.
    if (request->result() != engine::WebResult::Success) co_return;
    apply(request->text());
}
