/*
 * Runs the case wheel from tap to payout. A button or a purchase event ends in open, which marks
 * the wheel busy and shows the right strip; after a short delay startMovement fixes the winner and
 * the stop point, update moves the strip until the time is up, displayResult pays the piece under
 * the pin, and closing returns everything to rest. Three pieces of state tell the phases apart:
 * isBusy covers the whole run, isSpining covers it from the start of movement, and
 * hasStartedSpinning is above 0 only while the strip moves. Entry points must test isBusy before
 * they charge anything, because open itself does not.
 */
#include "economy/MiniGameController.h"

#include <algorithm>
#include <cmath>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/MenuSoundController.h"
#include "economy/RewardParts.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "menus/PopupController.h"
#include "menus/SharedMenusController.h"
#include "platform/Animation.h"
#include "platform/Clock.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/UI.h"
#include "services/AdDisplay.h"
#include "services/OrvelSDK.h"

VANTORIA_REGISTER_COMPONENT(MiniGameController);

using rewards::setText;
using rewards::show;

namespace {
// The bool exists only so that its initialiser runs at program start and registers the reset of
// the statics, before any wheel has been created.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { MiniGameController::resetStatics(); });
    return true;
}();

std::string term(const std::string& key) { return engine::Localization::translate(key); }
DataController& data() { return *DataController::instance(); }

void playAnimation(const engine::Handle<engine::Animation>& animator, const char* clip) {
    if (engine::Animation* a = animator.get()) a->Play(clip);
}

// Binding and unbinding share one path so the two lists cannot drift apart. A target that is
// missing or has no Button is skipped, so a scene may leave some of these buttons out.
void bindTap(const engine::Handle<engine::GameObject>& target, MiniGameController* wheel,
             void (MiniGameController::*handler)(), bool bind) {
    engine::GameObject* g = target.get();
    auto* b = g ? g->GetComponent<engine::Button>() : nullptr;
    if (!b) return;
    if (bind) b->onClick.add(wheel, handler);
    else b->onClick.removeAll(wheel);
}
}  // namespace

// Clears the state that is not tied to one wheel's lifetime. With hooksOwner_ emptied, a wheel
// destroyed later finds it is not the owner in clearHooks and leaves MenuScreens::caseWheel as it
// is.
void MiniGameController::resetStatics() {
    isSpining = false;
    activePiece.reset();
    unlockedCarModel.reset();
    hooksOwner_ = nullptr;
    _instance.clear();
}

void MiniGameController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("standartPieces", standartPieces);
    r.read("premiumPieces", premiumPieces);
    r.read("standartPieceDatas", standartPieceDatas);
    r.read("premiumPieceDatas", premiumPieceDatas);
    r.read("totalLength", totalLength);
    r.read("wheelAnimation", wheelAnimation);
    r.read("wheelAnimator", wheelAnimator);
    r.read("topPin", topPin);
    r.read("bottomPin", bottomPin);
    r.read("fadeSprite", fadeSprite);
    r.read("coinRain3Seconds", coinRain3Seconds);
    r.read("coinRain7Seconds", coinRain7Seconds);
    r.read("confettiRain2Seconds", confettiRain2Seconds);
    r.read("coinIcon1", coinIcon1);
    r.read("coinIcon2", coinIcon2);
    r.read("coinIcon3", coinIcon3);
    r.read("coinIcon4", coinIcon4);
    r.read("coinIcon5", coinIcon5);
    r.read("coinIcon6", coinIcon6);
    r.read("ticketIcon1", ticketIcon1);
    r.read("ticketIcon2", ticketIcon2);
    r.read("ticketIcon3", ticketIcon3);
    r.read("premiumPriceLabel", premiumPriceLabel);
    r.read("premiumCaseBuyButton", premiumCaseBuyButton);
    r.read("premiumCaseFreeButton", premiumCaseFreeButton);
    r.read("premiumCaseTimer", premiumCaseTimer);
    r.read("premiumCaseTimeLabel", premiumCaseTimeLabel);
    r.read("fremiumCaseBuyButton", fremiumCaseBuyButton);
    r.read("fremiumCaseFreeButton", fremiumCaseFreeButton);
    r.read("fremiumCaseTimer", fremiumCaseTimer);
    r.read("fremiumCaseTimeLabel", fremiumCaseTimeLabel);
    r.read("sFreeBtn", sFreeBtn);
    r.read("sText", sText);
    r.read("gFreeBtn", gFreeBtn);
    r.read("gText", gText);
    r.read("backButton", backButton);
    r.read("closeButton", closeButton);
    r.read("allCarsOwnedCoins", allCarsOwnedCoins);
    // totalLength is the divisor in startMovement and the period of every fmod on the strip; at 0
    // the stop point and strip position would no longer be finite numbers.
    if (totalLength <= 0) r.fail("totalLength", "a strip needs a length above 0");
}

