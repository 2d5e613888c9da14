/*
 * Keeps the settings record in step with the game server. Init applies the stored settings text,
 * then starts a sync that posts the player's state as a form and applies the answer. Stored text
 * and server answers go through the same fromJson, which refuses wrongly typed fields, empties
 * unacceptable addresses and lists the keys it found. That list travels with the record, so a list
 * or text the source left out does not overwrite the current one. Syncs take turns through
 * _state.isSyncing, and a valid answer may also update the player's id and password.
 */
#include "core/SyncedData.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <random>
#include <type_traits>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/ServerConfig.h"

namespace {
// A fresh process has no subscribers; Engine::reset stands for one in tests and tools.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] {
        // An event left out of this list would keep its subscribers across a reset.
        for (auto* e : {&SyncedData::offersChanged, &SyncedData::exitAppsChanged, &SyncedData::campaignsChanged,
                        &SyncedData::videoSettingsChanged, &SyncedData::settingsReady, &SyncedData::skusChanged,
                        &SyncedData::userIDChanged})
            e->clear();
    });
    return true;
}();

template <class T>
struct IsList : std::false_type {};
template <class T, class A>
struct IsList<std::vector<T, A>> : std::true_type {};

// Lists, records and texts can be absent in a settings object; numbers and truth values cannot.
template <class T>
constexpr bool kMayBeAbsent = IsList<T>::value || std::is_same_v<T, std::string> || std::is_class_v<T>;

// Inside the settings' records a null is a wrong kind, as it always was; only keys are forgiven.
constexpr engine::FieldRules kNestedRules{engine::UnknownKeys::Ignore};

// Visitor handed to fields(), which calls it with each field's key and a reference to the field.
// The object, error text and name list are borrowed, so they must outlive the reader.
struct JsonReader {
    const nlohmann::json& object;
    std::string& error;
    std::vector<std::string>* present;
    bool ok = true;

    template <class F>
    void operator()(const char* name, F& field) {
        // The first failure stops all later reads, so the error text still describes the field
        // that caused it.
        if (!ok) return;
        auto it = object.find(name);
        // A missing key is no error: the field keeps the value it was constructed with and its
        // name is not listed as present.
        if (it == object.end()) return;
        if constexpr (kMayBeAbsent<F>) {
            // Null counts as missing for lists, records and texts. For a number or truth value it
            // goes on to readValue like any other value.
            if (it->is_null()) return;
        }
        // The value is read into a temporary, so a failed read leaves the field itself unchanged.
        F value{};
        if (!engine::JsonFields::readValue(*it, value, std::string(name), kNestedRules, error)) {
            ok = false;
            return;
        }
        field = std::move(value);
        if (present) present->emplace_back(name);
    }
};

bool carried(const std::vector<std::string>& present, std::string_view name) {
    return std::find(present.begin(), present.end(), name) != present.end();
}

// The fields whose change raises an event, in the order the events are raised.
enum ChangeFlag : unsigned { kSkus = 1, kOffers = 2, kExitApps = 4, kCampaigns = 8, kVideoSettings = 16 };

// Maps a field's JSON name to its event bit. Names starting with "campaign" share one bit, so
// several changed campaign fields still raise a single event. A result of 0 means that no event
// follows the field.
unsigned changeFlagFor(std::string_view name) {
    if (name == "skus") return kSkus;
    if (name == "freeOffers") return kOffers;
    if (name == "exitApps") return kExitApps;
    if (name == "videosEnabled") return kVideoSettings;
    if (name.starts_with("campaign")) return kCampaigns;
    return 0;
}

engine::PreferenceStore& prefs() { return engine::PlayerPrefs::store(); }
const std::string& settingsKey() {
    static const std::string key(SyncedData::kSettingsKey);
    return key;
}

// Clears the syncing mark however the sync ends, even when its object is stopped mid-request,
// so later syncs never wait forever; a request nobody will read is stopped. The engine may
// tear the routine down only after a destroyed owner is gone, so the mark is touched only
// while the owner still lives (it holds the record).
struct SyncingMark {
    engine::Handle<ApplicationData> owner;
    bool& syncing;
    std::shared_ptr<engine::WebRequest> request;
    SyncingMark(ApplicationData* app, bool& flag) : owner(app), syncing(flag) { syncing = true; }
    ~SyncingMark() {
        if (owner) syncing = false;
        if (request && !request->isDone()) request->abort();
    }
    // A copy would clear the mark when it was destroyed, while the sync it belongs to was still
    // running.
    SyncingMark(const SyncingMark&) = delete;
    SyncingMark& operator=(const SyncingMark&) = delete;
};

