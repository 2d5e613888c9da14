#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/JsonFields.h"

// One element of the synced settings' `promotions`.
struct Promotion {
    std::string id;  // names the promotion's shown flag
    std::string imageURL;
    int32_t coins = 0;
    int32_t tickets = 0;
    int32_t duration = 0;  // seconds the popup stays open
    std::string carModel;  // empty for none
    bool noAD = false;
    std::string SKU;
    std::string oldSKU;
    std::string price;
    std::string oldPrice;
    std::string marketURL;  // when set, the button opens it instead of buying

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("id", s.id);
        v("imageURL", s.imageURL);
        v("coins", s.coins);
        v("tickets", s.tickets);
        v("duration", s.duration);
        v("carModel", s.carModel);
        v("noAD", s.noAD);
        v("SKU", s.SKU);
        v("oldSKU", s.oldSKU);
        v("price", s.price);
        v("oldPrice", s.oldPrice);
        v("marketURL", s.marketURL);
    }
    static bool fromJson(const nlohmann::json& j, Promotion& out, std::string& error) {
        return engine::JsonFields::read(j, out, error);
    }
};
