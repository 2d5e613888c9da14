#pragma once
#include <string>

#include "platform/Object.h"
#include "platform/UI.h"

// Finds a named child widget of a given kind under a parent ("a/b" paths allowed), optionally
// one level further by a child name. A missing node is logged once with the parent and first name.
class GetChild {
public:
    static engine::Image* Image(engine::GameObject* parent, const std::string& name, const std::string& child = "");
    static engine::Text* Text(engine::GameObject* parent, const std::string& name, const std::string& child = "");
    static engine::RawImage* RawImage(engine::GameObject* parent, const std::string& name, const std::string& child = "");
    static engine::SpriteRenderer* Sprite(engine::GameObject* parent, const std::string& name, const std::string& child = "");
    static engine::Button* Button(engine::GameObject* parent, const std::string& name, const std::string& child = "");
    static engine::Toggle* Toggle(engine::GameObject* parent, const std::string& name, const std::string& child = "");
    static engine::Slider* Slider(engine::GameObject* parent, const std::string& name, const std::string& child = "");
    static engine::GameObject* Object(engine::GameObject* parent, const std::string& name, const std::string& child = "");
    static engine::RectTransform* RectTransform(engine::GameObject* parent, const std::string& name,
                                                const std::string& child = "");
    static engine::Canvas* Canvas(engine::GameObject* parent, const std::string& name);
    static engine::Canvas* Widget(engine::GameObject* parent, const std::string& name, const std::string& child);

    // The node itself, or nothing with the log line naming `kind`.
    static engine::GameObject* node(engine::GameObject* parent, const std::string& name, const std::string& child,
                                    const char* kind);
};
