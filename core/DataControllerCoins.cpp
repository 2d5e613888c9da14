/*
 * Changes the player's coin balance and keeps a capped log of the changes as JSON text. Adding and
 * removing both compute a clamped balance, write it, signal the change, and only then append a log
 * entry. The log is read, extended and rewritten whole on each call.
 */
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/DataController.h"
#include "core/Records.h"
#include "platform/Clock.h"
#include "platform/JsonFields.h"
#include "platform/Log.h"

// The balance has no bounds of its own, but an int that wrapped would turn a rich player broke.
int32_t DataController::saturatingAdd(int32_t value, int64_t change) {
    // The sum is formed in 64 bits, so 2147483647 plus 1 is clamped back to 2147483647 instead of
    // wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + change, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t DataController::addCoins(int32_t coin, CoinTransactionType coinType) {
    const int32_t balance = saturatingAdd(coins(), coin);
    writeCoins(balance);
    coinsChanged();
    storeCoinTransaction(coin, coinType);
    return balance;
}

int32_t DataController::removeCoins(int32_t coin, CoinTransactionType coinType) {
    // Widening before negating matters because the lowest int32_t has no positive counterpart in
    // 32 bits.
    const int32_t balance = saturatingAdd(coins(), -int64_t{coin});
    writeCoins(balance);
    coinsChanged();
    // Removals are logged as negative amounts: taking 50 stores -50, whatever the clamped balance
    // did.
    storeCoinTransaction(saturatingAdd(0, -int64_t{coin}), coinType);
    return balance;
}

void DataController::storeCoinTransaction(int32_t coin, CoinTransactionType coinType) {
    const std::string text = latestCointransactions();
    std::vector<StoredTransaction> log;
    if (!text.empty()) {
        // With exceptions off, bad text yields a discarded value, tested below.
        const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
        std::string error;
        if (parsed.is_discarded())
            error = "not JSON";
        else  // keys a later edition may add do not cost the player the log
            engine::JsonFields::read(parsed, log, error, engine::FieldRules{engine::UnknownKeys::Ignore});
        if (!error.empty())
            engine::Debug::LogWarning("DataController: coin transaction log unreadable (" + error + "), started anew");
    }
    StoredTransaction entry;
    entry.transactionType = coinType;
    entry.date = engine::DateTime::fromSeconds(engine::Clock::utcNow());
    entry.coins = coin;
    log.push_back(entry);
    // New entries go at the back, so trimming the front drops the oldest.
    if (log.size() > kMaxStoredTransactions)
        log.erase(log.begin(), log.end() - static_cast<std::ptrdiff_t>(kMaxStoredTransactions));
    PlayerKeys::write(PlayerKeys::coinTransactions, engine::JsonFields::write(log).dump());
}
