#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/Time.h"

namespace testsupport {

// A fresh headless game for each test: no objects, time at zero, a fixed clock and seed,
// an in-memory preference store and a scratch data folder.
class EngineFixture : public ::testing::Test {
protected:
    static constexpr int64_t kFixedUtc = 1767225600;  // 2026-01-01 00:00:00 UTC, a Thursday

    void SetUp() override;
    void TearDown() override;

    void step(int frames = 1, float seconds = engine::Engine::kFixedStep) { engine::Engine::run(frames, seconds); }
    // Steps until the condition holds, at most maxFrames; answers whether it held.
    template <typename F>
    bool stepUntil(F&& done, int maxFrames = 6000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }

    // Points the asset folder at a scratch copy the test writes into.
    void useScratchAssets();
    void writeAsset(const std::string& relative, const std::string& contents);

    const std::string& dataDir() const { return dataDir_; }
    const std::string& scratchAssets() const { return assetsDir_; }

private:
    std::string root_;
    std::string dataDir_;
    std::string assetsDir_;
};

// A folder under the system temp dir, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace testsupport
