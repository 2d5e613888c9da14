#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/Enums.h"

namespace engine {
class GameObject;
}

// Stateless helpers every subsystem may call.
class Utilities {
public:
    // MD5 of the text's UTF-8 bytes as 32 lower-case hex digits.
    static std::string md5(const std::string& text);

    // Unpacks a whole gzip stream. On bad data, answers false and puts the reason in `error`;
    // output beyond `maxOutput` bytes is refused the same way, so a hostile stream cannot exhaust memory.
    static constexpr size_t kMaxGZipOutput = 16u * 1024u * 1024u;
    static bool GZipDecompress(const std::vector<uint8_t>& input, std::vector<uint8_t>& output, std::string& error,
                               size_t maxOutput = kMaxGZipOutput);

    // Whole seconds from 1970-01-01 00:00 to the local date and time, truncated to 32 bits.
    static int32_t currentTimestamp();

    // Copies the template; with a parent, the copy becomes its child at local position 0, scale 1, on its layer.
    static engine::GameObject* AddChild(engine::GameObject* parent, engine::GameObject* prefab);

    static ControlMode defaultControlMode() { return ControlMode::GYRO; }

    // 0..3 from the device facts of engine::SystemInfo.
    static int32_t calculateDeviceQualityLevel();
};