void MiniGameController::awake() {
    bindButtons(true);
    fillHooks();
}

// The wheel becomes reachable through instance() only here, so isOpen and canOpenCaseNow answer
// false until start has run. The standard strip is the default, which gives stripPosition and
// placeStrip a strip before the first case is opened.
void MiniGameController::start() {
    _instance.set(this);
    currentPieces = standartPieces;
}

void MiniGameController::onDestroy() {
    bindButtons(false);
    clearHooks();
    // Only the wheel that still holds the slot empties it; otherwise a late destroy would remove
    // the wheel that took its place.
    if (_instance.peek() == this) _instance.clear();
}

// Purchases and price changes are heard only while the component is enabled. This is why
// canOpenCaseNow also asks for isActiveAndEnabled: a disabled wheel would not receive the purchase
// event.
void MiniGameController::onEnable() {
    MenuScreens::premiumCasePurchased.add(this, &MiniGameController::openPremiumCase);
    ApplicationData::pricesChanged.add(this, &MiniGameController::updatePremiumCasePrice);
    UpdateFreeBtn();
}

void MiniGameController::onDisable() {
    MenuScreens::premiumCasePurchased.removeAll(this);
    ApplicationData::pricesChanged.removeAll(this);
}

void MiniGameController::bindButtons(bool bind) {
    bindTap(premiumCaseBuyButton, this, &MiniGameController::buttonPremiumCaseClicked, bind);
    bindTap(premiumCaseFreeButton, this, &MiniGameController::buttonPremiumCaseClicked, bind);
    bindTap(fremiumCaseBuyButton, this, &MiniGameController::buttonStandartCaseClicked, bind);
    bindTap(fremiumCaseFreeButton, this, &MiniGameController::buttonWatchAndOpenClicked, bind);
    bindTap(sFreeBtn, this, &MiniGameController::sBoxFreeBtn, bind);
    bindTap(gFreeBtn, this, &MiniGameController::gBoxFreeBtn, bind);
    // These two fields are Button handles, not GameObject handles, so they cannot go through
    // bindTap.
    for (auto [button, handler] : {std::pair{backButton, &MiniGameController::buttonBackClicked},
                                   std::pair{closeButton, &MiniGameController::buttonCloseClicked}}) {
        engine::Button* b = button.get();
        if (!b) continue;
        if (bind) b->onClick.add(this, handler);
        else b->onClick.removeAll(this);
    }
}

void MiniGameController::fillHooks() {
    hooksOwner_ = this;
    // The hooks hold a handle, not this, because they sit in a static of MenuScreens and can be
    // called after the wheel is gone.
    engine::Handle<MiniGameController> self(this);
    MenuScreens::caseWheel = {[self] {
                                  if (MiniGameController* w = self.get()) w->display();
                              },
                              [] { return isOpen(); },
                              [self] {
                                  if (MiniGameController* w = self.get()) w->hide();
                              }};
}

void MiniGameController::clearHooks() {
    // If a newer wheel has filled the hooks since, they are its own and must survive the
    // destruction of this one.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::caseWheel = {};
}

bool MiniGameController::isOpen() {
    MiniGameController* wheel = instance();
    engine::GameObject* root = wheel ? wheel->container.get() : nullptr;
    return root && root->activeInHierarchy();
}

