/*
 * Tests how DataController changes the coin balance and keeps a log of the changes in the
 * preferences. The tests drive addCoins() and removeCoins() on a fresh store that starts at 28000
 * coins, then look at the balance, the stored "coins" value or the JSON text under
 * "cointransactions". The order within one change matters too: the balance is stored, coinsChanged
 * is raised, and then the log is written.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/DataController.h"
#include "core/DataControllerFixture.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace {

class DataControllerCoinsTest : public DataControllerFixture {
protected:
    static nlohmann::json storedLog() { return nlohmann::json::parse(prefs().getString("cointransactions")); }
};

TEST_F(DataControllerCoinsTest, EachChangeIsLoggedWithItsTypeUtcDateAndSignedAmount) {
    EXPECT_EQ(dc().addCoins(500, CoinTransactionType::SINGLEPLAYER), 28500);
    engine::Clock::advance(61);
    EXPECT_EQ(dc().removeCoins(1200, CoinTransactionType::CARPURCHASE), 27300);
    EXPECT_EQ(dc().coins(), 27300);
    EXPECT_EQ(prefs().getInt("coins"), 27300);
    // The UTC date, although the local clock runs three hours ahead.
    EXPECT_EQ(dc().latestCointransactions(), R"([{"transactionType":7,"date":"2026-01-01T00:00:00Z","coins":500},)"
                                             R"({"transactionType":1,"date":"2026-01-01T00:01:01Z","coins":-1200}])");
}

TEST_F(DataControllerCoinsTest, TheThirtyFirstChangeDropsTheOldest) {
    for (int32_t i = 1; i <= 30; ++i) dc().addCoins(i, CoinTransactionType::QUEST);
    ASSERT_EQ(storedLog().size(), 30u);
    EXPECT_EQ(storedLog().front()["coins"], 1);
    for (int32_t i = 31; i <= 33; ++i) {
        dc().removeCoins(i, CoinTransactionType::UPGRADE);
        const nlohmann::json log = storedLog();
        ASSERT_EQ(log.size(), 30u);
        // With i = 31 the amounts 2 to 31 remain, so the front is 31 - 29 = 2; with i = 33 it is
        // 4.
        EXPECT_EQ(log.front()["coins"], i - 29);  // oldest kept
        EXPECT_EQ(log.back()["coins"], -i);
        EXPECT_EQ(log.back()["transactionType"], 0);
    }
}

TEST_F(DataControllerCoinsTest, CoinsChangedComesAfterTheBalanceIsStoredAndBeforeTheLog) {
    // Gives the handler's storedLog() a text to parse and brings the balance to 28001. The handler
    // then sees 28100 with one entry and 28000 with two, one fewer than the changes made, because
    // the new entry is not yet written.
    dc().addCoins(1, CoinTransactionType::PUSH);
    std::vector<std::string> seen;
    Subscription<> s(DataController::coinsChanged, [&] {
        seen.push_back(std::to_string(dc().coins()) + " " + std::to_string(prefs().getInt("coins")) + " " +
                       std::to_string(storedLog().size()));
    });
    dc().addCoins(99, CoinTransactionType::DAILYBONUS);
    dc().removeCoins(100, CoinTransactionType::GARAGEITEM);
    EXPECT_EQ(seen, (std::vector<std::string>{"28100 28100 1", "28000 28000 2"}));
    EXPECT_EQ(storedLog().size(), 3u);
}

TEST_F(DataControllerCoinsTest, AnUnreadableLogStartsAnewWithALogLine) {
    // The damage ranges from text that is no JSON, through JSON that is not an array, to entries
    // with a wrong type or date. In each case only the new change remains in the log.
    const char* damaged[] = {"not json", "{}", "null", R"([{"transactionType":"nope"}])",
                             R"([{"transactionType":1,"date":"yesterday","coins":5}])"};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        prefs().setString("cointransactions", text);
        engine::Debug::clear();
        dc().addCoins(10, CoinTransactionType::MINIGAME);
        const nlohmann::json log = storedLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0]["coins"], 10);
        EXPECT_TRUE(engine::Debug::contains("coin transaction log unreadable"));
    }
}

TEST_F(DataControllerCoinsTest, EntriesWithKeysOfALaterEditionAreKept) {
    prefs().setString("cointransactions",
                      R"([{"transactionType":3,"date":"2025-12-31T10:00:00Z","coins":40,"note":"x"}])");
    // The unknown "note" does not make the entry unreadable, but it is gone once the log is
    // written again.
    dc().addCoins(10, CoinTransactionType::MINIGAME);
    EXPECT_EQ(dc().latestCointransactions(), R"([{"transactionType":3,"date":"2025-12-31T10:00:00Z","coins":40},)"
                                             R"({"transactionType":11,"date":"2026-01-01T00:00:00Z","coins":10}])");
    EXPECT_FALSE(engine::Debug::contains("unreadable"));
}

TEST_F(DataControllerCoinsTest, BalancesMayGoNegativeButNeverWrap) {
    struct Case {
        int32_t start;
        bool add;
        int32_t amount;
        int32_t balance;
        int32_t logged;
    };
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // The balance stops at the limits: -5 - kMax would be -2147483652, below kMin. The log holds
    // the amount asked for, so the second case logs 100 though only 10 fitted. In the last case
    // -kMin does not fit in int32_t, so kMax is logged.
    const Case cases[] = {
        {100, false, 300, -200, -300},
        {kMax - 10, true, 100, kMax, 100},
        {-5, false, kMax, kMin, -kMax},
        {0, false, kMin, kMax, kMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + (c.add ? " + " : " - ") + std::to_string(c.amount));
        prefs().setInt("coins", c.start);
        prefs().deleteKey("cointransactions");
        // Drops the object that may hold the earlier balance, so the next dc() starts from the
        // value just stored.
        DataController::resetInstance();
        const int32_t answer = c.add ? dc().addCoins(c.amount, CoinTransactionType::PURCHASE)
                                     : dc().removeCoins(c.amount, CoinTransactionType::PURCHASE);
        EXPECT_EQ(answer, c.balance);
        EXPECT_EQ(prefs().getInt("coins"), c.balance);
        EXPECT_EQ(storedLog()[0]["coins"], c.logged);
    }
}

}  // namespace
