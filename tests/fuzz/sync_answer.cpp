// The game server's answer to a settings sync, and the stored copy of the settings.
#include <string>

#include "FuzzSupport.h"
#include "core/SyncedData.h"

namespace {
// Settings the game took write out as text that reads back as the same settings.
void roundTrips(const SyncedData& settings) {
    const std::string written = settings.toJsonText();
    std::string error;
    auto again = SyncedData::fromJsonText(written, error);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->toJsonText() == written);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run run;
    const std::string_view input = fuzz::text(data, size);
    std::string error;
    SyncData answer;
    if (SyncData::fromJsonText(input, answer, error) == SyncData::Read::Record) {
        if (answer.pass) FUZZ_CHECK(!answer.pass->empty() && answer.pass->size() <= SyncData::kMaxPassLength);
        if (answer.settings) roundTrips(*answer.settings);
    }
    std::vector<std::string> present;
    if (auto stored = SyncedData::fromJsonText(input, error, &present)) {
        roundTrips(*stored);
        auto again = SyncedData::fromJsonText(SyncedData::storedText(*stored, present), error);
        FUZZ_CHECK(again.has_value());
    }
    return 0;
}
