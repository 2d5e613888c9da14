/*
 * Runs the menu sound player through start-up, scene reloads, click throttling, music switching,
 * fading and volume changes. Most tests call build, which stores volumes, assembles a player by
 * hand and steps the engine once. The reload test loads a scratch scene and the last test the
 * shipped prefab. Music is driven through static calls that act on the current instance, and
 * results are read from the sources, AudioLog and Debug. Timings are counted in steps, with sixty
 * steps to a second of game time.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/DataController.h"
#include "core/DataControllerFixture.h"
#include "core/MenuSoundController.h"
#include "platform/Audio.h"
#include "platform/Scene.h"

using namespace engine;

namespace {

class MenuSoundControllerTest : public DataControllerFixture {
protected:
    // A menu sound player as the menu scene holds it, started with the given stored volumes.
    MenuSoundController* build(float sfx, float music) {
        // The volumes are stored before the player exists, so the start-up test sees them applied
        // by start-up and not by a change event.
        dc().setSfxVolume(sfx);
        dc().setMusicVolume(music);
        auto* root = GameObject::create("MenuSoundController");
        auto* player = root->AddComponent<MenuSoundController>();
        // Makes a looping source on a child of the player. Both are created before the step, so
        // they are children 0 and 1, and the objects made for the pools follow from index 2.
        auto source = [root](const char* name, AudioClip clip) {
            auto* s = GameObject::create(name, root)->AddComponent<AudioSource>();
            s->setClip(std::move(clip));
            s->setLoop(true);
            return Handle<AudioSource>(s);
        };
        player->menuMusicSource = source("MenuMusic", AudioClip("menu", 30));
        player->miniGameMusicSource = source("MiniGameMusic", AudioClip("minigame", 30));
        // The pool has to be filled before the step below, because the audio list is built from it
        // during start-up and tests use that list as soon as build returns.
        player->pool.resize(2);
        player->pool[0].name = "Click";
        player->pool[0].type = AudioType::UI_CLICK;
        player->pool[0].clips = {AudioClip("click", 0.08f)};
        // At sixty steps a second, 0.1 s is six steps; the click test presses at steps 0, 2 and 4
        // to stay inside it.
        player->pool[0].minInterval = 0.1f;
        player->pool[1].name = "Back";
        player->pool[1].type = AudioType::UI_BACK;
        player->pool[1].clips = {AudioClip("back", 0.08f)};
        step();
        return player;
    }

    void writeMenuScene() {
        useScratchAssets();
        DataController::resetInstance();
        // The sound files hold plain text, which is enough here because plays are counted by clip
        // name and nothing listens to the audio.
        writeAsset("Sounds/click.wav", "placeholder");
        writeAsset("Sounds/menu.wav", "placeholder");
        writeAsset("scenes/mainmenu.json", R"({"objects":[
          {"name":"Menu"},
          {"name":"MenuSoundController","components":[{"type":"MenuSoundController",
            "menuMusicSource":{"ref":"MenuSoundController/MenuMusic"},
            "miniGameMusicSource":{"ref":"MenuSoundController/MiniGameMusic"},
            "pool":[{"name":"Click","type":"UI_CLICK","clips":["Sounds/click"],"minInterval":0.1}]}],
           "children":[
            {"name":"MenuMusic","components":[{"type":"AudioSource","clip":"Sounds/menu","loop":true}]},
            {"name":"MiniGameMusic","components":[{"type":"AudioSource","clip":"Sounds/menu","loop":true}]}]}]})");
    }
};

TEST_F(MenuSoundControllerTest, StartUpMakesThePoolsUnderThePlayerAndAppliesTheVolumes) {
    MenuSoundController* player = build(0.4f, 0.7f);
    EXPECT_EQ(MenuSoundController::instance(), player);
    // The player leaves the scene it was made in, which is what lets it outlive a scene load.
    EXPECT_EQ(player->gameObject()->sceneName(), "DontDestroyOnLoad");
    // Two music sources plus one object for each of the two pools. The pool object carries the
    // clip's name, "click", and not the pool's name, "Click".
    ASSERT_EQ(player->gameObject()->children().size(), 4u);
    EXPECT_EQ(player->gameObject()->children()[2]->name, "click");
    EXPECT_FLOAT_EQ(player->audioList.at(AudioType::UI_CLICK)->sources[0]->volume(), 0.4f);
    EXPECT_FLOAT_EQ(player->menuMusicSource->volume(), 0.7f);
    EXPECT_FLOAT_EQ(player->miniGameMusicSource->volume(), 0.7f);
    EXPECT_FALSE(player->menuMusicSource->isPlaying());  // the main menu starts it
}

TEST_F(MenuSoundControllerTest, LoadingTheMenuAgainKeepsTheFirstPlayer) {
    writeMenuScene();
    ASSERT_TRUE(SceneManager::loadSceneNow("mainmenu")) << Debug::lines().back().text;
    step();
    MenuSoundController* first = MenuSoundController::instance();
    ASSERT_NE(first, nullptr);
    // The music is started before the loads so that an interruption or a restart during them would
    // show at the end.
    MenuSoundController::startMenuMusic();
    size_t children = first->gameObject()->children().size();
    // Two music sources from the scene and one object for its single pool.
    EXPECT_EQ(children, 3u);

    // The scene contains a player of its own, so each load brings in a second one. That one has to
    // be gone after the steps, without adding children or pools to the first.
    for (int load = 0; load < 2; ++load) {
        SceneManager::LoadScene("mainmenu");
        step(3);
        EXPECT_EQ(MenuSoundController::instance(), first);
        EXPECT_EQ(FindObjectsOfType<MenuSoundController>(true).size(), 1u);
        EXPECT_EQ(first->gameObject()->children().size(), children);
        EXPECT_EQ(first->audioList.size(), 1u);
        EXPECT_NE(GameObject::Find("Menu"), nullptr);
    }
    EXPECT_TRUE(first->menuMusicSource->isPlaying());  // the music went on through the loads
    // One logged play over all the loads shows that the music was neither restarted nor started by
    // a duplicate.
    EXPECT_EQ(AudioLog::count("menu"), 1u);
}

TEST_F(MenuSoundControllerTest, AButtonPressedThreeTimesWithinTheIntervalClicksOnce) {
    MenuSoundController* player = build(1, 1);
    step(30);
    // Presses fall at steps 0, 2 and 4, and the last is about 0.067 s after the first. Only the
    // first one sounds.
    for (int i = 0; i < 3; ++i) {
        player->playFromPool(AudioType::UI_CLICK);
        step(2);
    }
    EXPECT_EQ(AudioLog::count("click"), 1u);
    // With the two steps that ended the loop, this press comes twelve steps, or 0.2 s, after the
    // one that sounded, so it is past the interval.
    step(6);
    player->playFromPool(AudioType::UI_CLICK);
    EXPECT_EQ(AudioLog::count("click"), 2u);

    // build makes no pool for this kind, so the call has nothing to play and logs instead.
    player->playFromPool(AudioType::UI_PURCHASE);
    EXPECT_TRUE(Debug::contains("MenuSoundController has no audio pool for UI_PURCHASE"));
    // Once per kind, however often it is asked for.
    player->playFromPool(AudioType::UI_PURCHASE);
    player->playFromPool(AudioType::UI_PURCHASE);
    EXPECT_EQ(Debug::count("MenuSoundController has no audio pool for UI_PURCHASE"), 1u);
}

TEST_F(MenuSoundControllerTest, TheCaseWheelSwapsTheMusic) {
    MenuSoundController* player = build(1, 0.6f);
    MenuSoundController::startMenuMusic();
    step(60);
    EXPECT_GT(player->menuMusicSource->time(), 0.9f);

    // Opening the wheel.
    dc().setMusicVolume(0.5f);
    // The source is moved away from the stored 0.5 by hand. Finding 0.5 after the start proves
    // that starting the music applies the stored volume again.
    player->miniGameMusicSource->setVolume(0.1f);
    MenuSoundController::stopMenuMusic();
    MenuSoundController::startMiniGameMusic();
    EXPECT_FALSE(player->menuMusicSource->isPlaying());
    EXPECT_TRUE(player->miniGameMusicSource->isPlaying());
    EXPECT_FLOAT_EQ(player->miniGameMusicSource->volume(), 0.5f);

    // Closing it.
    step(10);
    // With false the music stops within the call; with true it would fade and still be playing
    // here.
    MenuSoundController::stopMiniGameMusic(false);
    EXPECT_FALSE(player->miniGameMusicSource->isPlaying());
    MenuSoundController::startMenuMusic();
    EXPECT_TRUE(player->menuMusicSource->isPlaying());
    // The menu music had run for about a second before it was stopped, so time 0 means it begins
    // anew and does not resume. The second logged play agrees.
    EXPECT_FLOAT_EQ(player->menuMusicSource->time(), 0);
    EXPECT_EQ(AudioLog::count("menu"), 2u);
}

TEST_F(MenuSoundControllerTest, TheCaseWheelFadeRunsOneSecondOfGameTime) {
    MenuSoundController* player = build(1, 0.8f);
    MenuSoundController::startMiniGameMusic();
    AudioSource* music = player->miniGameMusicSource.get();
    MenuSoundController::stopMiniGameMusic(true);
    // Thirty steps are half of the one-second fade, so a linear fall from 0.8 stands at 0.4.
    step(30);
    EXPECT_NEAR(music->volume(), 0.4f, 1e-3);
    EXPECT_TRUE(music->isPlaying());
    // With the time scale at 0 game time stands still, so sixty more steps must not move the fade.
    // A fade on real time would have finished here.
    Time::setTimeScale(0);
    step(60);
    EXPECT_NEAR(music->volume(), 0.4f, 1e-3);
    Time::setTimeScale(1);
    // The fade has now run 59 steps and must still be playing; two more make 61, just past the
    // second. The step left on each side absorbs rounding.
    step(29);
    EXPECT_TRUE(music->isPlaying());
    step(2);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_FLOAT_EQ(music->volume(), 0);  // not restored until the next start

    MenuSoundController::startMiniGameMusic();
    EXPECT_FLOAT_EQ(music->volume(), 0.8f);
}

TEST_F(MenuSoundControllerTest, ReopeningTheWheelDuringTheFadeKeepsItsMusic) {
    MenuSoundController* player = build(1, 0.8f);
    MenuSoundController::startMiniGameMusic();
    MenuSoundController::stopMiniGameMusic(true);
    // Twenty steps leave the fade a third of the way through, so it is still active when the music
    // is started again.
    step(20);
    MenuSoundController::startMiniGameMusic();
    // Twice the length of a fade. Had the old one survived the restart, it would have lowered the
    // volume and stopped the music by now.
    step(120);
    EXPECT_TRUE(player->miniGameMusicSource->isPlaying());
    EXPECT_FLOAT_EQ(player->miniGameMusicSource->volume(), 0.8f);
}

TEST_F(MenuSoundControllerTest, VolumeEventsAreFollowedOnlyWhileEnabled) {
    // Taken before the player is built, so other listeners on the event do not upset the
    // comparison after disabling.
    size_t sfxBefore = DataController::sfxVolumeChanged.size();
    MenuSoundController* player = build(1, 1);
    AudioSource* click = player->audioList.at(AudioType::UI_CLICK)->sources[0].get();
    dc().setSfxVolume(0.2f);
    dc().setMusicVolume(0.3f);
    EXPECT_FLOAT_EQ(click->volume(), 0.2f);
    EXPECT_FLOAT_EQ(player->menuMusicSource->volume(), 0.3f);
    EXPECT_FLOAT_EQ(player->miniGameMusicSource->volume(), 0.3f);

    player->setEnabled(false);
    // Back to the count from before the player existed: disabling it removes its listener, and the
    // volumes set next no longer reach the sources.
    EXPECT_EQ(DataController::sfxVolumeChanged.size(), sfxBefore);
    dc().setSfxVolume(0.9f);
    dc().setMusicVolume(0.9f);
    EXPECT_FLOAT_EQ(click->volume(), 0.2f);
    EXPECT_FLOAT_EQ(player->menuMusicSource->volume(), 0.3f);
}

TEST_F(MenuSoundControllerTest, WithoutAPlayerTheMusicCallsDoNothing) {
    // No player is built in this test, so the static calls find no instance. They log a line
    // naming the call and play nothing.
    MenuSoundController::startMenuMusic();
    MenuSoundController::stopMenuMusic();
    MenuSoundController::startMiniGameMusic();
    MenuSoundController::stopMiniGameMusic(true);
    EXPECT_TRUE(Debug::contains("MenuSoundController.startMenuMusic: no menu sound player"));
    EXPECT_TRUE(Debug::contains("MenuSoundController.stopMiniGameMusic: no menu sound player"));
    EXPECT_TRUE(AudioLog::entries().empty());
}

// The shipped menu sound player: every interface sound has a pool.
TEST_F(MenuSoundControllerTest, ShippedPlayerCoversTheInterface) {
    GameObject* obj = Instantiate("Data/MenuSoundController");
    ASSERT_NE(obj, nullptr);
    auto* player = obj->GetComponent<MenuSoundController>();
    // The audio list is filled at start-up, so the prefab needs a step before its pools can be
    // looked up.
    step();
    for (AudioType t : {AudioType::AUDIENCE_WIN, AudioType::AUDIENCE_LOSE, AudioType::UI_CLICK, AudioType::UI_BACK,
                        AudioType::UI_POPUP, AudioType::UI_PURCHASE, AudioType::UI_SPRAY, AudioType::UI_WRENCH,
                        AudioType::UI_STICKER, AudioType::UI_MINIGAMETICK, AudioType::UI_PASSBY, AudioType::UI_SMALL_WIN,
                        AudioType::UI_MEDIUM_WIN, AudioType::UI_BIG_WIN, AudioType::UI_CAR_WIN, AudioType::UI_TIRE_WIN,
                        AudioType::UI_TICKET_SMALL, AudioType::UI_TICKET_BIG, AudioType::COIN_COUNTING}) {
        // Asserted before the lookup below, since at throws on a missing key and would hide which
        // sound has no pool.
        ASSERT_TRUE(player->audioList.count(t)) << enumName(t);
        EXPECT_GT(player->audioList.at(t)->length, 0) << enumName(t);
    }
    ASSERT_TRUE(player->menuMusicSource);
    ASSERT_TRUE(player->miniGameMusicSource);
    EXPECT_TRUE(player->menuMusicSource->loop());
    EXPECT_FALSE(player->menuMusicSource->clip().empty());
    EXPECT_FALSE(player->miniGameMusicSource->clip().empty());
}

}  // namespace