// The application object whose record this is, else nothing with a log line.
ApplicationData* hostOf(const SyncedData* record, SyncType syncType) {
    ApplicationData* app = ApplicationData::instance();
    // Compares addresses, not contents: a record that was merely parsed or copied is not the
    // application object's own and gets no sync.
    if (app && &app->syncedData == record) return app;
    engine::Debug::LogWarning("Settings sync of type " + enumName(syncType) +
                              " skipped: only the application object's settings sync");
    return nullptr;
}

// Cross-promoted apps come from the server: their link may be https or a store link, their
// pictures only https. Anything else is dropped here, before any screen can show or open it.
void dropUnsafeExitAppAddresses(std::vector<ExitApp>& apps) {
    // Empties a refused address in place and keeps the rest of the entry. The log line gives the
    // index and field but not the address itself.
    auto check = [](std::string& address, bool storeLinkAllowed, size_t index, const char* field) {
        // An empty address is left as it is, without a log line.
        if (address.empty() || engine::Application::acceptableURL(address, storeLinkAllowed)) return;
        address.clear();
        engine::Debug::LogWarning("Settings: exitApps[" + std::to_string(index) + "]." + field + " dropped: " +
                                  (storeLinkAllowed ? "not an https or store link" : "not an https address"));
    };
    for (size_t i = 0; i < apps.size(); ++i) {
        check(apps[i].url, true, i, "url");
        check(apps[i].image, false, i, "image");
        check(apps[i].icon, false, i, "icon");
    }
}

// A promotion's link may be https or a store link, its picture only https; a free offer's link
// and icon the same, and the app it names must have a plain package name.

void dropUnsafeOfferAddresses(std::vector<Promotion>& promotions, std::vector<FreeOfferData>& offers) {
    auto check = [](std::string& address, bool storeLinkAllowed, const std::string& where) {
        if (address.empty() || engine::Application::acceptableURL(address, storeLinkAllowed)) return;
        address.clear();
        engine::Debug::LogWarning("Settings: " + where + " dropped: " +
                                  (storeLinkAllowed ? "not an https or store link" : "not an https address"));
    };
    for (size_t i = 0; i < promotions.size(); ++i) {
        // Builds the start of the log path, so the first promotion's picture is reported as
        // promotions[0].imageURL.
        const std::string at = "promotions[" + std::to_string(i) + "].";
        check(promotions[i].marketURL, true, at + "marketURL");
        check(promotions[i].imageURL, false, at + "imageURL");
    }
    for (size_t i = 0; i < offers.size(); ++i) {
        const std::string at = "freeOffers[" + std::to_string(i) + "].";
        check(offers[i].appLink, true, at + "appLink");
        check(offers[i].appIcon, false, at + "appIcon");
        // The empty test comes first because isPlainPackageName refuses empty text, and an offer
        // without a package would otherwise be logged as dropped.
        if (!offers[i].appPackage.empty() && !isPlainPackageName(offers[i].appPackage)) {
            offers[i].appPackage.clear();
            engine::Debug::LogWarning("Settings: " + at + "appPackage dropped: not a plain package name");
        }
    }
}

// Accepts space through tilde. Bytes above 0x7F fail whether char is signed or not: they are
// either negative or greater than 0x7E. Empty text passes, so a caller that minds must test for
// it.
bool isPrintableAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}
}  // namespace

// Accepts at least two segments joined by dots, each starting with a letter and continuing with
// letters, digits or underscores. For example "com.game_2" passes with two segments, while "com"
// has only one and "com.2d" starts a segment with a digit.
bool isPlainPackageName(const std::string& name) {
    constexpr size_t kMaxPackageName = 255;
    if (name.empty() || name.size() > kMaxPackageName) return false;
    bool segmentStart = true;
    int segments = 1;
    for (char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (c == '.') {
            // A dot where a segment should start means an empty segment, as in ".com" or
            // "com..game".
            if (segmentStart) return false;
            segmentStart = true;
            ++segments;
            continue;
        }
        if (segmentStart ? !letter : !(letter || digit || c == '_')) return false;
        segmentStart = false;
    }
    // A trailing dot leaves segmentStart set, so "com." fails here although it counts two
    // segments.
    return !segmentStart && segments >= 2;
}

