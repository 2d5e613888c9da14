#include "core/DataController.h"
#include "core/StoreRecords.h"

// Once the store inventory has arrived, packs show the store's own price text instead of the
// one set in the scene; the data store keeps those texts.
static const bool vantoria_store_prices_wired = [] {
    StoreData::priceLookup = [](const std::string& productId) {
        DataController* data = DataController::instance();
        return data ? data->getPriceOf(productId).value_or("") : std::string();
    };
    return true;
}();
