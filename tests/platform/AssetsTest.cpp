/*
 * Walks the asset directory, parses each .json file and validates those with a top-level "objects"
 * or "template" key.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Scene.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {
class AssetsTest : public testsupport::EngineFixture {};

// Every scene and template the game ships must load: a typo in content fails here, not in play.
TEST_F(AssetsTest, EveryShippedSceneAndTemplateLoads) {
    namespace fs = std::filesystem;
    int checked = 0;
    for (auto& e : fs::recursive_directory_iterator(VANTORIA_ASSET_DIR)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        std::ifstream in(e.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Parsing without exceptions yields a discarded value on bad syntax. The assertion below
        // then ends the test, while a failed validation lets the walk go on and report further
        // files.
        Json doc = Json::parse(text, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << e.path() << " is not valid JSON";
        if (!doc.is_object() || (!doc.contains("objects") && !doc.contains("template"))) continue;
        std::string error;
        EXPECT_TRUE(SceneManager::validateFile(e.path().string(), error)) << error;
        ++checked;
    }
    // Without this, an empty or wrong directory would pass.
    EXPECT_GT(checked, 0);
}
}  // namespace
