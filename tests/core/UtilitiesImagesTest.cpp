#include <filesystem>
#include <memory>
#include <string>

#include "core/Utilities.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Object.h"
#include "platform/Picture.h"
#include "support/EngineFixture.h"
#include "support/LoopbackServer.h"

namespace {

class Runner final : public engine::Component {};

class PictureLoadTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        runner = engine::GameObject::create("runner")->AddComponent<Runner>();
    }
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
    bool finish() {
        return stepUntil([this] {
            engine::Http::waitForActivity(5);
            return calls > 0;
        });
    }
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
        picture = std::make_shared<const engine::Picture>();
        load(url);
        EXPECT_EQ(calls, 1) << url;
        EXPECT_EQ(picture, nullptr) << url;
    }
    EXPECT_EQ(engine::Http::pending(), 0u);
    EXPECT_TRUE(engine::Debug::contains("only https pictures are loaded"));
}

TEST_F(PictureLoadTest, AKeptPictureIsReadFromTheDataFolder) {
    const std::string url = "https://pictures.example/icon.png";
    ASSERT_TRUE(engine::writeFileAtomic(Utilities::imageCachePath(url), png(3, 2)));
    EXPECT_EQ(Utilities::imageCachePath(url), engine::Application::persistentDataPath() + "/" + Utilities::md5(url));
    load(url);
    EXPECT_EQ(calls, 1);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 3);
    EXPECT_EQ(picture->height, 2);
    EXPECT_EQ(engine::Http::pending(), 0u);
}

TEST_F(PictureLoadTest, AFailedDownloadAnswersNothingAndADamagedCopyIsDropped) {
    test::LoopbackServer server(test::LoopbackServer::Transport::SelfSignedTls);
    server.answer("/icon.png", test::Answer::ok(png(4, 4)));
    const std::string url = server.url("/icon.png");
    ASSERT_TRUE(engine::writeFileAtomic(Utilities::imageCachePath(url), "not a picture"));
    load(url);
    ASSERT_TRUE(finish());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(picture, nullptr);
    EXPECT_FALSE(std::filesystem::exists(Utilities::imageCachePath(url)));
    EXPECT_TRUE(engine::Debug::contains("Picture download failed"));
}

TEST_F(PictureLoadTest, NothingIsCalledWhenTheRunnerGoesFirst) {
    test::LoopbackServer server(test::LoopbackServer::Transport::SelfSignedTls);
    server.answer("/icon.png", test::Answer::neverAnswer());
    load(server.url("/icon.png"));
    engine::Destroy(runner->gameObject());
    step(5);
    EXPECT_EQ(calls, 0);
}

}  // namespace
