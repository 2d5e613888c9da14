/*
 * Runs one message box whose buttons come from a fixed pool. The static calls forward to the
 * current instance: display closes what is open and schedules the opening, and addButton moves a
 * button from usableButtons to activeButtons and wires its click. Closing moves the buttons back,
 * so each is in one list at a time. The race core and the cloud save reach the same popup through
 * hooks filled in on waking.
 */
#include "menus/PopupController.h"

#include <utility>

#include "core/GameColors.h"
#include "menus/CloudSave.h"
#include "menus/MenuSound.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "race/RaceHooks.h"

VANTORIA_REGISTER_COMPONENT(PopupController);

namespace {
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { PopupController::resetStatics(); });
    return true;
}();

std::string term(const std::string& key) { return engine::Localization::translate(key); }
}  // namespace

engine::Button* PopupButton::button() const {
    engine::GameObject* g = gameObject.get();
    return g ? g->GetComponent<engine::Button>() : nullptr;
}

void PopupButton::readFields(engine::FieldReader& r) {
    r.require("gameObject", gameObject);
    r.require("buttonSprite", buttonSprite);
    r.require("buttonLabel", buttonLabel);
}

void PopupController::resetStatics() {
    hooksOwner_ = nullptr;
    _instance.clear();
}

void PopupController::readFields(engine::FieldReader& r) {
    r.read("titleLabel", titleLabel);
    r.read("messageLabel", messageLabel);
    r.read("yellowSprite", yellowSprite);
    r.read("graySprite", graySprite);
    r.read("usableButtons", usableButtons);
    r.read("container", container);
    r.read("closeButton", closeButton);
}

void PopupController::awake() {
    _instance.set(this);
    for (const PopupButton& b : usableButtons)
        if (!b.button()) engine::Debug::LogError("PopupController: a pooled button has no Button to tap");
    if (usableButtons.size() < 2)
        engine::Debug::LogError("PopupController: fewer than two pooled buttons; a two-button popup will miss one");
    if (engine::Button* b = closeButton.get()) closeHandler_ = b->onClick.add([] { buttonCloseClicked(); });

    // The race core asks for its popups by term; this popup words and shows them.
    hooksOwner_ = this;
    // The hooks live outside the popup and can outlast it; through the handle, a late call does
    // nothing instead of touching a destroyed object.
    engine::Handle<PopupController> self(this);
    RaceHooks::showPopup = [self](const std::string& titleTerm, const std::string& messageTerm,
                                  std::function<void()> okAction) {
        if (PopupController* p = self.get()) {
            p->open(term(titleTerm), term(messageTerm));
            p->add(term("ok"), std::move(okAction), PopupButtonColor::YELLOW);
        }
    };
    RaceHooks::showConfirmPopup = [self](const std::string& titleTerm, const std::string& messageTerm,
                                         const std::string& cancelTerm, const std::string& confirmTerm,
                                         std::function<void()> confirmAction) {
        if (PopupController* p = self.get()) {
            p->open(term(titleTerm), term(messageTerm));
            // Added first, so it stands left of the confirm button. With no action, its click just
            // closes the popup.
            p->add(term(cancelTerm), nullptr, PopupButtonColor::GRAY);
            p->add(term(confirmTerm), std::move(confirmAction), PopupButtonColor::YELLOW);
        }
    };
    // The cloud save words its own texts.
    CloudSaveHooks::openPopup = [self](const std::string& title, const std::string& message) {
        if (PopupController* p = self.get()) p->open(title, message);
    };
    CloudSaveHooks::addPopupButton = [self](const std::string& caption, std::function<void()> action, bool yellow) {
        if (PopupController* p = self.get())
            p->add(caption, std::move(action), yellow ? PopupButtonColor::YELLOW : PopupButtonColor::GRAY);
    };
}

void PopupController::onDestroy() {
    if (engine::Button* b = closeButton.get(); b && closeHandler_) b->onClick.remove(closeHandler_);
    // Handlers on active buttons capture this and must not outlive the popup. Pooled buttons hold
    // id 0 and are skipped.
    for (auto* list : {&usableButtons, &activeButtons})
        for (PopupButton& pb : *list)
            if (engine::Button* b = pb.button(); b && pb.clickHandler) b->onClick.remove(pb.clickHandler);
    // If another popup woke later, the hooks are its own now and must survive this one's
    // destruction.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    RaceHooks::showPopup = nullptr;
    RaceHooks::showConfirmPopup = nullptr;
    CloudSaveHooks::reset();
}

