/*
 * Drives SoundController through silent test audio and checks what plays, how loud and for how
 * long. The fixture gives it stored volumes, clips and pools, lets one frame run its start-up, and
 * stands in for the race by raising pause, resume and restart events. Time moves only through
 * step(), one frame of 1/60 second each, so fades can be checked against frame counts; some follow
 * game time and stop with the time scale, while the master fade runs on real time. Volumes arrive
 * through DataController, whose change events the controller follows while it is enabled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DataController.h"
#include "core/DataControllerFixture.h"
#include "core/SoundController.h"
#include "platform/Audio.h"
#include "platform/Scene.h"

using namespace engine;

namespace {

// Holds its own race events, so a test can raise them without a race scene. SoundController sees
// them through a static set of pointers that is shared by all tests.
class SoundControllerTest : public DataControllerFixture {
protected:
    void SetUp() override {
        DataControllerFixture::SetUp();
        // The previous pointers are kept first, because the next line overwrites the static set.
        wiredEvents_ = SoundController::raceEvents;
        SoundController::raceEvents = {&paused, &resumed, &restarted};
    }
    void TearDown() override {
        // The base goes first, so that whatever it takes down still finds the events it subscribed
        // to. The pointers must be put back afterwards, since the three events die with this
        // fixture.
        DataControllerFixture::TearDown();
        SoundController::raceEvents = wiredEvents_;
    }

    // A race sound player as a race scene holds it, started with the given stored volumes.
    SoundController* build(float sfx, float music) {
        // The volumes are stored before the component exists because start-up applies them; with a
        // music volume of 0 it starts the wind and not the music.
        dc().setSfxVolume(sfx);
        dc().setMusicVolume(music);
        auto* root = GameObject::create("SoundController");
        auto* sc = root->AddComponent<SoundController>();
        // Each source sits on a child object of its own, which lets setCarEngineSound move single
        // sources onto a bike and leave the brake behind.
        auto source = [root](const char* name, AudioClip clip, bool loop) {
            auto* s = GameObject::create(name, root)->AddComponent<AudioSource>();
            s->setClip(std::move(clip));
            s->setLoop(loop);
            return Handle<AudioSource>(s);
        };
        sc->audioCarEngine = source("CarEngine", AudioClip("engine_off", 1), true);
        sc->audioCarEngineLoad = source("CarEngineLoad", AudioClip("engine_on", 1), true);
        sc->audioCarNitroStart = source("NitroStart", AudioClip("nitro_start", 0.4f), false);
        sc->audioCarNitroLoop = source("NitroLoop", AudioClip("nitro_loop", 0.5f), true);
        sc->audioCarNitroEnd = source("NitroEnd", AudioClip("nitro_end", 0.4f), false);
        sc->audioCarBrake = source("Brake", AudioClip("brake", 0.5f), true);
        sc->audioWind = source("Wind", AudioClip("wind", 0.5f), true);
        // The empty clip is deliberate: start-up has to pick one from musicSounds.
        sc->audioMusic = source("Music", AudioClip{}, true);
        sc->musicSounds = {AudioClip("race1", 60), AudioClip("race2", 60)};
        sc->pool.resize(2);
        sc->pool[0].name = "Hit";
        sc->pool[0].type = AudioType::HIT;
        sc->pool[0].clips = {AudioClip("hit1", 0.2f), AudioClip("hit2", 0.2f)};
        sc->pool[0].minInterval = 0.2f;
        sc->pool[1].name = "Crash";
        sc->pool[1].type = AudioType::CRASH;
        sc->pool[1].clips = {AudioClip("crash", 0.6f)};
        // The first frame runs the start-up, which builds the pools, so clips and pool entries
        // have to be in place before it.
        step();
        return sc;
    }

    // Runs the engine formula once a frame, as the player's bike does.
    void ride(SoundController* sc, float rpm, bool load, int frames) {
        // One call moves the engine values only part of the way to their target, so the call has
        // to be repeated with a frame between.
        for (int i = 0; i < frames; ++i) {
            sc->setCarEngineSoundPitch(rpm, 3, load);
            step();
        }
    }

    // Declared here so that their listener counts can be checked as well as their effect.
    Event<> paused;
    Event<> resumed;
    Event<> restarted;

private:
    SoundController::RaceEvents wiredEvents_;
};

TEST_F(SoundControllerTest, StartUpMakesThePoolsAndAppliesTheStoredVolumes) {
    SoundController* sc = build(0.6f, 1);
    EXPECT_EQ(SoundController::instance(), sc);
    GameObject* pools = GameObject::Find("AudioPool");
    ASSERT_NE(pools, nullptr);
    EXPECT_EQ(pools->parent(), nullptr);
    // One child per clip, in pool order: two from HIT and one from CRASH.
    ASSERT_EQ(pools->children().size(), 3u);
    EXPECT_EQ(pools->children()[0]->name, "hit1");
    EXPECT_EQ(pools->children()[2]->name, "crash");
    ASSERT_EQ(sc->audioList.size(), 2u);
    for (auto& [type, p] : sc->audioList)
        for (auto& s : p->sources) EXPECT_FLOAT_EQ(s->volume(), 0.6f);
    EXPECT_FLOAT_EQ(sc->sfxVolume, 0.6f);
    EXPECT_FLOAT_EQ(sc->musicVolume, 1);
    EXPECT_TRUE(sc->audioMusic->isPlaying());
    // Either clip is right, as the test does not fix which one start-up chooses.
    EXPECT_TRUE(sc->audioMusic->clip() == sc->musicSounds[0] || sc->audioMusic->clip() == sc->musicSounds[1]);
    EXPECT_FALSE(sc->audioWind->isPlaying());
}

TEST_F(SoundControllerTest, InstanceIsFoundInTheSceneBeforeStartUp) {
    auto* sc = GameObject::create("Sound")->AddComponent<SoundController>();
    // No frame has run yet, so the lookup must not depend on start-up.
    EXPECT_EQ(SoundController::instance(), sc);
}

TEST_F(SoundControllerTest, WindPlaysOnlyWhileTheMusicIsOff) {
    SoundController* sc = build(0.8f, 0);
    EXPECT_FALSE(sc->audioMusic->isPlaying());
    EXPECT_EQ(AudioLog::count("race1") + AudioLog::count("race2"), 0u);
    EXPECT_TRUE(sc->audioWind->isPlaying());

    // Pairs of speed and expected wind, from speed / 150 - 0.5 held within 0 to 0.5. At 112.5 that
    // is 0.75 - 0.5 = 0.25, heard at 0.8 * 0.25 = 0.2; at 200 the raw 0.83 is cut to 0.5.
    const std::pair<float, float> speeds[] = {{50, 0}, {75, 0}, {112.5f, 0.25f}, {150, 0.5f}, {200, 0.5f}};
    for (auto [speed, wind] : speeds) {
        sc->setWindSoundVolume(Mathf::Clamp(speed / 150 - 0.5f, 0.0f, 0.5f));
        step();
        EXPECT_FLOAT_EQ(sc->audioWind->volume(), 0.8f * wind) << speed;
    }

    dc().setMusicVolume(0.7f);
    EXPECT_TRUE(sc->audioMusic->isPlaying());
    EXPECT_FLOAT_EQ(sc->audioMusic->volume(), 0.7f);
    // The change from 0 to 0.7 starts exactly one track and silences the wind; going back to 0
    // below reverses both.
    EXPECT_EQ(AudioLog::count("race1") + AudioLog::count("race2"), 1u);
    EXPECT_FALSE(sc->audioWind->isPlaying());

    dc().setMusicVolume(0);
    EXPECT_FALSE(sc->audioMusic->isPlaying());
    EXPECT_TRUE(sc->audioWind->isPlaying());
}

TEST_F(SoundControllerTest, VolumeAndRaceEventsAreFollowedOnlyWhileEnabled) {
    // Counted beforehand, as the shared events may already have other listeners; only the
    // difference belongs to the controller.
    size_t sfxBefore = DataController::sfxVolumeChanged.size();
    size_t musicBefore = DataController::musicVolumeChanged.size();
    SoundController* sc = build(1, 1);
    EXPECT_EQ(DataController::sfxVolumeChanged.size(), sfxBefore + 1);
    EXPECT_EQ(paused.size(), 1u);

    dc().setSfxVolume(0.3f);
    EXPECT_FLOAT_EQ(sc->audioList.at(AudioType::HIT)->sources[1]->volume(), 0.3f);
    dc().setMusicVolume(0.4f);
    EXPECT_FLOAT_EQ(sc->audioMusic->volume(), 0.4f);

    sc->setEnabled(false);
    EXPECT_EQ(DataController::sfxVolumeChanged.size(), sfxBefore);
    EXPECT_EQ(DataController::musicVolumeChanged.size(), musicBefore);
    EXPECT_TRUE(paused.empty() && resumed.empty() && restarted.empty());
    dc().setSfxVolume(0.9f);
    EXPECT_FLOAT_EQ(sc->audioList.at(AudioType::HIT)->sources[1]->volume(), 0.3f);
    // 0.5 is a marker: a restart that was still heard would set the master volume to 1.
    AudioListener::setVolume(0.5f);
    restarted.raise();
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.5f);

    sc->setEnabled(true);
    restarted.raise();
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1);
}

TEST_F(SoundControllerTest, PauseFadesTheMasterVolumeOnRealTime) {
    for (float sfx : {0.6f, 1.0f, 0.25f, 0.0f}) {
        // Each round needs a new controller and a new DataController, or the volumes of the
        // previous round would carry over.
        Engine::reset();
        DataController::resetInstance();
        build(sfx, 1);
        // With the scale at 0 game time stands still, so a fade that counted on it would never
        // move.
        Time::setTimeScale(0);  // the race freezes for the pause
        paused.raise();
        // 15 frames are 0.25 s, which at 2 per second takes 1 down to 0.5. The next 16 make 31
        // frames in all, one more than the 30 needed to reach 0. The effect volume must not
        // matter, hence the list of values.
        step(15);
        EXPECT_NEAR(AudioListener::volume(), 0.5f, 1e-4) << sfx;  // 2 per second
        step(16);
        EXPECT_FLOAT_EQ(AudioListener::volume(), 0) << sfx;
        // The resume brings the full master volume back; the effects keep their own volume.
        resumed.raise();
        step(40);
        EXPECT_FLOAT_EQ(AudioListener::volume(), 1) << sfx;
        // Restart has no fade: no frame passes between the event and the check.
        AudioListener::setVolume(0.5f);
        restarted.raise();
        EXPECT_FLOAT_EQ(AudioListener::volume(), 1) << sfx;
        Time::setTimeScale(1);
    }
}

// A pause or resume while the other's fade still runs takes over from it: the last one asked
// for wins, and the volume moves only toward it.
TEST_F(SoundControllerTest, ANewMasterFadeStopsTheRunningOne) {
    struct Case {
        const char* name;
        float from;
        bool pauseFirst;
        float end;
    };
    // Each case starts at the end that its first event moves away from, so the second event has a
    // fade to interrupt.
    const Case cases[] = {{"paused again soon after a resume", 0, false, 0},
                          {"resumed soon after a pause", 1, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::reset();
        DataController::resetInstance();
        build(0.6f, 1);
        AudioListener::setVolume(c.from);
        Time::setTimeScale(0);
        (c.pauseFirst ? paused : resumed).raise();
        // Long enough to get under way but not to finish: a pause fade has gone 6/60 * 2 = 0.2 of
        // the way.
        step(6);
        (c.pauseFirst ? resumed : paused).raise();
        float last = AudioListener::volume();
        for (int frame = 0; frame < 60; ++frame) {
            step();
            const float v = AudioListener::volume();
            // If the first fade went on running, the two would pull against each other and some
            // frame would move the wrong way. The end value alone might not reveal that.
            if (c.end > last) EXPECT_GE(v, last) << frame;
            else EXPECT_LE(v, last) << frame;
            last = v;
        }
        EXPECT_FLOAT_EQ(AudioListener::volume(), c.end);
        Time::setTimeScale(1);
    }
}

struct EngineCase {
    float rpm;
    bool load;
    float idle;  // settled volume of the idle loop, before sfxVolume
    float loaded;
    float pitch;
};

TEST_F(SoundControllerTest, EngineLoopsSettleOnTheEngineSpeed) {
    // The rows share one controller, so each settles from the state the row before left. The loop
    // in use settles at 0.25 + 0.25 * rpm and the other at 0, while the pitch of both is 0.7 + 0.5
    // * rpm: at 0.5 that gives 0.375 and 0.95.
    const EngineCase cases[] = {
        {0, false, 0.25f, 0, 0.7f},
        {1, true, 0, 0.5f, 1.2f},
        {0.5f, false, 0.375f, 0, 0.95f},
        {0.5f, true, 0, 0.375f, 0.95f},
        {1, false, 0.5f, 0, 1.2f},
    };
    SoundController* sc = build(0.8f, 1);
    sc->startCarEngineSound();
    for (const auto& c : cases) {
        // A frame closes about 10/60, a sixth, of the remaining gap, so after 240 frames nothing
        // measurable is left of it.
        ride(sc, c.rpm, c.load, 240);
        EXPECT_NEAR(sc->audioCarEngine->volume(), 0.8f * c.idle, 1e-4) << c.rpm << " " << c.load;
        EXPECT_NEAR(sc->audioCarEngineLoad->volume(), 0.8f * c.loaded, 1e-4) << c.rpm << " " << c.load;
        EXPECT_NEAR(sc->audioCarEngine->pitch(), c.pitch, 1e-4) << c.rpm << " " << c.load;
        EXPECT_NEAR(sc->audioCarEngineLoad->pitch(), c.pitch, 1e-4) << c.rpm << " " << c.load;
    }
}

TEST_F(SoundControllerTest, OneEngineStepFollowsTheFormula) {
    SoundController* sc = build(1, 1);
    // Has to come before step(), because the frame works out its deltaTime from the scale.
    Time::setTimeScale(0.5f);
    step();  // deltaTime is now 1/120
    sc->setCarEngineSoundPitch(1, 0, true);
    // The share of the gap closed by one call, 10 * deltaTime = 0.083. From 0 the load volume
    // becomes 0.083 and the pitch 1.2 * 0.083 * 0.5 = 0.05. No frame runs between call and check,
    // so exactly one step is measured.
    float t = 10.0f / 120.0f;
    EXPECT_NEAR(sc->carEngineVolume, 0, 1e-6);
    EXPECT_NEAR(sc->carEngineLoadVolume, t * 1.0f, 1e-6);
    EXPECT_NEAR(sc->carEnginePitch, 1.2f * t * 0.5f, 1e-6);  // times the time scale

    // Back to zero, so that the second formula also starts from a known point: 0.083 * 0.55 =
    // 0.046 for the volume.
    sc->carEngineVolume = sc->carEngineLoadVolume = sc->carEnginePitch = 0;
    sc->fadeInCarEngineVolume();
    EXPECT_NEAR(sc->carEngineVolume, t * 0.55f, 1e-6);
    EXPECT_NEAR(sc->carEnginePitch, t * 0.75f * 0.5f, 1e-6);
}

TEST_F(SoundControllerTest, EngineSoundsLoadForTheBikeAndMoveOntoIt) {
    SoundController* sc = build(1, 1);
    auto* bike = GameObject::create("Bike");
    // Away from the origin, so that a source moved without resetting its local position would be
    // noticed.
    bike->transform().setLocalPosition({3, 0, 40});
    // The name becomes two clips, one ending in _off for the idle loop and one in _on for the loop
    // under load. The engine and nitro sources land on the bike's origin, the wind a little above
    // it.
    sc->setCarEngineSound("twin", bike);
    EXPECT_EQ(sc->audioCarEngine->clip().path(), "Sounds/Car/twin_off");
    EXPECT_EQ(sc->audioCarEngineLoad->clip().path(), "Sounds/Car/twin_on");
    for (auto* s : {&sc->audioCarEngine, &sc->audioCarEngineLoad, &sc->audioCarNitroStart, &sc->audioCarNitroLoop,
                    &sc->audioCarNitroEnd}) {
        EXPECT_EQ((*s)->gameObject()->parent(), bike);
        EXPECT_EQ((*s)->transform().localPosition(), Vector3(0, 0, 0));
    }
    EXPECT_EQ(sc->audioWind->gameObject()->parent(), bike);
    EXPECT_EQ(sc->audioWind->transform().localPosition(), Vector3(0, 1.33f, 0));
    EXPECT_EQ(sc->audioCarBrake->gameObject()->parent()->name, "SoundController");

    // When a clip cannot be found the source keeps the one it had, so the bike still has an engine
    // sound.
    sc->setCarEngineSound("unknown", bike);
    EXPECT_TRUE(Debug::contains("AudioClip 'Sounds/Car/unknown_off' not found"));
    EXPECT_EQ(sc->audioCarEngine->clip().path(), "Sounds/Car/twin_off");

    // Sounds that went with a destroyed bike are gone, not dangling.
    DestroyImmediate(bike);
    // The moved sources were children of the bike and went with it, leaving their handles empty.
    // These calls have to pass over them, and getting through the frame is the whole check.
    sc->startCarEngineSound();
    sc->startNitroSound();
    sc->fadeOutCarEngineVolume();
    step();
}

TEST_F(SoundControllerTest, EngineStartsSilentAndIsCutOnACrash) {
    struct Case {
        float music;
        bool wind;
    };
    for (auto c : {Case{1, false}, Case{0, true}}) {
        Engine::reset();
        DataController::resetInstance();
        SoundController* sc = build(1, c.music);
        // A marker that shows who resets the wind: starting the engine puts it to 0 only when the
        // music is off and the wind is in use.
        sc->carWindVolume = 0.3f;
        sc->startCarEngineSound();
        EXPECT_TRUE(sc->audioCarEngine->isPlaying());
        EXPECT_TRUE(sc->audioCarEngineLoad->isPlaying());
        EXPECT_FLOAT_EQ(sc->audioCarEngine->volume(), 0);
        EXPECT_EQ(sc->audioWind->isPlaying(), c.wind) << c.music;
        EXPECT_FLOAT_EQ(sc->carWindVolume, c.wind ? 0 : 0.3f) << c.music;

        ride(sc, 1, true, 30);
        sc->setWindSoundVolume(0.5f);
        // Despite its name this cuts the engine volumes to 0 at once; the sources themselves
        // follow with the next frame.
        sc->fadeOutCarEngineVolume();
        EXPECT_FLOAT_EQ(sc->carEngineVolume, 0);
        EXPECT_FLOAT_EQ(sc->carEngineLoadVolume, 0);
        EXPECT_FLOAT_EQ(sc->carWindVolume, c.wind ? 0 : 0.5f) << c.music;
        step();
        EXPECT_FLOAT_EQ(sc->audioCarEngineLoad->volume(), 0);

        sc->stopCarEngineSound();
        EXPECT_FALSE(sc->audioCarEngine->isPlaying() || sc->audioCarEngineLoad->isPlaying() ||
                     sc->audioWind->isPlaying());
    }
}

// Start plays the opening sound and the loop together. Stop ends both and plays the closing sound,
// which must not be heard earlier.
TEST_F(SoundControllerTest, NitroPlaysAtTheEffectVolume) {
    SoundController* sc = build(0.7f, 1);
    sc->startNitroSound();
    EXPECT_TRUE(sc->audioCarNitroStart->isPlaying());
    EXPECT_TRUE(sc->audioCarNitroLoop->isPlaying());
    EXPECT_FLOAT_EQ(sc->audioCarNitroLoop->volume(), 0.7f);
    EXPECT_FALSE(sc->audioCarNitroEnd->isPlaying());
    sc->stopNitroSound();
    EXPECT_FALSE(sc->audioCarNitroStart->isPlaying());
    EXPECT_FALSE(sc->audioCarNitroLoop->isPlaying());
    EXPECT_TRUE(sc->audioCarNitroEnd->isPlaying());
    EXPECT_FLOAT_EQ(sc->audioCarNitroEnd->volume(), 0.7f);
}

TEST_F(SoundControllerTest, BrakeFadesOutOverGameTime) {
    SoundController* sc = build(0.8f, 1);
    sc->startBrakeSound();
    AudioSource* brake = sc->audioCarBrake.get();
    EXPECT_TRUE(brake->isPlaying());
    // The pitch may differ from one braking to the next, so only its range is fixed.
    EXPECT_GE(brake->pitch(), 0.9f);
    EXPECT_LE(brake->pitch(), 1.1f);
    EXPECT_FLOAT_EQ(brake->volume(), 0.8f);

    sc->endBrakeSound();
    // 9 frames are 0.15 s and bring 0.8 to 0.4, so the whole fade takes 0.3 s or 18 frames. The 10
    // frames after the freeze make 19, one to spare, and at 0 the source is stopped as well.
    step(9);
    EXPECT_NEAR(brake->volume(), 0.4f, 1e-3);
    Time::setTimeScale(0);
    step(30);
    EXPECT_NEAR(brake->volume(), 0.4f, 1e-3);  // game time stands still
    Time::setTimeScale(1);
    step(10);
    EXPECT_FLOAT_EQ(brake->volume(), 0);
    EXPECT_FALSE(brake->isPlaying());

    // Braking again stops a fade that is still running.
    sc->startBrakeSound();
    sc->endBrakeSound();
    step(5);
    sc->startBrakeSound();
    EXPECT_FALSE(sc->audioCarBrakeEnumerator.isRunning());
    // Longer than a whole fade, so one left running would have silenced the brake by now.
    step(30);
    EXPECT_TRUE(brake->isPlaying());
    EXPECT_FLOAT_EQ(brake->volume(), 0.8f);
}

TEST_F(SoundControllerTest, MusicFadesInAndOutOverGameTime) {
    SoundController* sc = build(1, 0.8f);
    AudioSource* music = sc->audioMusic.get();
    sc->fadeOutMusicVolume();
    // 12 frames are 0.2 s at 2 per second: 0.8 - 0.4 = 0.4. Another 12 reach 0, and the 13th is
    // spare.
    step(12);
    EXPECT_NEAR(music->volume(), 0.4f, 1e-3);
    step(13);
    EXPECT_FLOAT_EQ(music->volume(), 0);
    EXPECT_TRUE(music->isPlaying());  // silent, still going

    size_t starts = AudioLog::entries().size();
    sc->fadeInMusicVolume();
    EXPECT_EQ(AudioLog::entries().size(), starts);  // already playing: no new clip
    // 6 frames are 0.1 s, which lifts the volume by 0.2.
    step(6);
    EXPECT_NEAR(music->volume(), 0.2f, 1e-3);
    // A fade-out while the fade-in runs takes over.
    sc->fadeOutMusicVolume();
    step(30);
    EXPECT_FLOAT_EQ(music->volume(), 0);

    // Unlike the fade-out, Stop ends playback, so this fade-in has to start a track, seen as one
    // more log entry.
    music->Stop();
    sc->fadeInMusicVolume();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(AudioLog::entries().size(), starts + 1);
    step(30);
    EXPECT_FLOAT_EQ(music->volume(), 0.8f);
}

TEST_F(SoundControllerTest, NoMusicStartsWithoutClipsOrVolume) {
    SoundController* sc = build(1, 0);
    sc->startMusic();
    EXPECT_FALSE(sc->audioMusic->isPlaying());
    // Set directly to take away the first obstacle, so that the empty clip list alone must now
    // prevent the start.
    sc->musicVolume = 1;
    sc->musicSounds.clear();
    sc->startMusic();
    EXPECT_FALSE(sc->audioMusic->isPlaying());
}

TEST_F(SoundControllerTest, MusicPausesResumesAndSlowsDown) {
    SoundController* sc = build(1, 1);
    AudioSource* music = sc->audioMusic.get();
    // Lets the track get away from its beginning; at position 0 a restart could not be told from a
    // resume.
    step(30);
    // Keeps the position, as a pause would: resumeMusic continues from the same time even though
    // 30 frames have passed.
    sc->stopMusic();
    float at = music->time();
    step(30);
    sc->resumeMusic();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FLOAT_EQ(music->time(), at);
    Time::setTimeScale(0.3f);
    sc->slowDownAudio();
    EXPECT_FLOAT_EQ(music->pitch(), 0.3f);
    // The pitch returns to 1 although the time scale is still 0.3, so it does not wait for the
    // game to speed up again.
    sc->endSlowDownAudio();
    EXPECT_FLOAT_EQ(music->pitch(), 1);
}

TEST_F(SoundControllerTest, EffectsPlayFromThePoolOfTheirType) {
    SoundController* sc = build(1, 1);
    // Half a second, which is more than the 0.2 s minInterval of the HIT pool, passes before the
    // first request.
    step(30);
    sc->playFromPool(AudioType::HIT);
    sc->playFromPool(AudioType::CRASH);
    sc->playFromPool(AudioType::UI_CLICK);
    EXPECT_EQ(AudioLog::count("hit1"), 1u);
    EXPECT_EQ(AudioLog::count("crash"), 1u);
    EXPECT_TRUE(Debug::contains("SoundController has no audio pool for UI_CLICK"));
    // Once per kind: later requests for it stay quiet, another kind gets its own line.
    sc->playFromPool(AudioType::UI_CLICK);
    sc->playFromPool(AudioType::UI_CLICK);
    sc->playFromPool(AudioType::UI_BACK);
    EXPECT_EQ(Debug::count("SoundController has no audio pool for UI_CLICK"), 1u);
    EXPECT_EQ(Debug::count("SoundController has no audio pool for UI_BACK"), 1u);
}

TEST_F(SoundControllerTest, TwoPoolsOfOneTypeKeepTheLater) {
    dc().setSfxVolume(1);
    auto* sc = GameObject::create("Sound")->AddComponent<SoundController>();
    sc->pool.resize(2);
    // audioList is keyed by type, so the second entry takes the place of the first. Both are
    // filled before the first frame, which builds the pools.
    sc->pool[0].type = sc->pool[1].type = AudioType::NEAR_PASS;
    sc->pool[0].clips = {AudioClip("first", 0.1f)};
    sc->pool[1].clips = {AudioClip("second", 0.1f)};
    step(30);
    sc->playFromPool(AudioType::NEAR_PASS);
    EXPECT_EQ(AudioLog::count("first"), 0u);
    EXPECT_EQ(AudioLog::count("second"), 1u);
}

// The shipped race sound player: every effect the race plays has a pool, every bike its engine.
TEST_F(SoundControllerTest, ShippedPlayerCoversTheRace) {
    GameObject* obj = Instantiate("Data/SoundController");
    ASSERT_NE(obj, nullptr);
    auto* sc = obj->GetComponent<SoundController>();
    step();
    for (AudioType t : {AudioType::HIT, AudioType::CRASH, AudioType::SMALL_HORN, AudioType::MEDIUM_HORN,
                        AudioType::BIG_HORN, AudioType::NEAR_PASS, AudioType::COIN_COUNTING, AudioType::UI_HIGHSCORE}) {
        ASSERT_TRUE(sc->audioList.count(t)) << enumName(t);
        // A pool whose clips did not load would be present in the map but have no length.
        EXPECT_GT(sc->audioList.at(t)->length, 0) << enumName(t);
    }
    for (auto* s : {&sc->audioCarEngine, &sc->audioCarEngineLoad, &sc->audioCarNitroStart, &sc->audioCarNitroLoop,
                    &sc->audioCarNitroEnd, &sc->audioCarBrake, &sc->audioWind, &sc->audioMusic})
        EXPECT_TRUE(*s);
    EXPECT_FALSE(sc->musicSounds.empty());
    EXPECT_TRUE(sc->audioMusic->isPlaying());

    auto text = Resources::loadText("Data/ApplicationController");
    ASSERT_TRUE(text);
    std::vector<std::string> ids;
    // A lambda cannot name itself, so it receives itself as self. The void return type has to be
    // written out, because the body calls itself before a type could be deduced.
    auto collect = [&ids](auto&& self, const Json& j) -> void {
        if (j.is_object()) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                // Matches the key at any depth, so the test does not depend on where the bikes
                // stand in the data.
                if (it.key() == "engineSoundID" && it->is_string()) ids.push_back(it->get<std::string>());
                self(self, *it);
            }
        } else if (j.is_array()) {
            for (auto& e : j) self(self, e);
        }
    };
    collect(collect, Json::parse(*text));
    // Without an id the loop below would check nothing and still pass.
    ASSERT_FALSE(ids.empty());
    // Both halves are needed for each bike, under the same path that setCarEngineSound builds.
    for (auto& id : ids)
        for (const char* part : {"_off", "_on"}) EXPECT_TRUE(AudioClip::Load("Sounds/Car/" + id + part)) << id << part;
}

}  // namespace
