#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// The key-value preference store. Keys are case-sensitive. Each value has one kind; reading a
// key as another kind, or a key that is absent, answers the default. Every setter has committed
// its value when it returns.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    virtual bool hasKey(const std::string& key) const = 0;
    virtual void deleteKey(const std::string& key) = 0;
    virtual void deleteAll() = 0;

    virtual int32_t getInt(const std::string& key, int32_t defaultValue = 0) const = 0;
    virtual float getFloat(const std::string& key, float defaultValue = 0.0f) const = 0;
    virtual bool getBool(const std::string& key, bool defaultValue = false) const = 0;
    virtual std::string getString(const std::string& key, const std::string& defaultValue = "") const = 0;
    virtual std::vector<int32_t> getIntList(const std::string& key) const = 0;  // absent: empty

    virtual void setInt(const std::string& key, int32_t value) = 0;
    virtual void setFloat(const std::string& key, float value) = 0;
    virtual void setBool(const std::string& key, bool value) = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual void setIntList(const std::string& key, const std::vector<int32_t>& value) = 0;

    // Protected texts (the server password) are encrypted at rest and never logged.
    virtual std::string getProtectedString(const std::string& key, const std::string& defaultValue = "") const = 0;
    virtual void setProtectedString(const std::string& key, const std::string& value) = 0;

    // How many times the store was read from or written to its backing, for tests and benchmarks.
    virtual uint64_t accessCount() const = 0;

    // Many writes as one. Between begin and commit the store's own reads see the writes, but they
    // are kept only together at the commit: a process killed before it leaves the store as it was
    // before the begin. A rollback drops them. A begin inside an open transaction joins it; only
    // the outermost commit keeps the writes, and a rollback at any depth drops them all.
    virtual void beginTransaction() = 0;
    virtual void commitTransaction() = 0;
    virtual void rollbackTransaction() = 0;
};

// One transaction over a scope: kept by commit(), dropped when the scope ends without it.
class PreferenceTransaction {
public:
    explicit PreferenceTransaction(PreferenceStore& store) : store_(store) { store_.beginTransaction(); }
    ~PreferenceTransaction() {
        if (!done_) store_.rollbackTransaction();
    }
    PreferenceTransaction(const PreferenceTransaction&) = delete;
    PreferenceTransaction& operator=(const PreferenceTransaction&) = delete;

    void commit() {
        if (done_) return;
        done_ = true;
        store_.commitTransaction();
    }

private:
    PreferenceStore& store_;
    bool done_ = false;
};

// The store every part of the game uses.
class PlayerPrefs {
public:
    static PreferenceStore& store();
    // nullptr closes the current store; the next store() opens the default one again.
    static void setStore(std::unique_ptr<PreferenceStore> store);
    // Opens the SQLite store in the given data folder and makes it the current one.
    static void openDefault(const std::string& dataDir);
    // A fresh in-memory store, for tests.
    static void useMemoryStore();

    static std::unique_ptr<PreferenceStore> makeMemoryStore();
    static std::unique_ptr<PreferenceStore> makeSqliteStore(const std::string& dataDir);
};

}  // namespace engine
