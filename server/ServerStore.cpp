#include "server/ServerStore.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

namespace {

// 'VTSV' in the file header tells the server's database from the game's or any other.
constexpr int64_t kApplicationId = 0x56545356;
constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS users ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " pass_hash BLOB NOT NULL,"
    " name TEXT NOT NULL,"
    " level INTEGER NOT NULL,"
    " wins INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS rides ("
    " user_id INTEGER NOT NULL REFERENCES users(id),"
    " room_id INTEGER NOT NULL,"
    " seq INTEGER NOT NULL,"
    " user_level INTEGER NOT NULL,"
    " seed INTEGER NOT NULL,"
    " speed REAL NOT NULL,"
    " is_p1 INTEGER NOT NULL,"
    " did_win INTEGER NOT NULL,"
    " did_finish INTEGER NOT NULL,"
    " car_data TEXT NOT NULL,"
    " positions BLOB NOT NULL,"
    " events BLOB,"
    " PRIMARY KEY (user_id, room_id))",
    "CREATE INDEX IF NOT EXISTS rides_by_room ON rides (room_id, seq)",
    "CREATE TABLE IF NOT EXISTS games ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " user_id INTEGER NOT NULL REFERENCES users(id),"
    " room_id INTEGER NOT NULL,"
    " opponent_id INTEGER NOT NULL REFERENCES users(id),"
    " seed INTEGER NOT NULL,"
    " speed REAL NOT NULL,"
    " is_p1 INTEGER NOT NULL)",
};

constexpr const char* kRideColumns =
    "user_id, room_id, user_level, seed, speed, is_p1, did_win, did_finish, car_data, positions, events";

// The client holds ids as 32-bit numbers; a row beyond that could not be named by it.
std::optional<int32_t> asId(int64_t rowid) {
    if (rowid <= 0 || rowid > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(rowid);
}

}  // namespace