// Builds a record from a settings object, or returns nothing with the reason in error. One field
// of the wrong kind refuses the whole record, and the caller's name list is written only on
// success.
std::optional<SyncedData> SyncedData::fromJson(const nlohmann::json& j, std::string& error,
                                               std::vector<std::string>* present) {
    if (!j.is_object()) {
        error = j.is_null() ? "no settings (null)" : "settings must be an object, got " + engine::JsonFields::kindOf(j);
        return std::nullopt;
    }
    SyncedData record;
    std::vector<std::string> carried;
    JsonReader reader{j, error, &carried};
    fields(record, reader);
    if (!reader.ok) return std::nullopt;
    // Runs after the names are collected, so a list whose addresses were emptied still counts as
    // carried and replaces the current one.
    dropUnsafeExitAppAddresses(record.exitApps);
    dropUnsafeOfferAddresses(record.promotions, record.freeOffers);
    if (present) *present = std::move(carried);
    return record;
}

std::optional<SyncedData> SyncedData::fromJsonText(std::string_view text, std::string& error,
                                                   std::vector<std::string>* present) {
    // With exceptions turned off, malformed text comes back as a discarded value instead of
    // throwing.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "settings are not JSON";
        return std::nullopt;
    }
    return fromJson(j, error, present);
}

nlohmann::ordered_json SyncedData::toJson() const { return engine::JsonFields::write(*this); }

std::string SyncedData::toJsonText() const { return toJson().dump(); }

// Writes absent lists, records and texts as null, so that reading the text back treats them as
// missing again. If an answer had no freeOffers, a plain dump would store an empty list, and the
// next Init would take that as a real value and clear the current offers.
std::string SyncedData::storedText(const SyncedData& data, const std::vector<std::string>& present) {
    nlohmann::ordered_json j = data.toJson();
    auto blankMissing = [&](const char* name, const auto& field) {
        using F = std::remove_cvref_t<decltype(field)>;
        if constexpr (kMayBeAbsent<F>) {
            if (!carried(present, name)) j[name] = nullptr;
        }
    };
    fields(data, blankMissing);
    return j.dump();
}

engine::RandomGenerator& SyncedData::nameGenerator() {
    static engine::RandomGenerator gen{std::random_device{}()};
    return gen;
}

// Applies the stored settings first, so the game has them before the server answers. Text that
// cannot be read is logged and left in the store; the current values stay in use.
void SyncedData::Init() {
    const std::string stored = prefs().getString(settingsKey(), "");
    if (!stored.empty()) {
        std::string error;
        std::vector<std::string> present;
        std::optional<SyncedData> record = fromJsonText(stored, error, &present);
        if (!record) {
            engine::Debug::LogError("Settings deserilization error");
        } else if (record->versionCode < versionCode) {
            // Stored settings older than this record's own versionCode are discarded. With a
            // current code of 5, a stored 4 is deleted, while a stored 5 or 6 is applied.
            prefs().deleteKey(settingsKey());
        } else {
            SetValuesWithObject(*record, present);
        }
    }
    // Set after the stored values are applied and before the sync starts. While it is false,
    // SetValuesWithObject raises no change events; once it is true, differences in the server's
    // answer do.
    _state.isReady = true;
    SyncWithWeb(SyncType::ALL);
}

void SyncedData::SyncWithWeb(SyncType syncType) {
    if (ApplicationData* app = hostOf(this, syncType)) app->startRoutine(WaitAndSync(syncType));
}

// Names every field as present, which makes this a full copy: empty lists and texts overwrite the
// current ones too.
void SyncedData::SetValuesWithObject(const SyncedData& data) {
    std::vector<std::string> all;
    auto name = [&all](const char* n, const auto&) { all.emplace_back(n); };
    fields(data, name);
    SetValuesWithObject(data, all);
}

// Copies the fields in two passes over fields(): the first collects the addresses of the source's
// fields, the second walks this record and takes the matching address by position. Events wait
// until the copying is done.
void SyncedData::SetValuesWithObject(const SyncedData& data, const std::vector<std::string>& present) {
    // Both records list their fields in the same order, so the n-th field of one is the n-th of the other.
    std::vector<const void*> theirs;
    auto collect = [&theirs](const char*, const auto& field) { theirs.push_back(&field); };
    fields(data, collect);

    // Collects the event bits; if skus and exitApps both differ, it ends as 1 | 4 = 5 and two
    // events follow.
    unsigned changed = 0;
    size_t i = 0;
    auto copy = [&](const char* name, auto& mine) {
        using F = std::remove_cvref_t<decltype(mine)>;
        // The index must advance for each field, even one that is then skipped, or later fields
        // would be read through the wrong address and type.
        const F& other = *static_cast<const F*>(theirs[i++]);
        // Numbers and truth values are copied even when the source lacked them, so a missing one
        // takes the default of the parsed record.
        const bool has = !kMayBeAbsent<F> || carried(present, name);
        if (!has) return;
        const unsigned flag = changeFlagFor(name);
        // Comparing the written JSON covers nested lists and records without needing an equality
        // operator on their types. Fields without an event skip this work.
        if (_state.isReady && flag &&
            engine::JsonFields::write(mine).dump() != engine::JsonFields::write(other).dump())
            changed |= flag;
        mine = other;
    };
    fields(*this, copy);

    // Raised only after the last field is copied, so a handler that reads the record sees the new
    // values throughout.
    if (changed & kSkus) skusChanged.raise();
    if (changed & kOffers) offersChanged.raise();
    if (changed & kExitApps) exitAppsChanged.raise();
    if (changed & kCampaigns) campaignsChanged.raise();
    if (changed & kVideoSettings) videoSettingsChanged.raise();
}

