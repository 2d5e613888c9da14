#pragma once
#include <string>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

// Small writes the map screen and the pickers make on their widgets; each does nothing for a
// widget that is not there.
namespace ScreenParts {

void show(const engine::Handle<engine::GameObject>& obj, bool shown);
void show(engine::GameObject* obj, bool shown);
bool shown(const engine::Handle<engine::GameObject>& obj);
void setText(const engine::Handle<engine::Text>& label, const std::string& text);
void setText(engine::Text* label, const std::string& text);
void setColor(const engine::Handle<engine::Image>& image, engine::Color color);
void setColor(engine::Image* image, engine::Color color);
void setSprite(const engine::Handle<engine::Image>& image, const std::string& path);
void setSprite(engine::Image* image, const std::string& path);
// Shows a shipped picture and sizes the object's rect to the picture's own pixels.
void setSpriteNative(engine::Image* image, const std::string& path);
void setSpriteNative(const engine::Handle<engine::Image>& image, const std::string& path);
// The picture's pixel size as the shipped PNG gives it; nothing (logged once) when unreadable.
bool spriteSize(const std::string& path, int& width, int& height);
// The last part of a resource path: the picture's own name ("avatar20").
std::string pictureName(const std::string& path);

// A child by path under obj, or none.
engine::GameObject* child(engine::GameObject* obj, const std::string& path);
template <typename T>
T* childWidget(engine::GameObject* obj, const std::string& path) {
    engine::GameObject* c = child(obj, path);
    return c ? c->GetComponent<T>() : nullptr;
}

}  // namespace ScreenParts
