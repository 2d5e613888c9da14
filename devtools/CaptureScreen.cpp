#include "devtools/CaptureScreen.h"

#include <zlib.h>

#include <climits>
#include <filesystem>
#include <system_error>

#include "platform/Device.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"

VANTORIA_REGISTER_COMPONENT(CaptureScreen);

namespace {
void putBigEndian(std::string& out, uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.append(type, 4);
    out += data;
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
    putBigEndian(out, static_cast<uint32_t>(crc32(0L, bytes, static_cast<uInt>(out.size() - start))));
}

ScreenPixels blackScreen(int width, int height) {
    ScreenPixels p;
    p.width = width;
    p.height = height;
    p.rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    return p;
}
}  // namespace

void CaptureScreen::readFields(engine::FieldReader& r) {
    r.read("startOnPlay", startOnPlay);
    r.read("captureOneShot", captureOneShot);
    r.read("savePath", savePath);
    r.read("fileName", fileName);
}

void CaptureScreen::start() {
    engine::Time::setCaptureFramerate(startOnPlay ? kCaptureFrameRate : 0);
    i = PlayerKeys::read(Keys::screenshotID);
}

void CaptureScreen::update() {
    if (startOnPlay) {
        startRoutine(TakeScreenShot(saveFolder(), fileName + "-" + std::to_string(i)));
        if (i < INT32_MAX) ++i;
        PlayerKeys::write(Keys::screenshotID, i);
        if (captureOneShot) startOnPlay = false;
    }
    if (engine::Input::GetKeyDown(kToggleKey)) {
        startOnPlay = !startOnPlay;
        engine::Time::setCaptureFramerate(startOnPlay ? kCaptureFrameRate : 0);
    }
}

std::string CaptureScreen::saveFolder() const {
    return savePath.empty() ? engine::Application::persistentDataPath() : savePath;
}

std::string CaptureScreen::shotPath(const std::string& folder, const std::string& name) {
    return folder + "/" + name + ".png";
}

engine::Routine CaptureScreen::TakeScreenShot(std::string path, std::string name) {
    co_await engine::WaitForEndOfFrame{};
    const auto& device = engine::SystemInfo::current();
    const int width = device.screenWidth;
    const int height = device.screenHeight;
    ScreenPixels pixels = screenReader ? screenReader(width, height) : blackScreen(width, height);
    const std::string png = EncodeToPNG(pixels);
    const std::string file = shotPath(path, name);
    if (png.empty()) {
        engine::Debug::LogError("CaptureScreen: the screen could not be read as " + std::to_string(width) + "x" +
                                std::to_string(height) + " pixels; no shot for " + file);
        co_return;
    }
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (!engine::writeFileAtomic(file, png)) engine::Debug::LogError("CaptureScreen: could not write " + file);
}

std::string CaptureScreen::EncodeToPNG(const ScreenPixels& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0) return {};
    const size_t row = static_cast<size_t>(pixels.width) * 3;
    if (pixels.rgb.size() != row * static_cast<size_t>(pixels.height)) return {};

    // Each row starts with its filter type, 0 (none).
    std::string raw;
    raw.reserve((row + 1) * static_cast<size_t>(pixels.height));
    for (int y = 0; y < pixels.height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(pixels.rgb.data()) + row * static_cast<size_t>(y), row);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_SPEED) != Z_OK)
        return {};
    packed.resize(packedSize);

    std::string header;
    putBigEndian(header, static_cast<uint32_t>(pixels.width));
    putBigEndian(header, static_cast<uint32_t>(pixels.height));
    header += static_cast<char>(8);  // bits a channel
    header += static_cast<char>(2);  // RGB
    header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace

    std::string out("\x89PNG\r\n\x1a\n", 8);
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", "");
    return out;
}
