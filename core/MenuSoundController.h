#pragma once
#include <map>
#include <set>
#include <vector>

#include "core/AudioPool.h"
#include "core/Enums.h"
#include "platform/Audio.h"
#include "platform/Object.h"
#include "platform/Routine.h"

// The menu sound player: the menu music, the case-wheel music and every interface sound.
// One per process: the first copy survives scene loads, so it also plays the interface
// sounds of the race; a copy in a reloaded menu scene removes itself when it wakes.
class MenuSoundController final : public engine::Component {
public:
    engine::Handle<engine::AudioSource> menuMusicSource;
    engine::Handle<engine::AudioSource> miniGameMusicSource;
    std::vector<AudioPool> pool;
    std::map<AudioType, AudioPool*> audioList;  // built at start-up, into `pool`
    std::set<AudioType> missingPoolsLogged;     // kinds asked for without a pool, each logged once

    // The kept player; when none is recorded, the one in the loaded scenes.
    static MenuSoundController* instance();

    // Plays the pool registered for the type; a type without a pool plays nothing and is logged once.
    void playFromPool(AudioType audioType);
    void sfxVolumeChanged(float newVolume);
    void musicVolumeChanged(float newVolume);

    // These act on the kept player; without one they log and do nothing.
    static void startMenuMusic();
    static void stopMenuMusic();
    static void startMiniGameMusic();
    // With shouldFade the case-wheel music fades out over one second of game time, then stops.
    static void stopMiniGameMusic(bool shouldFade);

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;

private:
    engine::Routine miniGameMusicFade();
    static MenuSoundController* kept(const char* operation);

    static engine::InstanceSlot<MenuSoundController> _instance;
    engine::RoutineHandle miniGameFade_;
};
