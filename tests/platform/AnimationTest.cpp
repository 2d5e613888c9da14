/*
 * Checks the Animation component, which plays named clips on a timeline and sends a message for
 * each event the time passes. Most tests build clips in code through the fixture's helpers,
 * advance frames of a chosen length with step, and compare the messages a ClipListener on the same
 * object has heard. Two tests write a template to scratch assets instead and instantiate it, to
 * check that clip data is validated and sorted on loading. Covered besides are looping, switching
 * clips from within an event, and the clip that plays on start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Animation.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Records the messages the clips send, as a scene script would receive them.
class ClipListener : public Component {
public:
    std::vector<std::string> heard;
    // Runs on a "swap" message alone, after that message is recorded. It may stay empty; a test
    // sets it to act in the middle of a frame.
    std::function<void(const std::string&)> onCue;
    void awake() override {
        for (const char* m : {"cue", "fade", "swap"})
            onMessage(m, [this, m](const std::string& text) {
                heard.push_back(std::string(m) + "(" + text + ")");
                if (onCue && std::string(m) == "swap") onCue(text);
            });
    }
};

class AnimationTest : public testsupport::EngineFixture {
protected:
    // Leaves the object's listener in the fixture member, so a second call would redirect the
    // checks to the newer object.
    Animation* makeAnimation(std::vector<AnimationClip> clips) {
        GameObject* go = GameObject::create("Cinema");
        listener = go->AddComponent<ClipListener>();
        auto* anim = go->AddComponent<Animation>();
        anim->clips = std::move(clips);
        return anim;
    }
    static AnimationClip clip(const std::string& name, float length, std::vector<AnimationEvent> events, bool loop = false) {
        AnimationClip c;
        c.name = name;
        c.length = length;
        c.loop = loop;
        c.events = std::move(events);
        return c;
    }
    // The listener hears the string parameter when it is given, otherwise the number: at(0, "cue")
    // is heard as "cue(0)", at(1, "cue", 0, "end") as "cue(end)".
    static AnimationEvent at(float time, const std::string& fn, float f = 0, const std::string& s = "") {
        return {time, fn, f, s};
    }
    ClipListener* listener = nullptr;
};

TEST_F(AnimationTest, EventsFireOnceEachAsTheTimelinePassesThem) {
    Animation* anim = makeAnimation({clip("intro", 1.0f, {at(0, "cue"), at(0.5f, "fade", 2.5f), at(1.0f, "cue", 0, "end")})});
    ASSERT_TRUE(anim->Play("intro"));
    // Steps of 0.25 s add up exactly in binary, so the second step lands right on the event at 0.5
    // and must fire it. The later steps run past the end at 1.0, where the last event still has to
    // fire before the clip stops.
    step(1, 0.25f);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"cue(0)"}));
    step(1, 0.25f);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"cue(0)", "fade(2.5)"}));
    step(3, 0.25f);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"cue(0)", "fade(2.5)", "cue(end)"}));
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(AnimationTest, ALoopingClipFiresAgainOnEachPassAndALongFrameMissesNone) {
    Animation* anim = makeAnimation({clip("spin", 0.5f, {at(0.25f, "cue")}, true)});
    anim->Play("spin");
    // The cue falls at 0.25, 0.75 and 1.25 s of running time. A frame of 1.1 s covers the first
    // two, and the next 0.2 s reach 1.3 and the third.
    step(1, 1.1f);  // passes the cue twice in one frame
    EXPECT_EQ(listener->heard.size(), 2u);
    step(1, 0.2f);
    EXPECT_EQ(listener->heard.size(), 3u);
    EXPECT_TRUE(anim->IsPlaying("spin"));
}

TEST_F(AnimationTest, AnEventThatPlaysAnotherClipEndsTheOldRun) {
    Animation* anim = makeAnimation({clip("a", 1.0f, {at(0.1f, "swap"), at(0.2f, "cue", 0, "a")}),
                                     clip("b", 1.0f, {at(0.3f, "cue", 0, "b")})});
    listener->onCue = [anim](const std::string&) { anim->Play("b"); };
    anim->Play("a");
    step(1, 0.5f);
    // The swap at 0.1 starts "b", so the event of "a" at 0.2 is dropped though the frame reaches
    // 0.5. The rest of that frame is not handed to "b" either, or its cue at 0.3 would have been
    // heard already.
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"swap(0)"}));
    EXPECT_TRUE(anim->IsPlaying("b"));
    step(1, 0.5f);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"swap(0)", "cue(b)"}));
}

TEST_F(AnimationTest, UnknownClipsAndUnheardEventsAreLogged) {
    Animation* anim = makeAnimation({clip("a", 1.0f, {at(0.1f, "nobodyListens")})});
    EXPECT_FALSE(anim->Play("missing"));
    EXPECT_TRUE(Debug::contains("no clip 'missing'"));
    anim->Play("a");
    step(1, 0.2f);
    EXPECT_TRUE(Debug::contains("'nobodyListens' of clip 'a'"));
}

TEST_F(AnimationTest, SceneDataIsCheckedWhenItLoads) {
    useScratchAssets();
    struct Case {
        const char* clips;
        const char* error;  // nullptr: loads
    };
    // Each error is a fragment that must appear in the log. The first case lists its events out of
    // order, to show that loading sorts them.
    const Case cases[] = {
        {R"([{"name": "a", "length": 2, "events": [{"time": 1.5, "functionName": "cue"}, {"time": 0.5, "functionName": "fade"}]}])", nullptr},
        {R"([{"name": "a", "length": 0}])", "length"},
        {R"([{"name": "a", "length": 1, "events": [{"time": 2, "functionName": "cue"}]}])", "after the clip's end"},
        {R"([{"name": "a", "events": [{"time": -1, "functionName": "cue"}]}])", "time"},
        {R"([{"name": "a", "events": [{"time": 0.5}]}])", "functionName"},
        {R"([{"length": 1}])", "name"},
    };
    for (const auto& c : cases) {
        Debug::clear();
        writeAsset("T.json", std::string(R"({"template": {"name": "T", "components": [{"type": "Animation", "clips": )") +
                                 c.clips + "}]}}");
        // The same template name is rewritten for each case, so a cached copy would hide the new
        // content. The log is cleared for the same reason: an earlier message could satisfy a
        // later case.
        Resources::clearCache();
        GameObject* go = Instantiate("T");
        if (!c.error) {
            ASSERT_NE(go, nullptr) << c.clips;
            const AnimationClip* a = go->GetComponent<Animation>()->GetClip("a");
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->events.front().functionName, "fade");  // kept in time order
        } else {
            EXPECT_EQ(go, nullptr) << c.clips;
            EXPECT_TRUE(Debug::contains(c.error)) << c.clips;
        }
    }
}

TEST_F(AnimationTest, TheStartClipPlaysOnceWhenTheComponentFirstStarts) {
    Animation* anim = makeAnimation({clip("lights", 0.1f, {at(0, "cue"), at(0, "fade", 1)})});
    anim->playOnStart = "lights";
    step();
    // Two events at the same time fire in the order they are listed, within the first frame.
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"cue(0)", "fade(1)"}));
    // Switched off and on again, as a pooled vehicle is: the start clip does not come back.
    anim->gameObject()->SetActive(false);
    anim->gameObject()->SetActive(true);
    step(10);
    EXPECT_EQ(listener->heard.size(), 2u);
}

TEST_F(AnimationTest, AClipPlayedBeforeStartIsNotReplacedByTheStartClip) {
    Animation* anim = makeAnimation({clip("idle", 1.0f, {at(0, "cue", 0, "idle")}), clip("show", 1.0f, {at(0, "cue", 0, "show")})});
    anim->playOnStart = "idle";
    // Played before the first frame, so the component has not started yet. When it does, the
    // running clip must win over playOnStart, and "cue(idle)" must not be heard.
    anim->Play("show");
    step();
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"cue(show)"}));
}

TEST_F(AnimationTest, AStartClipMustBeOneOfTheClips) {
    useScratchAssets();
    writeAsset("T.json", R"({"template": {"name": "T", "components": [{"type": "Animation",
        "clips": [{"name": "a", "length": 1}], "playOnStart": "b"}]}})");
    // A wrong start clip name fails the whole template at load instead of waiting for the clip to
    // be played.
    EXPECT_EQ(Instantiate("T"), nullptr);
    EXPECT_TRUE(Debug::contains("no clip is named 'b'"));
}

}  // namespace