bool MiniGameController::canOpenCaseNow() {
    MiniGameController* wheel = instance();
    return wheel && isOpen() && wheel->isActiveAndEnabled() && !wheel->isBusy;
}

// Works without a wheel in the scene: the count goes to the player's stored keys, and an existing
// wheel only refreshes its button. The stored case is later spent by gBoxFreeBtn.
void MiniGameController::keepPremiumCase() {
    const int32_t kept = PlayerKeys::read(Keys::goldCases) + 1;
    PlayerKeys::write(Keys::goldCases, kept);
    engine::Debug::Log("MiniGameController: the premium case is kept for later; " + std::to_string(kept) +
                       " stored");
    if (MiniGameController* wheel = instance()) wheel->UpdateFreeBtn();
}

// ---- Showing and closing

void MiniGameController::display() {
    UpdateFreeBtn();
    show(container, true);
    updatePremiumCasePrice();
    updatePremiumCaseButtons();
    // Must come after updatePremiumCaseButtons, which blanks the time label when no free case is
    // ready; in the other order the countdown just written would be wiped until the next refresh.
    updateFreePremiumCaseTimer();
    MenuSoundController::stopMenuMusic();
    MenuSoundController::startMiniGameMusic();
    data().setShouldDisplayTrainerForCaseOpen(false);
}

void MiniGameController::hide() {
    // A running case keeps the wheel on screen, so its payout and closing are not cut off. A
    // caller that needs the wheel to go away afterwards sets hideWhenIdle_, as
    // buttonViewCarClicked does.
    if (isBusy) return;
    MenuSoundController::stopMiniGameMusic(false);
    MenuSoundController::startMenuMusic();
    show(container, false);
}

void MiniGameController::buttonBackClicked() {
    if (isBusy) return;
    playMenuSound(AudioType::UI_CLICK);
    hide();
    // The case button locked the missions button; leaving by this button must give it back too.
    MenuScreens::call(MenuScreens::setMissionsButtonInteractable, "main menu's missions button", true);
    if (MenuController* menu = MenuController::instance()) menu->displayActiveScreen();
    MenuSoundController::startMenuMusic();
}

void MiniGameController::buttonCloseClicked() {
    MenuScreens::call(MenuScreens::setMissionsButtonInteractable, "main menu's missions button", true);
    hide();
    playMenuSound(AudioType::UI_BACK);
}

void MiniGameController::buttonViewCarClicked() {
    playMenuSound(AudioType::UI_CLICK);
    MiniGameController* wheel = instance();
    if (wheel) {
        // The closing routine the piece started still runs, so the wheel closes when it ends.
        if (wheel->isBusy) wheel->hideWhenIdle_ = true;
        else wheel->hide();
    }
    // The main screen, and its missions button, come back when the player leaves the garage.
    MenuScreens::call(MenuScreens::setMissionsButtonInteractable, "main menu's missions button", true);
    // displayResult stores the bike here when a bike piece pays out a bike. With nothing stored,
    // the garage is not opened.
    if (unlockedCarModel) rewards::showBikeInGarage(unlockedCarModel->model);
}

// ---- Opening a case

void MiniGameController::open(bool premium) {
    // Set before the start delay, so a second tap during that half second is refused instead of
    // starting another spin.
    isBusy = true;
    isPremiumCase = premium;
    engine::Handle<engine::RectTransform> shown = premium ? premiumPieces : standartPieces;
    engine::Handle<engine::RectTransform> other = premium ? standartPieces : premiumPieces;
    if (engine::RectTransform* s = shown.get()) s->gameObject()->SetActive(true);
    if (engine::RectTransform* o = other.get()) o->gameObject()->SetActive(false);
    // startMovement, update and closing all work on currentPieces, so it has to point at the
    // chosen strip before the delayed start fires.
    currentPieces = shown;
    playAnimation(wheelAnimator, premium ? "premiumCaseOpen" : "standartCaseOpen");
    startRoutine(startAfter(kSpinStartDelay));
}

engine::Routine MiniGameController::startAfter(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    startMovement();
}

void MiniGameController::openFremiumCase() {
    if (isBusy) return;
    open(false);
}

void MiniGameController::openPremiumCase() {
    if (isBusy) return;
    open(true);
}

