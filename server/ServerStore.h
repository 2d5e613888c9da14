#pragma once
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

// A lock held for a few instructions only: a thread that finds it taken spins a moment rather
// than sleeping, as waking it again would take far longer than the wait.
class BriefMutex {
public:
    BriefMutex();
    ~BriefMutex();
    BriefMutex(const BriefMutex&) = delete;
    BriefMutex& operator=(const BriefMutex&) = delete;
    void lock();
    bool try_lock();
    void unlock();

private:
    pthread_mutex_t m_;
};

// The game server's SQLite file: players, their latest ride in each room and the matches
// handed out. Every statement is prepared with its values bound, never pasted into the SQL.
// Safe to call from many threads at once: each call borrows a connection of its own (the file
// is in WAL, so reads never wait for one another or for a write) and keeps its prepared
// statements; writes waiting at the same moment are committed together, by one of the callers,
// rather than each in its turn or in SQLite's busy wait.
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
        // The ride as a match hands it out: MultiplayerData JSON text, checked when it came.
        std::string sent;
        // The rider's name and wins as they stand when the ride is read; not kept with the ride.
        std::string userName;
        int32_t userWins = 0;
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

    // For a process of many threads, before SQLite is first used: SQLite's locks, mostly held
    // for a system call, spin a moment before their thread sleeps, since waking it takes longer.
    static void useSpinningLocks();
    class Reading;

    bool ok() const { return ok_; }
    // The reason of the latest failure.
    std::string error() const;

    // The new player's id; nothing when the store refused.
    std::optional<int32_t> addUser(const PassHash& pass, const User& facts);
    // A rider of the server's own under an id of its choosing (below 1, so no sign-in reaches it);
    // an existing one takes the new name and level.
    bool putHouseUser(int32_t id, const PassHash& pass, const User& facts);
    std::optional<PassHash> passOf(int32_t userId);
    std::optional<User> user(int32_t userId);
    // Both at once, for a sign-in.
    std::optional<std::pair<PassHash, User>> account(int32_t userId);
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
    struct Connection;
    class Lease;
    friend class Lease;
    struct Write;

    bool open(const std::string& path);
    bool createSchema(Connection& c);
    std::unique_ptr<Connection> connect();
    std::optional<Ride> readRide(Statement& s);
    void fail(const std::string& what) const;
    void wrote(size_t writes);
    // Runs `job` in a transaction with the writes of other threads that came meanwhile; its
    // result once committed (false when the commit failed).
    bool write(std::function<bool(Connection*)> job);
    void awaitTurn(const Write& w);
    void commit(const std::deque<std::shared_ptr<Write>>& batch);
    void checkpoints();

    std::string path_;
    bool ok_ = false;
    // A store in memory lives in its one connection.
    bool inMemory_ = false;
    size_t mostConnections_ = 1;

    BriefMutex poolMutex_;
    std::condition_variable_any returned_;
    std::vector<std::unique_ptr<Connection>> idle_;
    size_t connections_ = 0;

    BriefMutex writeMutex_;
    std::deque<std::shared_ptr<Write>> writes_;
    bool writing_ = false;

    // The WAL is copied back into the file by a thread of its own, so no call waits for it.
    std::mutex checkpointMutex_;
    std::condition_variable checkpointDue_;
    size_t writesSinceCheckpoint_ = 0;
    bool closing_ = false;
    std::thread checkpointer_;
    mutable std::mutex errorMutex_;
    mutable std::string error_;
};

// The reads of this thread while it stands see the file as it was at the first of them, and
// together take one look at the state of the WAL rather than one each. Ends before a write of
// the same thread.
class ServerStore::Reading {
public:
    explicit Reading(ServerStore& store);
    ~Reading();
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

private:
    friend class ServerStore::Lease;
    ServerStore* store_ = nullptr;
    std::unique_ptr<Lease> lease_;
};
