// The headless game: loads the boot scene and runs the frame loop at a fixed step.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ServerConfig.h"
#include "platform/Time.h"

namespace {
void usage() {
    std::fprintf(stderr,
                 "usage: vantoria [--seconds S] [--data-dir DIR] [--assets DIR] [--server NAME=URL]...\n"
                 "  --seconds S          game time to run, in seconds (default 10)\n"
                 "  --data-dir DIR       where player data lives (default: the user's data folder)\n"
                 "  --assets DIR         the game's assets folder\n"
                 "  --server NAME=URL    a server address (gameServer, analyticsServer, raceConfigServer);\n"
                 "                       overrides vantoria.conf in the data folder\n");
}
}  // namespace

int main(int argc, char** argv) {
    double seconds = 10.0;
    std::string dataDir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* flag) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", flag);
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--seconds") {
            char* end = nullptr;
            const char* v = value("--seconds");
            seconds = std::strtod(v, &end);
            if (!end || *end || !(seconds >= 0) || seconds > 1e7) {
                std::fprintf(stderr, "--seconds: '%s' is not a number of seconds\n", v);
                return 2;
            }
        } else if (a == "--data-dir") {
            dataDir = value("--data-dir");
        } else if (a == "--assets") {
            engine::Application::setAssetsPath(value("--assets"));
        } else if (a == "--server") {
            value("--server");  // read again below, once the data folder is known
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "unknown option '%s'\n", a.c_str());
            usage();
            return 2;
        }
    }

    engine::Debug::setEcho(true);
    engine::Application::setPersistentDataPath(dataDir.empty() ? engine::Application::defaultDataPath() : dataDir);
    engine::Debug::Log("Data folder: " + engine::Application::persistentDataPath());
    engine::ServerConfig::loadDefaultFiles();
    if (!engine::ServerConfig::applyCommandLine(argc, argv)) return 2;

    if (!engine::SceneManager::loadSceneNow("boot")) return 1;

    const long frames = std::lround(seconds / engine::Engine::kFixedStep);
    long ran = 0;
    while (ran < frames && !engine::Application::quitRequested()) {
        engine::Engine::step(engine::Engine::kFixedStep);
        ++ran;
    }
    char summary[160];
    std::snprintf(summary, sizeof summary, "Ran %ld frames, %.2f s of game time; scene '%s'%s", ran,
                  engine::Time::timeDouble(), engine::SceneManager::activeSceneName().c_str(),
                  engine::Application::quitRequested() ? "; the game quit" : "");
    engine::Debug::Log(summary);
    engine::Engine::reset();
    engine::Http::shutdown();
    return 0;
}
