/*
 * Runs the menu's looping and one-shot sound through one component that outlives scene changes.
 * Awake records the first copy, start turns the pool list into a lookup by type and applies the
 * stored volumes, and the enable and disable hooks tie the volume handlers to the data
 * controller's events. The static music calls fetch that copy through a shared null check, so
 * callers need no pointer. The case-wheel music can end in a fade, whose handle is shared by start
 * and stop so that one fade at a time drives the volume.
 */
#include "core/MenuSoundController.h"

#include "core/DataController.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"

engine::InstanceSlot<MenuSoundController> MenuSoundController::_instance;

namespace {
constexpr float kMiniGameFadeSeconds = 1.0f;
}  // namespace

MenuSoundController* MenuSoundController::instance() { return _instance.get(); }

// The one place where the static calls deal with a missing player: it logs which operation was
// asked for and hands back null, so each caller has to test the result before using it.
MenuSoundController* MenuSoundController::kept(const char* operation) {
    MenuSoundController* player = instance();
    if (!player) engine::Debug::LogWarning(std::string("MenuSoundController.") + operation + ": no menu sound player");
    return player;
}

// The sources and the pool list must be filled before start runs, because start builds the lookup
// from them.
void MenuSoundController::readFields(engine::FieldReader& r) {
    r.read("menuMusicSource", menuMusicSource);
    r.read("miniGameMusicSource", miniGameMusicSource);
    r.read("pool", pool);
}

void MenuSoundController::awake() {
    // peek looks only at what has been recorded, whereas instance() may also find a copy in the
    // loaded scenes that has not woken yet.
    MenuSoundController* recorded = _instance.peek();
    if (recorded && recorded != this) {
        engine::Destroy(gameObject());
        return;
    }
    _instance.set(this);
    engine::DontDestroyOnLoad(gameObject());
}

void MenuSoundController::start() {
    engine::DontDestroyOnLoad(gameObject());
    // The lookup comes before the volume calls because sfxVolumeChanged walks it and would
    // otherwise reach no pool. It holds pointers into pool, so pool must not grow or shrink
    // afterwards.
    audioList = buildAudioList(pool, gameObject());
    DataController* data = DataController::instance();
    musicVolumeChanged(data->musicVolume());
    sfxVolumeChanged(data->sfxVolume());
}

void MenuSoundController::onEnable() {
    DataController::sfxVolumeChanged.add(this, &MenuSoundController::sfxVolumeChanged);
    DataController::musicVolumeChanged.add(this, &MenuSoundController::musicVolumeChanged);
}

void MenuSoundController::onDisable() {
    DataController::sfxVolumeChanged.remove(this, &MenuSoundController::sfxVolumeChanged);
    DataController::musicVolumeChanged.remove(this, &MenuSoundController::musicVolumeChanged);
}

void MenuSoundController::playFromPool(AudioType audioType) {
    auto it = audioList.find(audioType);
    if (it == audioList.end()) {
        // insert reports true only for a type not yet in the set, so a sound requested every frame
        // still gives one warning.
        if (missingPoolsLogged.insert(audioType).second)
            engine::Debug::LogWarning("MenuSoundController has no audio pool for " + enumName(audioType));
        return;
    }
    it->second->play();
}

void MenuSoundController::sfxVolumeChanged(float newVolume) {
    for (auto& [type, p] : audioList) p->setVolume(newVolume);
}

void MenuSoundController::musicVolumeChanged(float newVolume) {
    if (menuMusicSource) menuMusicSource->setVolume(newVolume);
    if (miniGameMusicSource) miniGameMusicSource->setVolume(newVolume);
}

void MenuSoundController::startMenuMusic() {
    MenuSoundController* player = kept("startMenuMusic");
    if (!player || !player->menuMusicSource) return;
    // From its start even if something paused it.
    player->menuMusicSource->Stop();
    player->menuMusicSource->Play();
}

void MenuSoundController::stopMenuMusic() {
    MenuSoundController* player = kept("stopMenuMusic");
    if (player && player->menuMusicSource) player->menuMusicSource->Stop();
}

void MenuSoundController::startMiniGameMusic() {
    MenuSoundController* player = kept("startMiniGameMusic");
    if (!player || !player->miniGameMusicSource) return;
    // A fade still running from the last close would stop the music it did not start.
    if (player->miniGameFade_) player->stopRoutine(player->miniGameFade_);
    // A fade leaves the source at a lowered volume, so the player's setting is applied again
    // before playing.
    player->miniGameMusicSource->setVolume(DataController::instance()->musicVolume());
    player->miniGameMusicSource->Play();
}

void MenuSoundController::stopMiniGameMusic(bool shouldFade) {
    MenuSoundController* player = kept("stopMiniGameMusic");
    if (!player || !player->miniGameMusicSource) return;
    // An earlier fade is ended first; otherwise two routines would write the volume of the same
    // source.
    if (player->miniGameFade_) player->stopRoutine(player->miniGameFade_);
    if (shouldFade) player->miniGameFade_ = player->startRoutine(player->miniGameMusicFade());
    else player->miniGameMusicSource->Stop();
}

engine::Routine MenuSoundController::miniGameMusicFade() {
    // The source and its volume are captured once, so each step scales from the same starting
    // level instead of from the already lowered one.
    engine::Handle<engine::AudioSource> source = miniGameMusicSource;
    float from = source ? source->volume() : 0.0f;
    double startTime = engine::Time::timeDouble();
    float elapsed = 0;
    while (elapsed < kMiniGameFadeSeconds) {
        co_await engine::WaitForEndOfFrame{};
        // The source can be destroyed while the routine waits, so the handle is tested again after
        // each frame.
        if (!source) co_return;
        elapsed = static_cast<float>(engine::Time::timeDouble() - startTime);
        // Linear in elapsed time, not in frames: from 0.8, a quarter of a second in gives 0.75 *
        // 0.8 = 0.6.
        source->setVolume((1 - elapsed) * from);
    }
    if (source) source->Stop();
}

VANTORIA_REGISTER_COMPONENT(MenuSoundController);
