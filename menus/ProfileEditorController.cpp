/*
 * Holds the player's pending name and country between the input widgets and the stored profile.
 * Widget events write enteredName and selectedCountry; OK then runs updateValues, applyChanges and
 * hide in that order, so the pending values are settled before they are stored and copied to the
 * player's racer record. Other screens reach the editor through the function hooks in
 * MenuScreens::profileEditor, which awake installs and onDestroy takes down.
 */
#include "menus/ProfileEditorController.h"

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/RacingController.h"
#include "menus/CountrySelectBox.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "menus/ShownText.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/UI.h"

VANTORIA_REGISTER_COMPONENT(ProfileEditorController);

namespace {
// The constant exists for its initialiser, which registers the reset at load time. Without it the
// instance slot and the hooks' owner would carry over from before an engine reset.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { ProfileEditorController::resetStatics(); });
    return true;
}();

constexpr float kCoachRadius = 60;

std::string trimmed(const std::string& text) {
    const char* blank = " \t\r\n";
    const size_t first = text.find_first_not_of(blank);
    if (first == std::string::npos) return {};
    // For "  Bob " first is 2 and the last kept index is 4, so the length is 4 - 2 + 1 = 3. The
    // second search cannot fail, because the first one found a character.
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

DataController& data() { return *DataController::instance(); }
}  // namespace

void ProfileEditorController::resetStatics() {
    hooksOwner_ = nullptr;
    _instance.clear();
}

void ProfileEditorController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("nameInput", nameInput);
    r.read("countrySelectBox", countrySelectBox);
    r.read("okButton", okButton);
    r.read("cancelButton", cancelButton);
}

void ProfileEditorController::awake() {
    _instance.set(this);
    if (engine::Button* b = okButton.get()) b->onClick.add(this, &ProfileEditorController::buttonOkClicked);
    if (engine::Button* b = cancelButton.get()) b->onClick.add(this, &ProfileEditorController::buttonCancelClicked);
    if (engine::InputField* field = nameInput.get()) field->onValueChanged.add(this, &ProfileEditorController::nameChanged);
    if (CountrySelectBox* box = countrySelectBox.get())
        box->eventListener.add(this, &ProfileEditorController::countryChanged);
    hooksOwner_ = this;
    engine::Handle<ProfileEditorController> self(this);
    MenuScreens::profileEditor.display = [] { display(); };
    MenuScreens::profileEditor.isOpen = [] { return isOpen(); };
    // The hook keeps a handle and resolves it when called, so a call made after this editor is
    // gone does nothing.
    MenuScreens::profileEditor.hide = [self] {
        if (ProfileEditorController* editor = self.get()) editor->hide();
    };
}

void ProfileEditorController::onDestroy() {
    if (engine::Button* b = okButton.get()) b->onClick.removeAll(this);
    if (engine::Button* b = cancelButton.get()) b->onClick.removeAll(this);
    if (engine::InputField* field = nameInput.get()) field->onValueChanged.removeAll(this);
    if (CountrySelectBox* box = countrySelectBox.get()) box->eventListener.removeAll(this);
    if (_instance.peek() == this) _instance.clear();
    // A second editor may have woken before this one is destroyed and then owns the hooks;
    // clearing them here would cut the other screens off from it.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::profileEditor = {};
}

void ProfileEditorController::start() {
    enteredName = data().playerName();
    selectedCountry = data().playerCountry();
    if (selectedCountry.empty())
        if (const ApplicationData* app = ApplicationData::instance()) selectedCountry = app->syncedData.countryCode;
    // A code the country box does not know is dropped, so applyChanges stores an empty country and
    // leaves the racer's flag as it was.
    if (!CountrySelectBox::getCountryDataFromCode(selectedCountry)) selectedCountry.clear();
    applyChanges();
}

bool ProfileEditorController::isOpen() {
    ProfileEditorController* editor = instance();
    return editor && editor->container && editor->container->activeSelf();
}

void ProfileEditorController::display() {
    ProfileEditorController* editor = instance();
    if (!editor) {
        engine::Debug::LogWarning("ProfileEditorController: no profile editor in this scene");
        return;
    }
    editor->startRoutine(editor->openAtEndOfFrame());
}

engine::Routine ProfileEditorController::openAtEndOfFrame() {
    co_await engine::WaitForEndOfFrame{};
    if (engine::GameObject* c = container.get()) c->SetActive(true);
    updateValues();
}

void ProfileEditorController::hide() {
    if (engine::GameObject* c = container.get()) c->SetActive(false);
    if (CountrySelectBox* box = countrySelectBox.get()) box->close();
    if (data().shouldDisplayTrainerForScenario())
        MenuScreens::call(MenuScreens::displayCoach, "coach", MenuScreens::kCoachScenario, nullptr, kCoachRadius, true,
                          0.0f);
}

std::string ProfileEditorController::keptName(const std::string& typed) {
    // The second trim matters because cleaning and cutting can expose a space again: a name whose
    // twentieth character is a space would otherwise keep it at the end.
    return trimmed(plainName(trimmed(typed), kMaxNameCharacters));
}

std::string ProfileEditorController::standInName() { return "Rider " + std::to_string(engine::Random::Range(1000, 100000)); }

void ProfileEditorController::updateValues() {
    engine::InputField* field = nameInput.get();
    std::string name = field ? keptName(field->text()) : std::string();
    if (name.empty()) name = data().playerName();
    if (name.empty()) name = standInName();
    // Setting the text without a notice keeps nameChanged from running for the editor's own write;
    // enteredName is set directly instead.
    if (field) field->setTextWithoutNotify(name);
    enteredName = name;
    if (CountrySelectBox* box = countrySelectBox.get()) box->setValue(selectedCountry);
}

void ProfileEditorController::applyChanges() {
    // The country first: the name's change notice makes the top bar show both.
    data().setPlayerCountry(selectedCountry);
    data().setPlayerName(enteredName);
    RacingController* races = RacingController::instance();
    RacerData* player = races ? races->getRacerDataFromName(RacerLabels::Player) : nullptr;
    // With no race controller or no player record the stored profile is still updated; just the
    // copy for the races is left out.
    if (!player) return;
    player->avatar.name = plainName(data().playerName());
    if (const CountryData* country = CountrySelectBox::getCountryDataFromCode(data().playerCountry()))
        player->avatar.flag = country->flag;
}

void ProfileEditorController::buttonOkClicked() {
    playMenuSound(AudioType::UI_CLICK);
    updateValues();
    applyChanges();
    hide();
}

void ProfileEditorController::buttonCancelClicked() {
    playMenuSound(AudioType::UI_CLICK);
    // With a name already stored, cancel writes nothing to the profile. On a first run the pending
    // values are applied after all, since the player would otherwise stay nameless.
    if (data().playerName().empty()) {
        // A first run closed with an emptied field still leaves the player a name.
        if (enteredName.empty()) updateValues();
        applyChanges();
    }
    hide();
}

void ProfileEditorController::nameChanged(const std::string& newValue) { enteredName = keptName(newValue); }

void ProfileEditorController::countryChanged(const std::string& newValue) { selectedCountry = newValue; }
