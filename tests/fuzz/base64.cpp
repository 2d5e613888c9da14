// Base64 text, as byte arrays come in JSON answers and kit messages.
#include <string>

#include "FuzzSupport.h"
#include "platform/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run run;
    const std::string_view input = fuzz::text(data, size);
    if (auto decoded = engine::Base64::decode(input)) {
        // Accepted text is the one encoding of its bytes, give or take the blanks between groups.
        std::string compact;
        for (char c : input)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact += c;
        FUZZ_CHECK(engine::Base64::encode(*decoded) == compact);
    }
    const std::vector<uint8_t> raw(data, data + size);
    auto back = engine::Base64::decode(engine::Base64::encode(raw));
    FUZZ_CHECK(back && *back == raw);
    return 0;
}
