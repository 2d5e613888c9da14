/*
 * Runs the timed continue offer, using the component's enabled flag as the open state. The race
 * reaches it through two RaceHooks functions set in awake; display opens the panel and starts the
 * countdown, and update counts it down. The offer ends by a decline or timeout, by tickets, or by
 * a watched video, and each of these paths calls hide before it hands the outcome to the
 * GameController. Video answers arrive later through a handle, so they check that the offer is
 * still open before acting.
 */
#include "race_ui/ExtraLifeUIController.h"

#include <string>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "platform/Animation.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "race/GameController.h"
#include "race/RaceHooks.h"
#include "race_ui/RacingUIController.h"
#include "services/AdVedioCallBack.h"
#include "services/OrvelSDK.h"

VANTORIA_REGISTER_COMPONENT(ExtraLifeUIController);

namespace {
// The constant exists for its initializer, which registers the reset while the program loads.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { ExtraLifeUIController::resetStatics(); });
    return true;
}();

void setShown(const engine::Handle<engine::GameObject>& target, bool shown) {
    if (engine::GameObject* g = target.get()) g->SetActive(shown);
}

engine::Button* buttonOf(const engine::Handle<engine::GameObject>& target) {
    engine::GameObject* g = target.get();
    return g ? g->GetComponent<engine::Button>() : nullptr;
}
}  // namespace

void ExtraLifeUIController::resetStatics() {
    timerDuration = kOpenSeconds;
    displayTicketStore = nullptr;
    // Listeners and store callbacks from the old run would otherwise carry over into the next one.
    storeTicketPurchased.clear();
    hookOwner_ = nullptr;
    _instance.clear();
}

bool ExtraLifeUIController::isOpen() {
    ExtraLifeUIController* offer = instance();
    return offer && offer->enabled();
}

void ExtraLifeUIController::readFields(engine::FieldReader& r) {
    r.read("animator", animator);
    r.read("timerProgressFG", timerProgressFG);
    r.read("messageLabel", messageLabel);
    r.read("skipWithAdButton", skipWithAdButton);
    r.read("skipWithTicketButton", skipWithTicketButton);
    r.read("ticketLabel", ticketLabel);
    r.read("lifeIcon", lifeIcon);
    r.read("skipIcon", skipIcon);
    r.read("cancelButton", cancelButton);
}

void ExtraLifeUIController::awake() {
    _instance.set(this);
    // Fills the race controller's link only when it is empty, so a link that is already set stays.
    if (GameController* race = GameController::instance())
        if (!race->extraLifeUIController) race->extraLifeUIController.reset(this);
    bindButtons(true);
    // The newest instance to wake owns the hooks. The lambdas hold a handle rather than this, so a
    // hook called after the panel is gone does nothing.
    hookOwner_ = this;
    engine::Handle<ExtraLifeUIController> self(this);
    RaceHooks::displayContinueOffer = [self](bool skipRace) {
        if (ExtraLifeUIController* offer = self.get()) offer->display(skipRace);
    };
    RaceHooks::isContinueOfferOpen = [self] {
        ExtraLifeUIController* offer = self.get();
        return offer && offer->enabled();
    };
}

void ExtraLifeUIController::onDestroy() {
    bindButtons(false);
    videos_.dropAll();
    storeTicketPurchased.removeAll(this);
    // If a newer panel has taken the hooks over, clearing them here would cut the race off from
    // that one.
    if (hookOwner_ != this) return;
    hookOwner_ = nullptr;
    RaceHooks::displayContinueOffer = nullptr;
    RaceHooks::isContinueOfferOpen = nullptr;
}

void ExtraLifeUIController::bindButtons(bool bind) {
    // Makes repeated calls harmless; adding the handlers twice would run each click twice.
    if (bind == buttonsBound_) return;
    buttonsBound_ = bind;
    engine::Button* ad = buttonOf(skipWithAdButton);
    engine::Button* ticket = buttonOf(skipWithTicketButton);
    engine::Button* cancel = cancelButton.get();
    if (!bind) {
        for (engine::Button* b : {ad, ticket, cancel})
            if (b) b->onClick.removeAll(this);
        return;
    }
    if (ad) ad->onClick.add(this, &ExtraLifeUIController::buttonContinueWithAdClicked);
    if (ticket) ticket->onClick.add(this, &ExtraLifeUIController::buttonContinueWithTicketClicked);
    if (cancel) cancel->onClick.add(this, &ExtraLifeUIController::buttonCancelClicked);
}

// Listens only while the offer is open, so a ticket purchase made at other times does not touch
// the countdown.
void ExtraLifeUIController::onEnable() { storeTicketPurchased.add(this, &ExtraLifeUIController::ticketPurchased); }

void ExtraLifeUIController::onDisable() {
    storeTicketPurchased.remove(this, &ExtraLifeUIController::ticketPurchased);
    // The receiver outlives the scene; a closed offer has nothing left to sell.
    videos_.dropAll();
}

