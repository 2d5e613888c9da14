/*
 * Plays the sounds of a race: engine, wind, nitro, brake, music and pooled effects. The engine and
 * wind methods only store wanted levels for the most part, and update writes them to the sources
 * each frame, scaled by the effects volume. The music, brake and master fades are coroutines with
 * one stored handle per kind, and a new fade stops the old one first. start builds the pools
 * before it applies the saved volumes, while onEnable and onDisable join and leave the volume and
 * race events as a pair.
 */
#include "core/SoundController.h"

#include "core/DataController.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Time.h"

using engine::AudioListener;
using engine::AudioSource;
using engine::Mathf;

engine::InstanceSlot<SoundController> SoundController::_instance;

namespace {
constexpr float kMusicFadeSeconds = 0.4f;
constexpr float kBrakeFadeSeconds = 0.3f;
// Volume per second: a full fade between 0 and 1 takes half a second.
constexpr float kMasterFadePerSecond = 2.0f;
const engine::Vector3 kWindOffset{0, 1.33f, 0};

// Moves the whole object that holds the source. The position is set after the parent because it is
// measured from the new parent.
void placeUnder(const engine::Handle<AudioSource>& source, engine::GameObject* car, engine::Vector3 local) {
    if (!source) return;
    engine::GameObject* holder = source->gameObject();
    holder->setParent(car, false);
    holder->transform().setLocalPosition(local);
}

// Keeps the clip it had when the new one is missing; Load has logged why.
void loadClipInto(const engine::Handle<AudioSource>& source, const std::string& path) {
    auto clip = engine::AudioClip::Load(path);
    if (clip && source) source->setClip(*clip);
}
}  // namespace

SoundController* SoundController::instance() { return _instance.get(); }

void SoundController::readFields(engine::FieldReader& r) {
    r.read("audioCarEngine", audioCarEngine);
    r.read("audioCarEngineLoad", audioCarEngineLoad);
    r.read("audioCarNitroStart", audioCarNitroStart);
    r.read("audioCarNitroLoop", audioCarNitroLoop);
    r.read("audioCarNitroEnd", audioCarNitroEnd);
    r.read("audioCarBrake", audioCarBrake);
    r.read("audioWind", audioWind);
    r.read("audioMusic", audioMusic);
    r.read("musicSounds", musicSounds);
    r.read("pool", pool);
}

void SoundController::start() {
    _instance.set(this);
    engine::GameObject* root = engine::GameObject::create("AudioPool");
    audioList = buildAudioList(pool, root);
    DataController* data = DataController::instance();
    // The pools must exist by now, since this hands the volume to each of them. The music call
    // after it may also start the first track, or the wind if the music volume is 0.
    sfxVolumeChanged(data->sfxVolume());
    musicVolumeChanged(data->musicVolume());
}

void SoundController::onEnable() {
    DataController::sfxVolumeChanged.add(this, &SoundController::sfxVolumeChanged);
    DataController::musicVolumeChanged.add(this, &SoundController::musicVolumeChanged);
    // Remembered, so the same events are left even if the race core rewires them meanwhile.
    subscribed_ = raceEvents;
    if (subscribed_.gamePaused) subscribed_.gamePaused->add(this, &SoundController::gamePaused);
    if (subscribed_.gameResumed) subscribed_.gameResumed->add(this, &SoundController::gameResumed);
    if (subscribed_.gameRestarted) subscribed_.gameRestarted->add(this, &SoundController::gameRestarted);
}

void SoundController::onDisable() {
    DataController::sfxVolumeChanged.remove(this, &SoundController::sfxVolumeChanged);
    DataController::musicVolumeChanged.remove(this, &SoundController::musicVolumeChanged);
    if (subscribed_.gamePaused) subscribed_.gamePaused->remove(this, &SoundController::gamePaused);
    if (subscribed_.gameResumed) subscribed_.gameResumed->remove(this, &SoundController::gameResumed);
    if (subscribed_.gameRestarted) subscribed_.gameRestarted->remove(this, &SoundController::gameRestarted);
    // Forgets the events just left, so nothing stale stays behind for the next enable, which takes
    // a fresh copy.
    subscribed_ = {};
}

