#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <variant>

#include "platform/Preferences.h"

namespace engine {

// Keeps preferences in process memory only; tests use it so they never touch the player's files.
// Protected texts are held in the clear here, as nothing is written anywhere.
class MemoryPreferenceStore final : public PreferenceStore {
public:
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

    uint64_t accessCount() const override { return accesses_.load(std::memory_order_relaxed); }

    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;

private:
    // A distinct type so a protected text is not read back by getString.
    struct Protected {
        std::string text;
    };
    using Value = std::variant<int32_t, float, bool, std::string, std::vector<int32_t>, Protected>;

    template <class T>
    const T* find(const std::string& key) const;
    void put(const std::string& key, Value value);

    mutable std::mutex mutex_;
    mutable std::atomic<uint64_t> accesses_{0};
    std::map<std::string, Value, std::less<>> values_;
    // The values as they were when the open transaction began.
    std::optional<std::map<std::string, Value, std::less<>>> before_;
    int depth_ = 0;
};

}  // namespace engine
