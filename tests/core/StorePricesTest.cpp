/*
 * Checks that a price text stored through DataController replaces the one a pack was built with,
 * for coin and ticket packs alike.
 */
#include <gtest/gtest.h>

#include "core/DataController.h"
#include "core/StoreRecords.h"
#include "support/EngineFixture.h"

namespace {
class StorePricesTest : public testsupport::EngineFixture {};

// The store's price texts, once known, replace those of the scene in every pack look-up.
TEST_F(StorePricesTest, PacksAnswerTheStoredPriceText) {
    DataController::resetInstance();
    StoreData store;
    store.coinPacks = {{"sc002", 5000, 0, 1, "0.99", false}};
    store.ticketPacks = {{"sc007", 10, 0, 1, "1.99", false}};
    EXPECT_EQ(store.getCoinPackWithID("sc002")->price, "0.99");
    DataController::instance()->setPriceOf("sc002", "1,09 EUR");
    DataController::instance()->setPriceOf("sc007", "2,19 EUR");
    EXPECT_EQ(store.getCoinPackWithID("sc002")->price, "1,09 EUR");
    EXPECT_EQ(store.getTicketPackWithID("sc007")->price, "2,19 EUR");
    // The id now has a stored price, but only a ticket pack carries it, so the coin look-up must
    // still find nothing.
    EXPECT_EQ(store.getCoinPackWithID("sc007"), nullptr);
}
}  // namespace
