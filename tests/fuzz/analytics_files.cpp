// The analytics client's two files read at start: the user properties and the event log. The
// first byte picks the file, the rest is its contents.
#include <string>

#include "FuzzSupport.h"
#include "services/AnalyticsEventLog.h"
#include "services/AnalyticsRecords.h"

using namespace Kestrona::Analytics;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run run;
    if (size == 0) return 0;
    const std::string_view contents = fuzz::text(data + 1, size - 1);
    if (data[0] & 1) {
        PropertyMap properties;
        std::string error;
        if (!decodeProperties(contents, properties, error)) return 0;
        // Accepted properties are written and read back as they are.
        const std::string written = encodeProperties(properties);
        PropertyMap again;
        FUZZ_CHECK(decodeProperties(written, again, error));
        FUZZ_CHECK(encodeProperties(again) == written);
        return 0;
    }
    const std::string path = fuzz::writeScratch("ks_an_el", contents);
    AnalyticsEventLog::Loaded loaded = AnalyticsEventLog::load(path);
    // Only whole records come out of the file, whatever it held.
    for (const std::string& record : loaded.records) FUZZ_CHECK(AnalyticsEventLog::isRecordLine(record));
    return 0;
}
