#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/EnumNames.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

enum class PopupButtonColor : int32_t { GRAY = 0, YELLOW = 1 };
template <>
struct EnumTraits<PopupButtonColor> {
    static constexpr std::array<EnumEntry<PopupButtonColor>, 2> entries{
        {{PopupButtonColor::GRAY, "GRAY"}, {PopupButtonColor::YELLOW, "YELLOW"}}};
};

// One pooled button of the popup, placed in the scene. It is switched on exactly while the
// popup shows it.
struct PopupButton {
    using ButtonDelegate = std::function<void()>;

    engine::Handle<engine::GameObject> gameObject;
    engine::Handle<engine::Image> buttonSprite;  // the clickable button sits on the same object
    engine::Handle<engine::Text> buttonLabel;
    // The click handler the open popup gave it; 0 while pooled.
    engine::Event<>::Id clickHandler = 0;

    engine::Button* button() const;
    void readFields(engine::FieldReader& r);
};

// The game's one message box: a title, a message and a row of yellow or grey buttons taken from
// a pool. Callers use display, then addButton once per button, left to right, in the same frame;
// a click on a button closes the popup first and then runs the button's action, so an action may
// open the next popup at once. The menu scene and the race scene each hold one.
class PopupController final : public engine::Component {
public:
    using ButtonDelegate = PopupButton::ButtonDelegate;

    engine::Handle<engine::Text> titleLabel;
    engine::Handle<engine::Text> messageLabel;
    engine::ResourcePath yellowSprite;
    engine::ResourcePath graySprite;
    std::vector<PopupButton> usableButtons;
    std::vector<PopupButton> activeButtons;
    engine::Handle<engine::GameObject> container;
    // The popup's own close control.
    engine::Handle<engine::Button> closeButton;

    // The popup that woke last, else the one of the loaded scenes.
    static PopupController* instance() { return _instance.get(); }
    static bool isOpen();
    // Closes any open popup (its buttons' actions do not run) and opens this one at the end of
    // the frame.
    static void display(const std::string& title, const std::string& message);
    // Adds a button to the popup being opened; the action may be none.
    static void addButton(const std::string& text, ButtonDelegate buttonDelegate, PopupButtonColor color);
    // Closes the popup and returns its buttons to the pool; runs no button action.
    static void hide();
    static void buttonCloseClicked();

    // A fresh process's values; Engine::reset calls it.
    static void resetStatics();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onDestroy() override;

private:
    void open(const std::string& title, const std::string& message);
    void add(const std::string& text, ButtonDelegate action, PopupButtonColor color);
    void close();
    void buttonClicked(const ButtonDelegate& action);
    engine::Routine openAtEndOfFrame(std::string title, std::string message);
    static PopupController* kept(const char* operation);

    std::vector<engine::RoutineHandle> opening_;
    engine::Event<>::Id closeHandler_ = 0;
    static inline const PopupController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<PopupController> _instance;
};