void MiniGameController::buttonStandartCaseClicked() {
    // Logged ahead of the busy check, so taps made while a case is running are counted as well.
    OrvelSDK::commonLog("normal_box", "");
    if (isBusy) return;
    playMenuSound(AudioType::UI_CLICK);
    DataController& d = data();
    if (d.tickets() > 0) {
        // The ticket is taken as the case opens, not when the reward is paid. The busy check above
        // keeps a tap during a run from costing one.
        d.setTickets(d.tickets() - 1);
        open(false);
        return;
    }
    PopupController::display(term("warning"), term("noticketsleft"));
    PopupController::addButton(term("cancel"), nullptr, PopupButtonColor::GRAY);
    // The popup's callback goes through a handle because the wheel may be destroyed while the
    // popup is still up.
    engine::Handle<MiniGameController> self(this);
    PopupController::addButton(term("buy"), [self] {
        if (MiniGameController* w = self.get()) w->buttonBuyTicketsClicked();
    }, PopupButtonColor::YELLOW);
    placeStrip(0);
}

void MiniGameController::buttonBuyTicketsClicked() {
    playMenuSound(AudioType::UI_CLICK);
    MenuScreens::call(MenuScreens::displayStore, "store", StoreTypes::Ticket);
}

void MiniGameController::buttonPremiumCaseClicked() {
    if (isBusy) return;
    playMenuSound(AudioType::UI_CLICK);
    DataController& d = data();
    const int32_t vip = d.playerVipLevel();
    if (freePremiumCaseReady && vip > 0) {
        const int64_t now = engine::Clock::localNow();
        // The wait shrinks with the VIP level, in whole minutes: level 3 gives 1440 / 3 = 480
        // minutes, or 28800 seconds, and level 7 gives 205 minutes with the fraction dropped. The
        // vip > 0 test above also guards this division. Clock::localNow is used here and in
        // updateFreePremiumCaseTimer, and the two must stay on the same clock.
        d.setNextFreePremiumCaseDate(engine::DateTime::fromSeconds(now + int64_t{kFreeCaseMinutes / vip} * 60));
        freePremiumCaseReady = false;
        openPremiumCase();
        return;
    }
    // Nothing opens here; openPremiumCase runs when the premiumCasePurchased event arrives.
    MenuScreens::call(MenuScreens::buyPremiumCase, "store's premium case");
}

void MiniGameController::sBoxFreeBtn() {
    if (isBusy) return;
    // The stored case is spent before the spin begins, and the refresh that follows hides the
    // button once the count reaches 0.
    PlayerKeys::write(Keys::silverCases, PlayerKeys::read(Keys::silverCases) - 1);
    UpdateFreeBtn();
    playMenuSound(AudioType::UI_CLICK);
    open(false);
}

void MiniGameController::gBoxFreeBtn() {
    if (isBusy) return;
    PlayerKeys::write(Keys::goldCases, PlayerKeys::read(Keys::goldCases) - 1);
    UpdateFreeBtn();
    playMenuSound(AudioType::UI_CLICK);
    open(true);
}

void MiniGameController::buttonWatchAndOpenClicked() {
    playMenuSound(AudioType::UI_CLICK);
    AdDisplay::displayRewarded(AdRequestMenu::BonusCoinStore);
}

// ---- Buttons and labels

void MiniGameController::UpdateFreeBtn() {
    // The label is written only for a count above 0, since the button is hidden otherwise; a count
    // of 3 reads "X3".
    auto refresh = [](const engine::Handle<engine::GameObject>& button, const engine::Handle<engine::Text>& label,
                      int32_t count) {
        show(button, count > 0);
        if (count > 0) setText(label, "X" + std::to_string(count));
    };
    refresh(sFreeBtn, sText, PlayerKeys::read(Keys::silverCases));
    refresh(gFreeBtn, gText, PlayerKeys::read(Keys::goldCases));
}

void MiniGameController::updatePremiumCasePrice() { setText(premiumPriceLabel, kPremiumPrice + term("buy")); }

