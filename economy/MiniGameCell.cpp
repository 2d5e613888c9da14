/*
 * Runs one prize piece of the mini game strip, from its look to its winning animation. setUp picks
 * sound, effect and waiting time by prize, and prepare picks the icon and removes unused widgets.
 * scaleAndDisplay moves the piece from the strip to the wheel's container and grows it. After the
 * wait, other prizes shrink back to the strip, while a bike piece with an unlocked model turns
 * over and stays until the player closes it or views the bike. originalPosition and originalColor,
 * saved on the way out, are what the way back restores.
 */
#include "economy/MiniGameCell.h"

#include <memory>

#include "core/MenuSoundController.h"
#include "economy/MiniGameController.h"
#include "economy/RewardParts.h"
#include "menus/MenuSound.h"
#include "menus/ScreenParts.h"
#include "platform/Culture.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "platform/Render.h"
#include "platform/Tween.h"
#include "platform/UI.h"
#include "race_ui/MultiPlayerRenderCamera.h"

VANTORIA_REGISTER_COMPONENT(MiniGamePiece);

using rewards::show;

void MiniGamePieceData::readFields(engine::FieldReader& r) {
    r.read("type", type);
    r.read("amount", amount);
    r.read("waitDuration", waitDuration);
    r.read("audioType", audioType);
    r.read("particleGO", particleGO);
    r.read("count", count);
    r.read("realCount", realCount);
}

void MiniGamePiece::readFields(engine::FieldReader& r) {
    r.read("data", data);
    r.read("text", text);
    r.read("bg", bg);
    r.read("iconImage", iconImage);
    r.read("iconCar", iconCar);
    r.read("carTexture", carTexture);
    r.read("button", button);
    r.read("youwinLabel", youwinLabel);
    r.read("iconClose", iconClose);
}

void MiniGamePiece::awake() {
    if (engine::Image* b = button.get())
        if (auto* tap = b->GetComponent<engine::Button>()) tap->onClick.add(this, &MiniGamePiece::buttonViewITEMClicked);
    if (engine::Image* c = iconClose.get())
        if (auto* tap = c->GetComponent<engine::Button>()) tap->onClick.add(this, &MiniGamePiece::closeClicked);
}

// Mirrors awake. Either widget may already be gone, since prepare destroys both on pieces that are
// not bikes.
void MiniGamePiece::onDestroy() {
    for (engine::Image* widget : {button.get(), iconClose.get()})
        if (widget)
            if (auto* tap = widget->GetComponent<engine::Button>()) tap->onClick.removeAll(this);
}

void MiniGamePiece::start() { setUp(); }

// Derives the effect and the wait from the type and, for tickets and coins, from the configured
// sound. A big coin win gets the 7 second rain but waits 6 seconds, so the piece starts back
// before the rain's named time is over. A coin piece with any other sound keeps its configured
// values.
void MiniGamePiece::setUp() {
    MiniGameController* wheel = MiniGameController::instance();
    // Takes a pointer to one of the wheel's effect members and yields an empty handle when there
    // is no wheel.
    auto rain = [wheel](engine::Handle<engine::GameObject> MiniGameController::*which) {
        return wheel ? wheel->*which : engine::Handle<engine::GameObject>();
    };
    switch (data.type) {
        case MiniGamePieceType::CAR:
            data.audioType = AudioType::UI_CAR_WIN;
            data.particleGO.reset();
            data.waitDuration = 2.5f;
            if (engine::Text* t = text.get()) t->text = engine::Localization::translate("freecar");
            break;
        case MiniGamePieceType::TICKET:
            if (data.audioType == AudioType::UI_BIG_WIN) {
                data.particleGO = rain(&MiniGameController::confettiRain2Seconds);
                data.waitDuration = 3;
            } else {
                data.particleGO.reset();
                data.waitDuration = 1.5f;
            }
            break;
        case MiniGamePieceType::COIN:
            if (data.audioType == AudioType::UI_SMALL_WIN) {
                data.particleGO.reset();
                data.waitDuration = 1.5f;
            } else if (data.audioType == AudioType::UI_MEDIUM_WIN) {
                data.particleGO = rain(&MiniGameController::coinRain3Seconds);
                data.waitDuration = 3;
            } else if (data.audioType == AudioType::UI_BIG_WIN) {
                data.particleGO = rain(&MiniGameController::coinRain7Seconds);
                data.waitDuration = 6;
            }
            break;
    }
}

// Zero when the piece has no rectangle, so callers must cope with a piece of no width.
float MiniGamePiece::triggerWidth() const {
    auto* rect = GetComponent<engine::RectTransform>();
    return rect ? rect->sizeDelta.x : 0.0f;
}

float MiniGamePiece::stripX() const {
    auto* rect = GetComponent<engine::RectTransform>();
    return rect ? rect->anchoredPosition.x : transform().localPosition().x;
}

// The latest piece to enter the trigger replaces the one before it.
void MiniGamePiece::onTriggerEnter2D() { MiniGameController::activePiece.reset(this); }

