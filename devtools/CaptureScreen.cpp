/*
 * Saves the screen as numbered PNG files while recording is on. Each update starts one
 * TakeScreenShot routine and stores the next number, which start reads back, so numbering
 * continues in a later run. The routine waits for the end of the frame, then reads, encodes and
 * writes the pixels.
 */
#include "devtools/CaptureScreen.h"

#include <climits>
#include <filesystem>
#include <system_error>

#include "platform/Device.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/Time.h"

VANTORIA_REGISTER_COMPONENT(CaptureScreen);

namespace {
// What the screen holds now, without its alpha.
ScreenPixels drawnScreen(int width, int height) {
    const engine::Picture frame = engine::Screen::readPixels();
    ScreenPixels p;
    // A frame of another size is not used; the record goes back unfilled.
    if (frame.width != width || frame.height != height) return p;
    p.width = width;
    p.height = height;
    p.rgb = frame.rgb();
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
        // The name is fixed before the number grows: with fileName "shot" and number 7, this frame
        // becomes "shot-7.png" and 8 is stored.
        startRoutine(TakeScreenShot(saveFolder(), fileName + "-" + std::to_string(i)));
        // Stops at the largest value, since a signed overflow would be undefined.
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

// The texts are taken by value because the routine is suspended before it uses them, when update's
// temporaries are gone.
engine::Routine CaptureScreen::TakeScreenShot(std::string path, std::string name) {
    co_await engine::WaitForEndOfFrame{};
    const auto& device = engine::SystemInfo::current();
    const int width = device.screenWidth;
    const int height = device.screenHeight;
    ScreenPixels pixels = screenReader ? screenReader(width, height) : drawnScreen(width, height);
    const std::string png = EncodeToPNG(pixels);
    const std::string file = shotPath(path, name);
    // Checked before the folder is made, so an unreadable screen leaves nothing on disk.
    if (png.empty()) {
        engine::Debug::LogError("CaptureScreen: the screen could not be read as " + std::to_string(width) + "x" +
                                std::to_string(height) + " pixels; no shot for " + file);
        co_return;
    }
    std::error_code ec;
    // With an error code this reports failure without throwing; a missing folder then shows as a
    // failed write below.
    std::filesystem::create_directories(path, ec);
    if (!engine::writeFileAtomic(file, png)) engine::Debug::LogError("CaptureScreen: could not write " + file);
}

std::string CaptureScreen::EncodeToPNG(const ScreenPixels& pixels) {
    return engine::Picture::encodePNG(pixels.width, pixels.height, engine::PictureChannels::RGB, pixels.rgb).value_or("");
}
