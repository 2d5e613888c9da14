// Server address files: the shipped servers.conf and the player's vantoria.conf.
#include "FuzzSupport.h"
#include "platform/ServerConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run run;
    engine::ServerConfig::reset();
    engine::ServerConfig::loadText(fuzz::text(data, size), "fuzz.conf");
    // Whatever the file said, every address the game will call is a sound base URL.
    for (const std::string& name : engine::ServerConfig::names())
        if (auto url = engine::ServerConfig::get(name)) {
            FUZZ_CHECK(url->empty() || engine::ServerConfig::isValidBaseUrl(*url));
            FUZZ_CHECK(url->empty() || url->back() != '/');
        }
    engine::ServerConfig::reset();
    return 0;
}
