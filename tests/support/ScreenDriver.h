#pragma once
#include <string>

#include "platform/Math.h"
#include "platform/Object.h"

namespace testsupport {

// Drives a screen the way a finger would, by the child paths used in the scene data.
// A path that leads nowhere fails the test and names the path; a widget that cannot be
// used answers false, so a lock can be tested. An empty path is the screen's root.
class ScreenDriver {
public:
    explicit ScreenDriver(engine::GameObject* root);
    // The object at "Root/child/..." in the loaded scenes, inactive ones included.
    static ScreenDriver find(const std::string& path);

    engine::GameObject* root() const { return root_.get(); }
    // The object at the path, or nothing (and a failure).
    engine::GameObject* object(const std::string& path) const;

    // Taps the Button, or else the Toggle, at the path. A usable one that nothing listens to
    // fails the test: a player's tap there would do nothing.
    bool tap(const std::string& path);
    // Taps the Toggle when it is not already in the state; true when it ends there.
    bool toggle(const std::string& path, bool on);
    // A finger goes down on, or lifts from, the PressArea at the path.
    bool press(const std::string& path);
    bool release(const std::string& path);
    bool slide(const std::string& path, float value);
    // Types into the InputField at the path and closes the keyboard (its end-edit event).
    bool type(const std::string& path, const std::string& text);
    // A slow drag of the ScrollView at the path: the finger stops before it lifts, so the
    // content does not glide on.
    bool drag(const std::string& path, engine::Vector2 delta);
    // Text of the Text (or else InputField, or TextMesh) at the path.
    std::string text(const std::string& path) const;
    // Whether the object at the path is active in the hierarchy.
    bool shown(const std::string& path) const;

private:
    engine::Handle<engine::GameObject> root_;
    std::string rootPath_;
};

}  // namespace testsupport
