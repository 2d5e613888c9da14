/*
 * Checks that Resources::exists gives the same answer as a fresh look at the disk, for paths
 * written with or without their extension. The fixture builds a small scratch folder,
 * scannedExists works out answers from it, and one table holds both functions to the same expected
 * values. Two further tests point the asset path at the shipped assets instead. The last two pin
 * how long a remembered folder listing stays in use.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Scene.h"
#include "support/EngineFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The answer of a scan of the folder made for this one path: the reading every answer must keep.
bool scannedExists(const std::string& path) {
    if (path.find("..") != std::string::npos) return false;
    // An absolute path replaces the assets folder here instead of being appended to it.
    fs::path full = fs::path(Application::assetsPath()) / path;
    std::error_code ec;
    // exists follows symbolic links, so UI/broken.png, whose target is absent, is not found under
    // its full name.
    if (fs::exists(full, ec)) return true;
    if (!fs::is_directory(full.parent_path(), ec)) return false;
    // A stem loses only the last extension: coin.tar.gz has the stem coin.tar, so "UI/coin.tar" is
    // found and "UI/coin.gz" is not. The names alone are compared, so the link broken.png still
    // answers for "UI/broken".
    for (auto& e : fs::directory_iterator(full.parent_path(), ec))
        if (e.path().stem() == full.filename()) return true;
    return false;
}

class ResourcesTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        useScratchAssets();
        for (const char* f : {"UI/coin.png", "UI/coin.tar.gz", "UI/.hidden", "UI/noext", "UI/trail.", "UI/Sub/deep.json",
                              "top.txt", "Sounds/e1_on.wav"})
            writeAsset(f, "x");
        fs::create_directories(scratchAssets() + "/UI/Empty");
        fs::create_symlink("nowhere.png", scratchAssets() + "/UI/broken.png");
        fs::create_symlink("coin.png", scratchAssets() + "/UI/linked.png");
    }
};

TEST_F(ResourcesTest, AnswersAsAScanOfTheFolderWould) {
    struct Case {
        std::string path;
        bool found;
    };
    // "ui/coin" is false only on a file system that tells upper from lower case.
    const std::vector<Case> cases = {
        {"UI/coin", true},          {"UI/coin.png", true},      {"UI/coin.jpg", false},
        {"UI/coin.tar", true},      {"UI/coin.tar.gz", true},   {"UI/coin.gz", false},
        {"UI/co", false},           {"UI/Coin", false},         {"ui/coin", false},
        {"UI/.hidden", true},       {"UI/noext", true},         {"UI/noext.png", false},
        {"UI/trail", true},         {"UI/trail.", true},        {"UI/Sub", true},
        {"UI/Sub/", true},          {"UI/Sub/.", true},         {"UI/Sub/deep", true},
        {"UI/Sub/deep.json", true}, {"UI/Sub/missing", false},  {"UI/Empty", true},
        {"UI/Empty/x", false},      {"UI/Missing/x", false},    {"Missing/coin", false},
        {"Missing", false},         {"UI/coin.png/x", false},   {"UI//coin", true},
        {"./UI/coin", true},        {"UI/./coin", true},        {"UI/../UI/coin", false},
        {"../assets/UI/coin", false}, {"UI/broken", true},      {"UI/broken.png", false},
        {"UI/linked", true},        {"UI/linked.png", true},    {"top", true},
        {"top.txt", true},          {"top.json", false},        {"UI", true},
        {"", true},                 {"Sounds/e1_on", true},     {"Sounds/e1", false},
        {scratchAssets() + "/UI/coin", true},                   {scratchAssets() + "/UI/nothing", false},
    };
    // Each path asked twice: first answers and remembered ones, in a folder listed or not yet.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            // The scan is held to the table first, so a wrong expectation is told apart from a
            // wrong answer of Resources::exists.
            EXPECT_EQ(scannedExists(c.path), c.found) << "'" << c.path << "': the table is wrong";
            EXPECT_EQ(Resources::exists(c.path), c.found) << "'" << c.path << "', round " << round;
        }
    }
}

TEST_F(ResourcesTest, EveryShippedFileIsFoundWithAndWithoutItsExtension) {
    Application::setAssetsPath(VANTORIA_ASSET_DIR);
    Resources::clearCache();
    int checked = 0;
    for (auto& e : fs::recursive_directory_iterator(VANTORIA_ASSET_DIR)) {
        const std::string relative = fs::relative(e.path(), VANTORIA_ASSET_DIR).string();
        EXPECT_TRUE(Resources::exists(relative)) << relative;
        // Takes off one extension; an entry without one keeps its whole name, so bare then equals
        // relative.
        const std::string bare = (fs::path(relative).parent_path() / e.path().stem()).string();
        EXPECT_TRUE(Resources::exists(bare)) << bare;
        EXPECT_FALSE(Resources::exists(bare + ".none")) << bare;
        ++checked;
    }
    // Keeps the test from passing on a nearly empty folder, where the loop would check next to
    // nothing.
    EXPECT_GT(checked, 100);
}

// A folder is listed once; what is added to it afterwards is seen once the cache is dropped.
TEST_F(ResourcesTest, AFolderIsListedOnceUntilTheCacheIsDropped) {
    // These two questions make the answers for UI, and for the absent folder Later, remembered
    // before the files are written.
    ASSERT_TRUE(Resources::exists("UI/coin"));
    ASSERT_FALSE(Resources::exists("Later/thing"));
    writeAsset("UI/later.png", "x");
    writeAsset("Later/thing.json", "{}");
    EXPECT_FALSE(Resources::exists("UI/later"));
    EXPECT_FALSE(Resources::exists("Later/thing.json"));
    Resources::clearCache();
    EXPECT_TRUE(Resources::exists("UI/later"));
    EXPECT_TRUE(Resources::exists("UI/later.png"));
    EXPECT_TRUE(Resources::exists("Later/thing"));
    EXPECT_TRUE(Resources::exists("Later/thing.json"));
}

// The asset folder may change between loads (a test's scratch copy, --assets): a listing is
// kept for the folder it was made of.
TEST_F(ResourcesTest, AnotherAssetFolderIsListedOnItsOwn) {
    // Asked first so that UI is already listed for the scratch folder. No clearCache follows the
    // change of path, so reusing that listing would wrongly find the file.
    ASSERT_TRUE(Resources::exists("UI/coin.tar"));
    Application::setAssetsPath(VANTORIA_ASSET_DIR);
    EXPECT_FALSE(Resources::exists("UI/coin.tar.gz"));
}

}  // namespace
