/*
 * Checks the pools that play a set of clips in turn and drop requests that come too soon. Each
 * pool is described by makePool, gets its audio sources from createSources, and only then can be
 * heard through play. Time moves by stepping frames, sixty to a second of game time, and the audio
 * log tells which clips played. The remaining tests cover the sources themselves, the lookup by
 * type, and pools that are empty or have lost a source.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AudioPool.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class AudioPoolTest : public testsupport::EngineFixture {
protected:
    // Fills in the description only. The pool has no sources until createSources runs, so a test
    // that leaves that out gets a silent pool.
    static AudioPool makePool(std::vector<std::string> clipNames, float minInterval, AudioType type = AudioType::HIT) {
        AudioPool p;
        p.name = "Test";
        p.type = type;
        p.minInterval = minInterval;
        for (auto& n : clipNames) p.clips.emplace_back(n, 0.1f);
        return p;
    }
    // Clip names in the order they were played, which shows both the rotation and the dropped
    // requests.
    static std::vector<std::string> heard() {
        std::vector<std::string> out;
        for (auto& e : AudioLog::entries()) out.push_back(e.clip);
        return out;
    }
};

struct RotationCase {
    const char* label;
    float minInterval;
    float timeScale;
    std::vector<int> requestFrames;  // frames after the first request, ascending
    std::vector<std::string> heard;
};

TEST_F(AudioPoolTest, PlaysInTurnAndDropsRequestsWithinTheInterval) {
    // At 60 frames a second, frames 12 and 24 lie 0.2 s and 0.4 s after the first play and are
    // dropped, while frame 36 at 0.6 s plays. At half speed, frame 36 is only 0.3 s of game time
    // and frame 66 is 0.55 s. The elapsed time must exceed the interval, so even with an interval
    // of 0 a second request in the same frame, or in a frozen game, is dropped.
    const RotationCase cases[] = {
        {"three within 0.4 s play once, 0.6 s later the next clip", 0.5f, 1, {0, 12, 24, 36}, {"a", "b"}},
        {"just inside the interval is dropped, just past it plays", 0.5f, 1, {0, 29, 31}, {"a", "b"}},
        {"no interval: every frame, in turn, round again", 0, 1, {0, 1, 2, 3}, {"a", "b", "c", "a"}},
        {"no interval: one play per frame", 0, 1, {0, 0, 0, 1}, {"a", "b"}},
        {"frozen game: one play gets through", 0, 0, {0, 1, 2, 30}, {"a"}},
        {"slow motion stretches the interval", 0.5f, 0.5f, {0, 36, 66}, {"a", "b"}},
    };
    for (const auto& c : cases) {
        // Clock and audio log start anew for each case, as the expected list holds that case's
        // plays alone.
        Engine::reset();
        step(60);  // one second of game time, past every interval
        Time::setTimeScale(c.timeScale);
        AudioPool pool = makePool({"a", "b", "c"}, c.minInterval);
        pool.createSources(GameObject::create("Pools"));
        int frame = 0;
        for (int at : c.requestFrames) {
            // The request frames count from the first request, so only the difference is stepped.
            // Equal frames step by 0 and make several requests within one frame.
            step(at - frame);
            frame = at;
            pool.play();
        }
        EXPECT_EQ(heard(), c.heard) << c.label;
        // Keeps a slowed or frozen clock from carrying over into the next case or test.
        Time::setTimeScale(1);
    }
}

// lastPlay starts at 0, so the game clock has to pass the interval once before a first play.
TEST_F(AudioPoolTest, TheFirstIntervalCountsFromGameTimeZero) {
    AudioPool pool = makePool({"a"}, 0.5f);
    pool.createSources(GameObject::create("Pools"));
    // 12 frames are 0.2 s, short of the 0.5 s interval. With the 20 below the clock stands at
    // about 0.53 s and the request gets through.
    step(12);
    pool.play();
    EXPECT_TRUE(AudioLog::entries().empty());
    step(20);
    pool.play();
    EXPECT_EQ(heard(), std::vector<std::string>{"a"});
}

TEST_F(AudioPoolTest, SourcesAreChildrenNamedAfterTheirClips) {
    auto* parent = GameObject::create("Pools");
    AudioPool pool = makePool({"hit1", "hit2"}, 0);
    pool.createSources(parent);
    EXPECT_EQ(pool.length, 2);
    ASSERT_EQ(pool.sources.size(), 2u);
    ASSERT_EQ(parent->children().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(parent->children()[i]->name, pool.clips[i].name());
        // Source, child object and clip share one position, so an index into any of them fits the
        // others.
        EXPECT_EQ(pool.sources[i]->gameObject(), parent->children()[i].get());
        EXPECT_EQ(pool.sources[i]->clip(), pool.clips[i]);
        EXPECT_FALSE(pool.sources[i]->isPlaying());
    }
    pool.setVolume(0.3f);
    for (auto& s : pool.sources) EXPECT_FLOAT_EQ(s->volume(), 0.3f);
}

TEST_F(AudioPoolTest, ALaterPoolOfTheSameTypeReplacesTheEarlier) {
    // The list built below points into this vector, so all pools must be added first; a later push
    // could move them and leave the pointers dangling.
    std::vector<AudioPool> pools;
    pools.push_back(makePool({"old"}, 0, AudioType::UI_CLICK));
    pools.push_back(makePool({"back"}, 0, AudioType::UI_BACK));
    pools.push_back(makePool({"new"}, 0, AudioType::UI_CLICK));
    auto* parent = GameObject::create("Pools");
    auto list = buildAudioList(pools, parent);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.at(AudioType::UI_CLICK), &pools[2]);
    EXPECT_EQ(list.at(AudioType::UI_BACK), &pools[1]);
    EXPECT_EQ(parent->children().size(), 3u);  // the replaced pool keeps its sources
}

// An empty pool, or one that lost a source, is a content fault worth one line, not one per request.
TEST_F(AudioPoolTest, AnEmptyPoolOrAGoneSourceIsLoggedOncePerPool) {
    // Moves the clock past zero. A pool's last play starts at 0, so at time zero the interval
    // check would drop a request even with an interval of 0.
    step(60);
    AudioPool empty = makePool({}, 0);
    empty.createSources(GameObject::create("Pools"));
    // This pool never has createSources called, and must report the same fault as one built from
    // an empty clip list.
    AudioPool other = makePool({}, 0);
    other.name = "Other";
    AudioPool gone = makePool({"a"}, 0);
    gone.createSources(GameObject::create("Pools"));
    DestroyImmediate(gone.sources[0]->gameObject());
    // Three requests in three separate frames, so the interval does not account for the single log
    // line per pool.
    for (int i = 0; i < 3; ++i) {
        empty.play();
        other.play();
        gone.play();
        step();
    }
    EXPECT_EQ(Debug::count("Audio pool 'Test' (HIT) has no sources"), 1u);
    EXPECT_EQ(Debug::count("Audio pool 'Other' (HIT) has no sources"), 1u);
    EXPECT_EQ(Debug::count("Audio pool 'Test': source 0 is gone"), 1u);
}

TEST_F(AudioPoolTest, APoolWithoutClipsOrWithAGoneSourceDoesNotFail) {
    step(60);
    AudioPool empty = makePool({}, 0);
    empty.createSources(GameObject::create("Pools"));
    empty.play();
    EXPECT_EQ(empty.index, 0);
    EXPECT_TRUE(Debug::contains("Audio pool 'Test' (HIT) has no sources"));

    AudioPool unbuilt = makePool({"a"}, 0);
    unbuilt.play();  // before start-up made its sources
    EXPECT_TRUE(AudioLog::entries().empty());

    AudioPool pool = makePool({"a", "b"}, 0);
    pool.createSources(GameObject::create("Pools"));
    DestroyImmediate(pool.sources[0]->gameObject());
    // The turn falls on the destroyed source: nothing is heard, a line is logged, and the rotation
    // still moves on, so the next request reaches "b".
    pool.play();
    EXPECT_TRUE(Debug::contains("Audio pool 'Test': source 0 is gone"));
    // Needed because a second request in the same frame would be dropped.
    step();
    pool.play();
    EXPECT_EQ(heard(), std::vector<std::string>{"b"});
    // Must pass over the destroyed source and still reach the one that is left.
    pool.setVolume(0.5f);
    EXPECT_FLOAT_EQ(pool.sources[1]->volume(), 0.5f);
}

}  // namespace
