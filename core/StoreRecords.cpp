/*
 * Finds a pack by product id and, on a hit, writes the store's price text into that pack, so the
 * catalogue entry itself keeps it afterwards.
 */
#include "core/StoreRecords.h"

namespace {
template <class Pack>
Pack* priced(Pack* pack, const std::string& id) {
    if (pack && StoreData::priceLookup) {
        std::string price = StoreData::priceLookup(id);
        // An empty answer leaves the pack's present price alone.
        if (!price.empty()) pack->price = std::move(price);
    }
    return pack;
}
}  // namespace

CoinPackData* StoreData::getCoinPackWithID(const std::string& id) {
    for (auto& pack : coinPacks)
        if (pack.sku == id) return priced(&pack, id);
    return nullptr;
}

TicketPackData* StoreData::getTicketPackWithID(const std::string& id) {
    for (auto& pack : ticketPacks)
        if (pack.id == id) return priced(&pack, id);
    return nullptr;
}
