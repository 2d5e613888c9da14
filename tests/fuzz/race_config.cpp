// The configuration endpoint's answer: JSON holding Base64 of gzip.
#include <string>

#include "FuzzSupport.h"
#include "core/RaceConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run run;
    fuzz::CountingStore& store = run.store();
    const std::string_view input = fuzz::text(data, size);
    const bool stored = RaceConfig::apply(input);
    if (!stored) {
        FUZZ_CHECK(store.changes == 0);
        return 0;
    }
    // Stored only what the whole answer gave, with its version.
    std::string error;
    auto answer = RaceConfig::readAnswer(input, error);
    FUZZ_CHECK(answer.has_value());
    auto config = RaceConfig::unpack(answer->configFile, error);
    FUZZ_CHECK(config.has_value());
    FUZZ_CHECK(store.getString(std::string(RaceConfig::kConfigKey), "") == *config);
    FUZZ_CHECK(store.getInt(std::string(RaceConfig::kVersionKey), 0) == answer->ver);
    return 0;
}