class ServerStore::Statement {
public:
    Statement(ServerStore& store, const char* sql) : store_(store) {
        if (sqlite3_prepare_v2(store.db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            store.fail("prepare");
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ && bound_; }

    Statement& bind(int64_t value) { return check(sqlite3_bind_int64(stmt_, ++next_, value)); }
    Statement& bind(double value) { return check(sqlite3_bind_double(stmt_, ++next_, value)); }
    Statement& bind(std::string_view text) {
        return check(sqlite3_bind_text64(stmt_, ++next_, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    }
    // An empty blob is stored as an empty blob, not as null.
    Statement& bind(const std::vector<uint8_t>& bytes) {
        static const uint8_t kNone = 0;
        return check(sqlite3_bind_blob64(stmt_, ++next_, bytes.empty() ? &kNone : bytes.data(), bytes.size(),
                                         SQLITE_TRANSIENT));
    }
    Statement& bind(const std::optional<std::vector<uint8_t>>& bytes) {
        if (bytes) return bind(*bytes);
        return check(sqlite3_bind_null(stmt_, ++next_));
    }

    // True while a row is there to read.
    bool row() {
        if (!ok()) return false;
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) {
            store_.fail("step");
            bound_ = false;
        }
        return false;
    }
    // Runs a statement that returns no rows.
    bool run() {
        if (!ok()) return false;
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_DONE) return true;
        store_.fail("step");
        return false;
    }

    int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    double real(int column) const { return sqlite3_column_double(stmt_, column); }
    bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string text(int column) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    std::vector<uint8_t> blob(int column) const {
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
        const int n = sqlite3_column_bytes(stmt_, column);
        return p && n > 0 ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
    }

private:
    Statement& check(int rc) {
        if (rc != SQLITE_OK && bound_) {
            store_.fail("bind");
            bound_ = false;
        }
        return *this;
    }

    ServerStore& store_;
    sqlite3_stmt* stmt_ = nullptr;
    int next_ = 0;
    bool bound_ = true;
};

ServerStore::ServerStore(const std::string& path) {
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error_ = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return;
    }
    db_ = db;
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    if (!createSchema()) {
        const std::string why = error_;
        sqlite3_close(db_);
        db_ = nullptr;
        error_ = "cannot use " + path + ": " + why;
    }
}

ServerStore::~ServerStore() { sqlite3_close(db_); }

void ServerStore::fail(const std::string& what) { error_ = what + ": " + sqlite3_errmsg(db_); }

bool ServerStore::createSchema() {
    {
        Statement id(*this, "PRAGMA application_id");
        if (!id.row()) return false;
        const int64_t found = id.integer(0);
        if (found != 0 && found != kApplicationId) {
            error_ = "the file is not a Vantoria server database";
            return false;
        }
        // A file without the mark is taken only when it holds nothing yet: tables of another
        // program (the game's own preferences, say) are left as they are.
        if (found == 0) {
            Statement tables(*this, "SELECT COUNT(*) FROM sqlite_schema");
            if (!tables.row()) return false;
            if (tables.integer(0) != 0) {
                error_ = "the file is not a Vantoria server database (it holds tables of another program)";
                return false;
            }
        }
    }
    // WAL lets the file be read (a backup, a look with sqlite3) while the server writes; with it,
    // NORMAL sync never corrupts the file, a power cut loses at most the last rides.
    for (const char* pragma : {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL"}) {
        Statement s(*this, pragma);
        s.row();
        if (!s.ok()) return false;
    }
    for (const char* sql : kSchema) {
        Statement s(*this, sql);
        if (!s.run()) return false;
    }
    Statement mark(*this, "PRAGMA application_id = 1448366934");
    static_assert(kApplicationId == 1448366934);
    return mark.run();
}

std::optional<int32_t> ServerStore::addUser(const PassHash& pass, const User& facts) {
    Statement s(*this, "INSERT INTO users (pass_hash, name, level, wins) VALUES (?, ?, ?, ?)");
    s.bind(std::vector<uint8_t>(pass.begin(), pass.end()))
        .bind(facts.name)
        .bind(int64_t{facts.level})
        .bind(int64_t{facts.wins});
    if (!s.run()) return std::nullopt;
    auto id = asId(sqlite3_last_insert_rowid(db_));
    if (!id) error_ = "the user ids are used up";
    return id;
}

bool ServerStore::putHouseUser(int32_t id, const PassHash& pass, const User& facts) {
    Statement s(*this,
                "INSERT INTO users (id, pass_hash, name, level, wins) VALUES (?, ?, ?, ?, ?) "
                "ON CONFLICT(id) DO UPDATE SET name = excluded.name, level = excluded.level");
    s.bind(int64_t{id})
        .bind(std::vector<uint8_t>(pass.begin(), pass.end()))
        .bind(facts.name)
        .bind(int64_t{facts.level})
        .bind(int64_t{facts.wins});
    return s.run();
}

std::optional<ServerStore::PassHash> ServerStore::passOf(int32_t userId) {
    Statement s(*this, "SELECT pass_hash FROM users WHERE id = ?");
    s.bind(int64_t{userId});
    if (!s.row()) return std::nullopt;
    const std::vector<uint8_t> bytes = s.blob(0);
    if (bytes.size() != PassHash{}.size()) return std::nullopt;
    PassHash hash{};
    std::memcpy(hash.data(), bytes.data(), hash.size());
    return hash;
}

std::optional<ServerStore::User> ServerStore::user(int32_t userId) {
    Statement s(*this, "SELECT id, name, level, wins FROM users WHERE id = ?");
    s.bind(int64_t{userId});
    if (!s.row()) return std::nullopt;
    return User{static_cast<int32_t>(s.integer(0)), s.text(1), static_cast<int32_t>(s.integer(2)),
                static_cast<int32_t>(s.integer(3))};
}

bool ServerStore::updateUser(const User& facts) {
    Statement s(*this, "UPDATE users SET name = ?, level = ?, wins = ? WHERE id = ?");
    s.bind(facts.name).bind(int64_t{facts.level}).bind(int64_t{facts.wins}).bind(int64_t{facts.id});
    return s.run();
}

bool ServerStore::putRide(const Ride& ride) {
    Statement s(*this,
                "INSERT OR REPLACE INTO rides (user_id, room_id, seq, user_level, seed, speed, is_p1, did_win, "
                "did_finish, car_data, positions, events) "
                "VALUES (?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM rides), ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(int64_t{ride.userId})
        .bind(int64_t{ride.roomId})
        .bind(int64_t{ride.userLevel})
        .bind(int64_t{ride.seed})
        .bind(double{ride.speed})
        .bind(int64_t{ride.isPlayer1})
        .bind(int64_t{ride.didWin})
        .bind(int64_t{ride.didFinish})
        .bind(ride.carData)
        .bind(ride.positions)
        .bind(ride.events);
    return s.run();
}

std::optional<ServerStore::Ride> ServerStore::readRide(Statement& s) {
    if (!s.row()) return std::nullopt;
    Ride r;
    r.userId = static_cast<int32_t>(s.integer(0));
    r.roomId = static_cast<int32_t>(s.integer(1));
    r.userLevel = static_cast<int32_t>(s.integer(2));
    r.seed = static_cast<int32_t>(s.integer(3));
    r.speed = static_cast<float>(s.real(4));
    r.isPlayer1 = s.integer(5) != 0;
    r.didWin = s.integer(6) != 0;
    r.didFinish = s.integer(7) != 0;
    r.carData = s.text(8);
    r.positions = s.blob(9);
    if (!s.isNull(10)) r.events = s.blob(10);
    return r;
}

std::optional<ServerStore::Ride> ServerStore::newestRide(int32_t roomId, int32_t notUser) {
    static const std::string sql = std::string("SELECT ") + kRideColumns +
                                   " FROM rides WHERE room_id = ? AND user_id <> ? ORDER BY seq DESC LIMIT 1";
    Statement s(*this, sql.c_str());
    s.bind(int64_t{roomId}).bind(int64_t{notUser});
    return readRide(s);
}

std::optional<ServerStore::Ride> ServerStore::rideOf(int32_t userId, int32_t roomId) {
    static const std::string sql =
        std::string("SELECT ") + kRideColumns + " FROM rides WHERE user_id = ? AND room_id = ?";
    Statement s(*this, sql.c_str());
    s.bind(int64_t{userId}).bind(int64_t{roomId});
    return readRide(s);
}

std::optional<int32_t> ServerStore::addGame(const Game& game) {
    Statement s(*this,
                "INSERT INTO games (user_id, room_id, opponent_id, seed, speed, is_p1) VALUES (?, ?, ?, ?, ?, ?)");
    s.bind(int64_t{game.userId})
        .bind(int64_t{game.roomId})
        .bind(int64_t{game.opponentId})
        .bind(int64_t{game.seed})
        .bind(double{game.speed})
        .bind(int64_t{game.isPlayer1});
    if (!s.run()) return std::nullopt;
    auto id = asId(sqlite3_last_insert_rowid(db_));
    if (!id) error_ = "the game ids are used up";
    return id;
}

std::optional<ServerStore::Game> ServerStore::game(int32_t gameId) {
    Statement s(*this, "SELECT id, user_id, room_id, opponent_id, seed, speed, is_p1 FROM games WHERE id = ?");
    s.bind(int64_t{gameId});
    if (!s.row()) return std::nullopt;
    return Game{static_cast<int32_t>(s.integer(0)), static_cast<int32_t>(s.integer(1)),
                static_cast<int32_t>(s.integer(2)), static_cast<int32_t>(s.integer(3)),
                static_cast<int32_t>(s.integer(4)), static_cast<float>(s.real(5)), s.integer(6) != 0};
}