void SoundController::update() {
    // The two engine layers play at half strength: an effects volume of 0.8 and a layer level of 1
    // give 0.4. The wind below is not halved.
    if (audioCarEngine) audioCarEngine->setVolume(sfxVolume * carEngineVolume * 0.5f);
    if (audioCarEngineLoad) audioCarEngineLoad->setVolume(sfxVolume * carEngineLoadVolume * 0.5f);
    if (audioWind) audioWind->setVolume(sfxVolume * carWindVolume);
}

void SoundController::playFromPool(AudioType audioType) {
    auto it = audioList.find(audioType);
    if (it == audioList.end()) {
        // insert reports true only the first time a type is added, so a missing pool is logged
        // once and not at every play.
        if (missingPoolsLogged.insert(audioType).second)
            engine::Debug::LogWarning("SoundController has no audio pool for " + enumName(audioType));
        return;
    }
    it->second->play();
}

// ---- engine, wind, nitro, brake

void SoundController::setCarEngineSound(const std::string& id, engine::GameObject* car) {
    // The "_off" and "_on" clips are the two layers that setCarEngineSoundPitch blends between,
    // depending on load.
    loadClipInto(audioCarEngine, "Sounds/Car/" + id + "_off");
    loadClipInto(audioCarEngineLoad, "Sounds/Car/" + id + "_on");
    // The clips are already loaded at this point, so without a bike only the placing of the
    // sources is skipped.
    if (!car) {
        engine::Debug::LogWarning("SoundController.setCarEngineSound: no bike to place the sounds on");
        return;
    }
    for (auto* s : {&audioCarEngine, &audioCarEngineLoad, &audioCarNitroStart, &audioCarNitroLoop, &audioCarNitroEnd})
        placeUnder(*s, car, engine::Vector3{0, 0, 0});
    placeUnder(audioWind, car, kWindOffset);
}

void SoundController::startCarEngineSound() {
    carEngineVolume = 0;
    carEngineLoadVolume = 0;
    // Both layers run from here on, starting silent; later calls of setCarEngineSoundPitch raise
    // whichever one fits the load.
    for (auto* s : {&audioCarEngine, &audioCarEngineLoad}) {
        if (!*s) continue;
        (*s)->setVolume(0);
        (*s)->Play();
    }
    if (!audioWind) return;
    // With the music off the wind source starts at volume 0 and stays silent until
    // setWindSoundVolume raises its level.
    if (musicVolume == 0) {
        carWindVolume = 0;
        audioWind->setVolume(0);
        audioWind->Play();
    } else {
        audioWind->Stop();
    }
}

// Uses the normal blend with a low rpm and no load: the volume heads for 0.5 * 0.1 + 0.5 = 0.55.
// One call covers only part of the way, so a fade needs a call every frame.
void SoundController::fadeInCarEngineVolume() { setCarEngineSoundPitch(0.1f, 0, false); }

void SoundController::setCarEngineSoundPitch(float rpm, int32_t /*shift*/, bool load) {
    // The share of the gap closed in this call: at 60 frames per second it is about 0.17, so the
    // sound glides to its target over several frames.
    float t = 10 * engine::Time::deltaTime();
    float a = 0.5f * rpm + 0.5f;
    // One layer heads for the rpm-based level while the other heads for 0, which crossfades them
    // when the load changes. The level runs from 0.5 at rpm 0 to 1 at rpm 1.
    carEngineVolume = Mathf::Lerp(carEngineVolume, load ? 0.0f : a, t);
    carEngineLoadVolume = Mathf::Lerp(carEngineLoadVolume, load ? a : 0.0f, t);
    float p = Mathf::Lerp(carEnginePitch, 0.5f * rpm + 0.7f, t);
    carEnginePitch = p * engine::Time::timeScale();
    if (audioCarEngine) audioCarEngine->setPitch(carEnginePitch);
    if (audioCarEngineLoad) audioCarEngineLoad->setPitch(carEnginePitch);
}