void ExtraLifeUIController::display(bool skipRace) {
    // Each opening shows the video button and hides the ticket button, whatever the previous offer
    // left behind.
    setShown(skipWithAdButton, true);
    setShown(skipWithTicketButton, false);
    isRace = skipRace;
    if (engine::Text* label = messageLabel.get()) label->text = ApplicationData::term(skipRace ? "skipraceconfirm" : "secondchance");
    setEnabled(true);
    // Both values are set again because a ticket purchase in an earlier offer may have left
    // timerDuration at 8.
    timerDuration = kOpenSeconds;
    timerLeft = kOpenSeconds;
    if (engine::Animation* a = animator.get()) a->Play("extraLifeAppear");
}

void ExtraLifeUIController::hide() {
    // Undoes the freeze that opening the ticket store sets, so every way of closing the offer lets
    // the race move again.
    engine::Time::setTimeScale(1);
    setEnabled(false);
    if (engine::Animation* a = animator.get()) a->Play("extraLifeDisappear");
}

void ExtraLifeUIController::update() {
    // Running out of time counts as a decline. The cancel disables the component through hide,
    // which keeps this branch from firing again.
    if (timerLeft <= 0) {
        buttonCancelClicked();
        return;
    }
    // The ring shows the share left: 3 of 6 seconds fills half.
    if (engine::Image* fg = timerProgressFG.get()) fg->fillAmount = timerLeft / timerDuration;
    timerLeft -= engine::Time::deltaTime();
}

void ExtraLifeUIController::buttonCancelClicked() {
    hide();
    GameController* race = GameController::instance();
    if (!race) {
        engine::Debug::LogWarning("ExtraLifeUIController: no race controller; the declined offer ends nothing");
        return;
    }
    if (isRace) race->displayRaceEnd(false);
    else race->endGame();
}

void ExtraLifeUIController::buttonContinueWithTicketClicked() {
    // A skip costs 5 tickets and a second chance 1. The balance is only compared here; a player
    // with 4 who wants a skip is sent to the store, and the offer stays open behind it.
    const int32_t price = isRace ? kSkipPrice : kSecondChancePrice;
    if (DataController::instance()->tickets() < price) {
        if (!displayTicketStore) {
            // Freezing the race with no store to close would leave it frozen for good.
            engine::Debug::LogWarning("ExtraLifeUIController: no store in this scene; the ticket offer stays as it was");
            return;
        }
        engine::Time::setTimeScale(0);
        displayTicketStore();
        return;
    }
    hide();
    if (GameController* race = GameController::instance()) race->playerContinuesWithTicket(isRace);
    else engine::Debug::LogWarning("ExtraLifeUIController: no race controller; no tickets were taken");
}

void ExtraLifeUIController::ticketPurchased() {
    // Restarts the countdown at 8 seconds after a purchase. Setting both values keeps the ring
    // full at the restart; timerLeft alone would give 8 / 6.
    timerDuration = kAfterPurchaseSeconds;
    timerLeft = kAfterPurchaseSeconds;
}

void ExtraLifeUIController::buttonContinueWithAdClicked() {
    if (!AdVedioCallBack::GetinstanceCallBack()) {
        engine::Debug::LogError("ExtraLifeUIController: no rewarded-video receiver; the offer stays open");
        return;
    }
    // The offer asked for stays the one paid, and a second tap before the answer asks nothing.
    const bool skip = isRace;
    const int32_t video = skip ? kSkipVideo : kSecondChanceVideo;
    engine::Handle<ExtraLifeUIController> self(this);
    // The answer may come after the panel is destroyed, so the callback looks it up through the
    // handle. The log entry below is written only when askVideo returns true.
    if (!videos_.askVideo(video, [self, skip](bool watched) {
            ExtraLifeUIController* offer = self.get();
            if (!offer) return;
            if (skip) offer->Skip(watched);
            else offer->ContinueGame(watched);
        }))
        return;
    OrvelSDK::commonLog(skip ? "resurgence_video" : "skip_game", "");
}

bool ExtraLifeUIController::offerStillOpen() const {
    if (enabled()) return true;
    // The run or race already ended; a reward now would act on a finished race.
    engine::Debug::LogWarning("ExtraLifeUIController: a video answer came after the offer closed and was ignored");
    return false;
}

void ExtraLifeUIController::Skip(bool isTrue) {
    // An unfinished video changes nothing: the panel stays open and its countdown goes on.
    if (!offerStillOpen() || !isTrue) return;
    hide();
    // The race-end step as for a ticket skip, so the race stops and the HUD goes.
    if (GameController* race = GameController::instance()) race->displayRaceEnd(true);
    else if (RacingUIController* standings = RacingUIController::instance()) standings->displayRaceEnd(true);
}

void ExtraLifeUIController::ContinueGame(bool isTrue) {
    if (!offerStillOpen() || !isTrue) return;
    // Counts the continue before the panel closes and the race controller takes over.
    GameController::ticketContinueCount += 1;
    hide();
    if (GameController* race = GameController::instance()) race->test();
}
