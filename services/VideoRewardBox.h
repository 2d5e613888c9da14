#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/PlayerKeys.h"
#include "platform/Object.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "services/PendingRequests.h"

// The video reward box of the main menu: a box button that opens once every 5 minutes, and a
// panel with two face-down cards. The left card's coins are free; a rewarded video (AD id 8)
// pays both cards.

// Durations in 100-nanosecond ticks, the unit the box's stored begin time is written in.
using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;

// The panel's card animator: the bool parameters a front end turns into the card flips.
class CardAnimator final : public engine::Component {
public:
    void SetBool(const std::string& name, bool value) { bools_[name] = value; }
    // False for a parameter never set.
    bool GetBool(const std::string& name) const;

private:
    std::map<std::string, bool> bools_;
};

class AdboxPanle;

// On the box button's object: the button and its cooldown count-down.
class ADBoxcontroller final : public engine::Component {
public:
    struct Keys {
        // The local time the box was last opened, as decimal ticks since 0001-01-01.
        static constexpr PlayerKeys::PrefKey<PlayerKeys::Text> ADboxBegainTime{"ADboxBegainTime", {"0"}};
    };
    static constexpr Ticks kCooldown = std::chrono::duration_cast<Ticks>(std::chrono::minutes(5));
    // Ticks from 0001-01-01 to 1970-01-01.
    static constexpr int64_t kUnixEpochTicks = 621355968000000000;

    // Found under this object by name.
    static constexpr const char* kCountdownPath = "cd";

    engine::Handle<engine::Text> cd;
    engine::Handle<engine::Button> boxBtn;
    // Scene wiring: the panel the box button opens.
    engine::Handle<AdboxPanle> panel;
    Ticks nowTime{0};
    Ticks cdTime{0};
    float t = 0;

    // The box button controller, stored on its first frame.
    static ADBoxcontroller* GetinstanceCallBack() { return _instance.get(); }

    // The stored begin time; text that is not a tick count reads as never opened.
    static Ticks ADboxBegainTime();
    static void setADboxBegainTime(Ticks begin);
    // The local clock as ticks since 0001-01-01.
    static Ticks localNowTicks();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;

    void Updateicon();
    bool checkCDTime(Ticks begin, Ticks cdLength);

    static void resetStatics();

private:
    void showCountdown(bool visible);
    static inline engine::Handle<ADBoxcontroller> _instance;
};

// On the panel's object: the two cards and the take buttons.
class AdboxPanle final : public engine::Component {
public:
    static constexpr int32_t kVideoId = 8;
    // Children of the panel by name.
    static constexpr const char* kLeftCardPath = "left";
    static constexpr const char* kRightCardPath = "right";
    static constexpr const char* kLeftIconPath = "left/icon";
    static constexpr const char* kLeftTextPath = "left/amount";
    static constexpr const char* kRightIconPath = "right/icon";
    static constexpr const char* kRightTextPath = "right/amount";
    static constexpr const char* kButtonsPath = "buttons";
    static constexpr const char* kGetPath = "buttons/get";
    static constexpr const char* kAllGetPath = "buttons/allGet";
    static constexpr const char* kClosePath = "close";

    engine::Handle<CardAnimator> AdBoxPanle;
    // [0] the coin picture, [1] the ticket picture, for the right card.
    std::vector<engine::ResourcePath> icon;
    engine::Handle<engine::GameObject> buttons;
    engine::Handle<engine::Image> Licon;
    engine::Handle<engine::Text> Ltext;
    engine::Handle<engine::Image> Ricon;
    engine::Handle<engine::Text> Rtext;
    int32_t leftNum = 0;
    int32_t rightNum = 0;
    bool isTickt = false;

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void onDestroy() override;

    void OpenBox();
    void CloseBox();
    void PlayLCardAnimation();
    void PlayRCardAnimation();
    void Commonget();
    void allGetAD();
    void ALLget(bool watched);
    void setLCard();
    void setRCard();

private:
    void findWidgets();
    void bind(const char* path, void (AdboxPanle::*action)());
    void stopListening();

    bool bound_ = false;
    PendingRequests video_{"AdboxPanle", "the box's"};
};

// On the free-bike button's host: shows the button while the offer bike is not owned.
class adCar final : public engine::Component {
public:
    // Written by the garage when a bike at this position or later is bought with coins.
    struct Keys {
        static constexpr PlayerKeys::PrefKey<int32_t> CloseFreeCar{"CloseFreeCar", 0};
    };
    static constexpr size_t kOfferCarPosition = 9;

    engine::Handle<engine::GameObject> btn;

    void readFields(engine::FieldReader& r) override;
    void onEnable() override;
};
