/*
 * Keeps the purchase list as JSON text under one player key and cuts the receipt out of a payment
 * answer. record loads the whole list, adds to it and writes it all back, so an unreadable list is
 * replaced at the next purchase.
 */
#include "economy/StorePurchases.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "services/PayCallback.h"

std::vector<StorePurchase> StorePurchases::read() {
    const std::string text = PlayerKeys::read(key);
    std::vector<StorePurchase> list;
    if (text.empty()) return list;
    // With exceptions switched off, bad text gives a discarded value instead of a throw.
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    std::string error;
    if (parsed.is_discarded())
        error = "not JSON";
    else  // keys a later edition may add do not cost the player the list
        engine::JsonFields::read(parsed, list, error, engine::FieldRules{engine::UnknownKeys::Ignore});
    if (!error.empty()) {
        engine::Debug::LogWarning("StoreController: purchase list unreadable (" + error + "), started anew");
        // A failed read may already have filled some entries; none of them are kept.
        list.clear();
    }
    return list;
}

void StorePurchases::record(StorePurchase purchase) {
    std::vector<StorePurchase> list = read();
    purchase.date = engine::DateTime::fromSeconds(engine::Clock::utcNow());
    list.push_back(std::move(purchase));
    // The oldest stand first: with 31 entries one is cut from the front.
    if (list.size() > kMaxStored) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(kMaxStored));
    PlayerKeys::write(key, engine::JsonFields::write(list).dump());
}

std::string StorePurchases::receiptOf(const std::string& answer, size_t maxLength) {
    if (answer.size() <= 1) return {};
    std::string receipt = answer.substr(1);
    const bool printable =
        std::all_of(receipt.begin(), receipt.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    if (!printable || receipt.size() > maxLength) {
        engine::Debug::LogWarning("StoreController: the purchase answer's receipt (" + std::to_string(receipt.size()) +
                                  " bytes) is not kept: " + (printable ? "too long" : "not printable text"));
        return {};
    }
    return receipt;
}

std::string StorePurchases::currentReceipt() {
    PayCallback* receiver = PayCallback::GetinstancePayCallBack();
    return receiver ? receiptOf(receiver->answerText()) : std::string();
}
