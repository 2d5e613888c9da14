#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Seals short secrets with AES-256-GCM under a random key kept in an owner-only file.
// Each sealed value carries its own random nonce and is bound to a context (the preference
// key), so a value copied under another key does not open.
class SecretBox {
public:
    static constexpr size_t kKeySize = 32;
    static constexpr size_t kNonceSize = 12;
    static constexpr size_t kTagSize = 16;

    explicit SecretBox(std::string keyFilePath);
    ~SecretBox();
    SecretBox(const SecretBox&) = delete;
    SecretBox& operator=(const SecretBox&) = delete;

    // Creates the key file on first use. Empty when no key could be had.
    std::optional<std::vector<uint8_t>> seal(std::string_view plain, std::string_view context);
    // Empty when the value was altered, sealed under another key or context, or there is no key file.
    std::optional<std::string> open(const std::vector<uint8_t>& sealed, std::string_view context);

    const std::string& keyFilePath() const { return path_; }

private:
    bool haveKey(bool createIfMissing);
    bool readKeyFile(bool& missing, bool& malformed);
    bool createKeyFile();

    std::string path_;
    std::array<uint8_t, kKeySize> key_{};
    bool loaded_ = false;
};

}  // namespace engine