// Holds a replaceable hook. FormData leaves out gpgs_id when the hook is unset or returns nothing.
std::function<std::optional<std::string>()>& SyncedData::gameServicePlayerId() {
    static std::function<std::optional<std::string>()> hook;
    return hook;
}

engine::WebForm SyncedData::FormData(SyncType syncType) {
    // The data controller must already exist when a form is built.
    DataController& data = *DataController::instance();
    engine::WebForm form;
    form.addField("user_id", data.user_id());
    form.addField("pass", data.pass());
    form.addField("uuid", DataController::deviceUniqueIdentifier());
    form.addField("os", "android");
    if (const auto& playerId = gameServicePlayerId())
        if (std::optional<std::string> id = playerId()) form.addField("gpgs_id", *id);
    form.addField("sync_type", enumName(syncType));
    std::string name = data.playerName();
    // The made-up name is only put in the form and not saved here, so an unnamed player may be
    // sent with a different number at the next sync.
    if (name.empty()) name = "Rider " + std::to_string(nameGenerator().range(1000, 100000));
    form.addField("name", name);
    form.addField("level", data.playerLevel());
    form.addField("viplevel", data.playerVipLevel());
    form.addField("wins", data.wins());
    form.addField("token", data.pushToken());
    form.addField("launchcount", DataController::launchCount());
    form.addField("coins", data.coins());
    form.addField("purchased_skus", data.purchasedSKUS());
    form.addField("offer_app_completed", data.offerAppCompleted());
    form.addField("tickets", data.tickets());
    // Adds one "cars[]" entry for each purchased car, so a player without any sends no such field.
    if (ApplicationData* app = ApplicationData::instance())
        for (const CarData& car : app->cars)
            if (car.isPurchased()) form.addField("cars[]", car.model);
    form.addField("minigame_spin_count", data.miniGameSpinCount());
    form.addField("advertising_id", "advertising_id");
    form.addField("ad_impressions", data.adImpressions());
    form.addField("ad_clicks", data.adClicks());
    form.addField("referrer", data.referrer());
    // Uses the currentLanguageCode hook when it is set, otherwise the localization system's
    // current language.
    form.addField("language", currentLanguageCode ? currentLanguageCode() : engine::Localization::current());
    form.addField("version", kSyncVersion);
    form.addField("quality", data.qualityLevel());
    form.addField("coin_transactions", data.latestCointransactions());
    return form;
}

// Polls until no sync is running. The mark is tested again after each wait, because another
// waiting sync may have gone first.
engine::Routine SyncedData::WaitAndSync(SyncType syncType) {
    while (_state.isSyncing) co_await engine::WaitForSeconds{kSyncWaitSeconds};
    co_await SyncWithWebEnumerator(syncType);
}

engine::Routine SyncedData::SyncWithWebEnumerator(SyncType syncType) {
    ApplicationData* app = hostOf(this, syncType);
    // Checked again at this point, since time may have passed in WaitAndSync after the check in
    // SyncWithWeb.
    if (!app) co_return;
    // Lives in the routine's frame, so each way out below, including an early co_return, releases
    // the mark.
    SyncingMark mark(app, _state.isSyncing);
    // postTo sends only to the configured game server; the password travels in the body alone.
    auto request = engine::Http::postTo(std::string(engine::ServerConfig::kGameServer), std::string(kSyncPath),
                                        FormData(syncType));
    // Handing the request to the mark lets its destructor abort the transfer if the routine is
    // torn down during the wait below.
    mark.request = request;
    co_await engine::WaitUntil{[request] { return request->isDone(); }};
    // One line a sync, so a player sees whether the game reached its server; offline was told
    // once already, and an answer that is not taken says so itself.
    const std::string sync = "Settings sync (" + enumName(syncType) + ") with " + request->url();
    if (request->result() != engine::WebResult::Success) {
        if (!request->isOffline()) engine::Debug::LogWarning(sync + " failed: " + request->error());
        co_return;
    }
    // An exception thrown while the answer is applied, for example by an event handler, is logged
    // here and does not leave the routine.
    try {
        if (applyAnswer(syncType, request->text())) engine::Debug::Log(sync + " answered");
    } catch (const std::exception& e) {
        engine::Debug::LogError(e.what());
    }
}

