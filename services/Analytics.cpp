/*
 * Turns game events into text records, keeps them in memory and in a file, and posts them to a
 * server in batches. The data sits in one State, made on first use and shared by the static calls
 * and the scene component. logRecord adds a record to the file and to the waiting queue; update
 * moves the whole queue into a batch, and requestRoutine erases that batch on success or puts its
 * records back on failure. Init loads the files and creates the component that sends, so events
 * logged earlier wait in memory until then.
 */
#include "services/Analytics.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <utility>

#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Time.h"
#include "services/AnalyticsEventLog.h"

namespace Kestrona::Analytics {
namespace {

// Draws four 32-bit numbers and spreads each over four bytes, lowest byte first. Two bytes are
// then masked to the version 4 UUID layout: 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8
// becomes 0xBF. The result is 32 hex digits without hyphens.
std::string newGuid() {
    std::random_device rd;
    unsigned char b[16];
    for (int i = 0; i < 16; i += 4) {
        uint32_t r = rd();
        for (int k = 0; k < 4; ++k) b[i + k] = static_cast<unsigned char>(r >> (8 * k));
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (unsigned char c : b) {
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
    }
    return out;
}

// Records taken from the queue for one post. They are held here during the request, so that the
// file can still be rewritten with them and a failure can return them to the queue.
struct Batch {
    uint64_t id = 0;
    std::vector<std::string> records;
    // Null until requestRoutine has made the request, hence the checks before abort.
    std::shared_ptr<engine::WebRequest> request;
};

struct State {
    AnalyticsBuilder builder;
    engine::Handle<Analytics> instance;
    std::optional<PropertyMap> defaultParameters;
    // Marks defaults built while the device id was still empty; logRecord rebuilds them once Init
    // has run.
    bool defaultsBeforeInit = false;
    PropertyMap userProperties;
    PropertyMap initProperties;
    std::deque<std::string> eventLog;
    std::vector<Batch> inFlight;
    std::vector<ABTest> abTests;
    std::vector<std::string> reservedKeywords;
    // The interval in use: it grows after failed posts and returns to basePushInterval after a
    // success.
    float pushInterval = 3.0f;
    float basePushInterval = 3.0f;
    LogLevel logLevel = LogLevel::WARNING;
    double lastPush = 0;
    // One id per State, so an engine reset also begins a new session.
    std::string sessionId = newGuid();
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> bundleVersion;
    std::string deviceIdentifier;
    int32_t androidVersion = -1;
    bool initialised = false;
    // Until this flag and the next are set, the matching file is not written, since its contents
    // have not been merged into memory yet.
    bool propertiesLoaded = false;
    bool eventLogLoaded = false;
    AnalyticsEventLog file;
    uint64_t nextBatchId = 1;
    // Records dropped for the cap that the file may still contain; cleared only by a rewrite that
    // succeeded.
    size_t droppedSinceSave = 0;
};

std::unique_ptr<State>& holder() {
    static std::unique_ptr<State> s;
    return s;
}

void resetState();

// The reset hook is registered once, although a reset replaces the State. The returned reference
// is good until the next reset, so do not hold it across a wait.
State& state() {
    auto& s = holder();
    if (!s) {
        static const bool hooked = [] {
            engine::Engine::beforeReset().add([] { resetState(); });
            return true;
        }();
        (void)hooked;
        s = std::make_unique<State>();
    }
    return *s;
}

// The configured level is a threshold: a message of the given level goes out when the threshold is
// not above it.
bool atMost(LogLevel level) { return static_cast<int>(state().logLevel) <= static_cast<int>(level); }

size_t inFlightCount(const State& s) {
    size_t n = 0;
    for (const auto& b : s.inFlight) n += b.records.size();
    return n;
}

// Everything not yet taken by the server: batches in flight first, then the waiting records.
bool rewriteEventLog(State& s) {
    // True here means nothing had to be written: before loading, the file may hold records this
    // State does not know, and a rewrite would lose them.
    if (!s.eventLogLoaded) return true;
    // These are views, not copies, so the records must not move or change until rewrite returns.
    std::vector<std::string_view> all;
    all.reserve(inFlightCount(s) + s.eventLog.size());
    for (const auto& b : s.inFlight)
        for (const auto& r : b.records) all.emplace_back(r);
    for (const auto& r : s.eventLog) all.emplace_back(r);
    std::string error;
    if (!s.file.rewrite(all, error)) {
        engine::Debug::LogError("SaveEventLog: " + error);
        // droppedSinceSave keeps its count on this path, so the next save tries the rewrite again.
        return false;
    }
    if (s.droppedSinceSave > 0)
        engine::Debug::LogWarning("Analytics event log over " + std::to_string(Analytics::kMaxKeptRecords) +
                                  " records: dropped the " + std::to_string(s.droppedSinceSave) + " oldest");
    s.droppedSinceSave = 0;
    return true;
}

// The file is kept current by appends; it needs rewriting only after a failed write or when
// records were dropped for the cap.
bool fileNeedsRewrite(const State& s) { return s.file.needsRewrite() || s.droppedSinceSave > 0; }

void saveEventLog(State& s) {
    if (s.eventLogLoaded && fileNeedsRewrite(s)) rewriteEventLog(s);
}

// When no rewrite is due this syncs the appended records, which saveEventLog does not do. It
// therefore serves the moments when the run may end: pause, quit, destruction and reset.
void flushEventLog(State& s) {
    if (!s.eventLogLoaded) return;
    if (fileNeedsRewrite(s)) {
        rewriteEventLog(s);
        return;
    }
    std::string error;
    if (!s.file.sync(error)) engine::Debug::LogError("SaveEventLog: " + error);
}

void appendToFile(State& s, const std::string& record) {
    // Records logged before loading are written later by loadEventLog.
    if (!s.eventLogLoaded) return;
    // Only the first failure in a row is logged; while the file is already broken, each further
    // record would repeat the message.
    bool wasBroken = s.file.needsRewrite();
    std::string error;
    if (!s.file.append(record, error) && !wasBroken) engine::Debug::LogError("SaveEventLog: " + error);
}

// Over the cap the oldest waiting records go at once; the file sheds them at the next save,
// so a full log still costs one append per record.
void enforceCap(State& s) {
    // In-flight records count towards the cap but are not dropped here. With a cap of N, N-1
    // records in flight and 3 waiting, the two oldest waiting ones go.
    size_t kept = s.eventLog.size() + inFlightCount(s);
    while (kept > Analytics::kMaxKeptRecords && !s.eventLog.empty()) {
        s.eventLog.pop_front();
        --kept;
        ++s.droppedSinceSave;
    }
}

void saveUserProperties(State& s) {
    if (!s.propertiesLoaded) return;  // the file is read at Init; writing before would wipe it
    const std::string path = Analytics::userPropertiesPath();
    if (!engine::writeFileAtomic(path, encodeProperties(s.userProperties)))
        engine::Debug::LogError("SaveUserProperties: cannot write " + path);
}

// Moves an unusable file out of the way so the next save does not overwrite it, and returns the
// ending for the caller's error message. The error_code overload reports a failed rename instead
// of throwing.
std::string setAside(const std::string& path) {
    std::error_code ec;
    std::filesystem::rename(path, path + ".bad", ec);
    return ec ? "; it could not be set aside: " + ec.message() : "; file set aside as " + path + ".bad";
}

// Returns whether the file must be written back (properties set before Init were merged in).
bool loadUserProperties(State& s) {
    const std::string path = Analytics::userPropertiesPath();
    PropertyMap setEarlier = std::move(s.userProperties);
    // A moved-from map has no guaranteed contents, so it is emptied explicitly.
    s.userProperties = PropertyMap();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        if (atMost(LogLevel::DEBUG)) engine::Debug::Log("LoadUserProperties: no file at " + path);
    } else {
        auto text = engine::readFile(path);
        PropertyMap loaded;
        // Preset for a failed read, where decodeProperties is not called to supply a message.
        std::string error = "cannot read " + path;
        if (text && decodeProperties(*text, loaded, error)) s.userProperties = std::move(loaded);
        else engine::Debug::LogError("LoadUserProperties: " + error + setAside(path));
    }
    // Values set before Init are newer than the file's and win: 5 in the file and 7 set earlier
    // gives 7.
    for (const auto& [k, v] : setEarlier) s.userProperties.set(k, v);
    return !setEarlier.empty();
}

void loadEventLog(State& s) {
    const std::string path = Analytics::eventLogPath();
    auto loaded = AnalyticsEventLog::load(path);
    if (loaded.missing && atMost(LogLevel::DEBUG)) engine::Debug::Log("LoadEventLog: " + loaded.error);
    if (loaded.damaged)
        engine::Debug::LogError("LoadEventLog: " + loaded.error +
                                (loaded.setAsidePath.empty() ? "; it could not be set aside and will be replaced"
                                                             : "; file set aside as " + loaded.setAsidePath));
    if (loaded.droppedTail)
        engine::Debug::LogWarning("LoadEventLog: dropped a record cut short at the end of " + path);

    // Records logged before loading are put aside and added back behind the file's, so the older
    // ones stay in front and are the first to go under the cap.
    std::deque<std::string> loggedEarlier = std::move(s.eventLog);
    s.eventLog.assign(std::make_move_iterator(loaded.records.begin()), std::make_move_iterator(loaded.records.end()));
    std::string error;
    if (!s.file.open(path, error)) engine::Debug::LogError("SaveEventLog: " + error);
    s.eventLogLoaded = true;
    for (auto& r : loggedEarlier) s.eventLog.push_back(std::move(r));
    enforceCap(s);
    // A rewrite covers the whole queue, earlier records included, so only the other branch has to
    // append them.
    if (loaded.needsRewrite || s.droppedSinceSave > 0) {
        rewriteEventLog(s);
    } else {
        // Moving the strings out left loggedEarlier's size unchanged, so it still gives the length
        // of the tail. With 5 records from the file and 2 earlier ones, positions 5 and 6 are
        // appended. The cap dropped nothing on this branch, so the positions fit.
        for (size_t i = s.eventLog.size() - loggedEarlier.size(); i < s.eventLog.size(); ++i)
            appendToFile(s, s.eventLog[i]);
    }
}

// isReservedKey logs as it tests, so filtering the same parameters twice would repeat its errors.
PropertyMap withoutReservedKeys(const PropertyMap& parameters) {
    PropertyMap out;
    for (const auto& [k, v] : parameters)
        if (!Analytics::isReservedKey(k)) out.set(k, v);
    return out;
}

// TYPE and TIME are placeholders that logRecord fills for every record; the other fields are
// reused from one record to the next.
void makeDefaults(State& s) {
    if (s.androidVersion <= 0) s.androidVersion = engine::SystemInfo::current().androidApiLevel;
    PropertyMap d;
    d.set(AnalyticsReservedFields::TYPE, Value());
    d.set(AnalyticsReservedFields::TIME, Value());
    d.set(AnalyticsReservedFields::SESSION_ID, s.sessionId);
    d.set(AnalyticsReservedFields::APP_IDENTIFIER, s.bundleIdentifier ? Value(*s.bundleIdentifier) : Value());
    d.set(AnalyticsReservedFields::APP_VERSION, s.bundleVersion ? Value(*s.bundleVersion) : Value());
    d.set(AnalyticsReservedFields::OPERATING_SYSTEM, "android");
    d.set(AnalyticsReservedFields::OS_VERSION, s.androidVersion);
    d.set(AnalyticsReservedFields::UDID, s.deviceIdentifier);
    s.defaultParameters = std::move(d);
    s.defaultsBeforeInit = !s.initialised;
}

// A missing value is left out silently, while one without a text form, such as a non-finite
// number, is left out with a warning. Either way the rest of the record is still written.
void putField(RecordWriter& w, const std::string& key, const Value& v) {
    if (v.isMissing()) return;
    auto text = recordValueText(v);
    if (!text) {
        if (atMost(LogLevel::WARNING)) {
            std::string type = v.typeName();
            if (type == "float" || type == "double") type += " (not a finite number)";
            engine::Debug::LogWarning("Analytics property : " + key + " has invalid type of: " + type);
        }
        return;
    }
    w.set(key, std::move(*text));
}

void logRecord(const std::string& eventName, const PropertyMap& parameters) {
    auto& s = state();
    const int64_t nowMs = engine::Clock::utcNow() * 1000;
    // Defaults made before Init would keep an empty device id for the whole run.
    if (!s.defaultParameters || (s.defaultsBeforeInit && s.initialised)) makeDefaults(s);
    s.defaultParameters->set(AnalyticsReservedFields::TYPE, eventName);
    s.defaultParameters->set(AnalyticsReservedFields::TIME, nowMs);

    RecordWriter w;
    for (const auto& [k, v] : *s.defaultParameters) putField(w, k, v);
    // Percent is compared with the drawn number as a fraction: at 0.2, a device that drew 0.15
    // carries the test's field and one that drew 0.35 does not.
    for (auto& t : s.abTests)
        if (t.RandomNumber() < t.Percent) w.set("ab_" + t.Name, formatNumber(t.GroupID()));
    for (const auto& [k, v] : s.userProperties) putField(w, k, v);
    for (const auto& [k, v] : parameters) putField(w, k, v);

    std::string text = w.text();
    if (atMost(LogLevel::DEBUG)) engine::Debug::Log(text);
    // The append comes first because the push below moves the text away.
    appendToFile(s, text);
    s.eventLog.push_back(std::move(text));
    enforceCap(s);
}

void resetState() {
    // Uses holder() rather than state(), so a reset with no State does not create one.
    auto& h = holder();
    if (!h) return;
    for (auto& b : h->inFlight)
        if (b.request) b.request->abort();
    // In-flight batches are still in the State here, so a rewrite done by this flush keeps their
    // records in the file for the next load.
    flushEventLog(*h);
    h->file.close();
    h = std::make_unique<State>();
}

}  // namespace

AnalyticsBuilder& AnalyticsBuilder::SetAbTests(std::vector<ABTest> abTests) {
    abTests_ = std::move(abTests);
    return *this;
}
AnalyticsBuilder& AnalyticsBuilder::SetInitProperties(PropertyMap initProperties) {
    initProperties_ = std::move(initProperties);
    return *this;
}
AnalyticsBuilder& AnalyticsBuilder::SetPushInterval(float seconds) {
    pushInterval_ = seconds;
    return *this;
}
AnalyticsBuilder& AnalyticsBuilder::SetBundleIdentifier(std::string bundleIdentifier) {
    bundleIdentifier_ = std::move(bundleIdentifier);
    return *this;
}
AnalyticsBuilder& AnalyticsBuilder::SetBundleVersion(std::string bundleVersion) {
    bundleVersion_ = std::move(bundleVersion);
    return *this;
}
AnalyticsBuilder& AnalyticsBuilder::SetLogLevel(LogLevel logLevel) {
    logLevel_ = logLevel;
    return *this;
}

// A missing identifier or version only warns; Init still runs. The settings are passed as copies,
// so the builder keeps them for another Build.
void AnalyticsBuilder::Build() {
    bool missing = !bundleIdentifier_ || bundleIdentifier_->empty() || !bundleVersion_ || bundleVersion_->empty();
    if (missing && static_cast<int>(logLevel_) <= static_cast<int>(LogLevel::WARNING))
        engine::Debug::LogWarning("AnalyticsBuilder: the bundle identifier and the bundle version must both be provided");
    Analytics::Init(abTests_, initProperties_, pushInterval_, logLevel_, bundleIdentifier_, bundleVersion_);
}

AnalyticsBuilder& Analytics::Builder() { return state().builder; }
Analytics* Analytics::instance() { return state().instance.get(); }

void Analytics::Init(std::vector<ABTest> abTests, PropertyMap initProperties, float pushInterval, LogLevel logLevel,
                     std::optional<std::string> bundleIdentifier, std::optional<std::string> bundleVersion) {
    auto& s = state();
    s.abTests = std::move(abTests);
    s.logLevel = logLevel;
    s.initProperties = std::move(initProperties);
    // NaN, infinity and negative values are refused and the earlier interval stays. Zero is
    // allowed.
    if (std::isfinite(pushInterval) && pushInterval >= 0) {
        s.pushInterval = s.basePushInterval = pushInterval;
    } else {
        engine::Debug::LogError("Analytics: push interval " + std::to_string(pushInterval) +
                                " is not a number of seconds; keeping " + std::to_string(s.basePushInterval));
    }
    s.bundleIdentifier = std::move(bundleIdentifier);
    s.bundleVersion = std::move(bundleVersion);

    auto& prefs = engine::PlayerPrefs::store();
    // The device id is made once and kept in the preferences, so later runs find the same one.
    std::string udid = prefs.getString(UDID_KEY, "");
    if (udid.empty()) {
        udid = newGuid();
        prefs.setString(UDID_KEY, udid);
    }
    s.deviceIdentifier = udid;
    s.initialised = true;

    // A repeated Init has renewed the settings above and stops here while the component lives, so
    // the files are not loaded again and the start events are not logged twice.
    if (s.instance) return;
    auto* go = engine::GameObject::create("Analytics");
    s.instance.reset(go->AddComponent<Analytics>());
    engine::DontDestroyOnLoad(go);
    if (s.eventLogLoaded) return;  // only the object was lost; the files are in memory already

    bool saveProperties = loadUserProperties(s);
    // Must come before the save below, which does nothing while this flag is false.
    s.propertiesLoaded = true;
    // Set after loading, so these win over both the stored values and those set before Init.
    for (const auto& [k, v] : s.initProperties) s.userProperties.set(k, v);
    if (saveProperties || !s.initProperties.empty()) saveUserProperties(s);
    loadEventLog(s);

    // Runs after loadEventLog so that the event is appended to the file at once. The flag is set
    // after logging, so the install is marked only when its event has been recorded.
    if (prefs.getInt(INSTALL_LOGGED_KEY, 0) == 0) {
        LogEvent(AnalyticsEvents::INSTALL);
        prefs.setInt(INSTALL_LOGGED_KEY, 1);
    }
    LogEvent(AnalyticsEvents::SESSION_START);
    s.reservedKeywords = AnalyticsReservedFields::all();
}

bool Analytics::isReservedKey(const std::string& key) {
    auto& s = state();
    const bool logs = atMost(LogLevel::ERROR);
    if (std::find(s.reservedKeywords.begin(), s.reservedKeywords.end(), key) != s.reservedKeywords.end()) {
        if (logs) engine::Debug::LogError("PROHIBITED ANALYTICS KEY: " + key + ", RESERVED FOR SYSTEM USAGE");
        return true;
    }
    // logRecord writes test groups under this prefix, so a caller's "ab_x" would clash with the
    // field of a test named "x".
    if (key.starts_with("ab_")) {
        if (logs) engine::Debug::LogError("PROHIBITED ANALYTICS KEY: " + key + ", RESERVED FOR AB TESTS");
        return true;
    }
    return false;
}

void Analytics::LogEvent(const std::string& eventName, const PropertyMap& parameters) {
    logRecord(eventName, withoutReservedKeys(parameters));
}

void Analytics::LogEvent(const std::string& eventName) { logRecord(eventName, PropertyMap()); }

// Fixed fields go straight to logRecord, without the reserved-key filter that LogEvent applies to
// a caller's parameters.
void Analytics::LogScreen(const std::string& screenName) {
    logRecord(AnalyticsEvents::SCREEN, {{AnalyticsReservedFields::SCREEN_NAME, screenName}});
}

void Analytics::LogButton(const std::string& screenName, const std::string& buttonName) {
    logRecord(AnalyticsEvents::BUTTON,
              {{AnalyticsReservedFields::SCREEN_NAME, screenName}, {AnalyticsReservedFields::BUTTON_NAME, buttonName}});
}

void Analytics::LogPurchase(const std::string& sku, double price, const std::string& currency) {
    logRecord(AnalyticsEvents::PURCHASE, {{AnalyticsReservedFields::SKU, sku},
                                          {AnalyticsReservedFields::PRICE, price},
                                          {AnalyticsReservedFields::CURRENCY, currency}});
}

void Analytics::LogPurchase(const std::string& sku, double price, const std::string& currency,
                            const PropertyMap& parameters) {
    PropertyMap all{{AnalyticsReservedFields::SKU, sku},
                    {AnalyticsReservedFields::PRICE, price},
                    {AnalyticsReservedFields::CURRENCY, currency}};
    // Only the caller's extra parameters pass the filter; the fixed purchase fields are already in
    // the map.
    for (const auto& [k, v] : withoutReservedKeys(parameters)) all.set(k, v);
    logRecord(AnalyticsEvents::PURCHASE, all);
}

void Analytics::SetUserProperty(const std::string& key, Value value) {
    if (isReservedKey(key)) return;
    auto& s = state();
    s.userProperties.set(key, std::move(value));
    saveUserProperties(s);
}

// Writes the user id field directly, without the isReservedKey test that SetUserProperty makes.
void Analytics::SetUserID(const std::string& userID) {
    auto& s = state();
    s.userProperties.set(AnalyticsReservedFields::USERID, userID);
    saveUserProperties(s);
}

// An unknown test gives -1, which differs from 0, the answer for a known test this device is not
// in.
int32_t Analytics::GetGroupForABTest(const std::string& abTestName) {
    auto& s = state();
    for (auto& t : s.abTests)
        if (t.Name == abTestName) return t.GroupID();
    if (!atMost(LogLevel::WARNING)) engine::Debug::LogError("AB Test not found: " + abTestName);
    return -1;
}

// Holds waiting records only; those in flight are counted by inFlightRecords. The references
// returned here and below lead into the State, which a reset replaces.
const std::deque<std::string>& Analytics::eventLog() { return state().eventLog; }
size_t Analytics::inFlightRecords() { return inFlightCount(state()); }
float Analytics::pushInterval() { return state().pushInterval; }
double Analytics::lastPush() { return state().lastPush; }
LogLevel Analytics::logLevel() { return state().logLevel; }
const std::string& Analytics::SESSION_ID() { return state().sessionId; }
const std::string& Analytics::deviceIdentifier() { return state().deviceIdentifier; }
const std::optional<std::string>& Analytics::bundleIdentifier() { return state().bundleIdentifier; }
const std::optional<std::string>& Analytics::bundleVersion() { return state().bundleVersion; }
const PropertyMap& Analytics::userProperties() { return state().userProperties; }
const PropertyMap& Analytics::initProperties() { return state().initProperties; }
std::vector<ABTest>& Analytics::abTests() { return state().abTests; }
const std::vector<std::string>& Analytics::reservedKeywords() { return state().reservedKeywords; }
std::string Analytics::userPropertiesPath() {
    return engine::Application::persistentDataPath() + "/" + USER_PROPERTIES_FILE;
}
std::string Analytics::eventLogPath() { return engine::Application::persistentDataPath() + "/" + EVENT_LOG_FILE; }

void Analytics::update() {
    auto& s = state();
    // Only the registered component sends. An empty queue leaves lastPush untouched, so an event
    // after a long quiet spell goes out at the next update.
    if (s.instance.get() != this || s.eventLog.empty()) return;
    const double now = engine::Time::timeDouble();
    // The comparison is strict: with lastPush 10 and an interval of 3, an update at 13.0 waits and
    // one at 13.1 sends.
    if (!(s.lastPush < now - s.pushInterval)) return;
    s.lastPush = now;

    Batch batch;
    batch.id = s.nextBatchId++;
    batch.records.assign(std::make_move_iterator(s.eventLog.begin()), std::make_move_iterator(s.eventLog.end()));
    s.eventLog.clear();
    // Two brackets plus one byte per record for a comma: three records of 10 bytes reserve 35
    // bytes and use 34.
    size_t size = 2;
    for (const auto& r : batch.records) size += r.size() + 1;
    std::string text;
    text.reserve(size);
    text.push_back('[');
    for (size_t i = 0; i < batch.records.size(); ++i) {
        if (i) text.push_back(',');
        text += batch.records[i];
    }
    text.push_back(']');
    const uint64_t id = batch.id;
    s.inFlight.push_back(std::move(batch));
    // The file already holds the batch from the earlier appends, so this writes only after a
    // failed write or a drop for the cap.
    saveEventLog(s);
    startRoutine(requestRoutine(id, std::move(text)));
}

engine::Routine Analytics::requestRoutine(uint64_t batchId, std::string batch) {
    if (atMost(LogLevel::DEBUG)) engine::Debug::Log("APIRequest: " + batch);
    engine::WebForm form;
    form.addField("datas", batch);
    auto request = engine::Http::postTo(std::string(API_SERVER), API_ENDPOINT + std::to_string(API_VERSION), form,
                                        engine::Http::kDefaultTimeoutSeconds);
    {
        // The block ends this reference before the wait below, because a reset during the wait
        // replaces the State; it is fetched again afterwards.
        auto& s = state();
        for (auto& b : s.inFlight)
            if (b.id == batchId) b.request = request;
    }
    co_await engine::WaitUntil{[request] { return request->isDone(); }};

    auto& s = state();
    auto it = std::find_if(s.inFlight.begin(), s.inFlight.end(), [&](const Batch& b) { return b.id == batchId; });
    if (it == s.inFlight.end()) co_return;  // taken back when the object went away
    const long code = request->responseCode();
    // A completed request is not enough: a status outside 200 to 299 counts as a failure and the
    // records are kept.
    if (request->result() == engine::WebResult::Success && code >= 200 && code < 300) {
        s.inFlight.erase(it);
        s.pushInterval = s.basePushInterval;
        // The batch is already erased, so this rewrite is what removes the accepted records from
        // the file.
        rewriteEventLog(s);
        co_return;
    }
    std::string error = request->error().empty() ? "HTTP " + std::to_string(code) : request->error();
    // Offline play is told once by the HTTP layer; the kept records simply wait.
    if (atMost(LogLevel::WARNING) && !request->isOffline()) engine::Debug::LogWarning("API ERROR: " + error);
    // The cap counts waiting and in-flight records together, so moving them back leaves the total
    // unchanged and needs no enforceCap.
    for (auto& r : it->records) s.eventLog.push_back(std::move(r));
    s.inFlight.erase(it);
    // With a base of 3, failures in a row give 4, 5, 6 and so on, up to 3 + kMaxExtraPushInterval.
    s.pushInterval = std::min(s.pushInterval + 1.0f, s.basePushInterval + kMaxExtraPushInterval);
    saveEventLog(s);
}

void Analytics::onDisable() {
    auto& s = state();
    // If another live component is registered, the batches belong to its routines and must stay in
    // flight.
    if (s.instance.get() != this && s.instance) return;
    // Stopped routines never hear their answer: their batches wait again, oldest first.
    for (auto b = s.inFlight.rbegin(); b != s.inFlight.rend(); ++b) {
        if (b->request) b->request->abort();
        // Walking backwards while pushing to the front keeps the order: batches [a, b] and [c]
        // with d waiting become a, b, c, d.
        for (auto r = b->records.rbegin(); r != b->records.rend(); ++r) s.eventLog.push_front(std::move(*r));
    }
    s.inFlight.clear();
}

void Analytics::onDestroy() { flushEventLog(state()); }

void Analytics::onApplicationPause(bool paused) {
    // Android may end a paused app without a quit call, so the records are synced now.
    if (paused) flushEventLog(state());
}

void Analytics::onApplicationQuit() { flushEventLog(state()); }

}  // namespace Kestrona::Analytics
