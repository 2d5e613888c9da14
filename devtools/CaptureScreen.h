#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/PlayerKeys.h"
#include "platform/Input.h"
#include "platform/Object.h"
#include "platform/Routine.h"

// The whole screen as 8-bit RGB, top row first.
struct ScreenPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width x height x 3 bytes
};

// Developer tool: saves screenshots as PNG files, one on the first frame (or one every frame),
// and the R key switches the shots on and off. No game code places it.
class CaptureScreen final : public engine::Component {
public:
    struct Keys {
        // The next shot number, kept across runs.
        static constexpr PlayerKeys::PrefKey<int32_t> screenshotID{"screenshotID", 0};
    };
    static constexpr int kCaptureFrameRate = 60;
    // The platform's key code of R.
    static constexpr engine::KeyCode kToggleKey = static_cast<engine::KeyCode>(114);

    bool startOnPlay = true;
    bool captureOneShot = true;
    // Where the shots go; empty is the player's data folder.
    std::string savePath;
    std::string fileName;
    int32_t i = 0;

    // Reads the drawn screen of the given size. With none set, the screen as the engine holds it
    // (black until a front end draws).
    static inline std::function<ScreenPixels(int width, int height)> screenReader;

    void readFields(engine::FieldReader& r) override;
    void start() override;
    void update() override;

    engine::Routine TakeScreenShot(std::string path, std::string name);

    // The folder the shots are written to, and one shot's file.
    std::string saveFolder() const;
    static std::string shotPath(const std::string& folder, const std::string& name);
    // PNG of the pixels, colour type RGB, 8 bits a channel; empty when the size or the bytes are wrong.
    static std::string EncodeToPNG(const ScreenPixels& pixels);
};