// Applies an answer and tells whether it was taken. The text is parsed and checked in full first,
// so a rejected answer changes neither the settings nor the player's data.
bool SyncedData::applyAnswer(SyncType syncType, const std::string& text) {
    SyncData answer;
    std::string error;
    switch (SyncData::fromJsonText(text, answer, error)) {
        case SyncData::Read::Nothing:
            engine::Debug::Log("gecersiz settings datasi");
            return false;
        case SyncData::Read::Invalid:
            engine::Debug::LogError("Settings sync answer rejected: " + error);
            return false;
        case SyncData::Read::Record:
            break;
    }
    // The sync type selects the parts used: USER skips the settings, SETTINGS stops before the id
    // and password, and other types take both.
    if (syncType != SyncType::USER && answer.settings) {
        // Saved before the values are applied, so the new text is already in the preferences when
        // change events run. It holds this answer alone, not a merge with the current settings.
        prefs().setString(settingsKey(), storedText(*answer.settings, answer.settingsPresent));
        SetValuesWithObject(*answer.settings, answer.settingsPresent);
    }
    if (syncType == SyncType::SETTINGS) return true;
    DataController& data = *DataController::instance();
    // An id of zero or below changes nothing.
    if (answer.userID > 0) {
        if (!data.contactsSynced()) data.setContactsSynced(true);
        // The event is raised only for a different id, and after it is stored, so handlers read
        // the new one.
        if (data.user_id() != answer.userID) {
            data.setUser_id(answer.userID);
            userIDChanged.raise();
        }
    }
    if (answer.pass) data.setPass(*answer.pass);
    return true;
}

// Sorts the answer into three outcomes: Nothing for blank text or a JSON null, Invalid with a
// reason, or Record. Only Record writes to out.
SyncData::Read SyncData::fromJsonText(std::string_view text, SyncData& out, std::string& error) {
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return Read::Nothing;
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "the answer is not JSON";
        return Read::Invalid;
    }
    if (j.is_null()) return Read::Nothing;
    if (!j.is_object()) {
        error = "the answer must be an object, got " + engine::JsonFields::kindOf(j);
        return Read::Invalid;
    }

    // Filled locally and moved out at the end, so a failure halfway leaves the caller's object as
    // it was.
    SyncData read;
    // Treats a null value like a missing key, so both leave the default in place.
    auto given = [&j](const char* key) -> const nlohmann::json* {
        auto it = j.find(key);
        return it == j.end() || it->is_null() ? nullptr : &*it;
    };
    if (const nlohmann::json* s = given("settings")) {
        std::string why;
        read.settings = SyncedData::fromJson(*s, why, &read.settingsPresent);
        // Bad settings refuse the whole answer, including any id or password sent with them.
        if (!read.settings) {
            error = "settings: " + why;
            return Read::Invalid;
        }
    }
    if (const nlohmann::json* id = given("userID")) {
        if (!engine::JsonFields::readValue(*id, read.userID, "userID", kNestedRules, error)) return Read::Invalid;
    }
    if (const nlohmann::json* lvl = given("level")) {
        if (!engine::JsonFields::readValue(*lvl, read.level, "level", kNestedRules, error)) return Read::Invalid;
    }
    if (const nlohmann::json* p = given("pass")) {
        // Never echo the value: it is a secret even when malformed.
        if (!p->is_string()) {
            // Only the kind of value goes into the message.
            error = "pass: expected text, got " + engine::JsonFields::kindOf(*p);
            return Read::Invalid;
        }
        const std::string& pass = p->get_ref<const std::string&>();
        // The limit counts bytes, and a password of exactly kMaxPassLength bytes is still
        // accepted.
        if (pass.size() > kMaxPassLength) {
            error = "pass: longer than " + std::to_string(kMaxPassLength) + " bytes";
            return Read::Invalid;
        }
        if (!isPrintableAscii(pass)) {
            error = "pass: holds characters other than printable ASCII";
            return Read::Invalid;
        }
        // An empty one would wipe the player's server identity; keep the stored one.
        if (!pass.empty()) read.pass = pass;
    }
    out = std::move(read);
    return Read::Record;
}
