#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/PlayerKeys.h"
#include "platform/Culture.h"
#include "platform/JsonFields.h"

// One real-money purchase the store paid: the product, when (UTC), what it granted and the
// receipt the kit's answer carried, if any.
struct StorePurchase {
    std::string productId;
    engine::DateTime date;
    int32_t coins = 0;
    int32_t tickets = 0;
    int32_t vipPoint = 0;
    std::string receipt;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("productId", s.productId);
        v("date", s.date);
        v("coins", s.coins);
        v("tickets", s.tickets);
        v("vipPoint", s.vipPoint);
        v("receipt", s.receipt);
    }
    static bool fromJson(const nlohmann::json& j, StorePurchase& out, std::string& error) {
        return engine::JsonFields::read(j, out, error);
    }
};

// The latest purchases, kept in the player's store as a JSON list.
struct StorePurchases {
    static constexpr size_t kMaxStored = 30;
    // A longer receipt is not one the kit sends.
    static constexpr size_t kMaxReceiptLength = 4096;
    static constexpr PlayerKeys::PrefKey<PlayerKeys::Text> key{"storePurchases", {""}};

    // The stored list; an unreadable one reads as empty, with a log line.
    static std::vector<StorePurchase> read();
    // Appends one, dating it now and dropping the oldest past kMaxStored.
    static void record(StorePurchase purchase);
    // What follows the success mark of a paid answer ("1..."): printable text of at most
    // `maxLength` bytes, else none (with a log line that does not repeat it).
    static std::string receiptOf(const std::string& answer, size_t maxLength = kMaxReceiptLength);
    // The receipt of the purchase answer being handled, if any.
    static std::string currentReceipt();
};
