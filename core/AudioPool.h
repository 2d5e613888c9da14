#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "platform/Audio.h"

// One sound effect: a group of clips, each with its own source, played in turn and never
// faster than the minimum interval. Shared by the race and the menu sound players.
class AudioPool {
public:
    std::string name;  // label in the editor
    AudioType type = AudioType::SMALL_HORN;
    std::vector<engine::Handle<engine::AudioSource>> sources;  // one per clip, made at start-up
    std::vector<engine::AudioClip> clips;
    int32_t index = 0;   // next source to play
    int32_t length = 0;  // number of clips, set at start-up
    float minInterval = 0;
    float lastPlay = 0;  // game time of the last play

    // Plays the next source when more than minInterval of game time has passed since the last
    // play; otherwise the request is dropped. Game time stands still at time scale 0, so a
    // frozen game lets one play through.
    void play();
    void setVolume(float newVolume);

    // Start-up: length from the clips, and for each clip a child of `parent` named after it
    // with a source holding it.
    void createSources(engine::GameObject* parent);

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("name", s.name);
        v("type", s.type);
        v("clips", s.clips);
        v("minInterval", s.minInterval);
    }

private:
    // A pool's fault is logged once, not at every request.
    bool loggedEmpty_ = false;
    bool loggedGoneSource_ = false;
};

// Start-up of a sound player: makes every pool's sources under `parent` and registers the
// pools by type; a later pool with the same type replaces an earlier one.
std::map<AudioType, AudioPool*> buildAudioList(std::vector<AudioPool>& pools, engine::GameObject* parent);
