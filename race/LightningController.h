#pragma once
#include <vector>

#include "platform/Audio.h"
#include "platform/Object.h"
#include "platform/Routine.h"

// Flashes with thunder every 5 to 10 seconds of game time, for as long as its object exists.
class LightningController final : public engine::Component {
public:
    std::vector<engine::Handle<engine::GameObject>> lightnings;
    std::vector<engine::AudioClip> lightningSounds;
    engine::AudioSource* myAudio = nullptr;

    // One flash sequence; the next is scheduled when it ends.
    void Show();

    void readFields(engine::FieldReader& r) override;
    void start() override;

private:
    engine::Routine flash();
    void showOne();
    void hideAll();
    void scheduleNext();
};
