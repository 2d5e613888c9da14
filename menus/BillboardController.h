#pragma once
#include <memory>
#include <string>

#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class Button;
class RawImage;
class TextMesh;
struct Picture;
}  // namespace engine

// The billboard in the menu's 3D set behind the garage bike: it advertises the first app of the
// synced cross-promotion list with its big picture and name, and a tap on it in the garage,
// with the camera facing it and the store closed, opens the app's link.
class BillboardController final : public engine::Component {
public:
    static constexpr size_t kNameCharacters = 25;
    // The garage camera faces the billboard while its turn is strictly between these.
    static constexpr float kFacingFrom = 107;
    static constexpr float kFacingTo = 247;

    engine::Handle<engine::GameObject> billboard;
    // Takes the taps on the billboard; disabled while there is nothing to advertise.
    engine::Handle<engine::Button> tapArea;
    // The billboard's picture surface.
    engine::Handle<engine::RawImage> screen;
    engine::Handle<engine::TextMesh> textMesh;

    // The last loaded picture and the MD5 text of its address, kept for the run.
    static inline std::shared_ptr<const engine::Picture> texture;
    static inline std::string textureHash;

    void updateTexture();
    void tapped();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void resetStatics();

private:
    void showPicture(const std::shared_ptr<const engine::Picture>& picture);
};
