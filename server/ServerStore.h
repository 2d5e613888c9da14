#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

// The game server's SQLite file: players, their latest ride in each room and the matches
// handed out. Every statement is prepared with its values bound, never pasted into the SQL.
// Not thread-safe: the server calls it under its own lock.
class ServerStore {
public:
    using PassHash = std::array<uint8_t, 32>;

    struct User {
        int32_t id = 0;
        std::string name;
        int32_t level = 0;
        int32_t wins = 0;
    };

    // One uploaded ride, kept as the uploader's opponent ride for their room.
    struct Ride {
        int32_t userId = 0;
        int32_t roomId = 0;
        int32_t userLevel = 0;
        int32_t seed = 0;
        float speed = 0;
        bool isPlayer1 = false;
        bool didWin = false;
        bool didFinish = false;
        std::string carData;  // MultiPlayerCarData JSON text
        std::vector<uint8_t> positions;
        std::optional<std::vector<uint8_t>> events;
    };

    // A match handed out: who searched, against whose ride, on which traffic.
    struct Game {
        int32_t id = 0;
        int32_t userId = 0;
        int32_t roomId = 0;
        int32_t opponentId = 0;
        int32_t seed = 0;
        float speed = 0;
        bool isPlayer1 = false;
    };

    // Opens or creates the file (":memory:" for a store that ends with the object). On failure
    // ok() is false and error() says why.
    explicit ServerStore(const std::string& path);
    ~ServerStore();
    ServerStore(const ServerStore&) = delete;
    ServerStore& operator=(const ServerStore&) = delete;

    bool ok() const { return db_ != nullptr; }
    const std::string& error() const { return error_; }

    // The new player's id; nothing when the store refused.
    std::optional<int32_t> addUser(const PassHash& pass, const User& facts);
    // A rider of the server's own under an id of its choosing (below 1, so no sign-in reaches it);
    // an existing one takes the new name and level.
    bool putHouseUser(int32_t id, const PassHash& pass, const User& facts);
    std::optional<PassHash> passOf(int32_t userId);
    std::optional<User> user(int32_t userId);
    bool updateUser(const User& facts);

    // Replaces the uploader's earlier ride in that room; the new one counts as the newest.
    bool putRide(const Ride& ride);
    // The newest ride in the room by anyone but `notUser`.
    std::optional<Ride> newestRide(int32_t roomId, int32_t notUser);
    std::optional<Ride> rideOf(int32_t userId, int32_t roomId);

    // The match's id; nothing when the store refused.
    std::optional<int32_t> addGame(const Game& game);
    std::optional<Game> game(int32_t gameId);

private:
    class Statement;
    bool createSchema();
    std::optional<Ride> readRide(Statement& s);
    void fail(const std::string& what);

    sqlite3* db_ = nullptr;
    std::string error_;
};
