#pragma once
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace engine {
class Button;
class InputField;
}  // namespace engine

// The garage's photo view: the bike on show with a caption the player types, and a button that
// saves a picture of the screen as a PNG file in the data folder, named after the local time.
class ShareController final : public engine::Component {
public:
    static constexpr const char* kCaptionPrompt = "addtext";

    engine::Handle<engine::GameObject> containerGO;
    // Controls kept out of the picture.
    std::vector<engine::Handle<engine::GameObject>> hideObjects;
    // Shown only while the picture is taken, so that they are in it.
    engine::Handle<engine::GameObject> androidBadge;
    engine::Handle<engine::GameObject> iosBadge;
    engine::Handle<engine::InputField> text;
    engine::Handle<engine::Button> closeButton;
    engine::Handle<engine::Button> shareButton;
    bool isProcessingScreenshot = false;
    static inline bool isOpen = false;
    // Where the last picture went, or empty when it could not be written.
    std::string lastPicturePath;

    // Stored when the view wakes, else the one of the loaded scenes.
    static ShareController* instance() { return _instance.get(); }
    static void resetStatics();
    // "yyyy-MM-dd-HHmmss.png" of a local time in seconds since 1970-01-01.
    static std::string pictureName(int64_t localSeconds);

    void buttonPictureClicked();
    void buttonPictureCloseClicked();
    void buttonPictureShareClicked();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onDestroy() override;

private:
    engine::Routine takePicture();
    void showCaption(bool shown);

    static inline const ShareController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<ShareController> _instance;
};
