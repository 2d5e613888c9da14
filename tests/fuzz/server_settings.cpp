// The game server's settings file: a settings object, or a template holding one.
#include <string>

#include "FuzzSupport.h"
#include "server/GameServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run run;
    const std::string path = fuzz::writeScratch("settings.json", fuzz::text(data, size));
    GameServer::Settings settings;
    std::string error;
    if (!GameServer::loadSettings(path, settings, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    // What the server will send on sync is settings the game reads back.
    auto sent = SyncedData::fromJsonText(SyncedData::storedText(settings.values, settings.present), error);
    FUZZ_CHECK(sent.has_value());
    return 0;
}
