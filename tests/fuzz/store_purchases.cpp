// The store's purchase records: the receipt cut from a publisher kit's purchase answer, and the
// list of purchases kept in the player's store. The first byte picks which.
#include <algorithm>
#include <string>

#include "FuzzSupport.h"
#include "economy/StorePurchases.h"
#include "platform/JsonFields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::Run run;
    const std::string rest(fuzz::text(data + 1, size - 1));
    if (data[0] % 2 == 0) {
        const std::string receipt = StorePurchases::receiptOf(rest);
        FUZZ_CHECK(receipt.size() <= StorePurchases::kMaxReceiptLength);
        FUZZ_CHECK(std::all_of(receipt.begin(), receipt.end(), [](char c) { return c >= 0x20 && c <= 0x7E; }));
        FUZZ_CHECK(receipt.empty() || rest.substr(1) == receipt);
        return 0;
    }
    run.store().setString(std::string(StorePurchases::key.key), rest);
    const std::vector<StorePurchase> list = StorePurchases::read();
    // What was read writes back and reads again as the same list.
    const std::string written = engine::JsonFields::write(list).dump();
    run.store().setString(std::string(StorePurchases::key.key), written);
    FUZZ_CHECK(engine::JsonFields::write(StorePurchases::read()).dump() == written);
    return 0;
}
