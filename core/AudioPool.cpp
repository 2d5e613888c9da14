/*
 * Plays a group of clips in turn and starts the pools at load. buildAudioList() has
 * createSources() fill each pool's sources and length, and must run before play(), which until
 * then finds an empty pool and only warns.
 */
#include "core/AudioPool.h"

#include "platform/Log.h"
#include "platform/Time.h"

void AudioPool::play() {
    if (length <= 0 || sources.size() < static_cast<size_t>(length)) {
        // A pool without clips has nothing to play, and turning its index would divide by zero.
        if (!loggedEmpty_) engine::Debug::LogWarning("Audio pool '" + name + "' (" + enumName(type) + ") has no sources");
        loggedEmpty_ = true;
        return;
    }
    float now = engine::Time::time();
    if (now - lastPlay <= minInterval) return;
    // The time is taken before the source is checked, so a missing source still uses up the
    // interval.
    lastPlay = now;
    if (index < 0 || index >= length) index = 0;
    if (engine::AudioSource* source = sources[static_cast<size_t>(index)].get()) {
        source->Play();
    } else if (!loggedGoneSource_) {
        loggedGoneSource_ = true;
        engine::Debug::LogWarning("Audio pool '" + name + "': source " + std::to_string(index) + " is gone");
    }
    // Moves on even past a missing source: three clips give 0, 1, 2, 0.
    index = (index + 1) % length;
}

void AudioPool::setVolume(float newVolume) {
    for (auto& s : sources)
        if (s) s->setVolume(newVolume);
}

void AudioPool::createSources(engine::GameObject* parent) {
    length = static_cast<int32_t>(clips.size());
    sources.assign(clips.size(), nullptr);
    for (size_t i = 0; i < clips.size(); ++i) {
        engine::GameObject* holder = engine::GameObject::create(clips[i].name(), parent);
        auto* source = holder->AddComponent<engine::AudioSource>();
        source->setClip(clips[i]);
        sources[i] = source;
    }
}

std::map<AudioType, AudioPool*> buildAudioList(std::vector<AudioPool>& pools, engine::GameObject* parent) {
    std::map<AudioType, AudioPool*> list;
    for (auto& p : pools) {
        p.createSources(parent);
        // The map points into `pools`, so that vector must not grow or move while the map is in
        // use.
        list[p.type] = &p;
    }
    return list;
}
