#pragma once
#include <string>

#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace engine {
class Button;
class InputField;
}  // namespace engine
class CountrySelectBox;

// Edits the player's name and country. It opens by itself on the first run and from the profile
// button; whatever the player does, a name is stored. The country gives the flag shown beside
// the player in races.
class ProfileEditorController final : public engine::Component {
public:
    // Names kept for the player: the field's text without mark-up, trimmed, at most this long.
    static constexpr size_t kMaxNameCharacters = 20;

    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::InputField> nameInput;
    engine::Handle<CountrySelectBox> countrySelectBox;
    engine::Handle<engine::Button> okButton;
    engine::Handle<engine::Button> cancelButton;
    std::string selectedCountry;
    std::string enteredName;

    static ProfileEditorController* instance() { return _instance.get(); }
    static bool isOpen();
    // Opens at the end of the frame with the stored values.
    static void display();
    void hide();
    void buttonOkClicked();
    void buttonCancelClicked();
    void nameChanged(const std::string& newValue);
    void countryChanged(const std::string& newValue);
    void updateValues();
    void applyChanges();

    // A typed name as it is kept: no "<" or ">", no surrounding spaces, at most kMaxNameCharacters.
    static std::string keptName(const std::string& typed);
    // The stand-in name of a player who gives none: "Rider " and a number from 1000 to 99999.
    static std::string standInName();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void onDestroy() override;

    static void resetStatics();

private:
    engine::Routine openAtEndOfFrame();

    static inline const ProfileEditorController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<ProfileEditorController> _instance;
};