// Accepts null because prepare destroys the widgets a piece does not need.
void MiniGamePiece::setShown(engine::Component* widget, bool shown) {
    if (widget) widget->gameObject()->SetActive(shown);
}

// Decides how the win ends. A bike piece without an unlocked model returns to the strip like a
// coin or ticket piece.
bool MiniGamePiece::revealsBike() const {
    return data.type == MiniGamePieceType::CAR && MiniGameController::unlockedCarModel.has_value();
}

// Destroys the widgets of the other prize kind, so a prepared piece cannot change its type
// afterwards.
void MiniGamePiece::prepare() {
    MiniGameController* wheel = MiniGameController::instance();
    if (data.type == MiniGamePieceType::CAR) {
        setShown(iconCar.get(), true);
        if (engine::Text* t = text.get()) t->text = engine::Localization::translate("freecar");
        if (engine::Image* icon = iconImage.get()) engine::Destroy(icon->gameObject());
        return;
    }
    if (!wheel) return;
    const engine::ResourcePath* sprite = nullptr;
    if (data.type == MiniGamePieceType::TICKET) {
        // One ticket or fewer uses the first icon, two the second, three or more the third.
        sprite = data.amount <= 1 ? &wheel->ticketIcon1 : data.amount == 2 ? &wheel->ticketIcon2 : &wheel->ticketIcon3;
    } else {
        // Upper bounds are inclusive: 5000 coins give coinIcon1, 5001 give coinIcon3, and anything
        // above 100000 gives coinIcon6.
        sprite = data.amount <= 5000     ? &wheel->coinIcon1
                 : data.amount <= 20000  ? &wheel->coinIcon3
                 : data.amount <= 50000  ? &wheel->coinIcon4
                 : data.amount <= 100000 ? &wheel->coinIcon5
                                         : &wheel->coinIcon6;
    }
    if (engine::Image* icon = iconImage.get()) {
        ScreenParts::setSpriteNative(icon, sprite->path);
        icon->gameObject()->SetActive(true);
    }
    if (engine::Text* t = text.get()) t->text = engine::Culture::groupedInt(data.amount);
    for (engine::Component* widget : std::initializer_list<engine::Component*>{
             iconCar.get(), iconClose.get(), carTexture.get(), youwinLabel.get(), button.get()})
        if (widget) engine::Destroy(widget->gameObject());
}

// Leaves the strip before animating, so the piece moves within the container. The color is saved
// now because the reveal overwrites it.
void MiniGamePiece::scaleAndDisplay() {
    playMenuSound(data.audioType);
    if (MiniGameController* wheel = MiniGameController::instance())
        if (engine::GameObject* screen = wheel->container.get()) gameObject()->setParent(screen, true);
    transform().setLocalScale({1, 1, 1});
    if (engine::Image* b = bg.get()) originalColor = b->color;
    startRoutine(scaleAnimation());
}

engine::Routine MiniGamePiece::scaleAnimation() {
    // Measured after the move to the container, so it is valid only while the piece is there; both
    // ways back set it before returning to the strip.
    originalPosition = rewards::place(this);
    auto* rect = GetComponent<engine::RectTransform>();
    MiniGameController* wheel = MiniGameController::instance();
    auto* screen = wheel && wheel->container ? wheel->container->GetComponent<engine::RectTransform>() : nullptr;
    if (rect && screen) {
        // Both ends are screen points, as the piece and the container's center have different
        // local coordinates.
        const engine::Vector2 from = rect->screenPoint();
        const engine::Vector2 to = screen->screenRect().center();
        engine::Handle<engine::RectTransform> moved(rect);
        moveTween_ = engine::Tween::run(this, kShowSeconds, engine::Ease::OutElastic, [moved, from, to](float k) {
            if (engine::RectTransform* r = moved.get()) r->setScreenPoint(from + (to - from) * k);
        });
    }
    engine::Handle<MiniGamePiece> self(this);
    scaleTween_ = engine::Tween::run(this, kShowSeconds, engine::Ease::OutElastic, [self](float k) {
        if (MiniGamePiece* p = self.get()) {
            // Grows from 1 to 2. The elastic easing passes its end value before settling, so the
            // scale briefly exceeds 2.
            const float s = 1 + k;
            p->transform().setLocalScale({s, s, s});
        }
    });
    // Counts from the start of the growth, not its end, so a short wait cuts into the animation;
    // stopTweens then ends whatever still runs.
    co_await engine::WaitForSeconds{data.waitDuration};
    stopTweens();
    if (!revealsBike()) {
        startRoutine(scaleBackAnimation());
        co_return;
    }
    // Turns edge-on in one second, matched by the wait below, so the widgets are swapped while the
    // face cannot be seen.
    turnTo({0, 90, 0}, 1, engine::Ease::InCirc);
    co_await engine::WaitForSeconds{1};
    if (engine::Image* b = bg.get()) b->color = kRevealColor;
    setShown(iconCar.get(), false);
    setShown(text.get(), false);
    setShown(button.get(), true);
    setShown(youwinLabel.get(), true);
    setShown(iconClose.get(), true);
    if (engine::RawImage* picture = carTexture.get()) {
        MultiPlayerRenderCamera* maker = MultiPlayerRenderCamera::instance();
        // Without a maker or a snapshot the picture is cleared but still shown, and the reveal
        // goes on.
        std::shared_ptr<engine::RenderTexture> snapshot =
            maker ? maker->getCarTexture(MiniGameController::unlockedCarModel->model) : nullptr;
        if (!maker) engine::Debug::LogWarning("MiniGamePiece: no bike snapshot maker; the bike won shows no picture");
        picture->texture.path = snapshot ? snapshot->name : std::string();
        picture->picture = snapshot ? std::make_shared<engine::Picture>(snapshot->readPixels()) : nullptr;
        picture->gameObject()->SetActive(true);
    }
    // Nothing follows this turn: the revealed bike waits for closeClicked or
    // buttonViewITEMClicked.
    turnTo({0, 180, 0}, 1, engine::Ease::OutCirc);
}

