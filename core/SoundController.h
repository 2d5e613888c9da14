#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/AudioPool.h"
#include "core/Enums.h"
#include "platform/Audio.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Routine.h"

// The race events the race sound player follows; none set means none followed.
struct RaceSoundEvents {
    engine::Event<>* gamePaused = nullptr;
    engine::Event<>* gameResumed = nullptr;
    engine::Event<>* gameRestarted = nullptr;
};

// The race sound player, one per race scene: the player bike's engine (an idle and a load
// loop following the engine speed), wind, nitro and brake, the race music and the race's
// sound-effect pools. It follows the player's volumes, fades everything out while the race is
// paused and fades the music in and out at the start and end of a run.
class SoundController final : public engine::Component {
public:
    // Volumes in 0..1.
    float sfxVolume = 0;
    float musicVolume = 0;
    float carEngineVolume = 0;      // idle loop, before sfxVolume
    float carEngineLoadVolume = 0;  // load loop, before sfxVolume
    float carEnginePitch = 0;
    float carWindVolume = 0;  // before sfxVolume

    engine::Handle<engine::AudioSource> audioCarEngine;
    engine::Handle<engine::AudioSource> audioCarEngineLoad;
    engine::Handle<engine::AudioSource> audioCarNitroStart;
    engine::Handle<engine::AudioSource> audioCarNitroLoop;
    engine::Handle<engine::AudioSource> audioCarNitroEnd;
    engine::Handle<engine::AudioSource> audioCarBrake;
    engine::Handle<engine::AudioSource> audioWind;
    engine::Handle<engine::AudioSource> audioMusic;
    std::vector<engine::AudioClip> musicSounds;
    std::vector<AudioPool> pool;

    engine::RoutineHandle audioCarBrakeEnumerator;
    std::map<AudioType, AudioPool*> audioList;  // built at start-up, into `pool`
    std::set<AudioType> missingPoolsLogged;     // kinds asked for without a pool, each logged once
    int32_t lastShiftState = 1;
    bool lastLoadState = false;

    // The race controller's pause, resume and restart events. The race core points these at
    // its own class-wide events; the player subscribes to whichever are set while enabled.
    using RaceEvents = RaceSoundEvents;
    static inline RaceEvents raceEvents;

    // The recorded player; when none is, the one in the loaded scenes.
    static SoundController* instance();

    // Plays the pool registered for the type; a type without a pool plays nothing and is logged once.
    void playFromPool(AudioType audioType);

    // Engine clips from "Sounds/Car/" + id + "_off" / "_on", and the bike's sounds moved onto it.
    void setCarEngineSound(const std::string& id, engine::GameObject* car);
    void startCarEngineSound();
    void fadeInCarEngineVolume();
    // rpm = engine speed / maximum engine speed; shift is not used.
    void setCarEngineSoundPitch(float rpm, int32_t shift, bool load);
    void setWindSoundVolume(float vol);
    void fadeOutCarEngineVolume();
    void stopCarEngineSound();

    void startNitroSound();
    void stopNitroSound();
    void startBrakeSound();
    void endBrakeSound();

    void fadeInMusicVolume();
    void fadeOutMusicVolume();
    void startMusic();
    void stopMusic();
    void resumeMusic();
    void slowDownAudio();
    void endSlowDownAudio();

    void sfxVolumeChanged(float newVolume);
    void musicVolumeChanged(float newVolume);

    void gamePaused();
    void gameResumed();
    void gameRestarted();
    void fadeOutAllSounds() { gamePaused(); }
    void fadeInAllSounds() { gameResumed(); }

    // Moves the master volume toward the target by 2 per second of real time. gamePaused and
    // gameResumed run one at a time: a new one stops the fade still running.
    engine::Routine fadeAllSounds(float volume);
    // Moves a source's volume linearly over the duration of game time, at each frame's end.
    engine::Routine tweenSound(engine::Handle<engine::AudioSource> source, float _startVolume, float _endVolume,
                               float _duration);

    void readFields(engine::FieldReader& r) override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    engine::Routine brakeFade();
    void startMusicTween(float from, float to);
    void startMasterFade(float volume);

    static engine::InstanceSlot<SoundController> _instance;
    engine::RoutineHandle musicTween_;
    engine::RoutineHandle masterFade_;
    RaceEvents subscribed_;
};
