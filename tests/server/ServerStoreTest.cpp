#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/ServerStore.h"
#include "support/EngineFixture.h"

namespace {

ServerStore::Ride rideOf(int32_t userId, int32_t roomId, int32_t seed) {
    ServerStore::Ride r;
    r.userId = userId;
    r.roomId = roomId;
    r.userLevel = 4;
    r.seed = seed;
    r.speed = 1.0f;
    r.isPlayer1 = true;
    r.carData = "{\"CarModel\":\"bike03\"}";
    r.sent = "{\"OpponentPositions\":\"AAAA\",\"IngameData\":null}";
    return r;
}

int32_t newUser(ServerStore& store, const std::string& name) {
    const auto id = store.addUser(ServerStore::PassHash{}, {0, name, 3, 0});
    EXPECT_TRUE(id.has_value()) << store.error();
    return id.value_or(0);
}

// Matches written by many threads at once, committed together in whatever batches they meet,
// each come back under an id of its own and are all still there after the file is opened again;
// a match written then takes an id above every one handed out before.
TEST(ServerStoreTest, MatchesWrittenAtOnceAreAllKeptUnderIdsOfTheirOwn) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/store.db";
    constexpr int kThreads = 12;
    constexpr int kEach = 40;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> kept(kThreads);  // id, seed
    int32_t searcher = 0, rider = 0;
    {
        ServerStore store(path);
        ASSERT_TRUE(store.ok()) << store.error();
        searcher = newUser(store, "Anka");
        rider = newUser(store, "Bora");
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i) {
                    const int32_t seed = t * 1000 + i;
                    const auto id = store.addGame({0, searcher, 2, rider, seed, 1.5f, i % 2 == 0});
                    kept[t].emplace_back(id.value_or(0), seed);
                }
            });
        }
        for (auto& th : threads) th.join();
    }
    ServerStore store(path);
    ASSERT_TRUE(store.ok()) << store.error();
    std::set<int32_t> ids;
    for (const auto& of : kept) {
        for (const auto& [id, seed] : of) {
            SCOPED_TRACE(seed);
            ASSERT_GT(id, 0);
            EXPECT_TRUE(ids.insert(id).second) << "id " << id << " handed out twice";
            const auto game = store.game(id);
            ASSERT_TRUE(game.has_value());
            EXPECT_EQ(game->seed, seed);
            EXPECT_EQ(game->userId, searcher);
            EXPECT_EQ(game->opponentId, rider);
            EXPECT_EQ(game->isPlayer1, seed % 2 == 0);
        }
    }
    EXPECT_EQ(ids.size(), size_t{kThreads * kEach});
    const auto next = store.addGame({0, searcher, 2, rider, 7, 1.0f, true});
    ASSERT_TRUE(next.has_value()) << store.error();
    EXPECT_GT(*next, *ids.rbegin());
}

// Reads made within one reading see the file as it stood at the first of them, whatever another
// thread writes meanwhile; the next reads see the write.
TEST(ServerStoreTest, ReadsWithinAReadingSeeOneStateOfTheFile) {
    testsupport::TempDir dir;
    ServerStore store(dir.path() + "/store.db");
    ASSERT_TRUE(store.ok()) << store.error();
    const int32_t a = newUser(store, "Anka");
    const int32_t b = newUser(store, "Bora");
    ASSERT_TRUE(store.putRide(rideOf(a, 1, 11)));
    {
        const ServerStore::Reading reading(store);
        const auto before = store.newestRide(1, b);
        ASSERT_TRUE(before.has_value());
        EXPECT_EQ(before->seed, 11);
        std::thread other([&] { EXPECT_TRUE(store.putRide(rideOf(a, 1, 22))); });
        other.join();
        const auto within = store.newestRide(1, b);
        ASSERT_TRUE(within.has_value());
        EXPECT_EQ(within->seed, 11);
        ASSERT_TRUE(store.user(a).has_value());
    }
    const auto after = store.newestRide(1, b);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->seed, 22);
}

// A store in memory has one connection: a reading there reads through it, and a write after
// the reading still goes through.
TEST(ServerStoreTest, AReadingOfAStoreInMemoryLeavesItsWritesFree) {
    ServerStore store(":memory:");
    ASSERT_TRUE(store.ok()) << store.error();
    const int32_t a = newUser(store, "Anka");
    const int32_t b = newUser(store, "Bora");
    ASSERT_TRUE(store.putRide(rideOf(a, 1, 11)));
    {
        const ServerStore::Reading reading(store);
        ASSERT_TRUE(store.account(b).has_value());
        ASSERT_TRUE(store.newestRide(1, b).has_value());
    }
    const auto id = store.addGame({0, b, 1, a, 11, 1.0f, false});
    ASSERT_TRUE(id.has_value()) << store.error();
    EXPECT_EQ(store.game(*id)->opponentId, a);
}

}  // namespace
