#pragma once
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/UI.h"

// The invulnerability timer: a power-up bought on the map screen waits under "godMod"; the
// button starts 10 seconds of invulnerability on scaled time, shown by a draining bar.
class GameSeconds final : public engine::Component {
public:
    static constexpr const char* godModKey = "godMod";
    static constexpr float godDuration = 10;

    // -1 until the button is pressed.
    float godTime = -1;
    bool isGod = false;
    engine::Handle<engine::Button> godModBtn;
    engine::Handle<engine::Image> godBar;

    // The timer of the scene, stored when it is enabled; none before.
    static GameSeconds* GetinstanceCallBack() { return _getinstanceCallBack.get(); }
    static void setGetinstanceCallBack(GameSeconds* timer) { _getinstanceCallBack.reset(timer); }

    void GodModBtn();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void update() override;
    void onDestroy() override;

private:
    void showButton(bool shown);

    static inline engine::Handle<GameSeconds> _getinstanceCallBack;
    engine::Event<>::Id clickHandler_ = 0;
};

// One light of a vehicle with the glow sprite made for it.
struct GameStopFlare {
    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::GameObject> flare;
    engine::Handle<engine::MeshRenderer> renderer;

    // Only the light comes from the scene; the glow and its renderer are made for it.
    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("container", s.container);
    }
};

// Glow sprites on a vehicle's lights that face the camera and switch on and off together.
// Scene data drives it: a clip event "prepare" makes the flares, "toggle" with 1 or 0 switches them.
// A lit glow is placed when something looks at it (a picture, a read of its transform), from where
// the light and the camera are then; a frame nobody looks at costs it nothing.
class GameFlareController final : public engine::Component, private engine::Placer {
public:
    std::vector<GameStopFlare> flares;
    engine::ResourcePath flareTemplate;

    // Makes one flare per light, switched off.
    void prepare();
    void toggle(bool isOn);
    bool isOn() const { return _isOn; }

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void update() override;
    // Lets go of the flares, placed as owed unless they go too.
    void onDestroy() override;

private:
    void place(engine::Transform& t) override;

    bool _isOn = false;
    // Set when a flare was placed (or switched on) since the flares were last owed a placement.
    bool placedSinceOwed_ = true;
};
