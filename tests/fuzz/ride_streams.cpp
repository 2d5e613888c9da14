// The two byte streams of a recorded ride: position samples and event records.
#include <vector>

#include "FuzzSupport.h"
#include "online/IngameData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run run;
    const auto stream = fuzz::bytes(data, size);
    // Every input goes through both formats, and in each the check and the reader must agree: an
    // accepted stream passes the check, a refused one fails it.
    const bool positionsWhole = !CarPositionData::check(stream).has_value();
    if (auto samples = CarPositionData::DeserializeAll(stream)) {
        FUZZ_CHECK(positionsWhole);
        // An accepted ride reads back the same after writing.
        const std::vector<uint8_t> written = CarPositionData::SerializeAll(*samples);
        FUZZ_CHECK(written == std::vector<uint8_t>(stream.begin(), stream.end()));
        for (const CarPositionData& s : *samples) FUZZ_CHECK(s.isFinite());
    } else {
        FUZZ_CHECK(!positionsWhole);
    }
    const bool eventsWhole = !IngameData::check(stream).has_value();
    if (auto records = IngameData::DeserializeAll(stream)) {
        FUZZ_CHECK(eventsWhole);
        // Records are all LENGTH bytes long, so an accepted stream is a whole number of them with
        // nothing left over.
        FUZZ_CHECK(records->size() * IngameData::LENGTH == size);
        const std::vector<uint8_t> written = IngameData::SerializeAll(*records);
        auto again = IngameData::DeserializeAll(written);
        // Events compare the second writing with the first, not with the input as positions do.
        FUZZ_CHECK(again && IngameData::SerializeAll(*again) == written);
    } else {
        FUZZ_CHECK(!eventsWhole);
    }
    return 0;
}