void MiniGameController::updateFreePremiumCaseTimer() {
    const int64_t span = data().nextFreePremiumCaseDate().toSeconds() - engine::Clock::localNow();
    if (span > 0) {
        setText(premiumCaseTimeLabel, rewards::countdown(span));
        return;
    }
    // Ready means only that the wait is over, and it can become true for a player without VIP. The
    // button update and the click handler therefore both test the VIP level too.
    freePremiumCaseReady = true;
    updatePremiumCaseButtons();
}

void MiniGameController::updatePremiumCaseButtons() {
    const bool vip = data().playerVipLevel() > 0;
    if (freePremiumCaseReady && vip) {
        // Ready: the free button stands in for the buy button and the timer says so.
        setText(premiumCaseTimeLabel, term("free"));
        show(premiumCaseBuyButton, false);
        show(premiumCaseFreeButton, true);
        show(premiumCaseTimer, true);
        return;
    }
    setText(premiumCaseTimeLabel, "");
    show(premiumCaseBuyButton, true);
    show(premiumCaseFreeButton, false);
    show(premiumCaseTimer, vip);
}

// ---- The spin

const MiniGamePieceData* MiniGameController::pickEntry(const std::vector<MiniGamePieceData>& table) {
    // Each entry is listed realCount times, so a uniform index gives a weighted pick: weights 5, 3
    // and 2 make a list of 10, and indices 5 to 7 fall on the second entry, a chance of 3 in 10.
    // An entry with weight 0 or less is never picked. The result points into the table, which must
    // not change while it is in use.
    std::vector<const MiniGamePieceData*> list;
    for (const MiniGamePieceData& entry : table)
        for (int32_t i = 0; i < entry.realCount; ++i) list.push_back(&entry);
    if (list.empty()) return nullptr;
    return list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
}

MiniGamePiece* MiniGameController::chooseWinningPiece(const std::vector<MiniGamePieceData>& table) {
    const MiniGamePieceData* picked = pickEntry(table);
    std::vector<MiniGamePiece*> pieces;
    gameObject()->GetComponentsInChildren(pieces);
    const int n = static_cast<int>(pieces.size());
    // A shuffle that swaps each place with itself or a later one, so that when several pieces
    // carry the same reward, the first match below is a random one of them and not the same piece
    // each time.
    for (int j = 0; j < n; ++j) std::swap(pieces[static_cast<size_t>(j)], pieces[static_cast<size_t>(engine::Random::Range(j, n))]);
    if (!picked) return nullptr;
    for (MiniGamePiece* piece : pieces)
        if (piece->data.type == picked->type && piece->data.amount == picked->amount) return piece;
    return nullptr;
}

void MiniGameController::startMovement() {
    isSpining = true;
    hasStartedSpinning = engine::Time::time();
    totalSpinDuration = engine::Random::Range(kMinSpinSeconds, kMaxSpinSeconds);
    spinEndTime = hasStartedSpinning + totalSpinDuration;
    MiniGamePiece* winner = chooseWinningPiece(isPremiumCase ? premiumPieceDatas : standartPieceDatas);
    if (!winner) {
        // The table has no weight, or the strip no piece for the reward picked: the strip still
        // stops on a piece, whose reward is paid.
        std::vector<MiniGamePiece*> pieces;
        if (engine::RectTransform* strip = currentPieces.get()) strip->gameObject()->GetComponentsInChildren(pieces);
        engine::Debug::LogWarning(std::string("MiniGameController: no piece on the ") +
                                  (isPremiumCase ? "premium" : "standard") + " strip for the reward picked" +
                                  (pieces.empty() ? "" : "; it stops on the strip's first piece"));
        winner = pieces.empty() ? nullptr : pieces.front();
    }
    winningPiece.reset(winner);
    // The last spin's piece must not be paid again if the pin enters no piece this time.
    activePiece.reset();
    // Forgetting the piece under the pin makes followPin treat it as newly entered, so it is
    // announced even if the strip starts on it.
    insidePiece_.reset();
    startPos = stripPosition();
    // The stop point lies from 94 units before to 120 units after the middle of the winner, so the
    // strip does not always halt at the same spot on a piece.
    const float r = engine::Random::Range(kMinStopOffset, kMaxStopOffset);
    const float x = winner ? winner->stripX() : 0.0f;
    // Whole periods are added so the strip travels far without changing which point ends under the
    // pin. With a length of 3000, a winner at 600 and an offset of 50, floor(10000 / 3000) = 3
    // periods give 9000 + 650 = 9650.
    finalPos = r + x + totalLength * std::floor(kTravel / totalLength);
    data().setMiniGameSpinCount(data().miniGameSpinCount() + 1);
}