void SoundController::setWindSoundVolume(float vol) { carWindVolume = vol; }

void SoundController::fadeOutCarEngineVolume() {
    // The levels drop in one step and the next update carries them to the sources, which keep
    // playing silently until stopCarEngineSound.
    carEngineVolume = 0;
    carEngineLoadVolume = 0;
    if (audioWind && audioWind->isPlaying()) carWindVolume = 0;
}

void SoundController::stopCarEngineSound() {
    for (auto* s : {&audioCarEngine, &audioCarEngineLoad, &audioWind})
        if (*s) (*s)->Stop();
}

void SoundController::startNitroSound() {
    // update does not touch the nitro sources, so they take the effects volume at each start.
    for (auto* s : {&audioCarNitroStart, &audioCarNitroLoop}) {
        if (!*s) continue;
        (*s)->setVolume(sfxVolume);
        (*s)->Play();
    }
}

void SoundController::stopNitroSound() {
    if (audioCarNitroStart) audioCarNitroStart->Stop();
    if (audioCarNitroLoop) audioCarNitroLoop->Stop();
    if (audioCarNitroEnd) {
        audioCarNitroEnd->setVolume(sfxVolume);
        audioCarNitroEnd->Play();
    }
}

void SoundController::startBrakeSound() {
    // A fade left over from the last braking would go on lowering the volume set below and then
    // stop the source, so it is ended first.
    if (audioCarBrakeEnumerator) stopRoutine(audioCarBrakeEnumerator);
    if (!audioCarBrake) return;
    // A pitch within ten percent of normal makes repeated braking sound less uniform.
    audioCarBrake->setPitch(engine::Random::Range(0.9f, 1.1f));
    audioCarBrake->setVolume(sfxVolume);
    audioCarBrake->Play();
}

void SoundController::endBrakeSound() {
    // One fade at a time, so the handle always names the fade that is running.
    if (audioCarBrakeEnumerator) stopRoutine(audioCarBrakeEnumerator);
    audioCarBrakeEnumerator = startRoutine(brakeFade());
}

engine::Routine SoundController::brakeFade() {
    co_await tweenSound(audioCarBrake, sfxVolume, 0, kBrakeFadeSeconds);
    // Reached only when the fade has run to its end; a new brake sound ends this routine earlier.
    // The source is tested again because it may be gone after the wait.
    if (audioCarBrake) audioCarBrake->Stop();
}

// ---- music

void SoundController::startMusicTween(float from, float to) {
    // A newer music fade takes over from one still running, so the two never fight.
    if (musicTween_) stopRoutine(musicTween_);
    musicTween_ = startRoutine(tweenSound(audioMusic, from, to, kMusicFadeSeconds));
}

void SoundController::fadeInMusicVolume() {
    // A source that is not playing gets a track first, so the fade has something to raise.
    // startMusic itself does nothing while the music volume is 0.
    if (audioMusic && !audioMusic->isPlaying()) startMusic();
    startMusicTween(0, musicVolume);
}

// Starts from the volume of the moment, so a fade-in cut short at 0.3 goes down from 0.3 without a
// jump.
void SoundController::fadeOutMusicVolume() { startMusicTween(audioMusic ? audioMusic->volume() : 0.0f, 0); }

void SoundController::startMusic() {
    // An empty list has no clip to index, so it must be ruled out before the random pick below.
    if (musicSounds.empty() || musicVolume <= 0 || !audioMusic) return;
    const auto& clip = musicSounds[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(musicSounds.size())))];
    audioMusic->Stop();
    audioMusic->setClip(clip);
    audioMusic->Play();
}

void SoundController::stopMusic() {
    if (audioMusic) audioMusic->Pause();
}

void SoundController::resumeMusic() {
    if (audioMusic) audioMusic->Play();
}

