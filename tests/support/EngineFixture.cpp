/*
 * Gives each test its own engine state and a temporary folder, and removes both afterwards. SetUp
 * resets the engine's shared state and points the data path into a new folder, while assets come
 * from the real folder until a test asks for scratch ones. TearDown undoes the settings that would
 * outlast the test.
 */
#include "support/EngineFixture.h"

#include <cstdlib>
#include <fstream>

namespace testsupport {
namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "vantoria-test-XXXXXX").string();
    // mkdtemp writes the final name into the buffer it is given, so that has to be a modifiable
    // string.
    char* made = ::mkdtemp(tmpl.data());
    path_ = made ? made : tmpl;
}

TempDir::~TempDir() {
    // With an error code the removal reports failure instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void EngineFixture::SetUp() {
    engine::Engine::reset();
    engine::Debug::clear();
    engine::Debug::setEcho(false);
    engine::Time::setTimeScale(1.0f);
    engine::Random::InitState(12345);
    engine::Clock::fix(kFixedUtc, 3 * 3600);
    engine::SystemInfo::reset();
    std::string tmpl = (fs::temp_directory_path() / "vantoria-test-XXXXXX").string();
    char* made = ::mkdtemp(tmpl.data());
    root_ = made ? made : tmpl;
    dataDir_ = root_ + "/data";
    engine::Application::setPersistentDataPath(dataDir_);
    engine::Application::setAssetsPath(VANTORIA_ASSET_DIR);
    engine::PlayerPrefs::useMemoryStore();
}

void EngineFixture::TearDown() {
    engine::Engine::reset();
    engine::Time::setTimeScale(1.0f);
    engine::PlayerPrefs::useMemoryStore();
    engine::Application::setAssetsPath(VANTORIA_ASSET_DIR);
    engine::Clock::useSystemClocks();
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void EngineFixture::useScratchAssets() {
    assetsDir_ = root_ + "/assets";
    fs::create_directories(assetsDir_ + "/scenes");
    engine::Application::setAssetsPath(assetsDir_);
    engine::Engine::reset();
}

// Needs useScratchAssets first, since the scratch path is empty until then. Missing parent folders
// are created, and an existing file is replaced.
void EngineFixture::writeAsset(const std::string& relative, const std::string& contents) {
    fs::path p = fs::path(assetsDir_) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << contents;
}

}  // namespace testsupport