float MiniGameController::stripPosition() const {
    engine::RectTransform* strip = currentPieces.get();
    return strip ? strip->anchoredPosition.x : 0.0f;
}

void MiniGameController::placeStrip(float x) {
    if (engine::RectTransform* strip = currentPieces.get()) strip->anchoredPosition.x = x;
}

void MiniGameController::update() {
    if (!isSpining) {
        // The countdown is refreshed about once a second, and only while no case is moving or
        // paying and a VIP player is still waiting.
        if (!freePremiumCaseReady && data().playerVipLevel() > 0 && engine::Time::time() - lastTimerUpdate > 1) {
            lastTimerUpdate = engine::Time::time();
            updateFreePremiumCaseTimer();
        }
        return;
    }
    const float now = engine::Time::time();
    const bool spinning = hasStartedSpinning > 0;
    if (spinning && now < spinEndTime) {
        const float t = (now - hasStartedSpinning) / totalSpinDuration;
        const float c = wheelAnimation.Evaluate(t);
        const float before = stripPosition();
        // A curve value of 0 leaves the strip at startPos and 1 brings it to -finalPos. For a
        // finalPos of 9650 and a length of 3000, fmod keeps the sign and gives -650, which
        // followPin reads as point 650 under the pin.
        placeStrip(std::fmod(startPos - c * (startPos + finalPos), totalLength));
        const float dt = engine::Time::deltaTime();
        // The strip moves towards lower x, so the difference is taken as before minus after to
        // make forward speed positive. A frame with no elapsed time keeps the last speed and
        // avoids a division by 0.
        if (dt > 0) currentWheelVelocity = (before - stripPosition()) / dt;
        followPin();
    } else if (spinning) {
        // Zeroed first, so the next update no longer counts as spinning and displayResult is
        // started once. isSpining stays true until closing ends.
        hasStartedSpinning = 0;
        startRoutine(displayResult());
    }
    if (spinning) tick();
    mirrorPin();
}

// The pin stands at the strip's home; the strip point under it is the strip's offset reversed,
// within one period.
void MiniGameController::followPin() {
    float under = std::fmod(-stripPosition(), totalLength);
    // fmod keeps the sign of its first argument, so a strip at a positive offset gives a negative
    // point; one period is added to bring it into the range of the pieces' places.
    if (under < 0) under += totalLength;
    std::vector<MiniGamePiece*> pieces;
    if (engine::RectTransform* strip = currentPieces.get()) strip->gameObject()->GetComponentsInChildren(pieces);
    MiniGamePiece* inside = nullptr;
    float toEdge = 0;
    for (MiniGamePiece* piece : pieces) {
        const float half = piece->triggerWidth() / 2;
        const float from = piece->stripX() - half;
        // The near edge belongs to the piece and the far edge does not, so a point shared by two
        // adjoining pieces matches only one.
        if (under >= from && under < from + 2 * half) {
            inside = piece;
            toEdge = from + 2 * half - under;
            break;
        }
    }
    // The piece is told only when the pin crosses into it, not on each frame it stays there.
    // Entering is what makes it the active piece, which displayResult pays.
    if (inside && inside != insidePiece_.get()) inside->onTriggerEnter2D();
    insidePiece_.reset(inside);
    // The next piece's edge pushes the pin back as it comes; past the edge it springs upright.
    float lean = 0;
    // The lean grows from 0 at 60 units from the edge to nearly 40 degrees at the edge: 30 units
    // away it is 20 degrees, set as an angle of 340.
    if (inside && toEdge < kPinReach) lean = kPinLeanDegrees * (1 - toEdge / kPinReach);
    if (engine::GameObject* pin = topPin.get()) pin->transform().setLocalEulerAngles({0, 0, lean > 0 ? 360 - lean : 0});
}

