/*
 * Checks how a Typewriter reveals a string in a Text component over time and what it reports on
 * the way. A test starts a line with type(), advances frames with step(), then compares the
 * visible text with the characters and the done count that two handlers from SetUp record. The
 * expected numbers rest on frames of a sixtieth of a second, so a rate of 10 gives a character
 * every six frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Time.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class TypewriterTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GameObject* g = GameObject::create("line");
        text = g->AddComponent<Text>();
        text->text = "old";
        writer = g->AddComponent<Typewriter>();
        writer->onCharacter.add([this](const std::string& c) { characters.push_back(c); });
        writer->onDone.add([this] { ++done; });
    }
    Text* text = nullptr;
    Typewriter* writer = nullptr;
    std::vector<std::string> characters;
    int done = 0;
};

TEST_F(TypewriterTest, WritesACharacterAtATimeAndFinishesOnce) {
    writer->type("Gü!", 10);  // one character every six frames
    EXPECT_TRUE(writer->isPrinting());
    EXPECT_EQ(text->text, "");
    // Five frames earn 5/6 of a character, and nothing shows until a whole one is due.
    step(5);
    EXPECT_EQ(text->text, "");
    step();
    EXPECT_EQ(text->text, "G");
    step(6);
    EXPECT_EQ(text->text, "Gü");
    step(6);
    EXPECT_EQ(text->text, "Gü!");
    EXPECT_FALSE(writer->isPrinting());
    EXPECT_EQ(characters, (std::vector<std::string>{"G", "ü", "!"}));
    step(30);
    EXPECT_EQ(done, 1);
}

TEST_F(TypewriterTest, AFastRateWritesSeveralCharactersInOneFrame) {
    writer->type("abcdef", 240);  // four a frame
    step();
    EXPECT_EQ(text->text, "abcd");
    step();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(characters.size(), 6u);
}

TEST_F(TypewriterTest, SkipShowsTheRestAtOnce) {
    writer->type("Hello", 10);
    step(6);
    writer->skip();
    EXPECT_EQ(text->text, "Hello");
    EXPECT_FALSE(writer->isPrinting());
    EXPECT_EQ(done, 1);
    // Skipped characters reach the text without being announced, so the H from the first six
    // frames is the one recorded.
    EXPECT_EQ(characters, (std::vector<std::string>{"H"}));
    writer->skip();
    EXPECT_EQ(done, 1);
}

TEST_F(TypewriterTest, RunsOnScaledTime) {
    Time::setTimeScale(0);
    writer->type("Hi", 10);
    step(60);
    EXPECT_EQ(text->text, "");
    Time::setTimeScale(2);
    // Three frames at double speed count as six: 3 / 60 * 2 * 10 = 1 character.
    step(3);
    EXPECT_EQ(text->text, "H");
}

TEST_F(TypewriterTest, ANewTextStartsOverWithoutFinishingTheOld) {
    writer->type("First line", 10);
    step(12);
    writer->type("Next", 10);
    EXPECT_EQ(text->text, "");
    step(6);
    EXPECT_EQ(text->text, "N");
    EXPECT_EQ(done, 0);
}

TEST_F(TypewriterTest, AHandlerMayStartANewTextMidway) {
    writer->onCharacter.add([this](const std::string& c) {
        if (c == "b") writer->type("xy", 240);
    });
    // All three letters are due in one frame; the restart on b drops c, and the abandoned text
    // never reports done.
    writer->type("abc", 240);
    step();
    EXPECT_EQ(text->text, "");  // restarted within the frame
    step();
    EXPECT_EQ(text->text, "xy");
    EXPECT_EQ(done, 1);
}

TEST_F(TypewriterTest, NoRateOrNoTextIsDoneAtOnce) {
    writer->type("Instant", 0);
    EXPECT_EQ(text->text, "Instant");
    writer->type("", 10);
    EXPECT_EQ(text->text, "");
    EXPECT_EQ(done, 2);
    EXPECT_TRUE(characters.empty());
}

}  // namespace
