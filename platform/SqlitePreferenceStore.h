#pragma once
#include <memory>
#include <string>

#include "platform/Preferences.h"

namespace engine {

// The player's preferences in an SQLite file of the data folder. Every setter is its own
// committed transaction in WAL mode, so a crash or kill of the game loses nothing a setter had
// returned; between beginTransaction and commitTransaction the writes commit together instead.
// A file that is damaged or not ours is moved aside as "prefs.db.damaged-<n>" and a fresh store
// is started; protected texts are sealed with a key kept in "prefs.key". Opening proves the file
// can be written (a committed write read back), so a read-only file is found before any setter.
class SqlitePreferenceStore final : public PreferenceStore {
public:
    static constexpr const char* kDatabaseFile = "prefs.db";
    static constexpr const char* kKeyFile = "prefs.key";

    // What the store does when no database can be kept in the folder: it always falls back to
    // memory; by default it logs that settings will not be kept, or it leaves telling the player
    // to the caller, who reads failure() and decides.
    enum class WhenUnusable { LogAndKeepForTheSession, LeaveToCaller };

    explicit SqlitePreferenceStore(const std::string& dataDir,
                                   WhenUnusable whenUnusable = WhenUnusable::LogAndKeepForTheSession);
    ~SqlitePreferenceStore() override;
    SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
    SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

    bool hasKey(const std::string& key) const override;
    void deleteKey(const std::string& key) override;
    void deleteAll() override;

    int32_t getInt(const std::string& key, int32_t defaultValue = 0) const override;
    float getFloat(const std::string& key, float defaultValue = 0.0f) const override;
    bool getBool(const std::string& key, bool defaultValue = false) const override;
    std::string getString(const std::string& key, const std::string& defaultValue = "") const override;
    std::vector<int32_t> getIntList(const std::string& key) const override;

    void setInt(const std::string& key, int32_t value) override;
    void setFloat(const std::string& key, float value) override;
    void setBool(const std::string& key, bool value) override;
    void setString(const std::string& key, const std::string& value) override;
    void setIntList(const std::string& key, const std::vector<int32_t>& value) override;

    std::string getProtectedString(const std::string& key, const std::string& defaultValue = "") const override;
    void setProtectedString(const std::string& key, const std::string& value) override;

    uint64_t accessCount() const override;

    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;

    const std::string& databasePath() const;
    // False when no database could be opened in the data folder, so values last only this session.
    bool isPersistent() const;
    // Why it is not: the file and SQLite's answer, e.g. "<dir>/prefs.db: attempt to write a
    // readonly database". Empty while persistent.
    const std::string& failure() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