void MiniGameController::tick() {
    const float now = engine::Time::time();
    // A slow wheel ticks from the pin's own swing, a fast one from a timer, because at speed the
    // pin may pass edges between frames.
    if (currentWheelVelocity < kFastWheel) {
        engine::GameObject* pin = topPin.get();
        float a = pin ? pin->transform().localEulerAngles().z : 0.0f;
        a = std::fmod(a, 360.0f);
        if (a < 0) a += 360;
        // Leaning more than 10 degrees, an angle below 350, arms the tick, and springing upright
        // fires it. The flag allows one sound for each swing.
        if (!topPinShouldSound && a > 200 && a < 350) {
            topPinShouldSound = true;
        } else if (topPinShouldSound && (a < 20 || a > 350)) {
            playMenuSound(AudioType::UI_MINIGAMETICK);
            topPinShouldSound = false;
        }
        return;
    }
    if (nextPinSoundTime < now) {
        playMenuSound(AudioType::UI_MINIGAMETICK);
        // The pause shrinks as the wheel speeds up: at 2343 units a second it is 234.3 / 2343 =
        // 0.1 seconds.
        nextPinSoundTime = now + kTickSpacing / currentWheelVelocity;
    }
}

// The bottom pin takes its whole pose from the top one, so only the top pin is ever animated. A
// top pin at height 150 turned to 340 puts the bottom one at -150, turned to -340, which is the
// same as 20.
void MiniGameController::mirrorPin() {
    engine::GameObject* top = topPin.get();
    engine::GameObject* bottom = bottomPin.get();
    if (!top || !bottom) return;
    const engine::Vector3 p = top->transform().localPosition();
    bottom->transform().setLocalPosition({p.x, -p.y, p.z});
    bottom->transform().setLocalEulerAngles(-top->transform().localEulerAngles());
    bottom->transform().setLocalScale(-top->transform().localScale());
}

// ---- The result and the closing

CarData* MiniGameController::getNextLockedCar() {
    ApplicationData* app = ApplicationData::instance();
    if (!app || app->cars.empty()) return nullptr;
    for (CarData& car : app->cars)
        if (!car.isPurchased()) return &car;
    // With every bike owned the last one is still returned, so callers must check isPurchased
    // again before granting it. The pointer leads into the catalogue itself.
    return &app->cars.back();
}

engine::Routine MiniGameController::displayResult() {
    MenuSoundController::stopMiniGameMusic(true);
    hasStartedSpinning = 0;
    co_await engine::WaitForSeconds{kResultDelay};
    if (engine::Image* fade = fadeSprite.get()) {
        fade->setEnabled(true);
        fade->color = {1, 1, 1, 0};
    }
    // The piece under the pin is paid; one that is gone or on the other strip gives way to the
    // piece the pick chose.
    MiniGamePiece* piece = activePiece.get();
    engine::RectTransform* strip = currentPieces.get();
    if (!piece || !strip || piece->gameObject()->parent() != strip->gameObject() ||
        !piece->gameObject()->activeInHierarchy()) {
        // The warning is for a piece that does not belong to the shown strip, or for having no
        // winner to fall back on. When the pin simply entered no piece, the winner is paid without
        // a message.
        if (piece || !winningPiece) engine::Debug::LogWarning("MiniGameController: the pin rests on no piece of this strip; the piece picked is paid");
        piece = winningPiece.get();
    }
    if (!piece) {
        engine::Debug::LogError("MiniGameController: this strip has no piece to pay; the case closes empty");
        // With no piece on show, nothing else would start the closing, and isBusy would stay set
        // and block every later case.
        startRoutine(closing(true));
        co_return;
    }
    activePiece.reset(piece);
    piece->scaleAndDisplay();
    if (engine::GameObject* particles = piece->data.particleGO.get()) particles->SetActive(true);
    DataController& d = data();
    switch (piece->data.type) {
        case MiniGamePieceType::CAR: {
            CarData* car = getNextLockedCar();
            if (car && !car->isPurchased()) {
                // A copy is kept, not a pointer into the catalogue, because the garage button
                // reads it after this routine has ended.
                unlockedCarModel = *car;
                d.setCarPurchased(car->model, true);
                d.setLastSelectedCarModel(car->model);
            } else {
                // Every bike is owned: a bike would add nothing, so the piece pays coins.
                unlockedCarModel.reset();
                setText(piece->text, engine::Culture::groupedInt(allCarsOwnedCoins));
                SharedMenusController::coinChangeAnimationDuration = piece->data.waitDuration;
                d.addCoins(allCarsOwnedCoins, CoinTransactionType::MINIGAME);
            }
            break;
        }
        case MiniGamePieceType::TICKET:
            d.setTickets(d.tickets() + piece->data.amount);
            break;
        case MiniGamePieceType::COIN:
            SharedMenusController::coinChangeAnimationDuration = piece->data.waitDuration;
            d.addCoins(piece->data.amount, CoinTransactionType::MINIGAME);
            break;
    }
    const float start = engine::Time::time();
    for (float elapsed = 0; elapsed < kFadeSeconds; elapsed = engine::Time::time() - start) {
        // Elapsed seconds serve directly as the alpha, so the screen darkens to about 0.5 in half
        // a second, the value kFadeAlpha from which closing fades back. Changing one of the two
        // constants alone would make the fade jump.
        if (engine::Image* fade = fadeSprite.get()) fade->color = {0, 0, 0, elapsed};
        co_await engine::NextFrame{};
    }
}