// Starts from the present place and scale, so it also works if the growth was cut short. From
// scale 2, the midpoint is 1.5.
engine::Routine MiniGamePiece::scaleBackAnimation() {
    stopTweens();
    const engine::Vector3 from = rewards::place(this);
    const engine::Vector3 to = originalPosition;
    const float fromScale = transform().localScale().x;
    engine::Handle<MiniGamePiece> self(this);
    moveTween_ = engine::Tween::run(this, 1, engine::Ease::InOutCirc, [self, from, to, fromScale](float k) {
        if (MiniGamePiece* p = self.get()) {
            rewards::setPlace(p, from + (to - from) * k);
            const float s = fromScale + (1 - fromScale) * k;
            p->transform().setLocalScale({s, s, s});
        }
    });
    co_await engine::WaitForSeconds{1};
    // The wait and the tween may not end on the same frame, so the tween is stopped and the exact
    // end values are set by hand.
    stopRoutine(moveTween_);
    rewards::setPlace(this, to);
    transform().setLocalScale({1, 1, 1});
    MiniGameController::fadeOutBG(true);
    backOnStrip();
}

// Two half-second turns, the same length as scaleBackAnimation, which closeClicked runs beside it.
// The front is restored at the edge-on moment.
engine::Routine MiniGamePiece::turnBackAnimation() {
    turnTo({0, 90, 0}, 0.5f, engine::Ease::InCirc);
    co_await engine::WaitForSeconds{0.5f};
    turnTo({0, 0, 0}, 0.5f, engine::Ease::OutCirc);
    restoreFace();
}

// Undoes the reveal. It is written for any type, so widgets that prepare destroyed are simply
// passed over.
void MiniGamePiece::restoreFace() {
    if (engine::Image* b = bg.get()) b->color = originalColor;
    if (data.type == MiniGamePieceType::CAR) setShown(iconCar.get(), true);
    setShown(text.get(), true);
    setShown(carTexture.get(), false);
    setShown(button.get(), false);
    setShown(youwinLabel.get(), false);
    setShown(iconClose.get(), false);
    if (data.type == MiniGamePieceType::CAR)
        if (engine::Text* t = text.get()) t->text = engine::Localization::translate("freecar");
}

// Leaves turnTween_ alone: scaleBackAnimation calls this while turnBackAnimation may be turning
// the same piece.
void MiniGamePiece::stopTweens() {
    for (engine::RoutineHandle* h : {&moveTween_, &scaleTween_})
        if (h->isRunning()) stopRoutine(*h);
}

// Keeps to one turn at a time; two running together would both set the rotation.
void MiniGamePiece::turnTo(engine::Vector3 angles, float seconds, engine::Ease ease) {
    if (turnTween_.isRunning()) stopRoutine(turnTween_);
    turnTween_ = rewards::turn(this, angles, seconds, ease);
}

// Puts the piece first among the strip's children rather than at its earlier index. Without a
// strip it stays where it is.
void MiniGamePiece::backOnStrip() {
    MiniGameController* wheel = MiniGameController::instance();
    engine::RectTransform* strip = wheel ? wheel->currentPieces.get() : nullptr;
    if (!strip) return;
    gameObject()->setParent(strip->gameObject(), true);
    gameObject()->setSiblingIndex(0);
    if (data.type == MiniGamePieceType::CAR)
        if (engine::Text* t = text.get()) t->text = engine::Localization::translate("freecar");
}

void MiniGamePiece::closeClicked() {
    startRoutine(turnBackAnimation());
    startRoutine(scaleBackAnimation());
}

// Leaves at once instead of animating. All routines are stopped first, so no pending wait or tween
// can move the piece or flip its face later, and then the resting state is set directly.
void MiniGamePiece::buttonViewITEMClicked() {
    stopAllRoutines();
    transform().setLocalRotation(engine::Quaternion::identity());
    // Has to come before backOnStrip, as the saved place was measured inside the container.
    rewards::setPlace(this, originalPosition);
    transform().setLocalScale({1, 1, 1});
    backOnStrip();
    restoreFace();
    MiniGameController::fadeOutBG(false);
    if (data.type == MiniGamePieceType::CAR) MiniGameController::buttonViewCarClicked();
}
