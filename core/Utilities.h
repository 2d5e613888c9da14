#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Enums.h"

namespace engine {
class Component;
class GameObject;
struct Picture;
}  // namespace engine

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

    // Pictures bigger than this are refused: an icon or a billboard never needs more.
    static constexpr size_t kMaxPicturePixels = 2048u * 2048u;
    using PictureLoaded = std::function<void(std::shared_ptr<const engine::Picture> picture)>;
    // Fetches the PNG picture at an https address in a routine of `runner` and calls `done` once
    // with it, or with nothing when the address is refused, the download fails or the bytes are
    // not a picture. Nothing is called when the runner goes away first. Nothing is written to
    // the data folder: a picture fetched in this run is kept in memory and answers the same
    // address again until the run ends, so a picture changed on the server shows in the next run.
    static void loadImageWithCache(const std::string& url, engine::Component* runner, PictureLoaded done);
    // The pictures kept in memory for this run, by address; the oldest go first beyond the limit.
    static constexpr size_t kMaxKeptPictures = 16;
    static std::shared_ptr<const engine::Picture> keptPicture(const std::string& url);
    static void keepPicture(const std::string& url, std::shared_ptr<const engine::Picture> picture);
    static void forgetKeptPictures();

    // Copies the template; with a parent, the copy becomes its child at local position 0, scale 1, on its layer.
    static engine::GameObject* AddChild(engine::GameObject* parent, engine::GameObject* prefab);

    static ControlMode defaultControlMode() { return ControlMode::GYRO; }

    // 0..3 from the device facts of engine::SystemInfo.
    static int32_t calculateDeviceQualityLevel();
};