// Used where a missing popup means a lost request, hence the warning. isOpen and hide ask instance
// directly, since without a popup there is simply nothing open.
PopupController* PopupController::kept(const char* operation) {
    PopupController* popup = instance();
    if (!popup) engine::Debug::LogWarning(std::string("PopupController.") + operation + ": no popup in this scene");
    return popup;
}

bool PopupController::isOpen() {
    PopupController* popup = instance();
    engine::GameObject* c = popup ? popup->container.get() : nullptr;
    return c && c->activeSelf();
}

void PopupController::display(const std::string& title, const std::string& message) {
    if (PopupController* popup = kept("display")) popup->open(title, message);
}

// Must follow display: open starts with close, which would send a button added earlier back to the
// pool.
void PopupController::addButton(const std::string& text, ButtonDelegate buttonDelegate, PopupButtonColor color) {
    if (PopupController* popup = kept("addButton")) popup->add(text, std::move(buttonDelegate), color);
}

void PopupController::hide() {
    if (PopupController* popup = instance()) popup->close();
}

void PopupController::buttonCloseClicked() {
    playMenuSound(AudioType::UI_CLICK);
    hide();
}

void PopupController::open(const std::string& title, const std::string& message) {
    // Besides refilling the pool, this cancels an opening still waiting: of two display calls in
    // one frame, just the second popup appears.
    close();
    opening_.push_back(startRoutine(openAtEndOfFrame(title, message)));
}

// The texts are taken by value because the routine resumes after the caller's strings may be gone;
// references would dangle.
engine::Routine PopupController::openAtEndOfFrame(std::string title, std::string message) {
    co_await engine::WaitForEndOfFrame{};
    if (engine::GameObject* c = container.get()) c->SetActive(true);
    if (engine::Text* t = titleLabel.get()) t->text = title;
    if (engine::Text* t = messageLabel.get()) t->text = message;
    playMenuSound(AudioType::UI_POPUP);
}

void PopupController::add(const std::string& text, ButtonDelegate action, PopupButtonColor color) {
    // With two pooled buttons, a third add in the same popup ends here, and its action is dropped
    // with it.
    if (usableButtons.empty()) {
        engine::Debug::LogError("PopupController: no free button for '" + text + "'; the button was not added");
        return;
    }
    PopupButton pb = std::move(usableButtons.front());
    usableButtons.erase(usableButtons.begin());
    if (engine::Text* label = pb.buttonLabel.get()) {
        label->text = text;
        label->color = color == PopupButtonColor::YELLOW ? GameColors::popupButtonYellow : GameColors::popupButtonGray;
    }
    if (engine::Image* sprite = pb.buttonSprite.get())
        sprite->sprite = color == PopupButtonColor::YELLOW ? yellowSprite : graySprite;
    if (engine::GameObject* g = pb.gameObject.get()) {
        g->SetActive(true);
        // Keeps the row in call order although the pool rotates. From a pool A, B, a popup using A
        // alone leaves B, A; the next one takes B, then A, and moving each to the end gives the
        // row B, A.
        g->transform().SetAsLastSibling();
    }
    if (engine::Button* b = pb.button())
        pb.clickHandler = b->onClick.add([this, action = std::move(action)] { buttonClicked(action); });
    activeButtons.push_back(std::move(pb));
}

void PopupController::buttonClicked(const ButtonDelegate& action) {
    playMenuSound(AudioType::UI_CLICK);
    // The raise holds the handler, so the action outlives its removal by close.
    close();
    // Calling an empty std::function would throw, and a button without an action is allowed.
    if (action) action();
}

void PopupController::close() {
    // A popup closed before its opening frame ended must not open after all.
    for (const engine::RoutineHandle& h : opening_) stopRoutine(h);
    opening_.clear();
    if (engine::GameObject* c = container.get()) c->SetActive(false);
    // Each button loses its handler before it is pooled; a leftover one would run the old action
    // along with the next popup's. On a popup already closed the list is empty, so closing twice
    // does no harm.
    for (PopupButton& pb : activeButtons) {
        if (engine::Button* b = pb.button(); b && pb.clickHandler) b->onClick.remove(pb.clickHandler);
        pb.clickHandler = 0;
        if (engine::GameObject* g = pb.gameObject.get()) g->SetActive(false);
        usableButtons.push_back(std::move(pb));
    }
    activeButtons.clear();
}
