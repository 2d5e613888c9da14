#pragma once
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/JsonFields.h"

// The store catalogue; its values come with the scene (`storedata` of the application object).

struct CoinPackData {
    std::string sku;  // product id
    int32_t coins = 0;
    int32_t discount = 0;  // percent shown
    int32_t vipPoint = 0;
    std::string price;  // text shown as the price
    bool adFree = false;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("sku", s.sku);
        v("coins", s.coins);
        v("discount", s.discount);
        v("vipPoint", s.vipPoint);
        v("price", s.price);
        v("adFree", s.adFree);
    }
    static bool fromJson(const nlohmann::json& j, CoinPackData& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

struct TicketPackData {
    std::string id;  // product id
    int32_t ticket = 0;
    int32_t discount = 0;
    int32_t vipPoint = 0;
    std::string price;
    bool adFree = false;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("id", s.id);
        v("ticket", s.ticket);
        v("discount", s.discount);
        v("vipPoint", s.vipPoint);
        v("price", s.price);
        v("adFree", s.adFree);
    }
    static bool fromJson(const nlohmann::json& j, TicketPackData& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

struct StoreData {
    int32_t premiumCaseVipPoint = 0;  // VIP points granted with a premium case
    std::vector<CoinPackData> coinPacks;
    std::vector<TicketPackData> ticketPacks;

    // The store's own price text for a product id, empty when it has none. Once the store
    // inventory has arrived it replaces the price set in the scene. Unset: no replacement.
    static inline std::function<std::string(const std::string& productId)> priceLookup;

    // The first pack whose `sku` is the id, or null. The pack itself takes the store's price.
    CoinPackData* getCoinPackWithID(const std::string& id);
    // The first pack whose `id` is the id, or null; priced the same way.
    TicketPackData* getTicketPackWithID(const std::string& id);

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("premiumCaseVipPoint", s.premiumCaseVipPoint);
        v("coinPacks", s.coinPacks);
        v("ticketPacks", s.ticketPacks);
    }
    static bool fromJson(const nlohmann::json& j, StoreData& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};
