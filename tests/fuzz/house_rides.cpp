// The game server's house riders file, which seeds the rooms of an empty server.
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "server/GameServer.h"

namespace {
const GameServer::Settings& shippedSettings() {
    static const GameServer::Settings settings = [] {
        GameServer::Settings s;
        std::string error;
        if (!GameServer::loadSettings(GameServer::defaultSettingsPath(), s, error))
            fuzz::fail("the shipped settings do not load", __FILE__, __LINE__);
        return s;
    }();
    return settings;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run run;
    const std::string path = fuzz::writeScratch("houseRides.json", fuzz::text(data, size));
    const std::string db = fuzz::scratchDir() + "/houseRides.db";
    std::filesystem::remove(db);
    GameServer server(db, shippedSettings(), [](const std::string&) {});
    FUZZ_CHECK(server.ok());
    std::string error;
    if (!server.seedHouseRides(path, error)) FUZZ_CHECK(!error.empty());
    // Seeding again leaves rooms that hold rides alone, whatever the file held.
    std::string again;
    server.seedHouseRides(path, again);
    FUZZ_CHECK(server.ok());
    return 0;
}
