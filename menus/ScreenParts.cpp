/*
 * Gives menu code null-tolerant writes to widgets, plus the pixel size of shipped pictures. The
 * handle overloads unwrap the handle and pass on to the pointer versions, so the null test sits in
 * one place. Picture sizes come from the PNG header by way of readSize and are cached by path in
 * sizes(), which an engine reset empties.
 */
#include "menus/ScreenParts.h"

#include <map>
#include <utility>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/UI.h"

namespace ScreenParts {

namespace {
// Pixel sizes read from the PNG headers, by path; a failed read is kept as (0, 0).
std::map<std::string, std::pair<int, int>>& sizes() {
    static std::map<std::string, std::pair<int, int>> cache;
    return cache;
}

const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { sizes().clear(); });
    return true;
}();

uint32_t bigEndian(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    // The cast to unsigned char stops bytes from 0x80 up being sign-extended over the higher bits.
    // The bytes 0, 0, 1, 0 give 256. The caller must make sure that four bytes exist from at
    // onwards.
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

std::pair<int, int> readSize(const std::string& path) {
    auto bytes = engine::Resources::loadText(path + ".png");
    static const std::string kSignature = "\x89PNG\r\n\x1a\n";
    // A PNG starts with an 8-byte signature, a 4-byte chunk length and the type "IHDR", followed
    // by width at byte 16 and height at byte 20. That makes 24 bytes the least needed, and testing
    // the length first keeps the later reads in range.
    if (!bytes || bytes->size() < 24 || bytes->compare(0, 8, kSignature) != 0 || bytes->compare(12, 4, "IHDR") != 0) {
        engine::Debug::LogWarning("ScreenParts: '" + path + "' is not a shipped PNG picture; its size stays");
        return {0, 0};
    }
    const uint32_t w = bigEndian(*bytes, 16), h = bigEndian(*bytes, 20);
    if (w == 0 || h == 0 || w > 16384 || h > 16384) {
        engine::Debug::LogWarning("ScreenParts: '" + path + "' gives an unusable size; its size stays");
        return {0, 0};
    }
    return {static_cast<int>(w), static_cast<int>(h)};
}
}  // namespace

void show(engine::GameObject* obj, bool shown) {
    if (obj) obj->SetActive(shown);
}

void show(const engine::Handle<engine::GameObject>& obj, bool shown) { show(obj.get(), shown); }

// Reports the object's own switch; a hidden parent does not make the answer false.
bool shown(const engine::Handle<engine::GameObject>& obj) {
    engine::GameObject* g = obj.get();
    return g && g->activeSelf();
}

void setText(engine::Text* label, const std::string& text) {
    if (label) label->text = text;
}

void setText(const engine::Handle<engine::Text>& label, const std::string& text) { setText(label.get(), text); }

void setColor(engine::Image* image, engine::Color color) {
    if (image) image->color = color;
}

void setColor(const engine::Handle<engine::Image>& image, engine::Color color) { setColor(image.get(), color); }

void setSprite(engine::Image* image, const std::string& path) {
    if (image) image->sprite.path = path;
}

void setSprite(const engine::Handle<engine::Image>& image, const std::string& path) { setSprite(image.get(), path); }

bool spriteSize(const std::string& path, int& width, int& height) {
    auto it = sizes().find(path);
    // A failed read is stored as well, so the file is not read again and the warning is not
    // repeated until the cache is emptied.
    if (it == sizes().end()) it = sizes().emplace(path, readSize(path)).first;
    width = it->second.first;
    height = it->second.second;
    // Testing the width is enough, because readSize returns either two positive numbers or two
    // zeros.
    return width > 0;
}

void setSpriteNative(engine::Image* image, const std::string& path) {
    if (!image) return;
    image->sprite.path = path;
    int w = 0, h = 0;
    // The new picture is already set at this point; with an empty path or an unreadable size the
    // rect keeps its old dimensions.
    if (path.empty() || !spriteSize(path, w, h)) return;
    if (engine::RectTransform* rt = image->GetComponent<engine::RectTransform>()) {
        // sizeDelta is relative to the span between the anchors. Joining them in one point makes
        // it the plain size, so a 128 by 64 picture gives a rect of 128 by 64.
        rt->anchorMax = rt->anchorMin;
        rt->sizeDelta = {static_cast<float>(w), static_cast<float>(h)};
    }
}

void setSpriteNative(const engine::Handle<engine::Image>& image, const std::string& path) {
    setSpriteNative(image.get(), path);
}

std::string pictureName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

engine::GameObject* child(engine::GameObject* obj, const std::string& path) {
    if (!obj) return nullptr;
    engine::Transform* t = obj->transform().Find(path);
    return t ? t->gameObject() : nullptr;
}

}  // namespace ScreenParts
