#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/CarData.h"
#include "core/PlayerKeys.h"
#include "economy/MiniGameCell.h"
#include "platform/AnimationCurve.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace engine {
class Animation;
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace engine

// The case wheel: a strip of reward pieces scrolls past a pin for 11 to 14 seconds and stops on
// the piece the reward table picked by weight before the spin; that piece is then shown large
// and paid. A standard case costs a ticket, a premium case is bought in the store or free for a
// VIP player once a period, and stored cases from the login calendar open for nothing.
class MiniGameController final : public engine::Component {
public:
    static constexpr float kSpinStartDelay = 0.5f;
    static constexpr float kMinSpinSeconds = 11;
    static constexpr float kMaxSpinSeconds = 14;
    static constexpr float kMinStopOffset = -94;
    static constexpr float kMaxStopOffset = 120;
    static constexpr float kTravel = 10000;
    static constexpr float kResultDelay = 0.1f;
    static constexpr float kFadeSeconds = 0.5f;
    static constexpr float kFadeAlpha = 0.5f;
    static constexpr float kFastWheel = 500;
    static constexpr float kTickSpacing = 234.3f;
    static constexpr int32_t kFreeCaseMinutes = 1440;
    // The pin leans back as a piece's edge pushes it, this far at most, from this far away.
    static constexpr float kPinLeanDegrees = 40;
    static constexpr float kPinReach = 60;
    static constexpr const char* kPremiumPrice = "$1.19 ";

    struct Keys {
        // Cases stored by the login calendar's doubled claims.
        static constexpr PlayerKeys::PrefKey<int32_t> silverCases{"DT_SILVERCASE", 0};
        static constexpr PlayerKeys::PrefKey<int32_t> goldCases{"DT_GOLDCASE", 0};
    };

    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::RectTransform> standartPieces;
    engine::Handle<engine::RectTransform> premiumPieces;
    std::vector<MiniGamePieceData> standartPieceDatas;
    std::vector<MiniGamePieceData> premiumPieceDatas;
    float totalLength = 0;
    AnimationCurve wheelAnimation;
    engine::Handle<engine::Animation> wheelAnimator;
    engine::Handle<engine::GameObject> topPin;
    engine::Handle<engine::GameObject> bottomPin;
    engine::Handle<engine::Image> fadeSprite;
    engine::Handle<engine::GameObject> coinRain3Seconds;
    engine::Handle<engine::GameObject> coinRain7Seconds;
    engine::Handle<engine::GameObject> confettiRain2Seconds;
    engine::ResourcePath coinIcon1, coinIcon2, coinIcon3, coinIcon4, coinIcon5, coinIcon6;
    engine::ResourcePath ticketIcon1, ticketIcon2, ticketIcon3;
    engine::Handle<engine::Text> premiumPriceLabel;
    engine::Handle<engine::GameObject> premiumCaseBuyButton;
    engine::Handle<engine::GameObject> premiumCaseFreeButton;
    engine::Handle<engine::GameObject> premiumCaseTimer;
    engine::Handle<engine::Text> premiumCaseTimeLabel;
    engine::Handle<engine::GameObject> fremiumCaseBuyButton;
    engine::Handle<engine::GameObject> fremiumCaseFreeButton;
    engine::Handle<engine::GameObject> fremiumCaseTimer;
    engine::Handle<engine::Text> fremiumCaseTimeLabel;
    engine::Handle<engine::GameObject> sFreeBtn;
    engine::Handle<engine::Text> sText;
    engine::Handle<engine::GameObject> gFreeBtn;
    engine::Handle<engine::Text> gText;
    engine::Handle<engine::Button> standartCaseButton;
    engine::Handle<engine::Button> backButton;
    engine::Handle<engine::Button> closeButton;
    // Coins a bike piece pays when every bike is owned already.
    int32_t allCarsOwnedCoins = 25000;

    engine::Handle<engine::RectTransform> currentPieces;
    bool isPremiumCase = false;
    bool isBusy = false;
    float hasStartedSpinning = 0;
    float totalSpinDuration = 0;
    float spinEndTime = 0;
    float startPos = 0;
    float finalPos = 0;
    engine::Handle<MiniGamePiece> winningPiece;
    float currentWheelVelocity = 0;
    bool topPinShouldSound = false;
    float nextPinSoundTime = 0;
    bool freePremiumCaseReady = false;
    bool freeFremiumCaseReady = false;
    float lastTimerUpdate = 0;

    static inline bool isSpining = false;
    static inline engine::Handle<MiniGamePiece> activePiece;
    static inline std::optional<CarData> unlockedCarModel;

    static MiniGameController* instance() { return _instance.get(); }
    static bool isOpen();
    // Whether a case bought now can open on screen: the wheel shows and runs no case.
    static bool canOpenCaseNow();
    // A bought premium case that cannot open now is kept for the stored-case button.
    static void keepPremiumCase();
    static void resetStatics();

    void display();
    void hide();
    void buttonBackClicked();
    void buttonCloseClicked();
    void buttonStandartCaseClicked();
    void buttonPremiumCaseClicked();
    void sBoxFreeBtn();
    void gBoxFreeBtn();
    void buttonWatchAndOpenClicked();
    void buttonBuyTicketsClicked();
    void openFremiumCase();
    void openPremiumCase();
    void openFremiumCaseFromDailyLoginBonus() { openFremiumCase(); }
    void openPremiumCaseFromDailyLoginBonus() { openPremiumCase(); }
    static void fadeOutBG(bool startMusic);
    static void buttonViewCarClicked();

    void UpdateFreeBtn();
    void updatePremiumCasePrice();
    void updateFreePremiumCaseTimer();
    void updatePremiumCaseButtons();
    void startMovement();
    // A piece of the shown strip for an entry picked by weight from the table; none when the
    // table has no weight or the strip no piece of that reward.
    MiniGamePiece* chooseWinningPiece(const std::vector<MiniGamePieceData>& table);
    // The first bike not owned, else the last of the catalogue; none without a catalogue.
    static CarData* getNextLockedCar();
    // The table entry a spin picks for a uniform draw in [0, total weight).
    static const MiniGamePieceData* pickEntry(const std::vector<MiniGamePieceData>& table);

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void update() override;

private:
    void open(bool premium);
    void placeStrip(float x);
    float stripPosition() const;
    void followPin();
    void tick();
    void mirrorPin();
    void bindButtons(bool bind);
    void fillHooks();
    void clearHooks();
    engine::Routine displayResult();
    engine::Routine closing(bool startMusic);
    engine::Routine startAfter(float seconds);

    engine::Handle<MiniGamePiece> insidePiece_;
    // The garage path asked to close while the closing routine ran; it closes when that ends.
    bool hideWhenIdle_ = false;
    static inline const MiniGameController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<MiniGameController> _instance;
};
