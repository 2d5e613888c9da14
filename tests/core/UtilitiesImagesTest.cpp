/*
 * Checks how Utilities::loadImageWithCache answers: from pictures kept in memory, from the
 * network, or with null. The fixture supplies the component that each load is tied to and counts
 * the callbacks, keeping the last picture delivered. Tests that need the network use a loopback
 * server whose self-signed certificate makes the download fail, so successful fetches are imitated
 * with Utilities::keepPicture. Loads answered from memory or refused outright are checked straight
 * after the call, while the others go through finish, which steps the engine until a callback
 * arrives.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Utilities.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Object.h"
#include "platform/Picture.h"
#include "support/EngineFixture.h"
#include "support/LoopbackServer.h"

namespace {

// Empty on purpose: the loads only need a component whose game object can be destroyed.
class Runner final : public engine::Component {};

class PictureLoadTest : public testsupport::EngineFixture {
protected:
    // The base fixture goes first, since the game object has to be created in the engine state it
    // prepares.
    void SetUp() override {
        EngineFixture::SetUp();
        runner = engine::GameObject::create("runner")->AddComponent<Runner>();
    }
    // The reverse order of SetUp: Http is shut down first because callbacks of loads still under
    // way refer to this fixture.
    void TearDown() override {
        engine::Http::shutdown();
        EngineFixture::TearDown();
    }
    void load(const std::string& url) {
        Utilities::loadImageWithCache(url, runner, [this](std::shared_ptr<const engine::Picture> p) {
            ++calls;
            picture = std::move(p);
        });
    }
    // Waits for the first callback and returns false if none came. It looks only at calls, so that
    // must be 0 before the load, or it would be satisfied at once.
    bool finish() {
        return stepUntil([this] {
            engine::Http::waitForActivity(5);
            return calls > 0;
        });
    }
    // Four bytes per pixel, all set to 200; the size is what tells one test picture from another.
    static std::string png(int w, int h) {
        engine::Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 200)};
        return *p.encodePNG();
    }

    Runner* runner = nullptr;
    int calls = 0;
    std::shared_ptr<const engine::Picture> picture;
};

TEST_F(PictureLoadTest, OnlyHttpsAddressesAreFetched) {
    for (const char* url : {"http://pictures.example/icon.png", "file:///etc/passwd", "market://details?id=x", ""}) {
        calls = 0;
        // Starts from a non-null picture, so the null checked below must have come from the
        // callback and not from an earlier state.
        picture = std::make_shared<const engine::Picture>();
        load(url);
        // No engine step lies between load and this check, so a refused address has to be answered
        // before load returns.
        EXPECT_EQ(calls, 1) << url;
        EXPECT_EQ(picture, nullptr) << url;
    }
    EXPECT_EQ(engine::Http::pending(), 0u);
    EXPECT_TRUE(engine::Debug::contains("only https pictures are loaded"));
}

TEST_F(PictureLoadTest, APictureFetchedInThisRunAnswersAgainWithoutAsking) {
    const std::string url = "https://pictures.example/icon.png";
    auto fetched = std::make_shared<const engine::Picture>(engine::Picture{3, 2, std::vector<uint8_t>(24, 90)});
    Utilities::keepPicture(url, fetched);
    load(url);
    EXPECT_EQ(calls, 1);
    // Compares pointers, not pixels: the kept object itself is handed out, not a copy of it.
    EXPECT_EQ(picture, fetched);
    EXPECT_EQ(engine::Http::pending(), 0u);
}

// The server changed the picture behind the same address: the next run must not show the old one.
// It asks the server again (over https, which the loopback's own certificate makes fail here), and
// neither the memory of the last run nor a copy an older version left in the data folder answers.
TEST_F(PictureLoadTest, ANewRunAsksTheServerAgainAndNoOldCopyAnswers) {
    test::LoopbackServer server(test::LoopbackServer::Transport::SelfSignedTls);
    server.answer("/icon.png", test::Answer::ok(png(4, 4)));
    const std::string url = server.url("/icon.png");
    // The old picture is 3 by 2 (24 bytes at four per pixel) and the server's is 4 by 4. The old
    // one is planted in memory here and as a file under the md5 of its address below, so both
    // places are covered.
    Utilities::keepPicture(url, std::make_shared<const engine::Picture>(engine::Picture{3, 2, std::vector<uint8_t>(24, 90)}));
    const std::string leftByAnOlderVersion = engine::Application::persistentDataPath() + "/" + Utilities::md5(url);
    ASSERT_TRUE(engine::writeFileAtomic(leftByAnOlderVersion, png(3, 2)));

    engine::Engine::reset();  // the game is started again
    // The earlier runner belonged to the engine state that was just reset, so the new run needs
    // its own.
    runner = engine::GameObject::create("runner")->AddComponent<Runner>();
    EXPECT_EQ(Utilities::keptPicture(url), nullptr);
    load(url);
    EXPECT_EQ(engine::Http::pending(), 1u) << "the server is asked";
    ASSERT_TRUE(finish());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(picture, nullptr) << "the failed download answers nothing, not an old copy";
    EXPECT_TRUE(engine::Debug::contains("Picture download failed"));
}

TEST_F(PictureLoadTest, NothingIsWrittenToTheDataFolder) {
    test::LoopbackServer server(test::LoopbackServer::Transport::SelfSignedTls);
    server.answer("/icon.png", test::Answer::ok(png(4, 4)));
    const std::filesystem::path folder(engine::Application::persistentDataPath());
    // Passing an error_code means a data folder that does not exist yet gives an empty list
    // instead of an exception.
    auto files = [&folder] {
        std::vector<std::string> out;
        std::error_code ec;
        for (auto& e : std::filesystem::recursive_directory_iterator(folder, ec)) out.push_back(e.path().string());
        return out;
    };
    const std::vector<std::string> before = files();
    load(server.url("/icon.png"));
    ASSERT_TRUE(finish());
    Utilities::keepPicture("https://pictures.example/kept.png",
                           std::make_shared<const engine::Picture>(engine::Picture{2, 2, std::vector<uint8_t>(16, 7)}));
    // The failed download above already counted one call, so the count restarts for the load from
    // memory.
    calls = 0;
    load("https://pictures.example/kept.png");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(files(), before);
}

TEST_F(PictureLoadTest, OnlyTheLatestPicturesAreKept) {
    auto pictureOf = [](int w) {
        return std::make_shared<const engine::Picture>(engine::Picture{w, 1, std::vector<uint8_t>(static_cast<size_t>(w * 4), 1)});
    };
    // Stores one picture more than the limit, each with its number as its width. That pushes out
    // exactly one, number 1, while number 2 must still be there.
    for (int i = 1; i <= static_cast<int>(Utilities::kMaxKeptPictures) + 1; ++i)
        Utilities::keepPicture("https://pictures.example/" + std::to_string(i) + ".png", pictureOf(i));
    EXPECT_EQ(Utilities::keptPicture("https://pictures.example/1.png"), nullptr) << "the oldest went";
    ASSERT_NE(Utilities::keptPicture("https://pictures.example/2.png"), nullptr);
    // Width 40 replaces width 2 under the same address, so the new width shows that the entry was
    // overwritten.
    Utilities::keepPicture("https://pictures.example/2.png", pictureOf(40));
    EXPECT_EQ(Utilities::keptPicture("https://pictures.example/2.png")->width, 40) << "a new fetch replaces the old";
}

TEST_F(PictureLoadTest, AFailedDownloadAnswersNothing) {
    test::LoopbackServer server(test::LoopbackServer::Transport::SelfSignedTls);
    server.answer("/icon.png", test::Answer::ok(png(4, 4)));
    load(server.url("/icon.png"));
    ASSERT_TRUE(finish());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(picture, nullptr);
    // A failure must not be remembered as a picture, so nothing is kept under this address.
    EXPECT_EQ(Utilities::keptPicture(server.url("/icon.png")), nullptr);
    EXPECT_TRUE(engine::Debug::contains("Picture download failed"));
}

// Destroying the runner's game object has to cancel the callback altogether; not even a null
// answer may arrive in the steps that follow.
TEST_F(PictureLoadTest, NothingIsCalledWhenTheRunnerGoesFirst) {
    test::LoopbackServer server(test::LoopbackServer::Transport::SelfSignedTls);
    server.answer("/icon.png", test::Answer::neverAnswer());
    load(server.url("/icon.png"));
    engine::Destroy(runner->gameObject());
    step(5);
    EXPECT_EQ(calls, 0);
}

}  // namespace