void SoundController::slowDownAudio() {
    // At a time scale of 0.5 the music gets pitch 0.5. The scale is read once per call, so a
    // changing scale needs repeated calls, and endSlowDownAudio restores the normal pitch.
    if (audioMusic) audioMusic->setPitch(engine::Time::timeScale());
}

void SoundController::endSlowDownAudio() {
    if (audioMusic) audioMusic->setPitch(1);
}

// ---- volumes and the race's pause

void SoundController::sfxVolumeChanged(float newVolume) {
    // update, nitro and brake read the stored value when they need it, but the pools have to be
    // told.
    sfxVolume = newVolume;
    for (auto& [type, p] : audioList) p->setVolume(newVolume);
}

void SoundController::musicVolumeChanged(float newVolume) {
    // Stored before anything else, because startMusic below reads it and would refuse to play if
    // the old value were still 0.
    musicVolume = newVolume;
    if (audioMusic) {
        audioMusic->setVolume(newVolume);
        if (musicVolume <= 0) audioMusic->Stop();
        else if (!audioMusic->isPlaying()) startMusic();
    }
    // The wind is heard only while the music is off.
    if (audioWind) {
        // Compared with exactly 0, as in startCarEngineSound, so the two agree on when the wind
        // runs.
        if (musicVolume != 0) audioWind->Stop();
        else audioWind->Play();
    }
}

void SoundController::gamePaused() { startMasterFade(0); }

// The master volume comes back whole; the effects keep their own volume on their sources.
void SoundController::gameResumed() { startMasterFade(1); }

void SoundController::gameRestarted() {
    // A running fade would overwrite the full volume on its next frame, so it must be stopped
    // before the volume is set.
    if (masterFade_) stopRoutine(masterFade_);
    AudioListener::setVolume(1);
}

void SoundController::startMasterFade(float volume) {
    // Two fades running at once would fight over the volume and end at whichever finished last.
    if (masterFade_) stopRoutine(masterFade_);
    masterFade_ = startRoutine(fadeAllSounds(volume));
}

engine::Routine SoundController::fadeAllSounds(float volume) {
    // Starting from the current volume means that resuming halfway through a pause fade turns
    // round smoothly from there.
    float v = AudioListener::volume();
    if (v < volume) {
        while (v < volume) {
            AudioListener::setVolume(v);
            // Unscaled time keeps the fade moving when the time scale is 0; with scaled time the
            // step would then be 0 and the loop would never end. At 60 frames per second a step is
            // about 0.033.
            v += kMasterFadePerSecond * engine::Time::unscaledDeltaTime();
            co_await engine::NextFrame{};
        }
    } else {
        while (v > volume) {
            AudioListener::setVolume(v);
            v -= kMasterFadePerSecond * engine::Time::unscaledDeltaTime();
            co_await engine::NextFrame{};
        }
    }
    // The loops end without writing the value that reaches or passes the target, so the exact
    // target is set here. It also covers a start already at the target.
    AudioListener::setVolume(volume);
}

// The source handle is taken by value because the coroutine lives on after the caller's statement
// has ended. A fade from 0 to 0.8 over 0.4 seconds stands at 0.2 after 0.1 seconds.
engine::Routine SoundController::tweenSound(engine::Handle<AudioSource> source, float _startVolume, float _endVolume,
                                            float _duration) {
    // Kept as a double, since a float clock grows too coarse for short fades after a long session;
    // only the small difference is narrowed to float.
    double startTime = engine::Time::timeDouble();
    while (engine::Time::timeDouble() < startTime + _duration) {
        co_await engine::WaitForEndOfFrame{};
        // The source may have been destroyed during the wait, so it is tested after each one.
        if (!source) co_return;
        float elapsed = static_cast<float>(engine::Time::timeDouble() - startTime);
        source->setVolume(Mathf::Lerp(_startVolume, _endVolume, elapsed / _duration));
    }
    // Frames rarely land exactly on the end time, so the final volume is set outright.
    if (source) source->setVolume(_endVolume);
}

VANTORIA_REGISTER_COMPONENT(SoundController);
