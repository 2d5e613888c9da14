// What the preference store holds as text: values of a damaged or edited store file of every
// kind (int lists, protected texts), and the dates and selections the player data store keeps by
// their written form. The first byte picks the kind, the rest is the stored value.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/DataController.h"
#include "core/PlayerKeys.h"
#include "platform/Culture.h"
#include "platform/EnumNames.h"
#include "platform/SqlitePreferenceStore.h"

namespace {
constexpr const char* kKey = "fuzzed";

// The store file and a second connection that writes into it behind the store's back.
struct StoreFile {
    std::unique_ptr<engine::SqlitePreferenceStore> store;
    sqlite3* raw = nullptr;
    sqlite3_stmt* put = nullptr;

    StoreFile() {
        const std::string dir = fuzz::scratchDir() + "/prefs";
        store = std::make_unique<engine::SqlitePreferenceStore>(dir);
        store->setInt(kKey, 0);
        if (sqlite3_open_v2((dir + "/" + engine::SqlitePreferenceStore::kDatabaseFile).c_str(), &raw,
                            SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(raw, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", -1, &put,
                               nullptr) != SQLITE_OK)
            fuzz::fail("the store file cannot be opened a second time", __FILE__, __LINE__);
    }
    void inject(int kind, std::string_view value, bool asBlob) {
        sqlite3_reset(put);
        sqlite3_bind_text(put, 1, kKey, -1, SQLITE_STATIC);
        sqlite3_bind_int(put, 2, kind);
        if (asBlob) sqlite3_bind_blob(put, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
        else sqlite3_bind_text(put, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
        FUZZ_CHECK(sqlite3_step(put) == SQLITE_DONE);
    }
};

StoreFile& storeFile() {
    static StoreFile file;
    return file;
}

void storedValueOfAnyKind(uint8_t pick, std::string_view value) {
    StoreFile& file = storeFile();
    file.inject(1 + (pick >> 3) % 6, value, pick & 0x80);
    engine::PreferenceStore& s = *file.store;
    (void)s.getInt(kKey, 7);
    (void)s.getFloat(kKey, 7.0f);
    (void)s.getBool(kKey, true);
    (void)s.getString(kKey, "default");
    (void)s.getProtectedString(kKey, "default");
    // Whatever list the store gives back, it keeps and gives back the same.
    const std::vector<int32_t> list = s.getIntList(kKey);
    s.setIntList(kKey, list);
    FUZZ_CHECK(s.getIntList(kKey) == list);
}

template <typename E>
void selection(const PlayerKeys::PrefKey<PlayerKeys::ByName<E>>& key, std::string_view value) {
    PlayerKeys::prefs().setString(std::string(key.key), std::string(value));
    const E read = PlayerKeys::read(key);
    FUZZ_CHECK(parseEnum<E>(enumName(read)) == read);
}

void date(engine::DateTime (DataController::*getter)(), PlayerKeys::DateForm form, std::string_view key,
          std::string_view value) {
    PlayerKeys::prefs().setString(std::string(key), std::string(value));
    const engine::DateTime read = (DataController::instance()->*getter)();
    FUZZ_CHECK(read.isValid());
    // The key holds a date of its own form again, whatever it held.
    const std::string now = PlayerKeys::prefs().getString(std::string(key), "");
    auto again = form == PlayerKeys::DateForm::Short ? engine::Culture::parseShortDate(now)
                                                     : engine::Culture::parseDateTime(now);
    FUZZ_CHECK(again.has_value());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run run;
    if (size == 0) return 0;
    const std::string_view value = fuzz::text(data + 1, size - 1);
    switch (data[0] & 7) {
        case 0: selection(PlayerKeys::selectedLevel, value); break;
        case 1: selection(PlayerKeys::selectedGameType, value); break;
        case 2: selection(PlayerKeys::customizableModeRaceMode, value); break;
        case 3:
            date(&DataController::nextBonusDate, PlayerKeys::DateForm::Short, PlayerKeys::nextBonusDate.key, value);
            break;
        case 4:
            date(&DataController::nextFreePremiumCaseDate, PlayerKeys::DateForm::Full,
                 PlayerKeys::nextFreePremiumCaseDate.key, value);
            break;
        default: storedValueOfAnyKind(data[0], value); break;
    }
    return 0;
}