void MiniGameController::fadeOutBG(bool startMusic) {
    MiniGameController* wheel = instance();
    if (!wheel) {
        engine::Debug::LogWarning("MiniGameController: no case wheel in this scene to close");
        return;
    }
    // The routine is started on the wheel, not on the caller, so static callers need no reference
    // to it.
    wheel->startRoutine(wheel->closing(startMusic));
}

engine::Routine MiniGameController::closing(bool startMusic) {
    const float start = engine::Time::time();
    for (float elapsed = 0; elapsed < kFadeSeconds; elapsed = engine::Time::time() - start) {
        if (engine::Image* fade = fadeSprite.get()) fade->color = {0, 0, 0, kFadeAlpha - elapsed};
        co_await engine::NextFrame{};
    }
    if (engine::Image* fade = fadeSprite.get()) fade->setEnabled(false);
    if (engine::RectTransform* strip = currentPieces.get()) {
        engine::Handle<engine::RectTransform> moved(strip);
        const engine::Vector2 from = strip->anchoredPosition;
        engine::Tween::run(this, kFadeSeconds, engine::Ease::InOutCirc, [moved, from](float k) {
            // The strip glides from where it stopped to offset 0, so the next spin starts from
            // home: from -650 it is at -325 when k is 0.5. The handle guards against the strip
            // being destroyed midway.
            if (engine::RectTransform* s = moved.get()) s->anchoredPosition = from * (1 - k);
        });
    }
    // Lasts as long as the glide, so the closing animation begins with the strip already home.
    co_await engine::WaitForSeconds{kFadeSeconds};
    for (const auto* rain : {&coinRain3Seconds, &coinRain7Seconds, &confettiRain2Seconds}) show(*rain, false);
    if (isPremiumCase) {
        playAnimation(wheelAnimator, "premiumCaseClose");
        // A free premium case cleared its ready flag when it opened, so the buy button has to
        // replace the free one now.
        updatePremiumCaseButtons();
    } else {
        playAnimation(wheelAnimator, "standartCaseClose");
    }
    co_await engine::WaitForSeconds{kFadeSeconds};
    // Cleared only after the closing animation has had its time, so no new case can open over it.
    // It must also precede the hide call below, which does nothing while the wheel is busy.
    isBusy = false;
    isSpining = false;
    if (startMusic) MenuSoundController::startMiniGameMusic();
    // Comes after the music start because hide stops the wheel's music and brings back the menu's;
    // the other way round, the wheel's music would start on a hidden wheel.
    if (hideWhenIdle_) {
        hideWhenIdle_ = false;
        hide();
    }
}
