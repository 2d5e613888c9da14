#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "core/Enums.h"
#include "platform/EnumNames.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Tween.h"

namespace engine {
class Image;
class RawImage;
class Text;
}  // namespace engine

enum class MiniGamePieceType : int32_t { COIN = 0, TICKET = 1, CAR = 2 };
template <>
struct EnumTraits<MiniGamePieceType> {
    static constexpr std::array<EnumEntry<MiniGamePieceType>, 3> entries{
        {{MiniGamePieceType::COIN, "COIN"}, {MiniGamePieceType::TICKET, "TICKET"}, {MiniGamePieceType::CAR, "CAR"}}};
};

// One reward of a case: a piece's own record and an entry of a reward table. Entries and pieces
// are matched by type and amount; realCount is an entry's weight in the pick.
struct MiniGamePieceData {
    MiniGamePieceType type = MiniGamePieceType::COIN;
    int32_t amount = 0;
    float waitDuration = 4;
    AudioType audioType = AudioType::UI_SMALL_WIN;
    engine::Handle<engine::GameObject> particleGO;
    int32_t count = 0;
    int32_t realCount = 0;

    void readFields(engine::FieldReader& r);
};

// A reward cell of a case strip. The wheel makes it the active piece when the pin enters its
// trigger area; after the spin it flies to the middle of the screen at double size and goes back,
// or, for a bike, turns over to show the bike won and waits for close or view.
class MiniGamePiece final : public engine::Component {
public:
    static constexpr float kShowSeconds = 2;
    static constexpr engine::Color kRevealColor{0.13f, 0.13f, 0.13f, 1};

    MiniGamePieceData data;
    engine::Handle<engine::Text> text;
    engine::Handle<engine::Image> bg;
    engine::Handle<engine::Image> iconImage;
    engine::Handle<engine::Image> iconCar;
    engine::Handle<engine::RawImage> carTexture;
    engine::Handle<engine::Image> button;
    engine::Handle<engine::Text> youwinLabel;
    engine::Handle<engine::Image> iconClose;

    engine::Vector3 originalPosition;
    engine::Color originalColor = engine::Color::white();

    // The pin's contact area entered the piece's trigger area.
    void onTriggerEnter2D();
    void scaleAndDisplay();
    void closeClicked();
    void buttonViewITEMClicked();
    void prepare();

    // The strip span (in the strip's units) the trigger area covers: the piece's own width,
    // centred on its place.
    float triggerWidth() const;
    float stripX() const;

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    engine::Routine scaleAnimation();
    engine::Routine scaleBackAnimation();
    engine::Routine turnBackAnimation();
    void setUp();
    void restoreFace();
    void backOnStrip();
    void setShown(engine::Component* widget, bool shown);
    void stopTweens();
    void turnTo(engine::Vector3 angles, float seconds, engine::Ease ease);
    // Whether the show ends in the bike reveal: a bike piece that actually won a bike.
    bool revealsBike() const;

    // A tween still running when the next step starts would write over it in the same frame.
    engine::RoutineHandle moveTween_;
    engine::RoutineHandle scaleTween_;
    engine::RoutineHandle turnTween_;
};
