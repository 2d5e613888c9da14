// Cloud-restore snapshots: the saved game's bytes as the kit hands them back, restored over the
// player's progress.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/SnapshotData.h"
#include "menus/CloudSave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run run;
    fuzz::CountingStore& store = run.store();
    // A record the game took writes out as text that reads back as the same record.
    if (auto record = GameSnapshotData::fromJson(fuzz::text(data, size))) {
        const std::string written = record->toJson();
        auto again = GameSnapshotData::fromJson(written);
        FUZZ_CHECK(again && again->toJson() == written);
        auto fromBytes = GameSnapshotData::fromBytes(record->toBytes());
        FUZZ_CHECK(fromBytes && fromBytes->toJson() == written);
    }
    // A refused snapshot changes nothing in the store.
    store.changes = 0;
    if (!CloudSave::restore(std::vector<uint8_t>(data, data + size))) FUZZ_CHECK(store.changes == 0);
    return 0;
}
