#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/Object.h"
#include "race/AIController.h"
#include "race/TrafficController.h"

// The traffic of an online race. Both riders must meet the same vehicles at the same places and
// times, so the layout is drawn once from the match seed and every position after that is a pure
// function of the race clock, the bike's position and the layout.
class MultiPlayerTrafficController final : public TrafficController {
public:
    // A vehicle's index in this list is its `multiplayerIndex`.
    std::vector<engine::Handle<AIController>> aiControllers;
    std::array<float, 4> laneLengths{};
    float totalLength = 0;
    float globalSpeed = 0;
    float levelOffset = 0;

    static MultiPlayerTrafficController* current();

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    // Seeds the shared generator with `seed` for the layout and gives its previous state back.
    void layout(int32_t seed, float speed);
    void loadAICars();
    void positionAICar(AIController* ai, int32_t index);
    int32_t shortestLengthLane() const;
    int32_t longestLengthLane() const;
    float sinPosition(const AIController* ai) const;
    // The drift at race-clock time t.
    float sinPosition(const AIController* ai, float t) const;
    void positions();
    // The vehicle with this `multiplayerIndex`, or none for an index outside the layout.
    AIController* aiAt(int32_t index) const;

    void moveToStart() override;
    void makeReusable(AIController* ai) override;

private:
    float speedSetting_ = 0;
    static inline engine::Handle<MultiPlayerTrafficController> current_;
};
