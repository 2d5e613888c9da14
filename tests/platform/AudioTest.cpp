/*
 * Checks clip loading, playback and the start log of the audio layer. The first part builds WAVE
 * files byte by byte, intact or damaged, and checks the length read from their headers. The
 * playback tests make an AudioSource, advance frames of 1/60 s and compare its position, playing
 * state and audible volume with the time that has passed. AudioLog records each start and, like
 * the master volume in AudioListener, is shared by the sources until Engine::reset. The last tests
 * load sources from scene files, with good and bad data.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/Audio.h"
#include "platform/Scene.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// WAVE numbers are little-endian: 8000, or 0x1F40, is written as 40 1F.
void put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// The declared size is separate from the body so that a test can state a false one. An odd body
// gets a padding byte that the declared size does not count; a reader that forgets it would look
// for the next chunk one byte too early. The id must have four characters.
std::string chunk(const std::string& id, const std::string& body, uint32_t declared) {
    std::string s = id;
    put32(s, declared);
    s += body;
    if (body.size() & 1) s += '\0';
    return s;
}
// Writes the 16-byte PCM format. The length depends on the byte rate, rate x channels x bits / 8:
// 44100 Hz in stereo at 16 bits gives 176400 bytes a second.
std::string fmtChunk(uint32_t rate, uint16_t channels, uint16_t bits) {
    std::string b;
    put16(b, 1);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * channels * bits / 8);
    put16(b, static_cast<uint16_t>(channels * bits / 8));
    put16(b, bits);
    return chunk("fmt ", b, static_cast<uint32_t>(b.size()));
}
std::string riff(const std::string& chunks) {
    std::string s = "RIFF";
    // The RIFF size counts the four letters "WAVE" and the chunks, but not the eight bytes before
    // them.
    put32(s, static_cast<uint32_t>(4 + chunks.size()));
    return s + "WAVE" + chunks;
}
// 0x80 is the midpoint of unsigned 8-bit samples, which is silence.
std::string dataChunk(size_t bytes) { return chunk("data", std::string(bytes, '\x80'), static_cast<uint32_t>(bytes)); }
// The shipped placeholders: 8 kHz, mono, 8 bits.
std::string silentWav(float seconds) {
    return riff(fmtChunk(8000, 1, 8) + dataChunk(static_cast<size_t>(seconds * 8000)));
}

struct WavCase {
    const char* label;
    std::string bytes;
    std::optional<float> length;
};

TEST(AudioClipWav, LengthComesFromTheHeaderOrNothing) {
    // The header promises 8000 bytes but 2000 follow. At 8000 bytes a second the expected length
    // is 0.25 s, from what is there, not the promised 1 s.
    std::string truncatedData = riff(fmtChunk(8000, 1, 8) + "data");
    put32(truncatedData, 8000);
    truncatedData += std::string(2000, '\x80');
    std::string shortFmt = riff(chunk("fmt ", std::string(8, '\0'), 8) + dataChunk(100));
    // A rate of zero makes the byte rate zero as well, and dividing the data size by it has no
    // meaning, so no length is expected.
    std::string noRate = riff(fmtChunk(0, 1, 8) + dataChunk(100));
    // The declared size is far larger than the three bytes present; stepping over it must not read
    // past the end.
    std::string overlong = riff(chunk("LIST", "abc", 0x7FFFFFFF));
    const WavCase cases[] = {
        {"8 kHz mono 8-bit", silentWav(0.5f), 0.5f},
        {"44.1 kHz stereo 16-bit", riff(fmtChunk(44100, 2, 16) + dataChunk(44100 * 4)), 1.0f},
        {"odd chunk before the data is padded", riff(fmtChunk(8000, 1, 8) + chunk("LIST", "abc", 3) + dataChunk(800)),
         0.1f},
        {"data cut short holds what is there", truncatedData, 0.25f},
        {"no data chunk", riff(fmtChunk(8000, 1, 8)), std::nullopt},
        {"data before the format", riff(dataChunk(800) + fmtChunk(8000, 1, 8)), std::nullopt},
        {"format too short", shortFmt, std::nullopt},
        {"byte rate zero", noRate, std::nullopt},
        {"chunk size beyond the file", overlong, std::nullopt},
        {"not RIFF", "RIFX" + silentWav(0.1f).substr(4), std::nullopt},
        {"too short", "RIFF", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = AudioClip::wavLength(c.bytes);
        // Stops here if just one side has a length, which keeps the dereferences below valid.
        ASSERT_EQ(got.has_value(), c.length.has_value()) << c.label;
        if (got) EXPECT_NEAR(*got, *c.length, 1e-4) << c.label;
    }
}

// Runs a call in the update pass, before any source made after it.
class EarlierInTheFrame : public Component {
public:
    std::function<void()> call;
    void update() override {
        // The call is taken out before it runs, so it happens once and may set a new call from
        // within.
        if (call) std::exchange(call, nullptr)();
    }
};

class AudioTest : public testsupport::EngineFixture {
protected:
    AudioSource* makeSource(const AudioClip& clip, const std::string& name = "Speaker") {
        auto* s = GameObject::create(name)->AddComponent<AudioSource>();
        s->setClip(clip);
        return s;
    }
};

TEST_F(AudioTest, ClipsLoadByPathWithTheirLength) {
    useScratchAssets();
    writeAsset("Sounds/a.wav", silentWav(0.25f));
    writeAsset("Sounds/b.ogg", "not decoded");
    writeAsset("Sounds/c.wav", "garbage");

    auto a = AudioClip::Load("Sounds/a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name(), "a");
    EXPECT_EQ(a->path(), "Sounds/a");
    EXPECT_NEAR(a->length(), 0.25f, 1e-4);

    auto b = AudioClip::Load("Sounds/b");
    ASSERT_TRUE(b);
    // An .ogg file is found but not decoded, so it gets the default length. An unreadable .wav
    // gets the same length plus a warning. Neither fails to load, unlike a missing file or a path
    // that leads outside the assets.
    EXPECT_FLOAT_EQ(b->length(), AudioClip::kDefaultLength);

    auto c = AudioClip::Load("Sounds/c");
    ASSERT_TRUE(c);
    EXPECT_FLOAT_EQ(c->length(), AudioClip::kDefaultLength);
    EXPECT_TRUE(Debug::contains("AudioClip 'Sounds/c' has no readable WAVE header"));

    EXPECT_FALSE(AudioClip::Load("Sounds/missing"));
    EXPECT_TRUE(Debug::contains("AudioClip 'Sounds/missing' not found"));
    EXPECT_FALSE(AudioClip::Load("../outside"));
}

TEST_F(AudioTest, ShippedPlaceholdersHaveTheirLengths) {
    auto engine = AudioClip::Load("Sounds/Car/twin_on");
    ASSERT_TRUE(engine);
    EXPECT_NEAR(engine->length(), 0.5f, 1e-3);
    auto music = AudioClip::Load("Sounds/Music/menu");
    ASSERT_TRUE(music);
    EXPECT_NEAR(music->length(), 2.0f, 1e-3);
}

struct PlaybackCase {
    const char* label;
    bool loop;
    float pitch;
    float timeScale;
    int frames;  // of 1/60 s real time
    bool playing;
};

// A 0.5 s clip, so 30 frames of real time at pitch 1.
TEST_F(AudioTest, PlaybackRunsOnRealTimeAndPitch) {
    // The position moves by frames / 60 x pitch, whatever the time scale. 29 frames reach 0.483 s
    // and 31 reach 0.517 s, which keeps clear of rounding at exactly 0.5; 16 frames at double
    // pitch reach 0.533 s, and 59 at half pitch 0.492 s.
    const PlaybackCase cases[] = {
        {"still going just before its end", false, 1, 1, 29, true},
        {"ended just after its end", false, 1, 1, 31, false},
        {"ends while the game is frozen", false, 1, 0, 31, false},
        {"slow motion does not slow it", false, 1, 0.1f, 31, false},
        {"double pitch ends in half the time", false, 2, 1, 16, false},
        {"half pitch lasts twice as long", false, 0.5f, 1, 59, true},
        {"pitch 0 never moves on", false, 0, 1, 120, true},
        {"a loop goes on", true, 1, 1, 200, true},
    };
    for (const auto& c : cases) {
        Time::setTimeScale(c.timeScale);
        auto* s = makeSource(AudioClip("half", 0.5f));
        s->setLoop(c.loop);
        s->setPitch(c.pitch);
        s->Play();
        step(c.frames);
        EXPECT_EQ(s->isPlaying(), c.playing) << c.label;
        // Holds for ended clips and loops too: an ended source does not stay at the clip's end,
        // and a loop wraps around.
        EXPECT_LT(s->time(), 0.5f) << c.label;
        Destroy(s->gameObject());
        step();
    }
}

TEST_F(AudioTest, PauseKeepsThePositionAndStopRewinds) {
    auto* s = makeSource(AudioClip("long", 2.0f));
    s->Play();
    step(30);
    float at = s->time();
    EXPECT_NEAR(at, 0.5f, 0.02f);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(s->isPaused());
    step(30);
    EXPECT_FLOAT_EQ(s->time(), at);
    EXPECT_FLOAT_EQ(s->audibleVolume(), 0);
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    s->Pause();
    s->Play();  // goes on, not from the start
    EXPECT_FLOAT_EQ(s->time(), at);
    // Resuming is not a new start, so the log still holds one entry for the clip. Play after Stop
    // begins at zero and adds the second.
    EXPECT_EQ(AudioLog::count("long"), 1u);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0);
    s->Play();
    EXPECT_EQ(AudioLog::count("long"), 2u);
}

TEST_F(AudioTest, OneShotsPlayOnTopAndStopWithTheSource) {
    auto* s = makeSource(AudioClip("music", 5.0f));
    s->setVolume(0.8f);
    s->PlayOneShot(AudioClip("hit", 0.1f), 0.5f);
    // The source's own clip has not been played; a one-shot alone makes isPlaying true.
    EXPECT_TRUE(s->isPlaying());
    s->PlayOneShot(AudioClip("hit", 0.1f));
    EXPECT_EQ(s->oneShotsPlaying(), 2);
    ASSERT_EQ(AudioLog::entries().size(), 2u);
    EXPECT_TRUE(AudioLog::entries()[0].oneShot);
    // The log holds the source volume times the one-shot's own scale: 0.8 x 0.5 = 0.4.
    EXPECT_FLOAT_EQ(AudioLog::entries()[0].volume, 0.4f);
    EXPECT_EQ(AudioLog::entries()[0].source, "Speaker");
    // Seven frames last 0.117 s, just past the 0.1 s of both one-shots.
    step(7);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->oneShotsPlaying(), 0);

    s->Play();
    s->PlayOneShot(AudioClip("hit", 0.1f));
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->oneShotsPlaying(), 0);
}

TEST_F(AudioTest, DisabledSourcesAreSilent) {
    auto* s = makeSource(AudioClip("loop", 1.0f));
    s->setLoop(true);
    s->Play();
    s->gameObject()->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    // Play on an inactive object does nothing but log a message, and the request is not kept for
    // later. What starts the source on reactivation below is playOnAwake.
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(Debug::contains("Can not play a disabled audio source ('Speaker')"));

    s->setPlayOnAwake(true);
    s->gameObject()->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());

    auto* none = makeSource(AudioClip{}, "Empty");
    none->Play();
    EXPECT_FALSE(none->isPlaying());
}

TEST_F(AudioTest, ALoopGoesOnByTheClockThroughEveryChange) {
    auto* caller = GameObject::create("Caller")->AddComponent<EarlierInTheFrame>();
    auto* s = makeSource(AudioClip("loop", 0.5f));
    s->setLoop(true);
    s->Play();
    // The name is the expected position within the loop, not the total time played.
    const auto at = [s](float expected, const char* label) {
        EXPECT_NEAR(s->time(), expected, 1e-4f) << label;
        EXPECT_TRUE(s->isPlaying()) << label;
    };
    step(50);
    at(50 / 60.0f - 0.5f, "around the loop once");
    // While idle the source does no work per frame, so its position must be worked out from the
    // clock. Each change below has to settle the position first, or the time already played would
    // be counted at the new setting.
    EXPECT_TRUE(s->idle()) << "a loop alone needs no frame of its own";

    s->setPitch(2);
    step(6);
    // The loop stood at 0.3333. Six frames at double pitch add 0.2, and 0.5333 wraps around to
    // 0.0333.
    at(0.8333f + 0.2f - 1.0f, "twice as fast from the change on");

    s->PlayOneShot(AudioClip("hit", 0.1f));
    EXPECT_FALSE(s->idle());
    step(2);
    at(0.1f, "a one-shot on top does not move the loop");
    EXPECT_EQ(s->oneShotsPlaying(), 1);
    step(2);
    // The one-shot follows the source's pitch. Four frames are 0.067 s of real time, but at pitch
    // 2 they cover 0.133 s, past its length of 0.1 s.
    EXPECT_EQ(s->oneShotsPlaying(), 0);
    EXPECT_TRUE(s->idle());
    at(0.1667f, "alone again");

    // A one-shot started earlier in a frame: that frame's step counts once.
    caller->call = [s] { s->PlayOneShot(AudioClip("hit", 0.1f)); };
    // One frame at pitch 2 adds 0.0333, so 0.1667 becomes 0.2. The one-shot takes the source out
    // of idle in the middle of the frame; counting the frame by the clock and again by its own
    // update would give 0.2333.
    step(1);
    at(0.2f, "the frame the one-shot started in");
    step(1);
    at(0.2333f, "the frame after");

    s->Pause();
    step(10);
    EXPECT_NEAR(s->time(), 0.2333f, 1e-4f);
    s->UnPause();
    step(3);
    at(0.3333f, "on from where it was paused");

    s->setTime(0.4f);
    step(2);
    at(0.4667f, "on from where it was put");
    s->setLoop(false);
    // From 0.4667, two frames lead to 0.5333. That is past the end at 0.5, and without looping the
    // source stops there.
    step(2);
    EXPECT_FALSE(s->isPlaying()) << "no longer a loop, it ends at its end";
    EXPECT_TRUE(s->idle()) << "silent, it waits for a change";
    s->Play();
    EXPECT_FALSE(s->idle());
}

TEST_F(AudioTest, ANewClipStopsTheOldOne) {
    auto* s = makeSource(AudioClip("a", 1.0f));
    s->Play();
    step(10);
    // The new clip neither takes over the old position nor starts by itself.
    s->setClip(AudioClip("b", 1.0f));
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0);
}

TEST_F(AudioTest, ValuesStayInRange) {
    auto* s = makeSource(AudioClip("a", 1.0f));
    // Volumes are held to 0 to 1 and pitches to -3 to 3. NaN compares false with any bound and
    // would slip through a plain clamp, so it has a result of its own: 0 for volume, 1 for pitch.
    const std::pair<float, float> volumes[] = {{1.5f, 1}, {-0.2f, 0}, {0.3f, 0.3f}, {NAN, 0}};
    for (auto [in, out] : volumes) {
        s->setVolume(in);
        EXPECT_FLOAT_EQ(s->volume(), out) << in;
        AudioListener::setVolume(in);
        EXPECT_FLOAT_EQ(AudioListener::volume(), out) << in;
    }
    const std::pair<float, float> pitches[] = {{4, 3}, {-5, -3}, {1.2f, 1.2f}, {NAN, 1}};
    for (auto [in, out] : pitches) {
        s->setPitch(in);
        EXPECT_FLOAT_EQ(s->pitch(), out) << in;
    }
    // A position beyond the clip is pulled back to its length, 1 s.
    s->setTime(5);
    EXPECT_FLOAT_EQ(s->time(), 1);
}

TEST_F(AudioTest, HeardVolumeIsSourceTimesMasterUnlessMuted) {
    auto* s = makeSource(AudioClip("a", 1.0f));
    s->setVolume(0.5f);
    EXPECT_FLOAT_EQ(s->audibleVolume(), 0);  // not playing
    s->Play();
    AudioListener::setVolume(0.6f);
    // 0.5 from the source times 0.6 from the listener gives 0.3. Mute silences the source without
    // stopping it.
    EXPECT_FLOAT_EQ(s->audibleVolume(), 0.3f);
    s->setMute(true);
    EXPECT_FLOAT_EQ(s->audibleVolume(), 0);
    EXPECT_TRUE(s->isPlaying());

    Engine::reset();
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1);
    EXPECT_TRUE(AudioLog::entries().empty());
}

TEST_F(AudioTest, TheLogKeepsTheLatestStarts) {
    auto* s = makeSource(AudioClip("a", 1.0f));
    // No frame passes between the starts, so one source holds 300 one-shots at once. The checks
    // need kCapacity to be at most 300, or the log would not be full.
    for (int i = 0; i < 300; ++i) s->PlayOneShot(AudioClip("n" + std::to_string(i), 1.0f));
    ASSERT_EQ(AudioLog::entries().size(), AudioLog::kCapacity);
    EXPECT_EQ(AudioLog::entries().front().clip, "n" + std::to_string(300 - AudioLog::kCapacity));
    EXPECT_EQ(AudioLog::entries().back().clip, "n299");
    AudioLog::clear();
    EXPECT_TRUE(AudioLog::entries().empty());
}

TEST_F(AudioTest, SourcesAndListenersComeFromSceneData) {
    useScratchAssets();
    writeAsset("Sounds/theme.wav", silentWav(0.5f));
    writeAsset("scenes/s.json", R"({"objects":[
      {"name":"Camera","components":[{"type":"AudioListener"}]},
      {"name":"Radio","components":[{"type":"AudioSource","clip":"Sounds/theme","volume":0.4,"pitch":1.1,
        "loop":true,"mute":false,"playOnAwake":true}]},
      {"name":"Quiet","components":[{"type":"AudioSource","clip":null,"volume":7}]}]})");
    // The scene name "s" stands for scenes/s.json, and a failed load prints the last log line as
    // its reason.
    ASSERT_TRUE(SceneManager::loadSceneNow("s")) << Debug::lines().back().text;
    auto* radio = GameObject::Find("Radio")->GetComponent<AudioSource>();
    EXPECT_EQ(radio->clip().name(), "theme");
    EXPECT_NEAR(radio->clip().length(), 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(radio->volume(), 0.4f);
    EXPECT_FLOAT_EQ(radio->pitch(), 1.1f);
    EXPECT_TRUE(radio->loop());
    EXPECT_TRUE(radio->isPlaying());
    // One entry means that Radio started once on loading and that Quiet, having no clip, logged no
    // start.
    ASSERT_EQ(AudioLog::entries().size(), 1u);
    EXPECT_EQ(AudioLog::entries()[0].source, "Radio");
    EXPECT_TRUE(AudioLog::entries()[0].loop);
    auto* quiet = GameObject::Find("Quiet")->GetComponent<AudioSource>();
    EXPECT_TRUE(quiet->clip().empty());
    // Out-of-range values in scene data are clamped as in setVolume, so 7 becomes 1 and does not
    // fail the load.
    EXPECT_FLOAT_EQ(quiet->volume(), 1);
    EXPECT_NE(GameObject::Find("Camera")->GetComponent<AudioListener>(), nullptr);
}

TEST_F(AudioTest, BadSoundDataFailsTheLoadNamingThePlace) {
    useScratchAssets();
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type":"AudioSource","clip":"Sounds/none"})", "resource 'Sounds/none' does not exist"},
        {R"({"type":"AudioSource","clip":3})", "expected a sound resource path"},
        {R"({"type":"AudioSource","loudness":1})", "loudness: unknown field"},
    };
    for (auto [component, message] : cases) {
        writeAsset("scenes/bad.json", std::string(R"({"objects":[{"name":"Radio","components":[)") + component + "]}]}");
        // Cleared before each load, so a message found afterwards belongs to this case.
        Debug::clear();
        EXPECT_FALSE(SceneManager::loadSceneNow("bad")) << component;
        EXPECT_TRUE(Debug::contains(message)) << component;
        // The message must also give the path to the component, with indexes and names, so that
        // the faulty entry can be found in a large scene.
        EXPECT_TRUE(Debug::contains("objects[0](Radio).components[0](AudioSource)")) << component;
    }
}

}  // namespace
