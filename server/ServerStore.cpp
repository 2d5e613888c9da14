#include "server/ServerStore.h"

#include <pthread.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>
#include <thread>
#include <utility>

#include "online/MultiplayerData.h"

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
    " sent TEXT,"
    " PRIMARY KEY (user_id, room_id))",
    "CREATE INDEX IF NOT EXISTS rides_by_room ON rides (room_id, seq)",
    // No match is ever removed, so a new one's id, the largest plus one, is never one handed out
    // before; a sequence kept beside the table would cost every match a second page to write.
    // Files made with that sequence keep it.
    "CREATE TABLE IF NOT EXISTS games ("
    " id INTEGER PRIMARY KEY,"
    " user_id INTEGER NOT NULL REFERENCES users(id),"
    " room_id INTEGER NOT NULL,"
    " opponent_id INTEGER NOT NULL REFERENCES users(id),"
    " seed INTEGER NOT NULL,"
    " speed REAL NOT NULL,"
    " is_p1 INTEGER NOT NULL)",
};

// The columns readRide takes, the rider's name and wins from the users table as `u`.
constexpr const char* kRideColumns =
    "r.user_id, r.room_id, r.user_level, r.seed, r.speed, r.is_p1, r.did_win, r.did_finish, r.car_data, r.sent, "
    "r.positions, r.events, u.name, u.wins";

// The client holds ids as 32-bit numbers; a row beyond that could not be named by it.
std::optional<int32_t> asId(int64_t rowid) {
    if (rowid <= 0 || rowid > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(rowid);
}

// Enough for the server's threads to read side by side; each holds a small page cache.
size_t mostConnectionsFor() {
    return std::max<size_t>(4, size_t{2} * std::max(1u, std::thread::hardware_concurrency()));
}
constexpr int kPageCacheKiB = 2048;
// Writes between two copies of the WAL into the file, and the longest wait for one.
constexpr size_t kWritesPerCheckpoint = 500;
constexpr auto kCheckpointEvery = std::chrono::seconds(1);
// Longer than a commit takes as a rule.
constexpr auto kFirstInLineSpin = std::chrono::microseconds(200);

}  // namespace

// One open handle on the file with the statements it has prepared, kept for the next call.
struct ServerStore::Connection {
    sqlite3* db = nullptr;
    std::map<const char*, sqlite3_stmt*> statements;

    ~Connection() {
        for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
};

namespace {
// The reading under way on this thread, if any.
thread_local const ServerStore::Reading* openReading = nullptr;
}  // namespace

// A connection borrowed for one call; back to the pool at the end of the scope. Within a
// reading of this thread, reads take the reading's own connection.
class ServerStore::Lease {
public:
    enum Use { kRead, kWrite };
    explicit Lease(ServerStore& store, Use use = kRead) : store_(store) {
        if (use == kRead && openReading && openReading->store_ == &store) {
            c_ = openReading->lease_->get();
            return;
        }
        std::unique_lock lock(store.poolMutex_);
        store.returned_.wait(lock, [&] { return !store.idle_.empty() || store.connections_ < store.mostConnections_; });
        if (!store.idle_.empty()) {
            owned_ = std::move(store.idle_.back());
            store.idle_.pop_back();
            c_ = owned_.get();
            return;
        }
        ++store.connections_;
        lock.unlock();
        owned_ = store.connect();
        c_ = owned_.get();
        if (!owned_) {
            lock.lock();
            --store.connections_;
            store.returned_.notify_one();
        }
    }
    ~Lease() {
        if (!owned_) return;
        {
            std::lock_guard lock(store_.poolMutex_);
            store_.idle_.push_back(std::move(owned_));
        }
        store_.returned_.notify_one();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    Connection* get() const { return c_; }

private:
    ServerStore& store_;
    std::unique_ptr<Connection> owned_;
    Connection* c_ = nullptr;
};

// A prepared statement of a connection, kept there after its run with its values unbound.
// `sql` must outlive the store: the statements are found again by it.
class ServerStore::Statement {
public:
    Statement(ServerStore& store, Connection* c, const char* sql) : store_(store), c_(c) {
        if (!c) {
            store.fail("no connection");
            return;
        }
        auto it = c->statements.find(sql);
        if (it != c->statements.end()) {
            stmt_ = it->second;
            return;
        }
        if (sqlite3_prepare_v2(c->db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            fail("prepare");
            stmt_ = nullptr;
            return;
        }
        c->statements.emplace(sql, stmt_);
    }
    ~Statement() {
        if (!stmt_) return;
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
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

    // True while a row is there to read.
    bool row() {
        if (!ok()) return false;
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) {
            fail("step");
            bound_ = false;
        }
        return false;
    }
    // Runs a statement that returns no rows.
    bool run() {
        if (!ok()) return false;
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_DONE) return true;
        fail("step");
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
    int64_t lastRowId() const { return sqlite3_last_insert_rowid(c_->db); }

private:
    void fail(const char* what) { store_.fail(std::string(what) + ": " + sqlite3_errmsg(c_->db)); }
    Statement& check(int rc) {
        if (rc != SQLITE_OK && bound_) {
            fail("bind");
            bound_ = false;
        }
        return *this;
    }

    ServerStore& store_;
    Connection* c_;
    sqlite3_stmt* stmt_ = nullptr;
    int next_ = 0;
    bool bound_ = true;
};

namespace {

// SQLite's locks as glibc's adaptive mutexes where SQLite needs no recursive one.
struct SpinningMutex {
    pthread_mutex_t m;
};

SpinningMutex* newMutex(bool recursive) {
    auto* p = new SpinningMutex;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&p->m, &attr);
    pthread_mutexattr_destroy(&attr);
    return p;
}

// SQLite's fixed locks, made at the first ask and kept for the process.
SpinningMutex* staticMutex(int type) {
    constexpr int kFirst = SQLITE_MUTEX_STATIC_MAIN;
    constexpr int kCount = 16;
    static SpinningMutex* fixed[kCount] = {};
    static std::once_flag made;
    std::call_once(made, [] {
        for (auto& m : fixed) m = newMutex(false);
    });
    const int i = type - kFirst;
    return i >= 0 && i < kCount ? fixed[i] : nullptr;
}

sqlite3_mutex* allocMutex(int type) {
    SpinningMutex* m = nullptr;
    if (type == SQLITE_MUTEX_FAST) m = newMutex(false);
    else if (type == SQLITE_MUTEX_RECURSIVE) m = newMutex(true);
    else m = staticMutex(type);
    return reinterpret_cast<sqlite3_mutex*>(m);
}

SpinningMutex* of(sqlite3_mutex* m) { return reinterpret_cast<SpinningMutex*>(m); }

}  // namespace

BriefMutex::BriefMutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&m_, &attr);
    pthread_mutexattr_destroy(&attr);
}
BriefMutex::~BriefMutex() { pthread_mutex_destroy(&m_); }
void BriefMutex::lock() { pthread_mutex_lock(&m_); }
bool BriefMutex::try_lock() { return pthread_mutex_trylock(&m_) == 0; }
void BriefMutex::unlock() { pthread_mutex_unlock(&m_); }

void ServerStore::useSpinningLocks() {
    static const sqlite3_mutex_methods methods = {
        [] { return SQLITE_OK; },
        [] { return SQLITE_OK; },
        allocMutex,
        [](sqlite3_mutex* m) {
            pthread_mutex_destroy(&of(m)->m);
            delete of(m);
        },
        [](sqlite3_mutex* m) { pthread_mutex_lock(&of(m)->m); },
        [](sqlite3_mutex* m) { return pthread_mutex_trylock(&of(m)->m) == 0 ? SQLITE_OK : SQLITE_BUSY; },
        [](sqlite3_mutex* m) { pthread_mutex_unlock(&of(m)->m); },
        [](sqlite3_mutex*) { return 1; },
        [](sqlite3_mutex*) { return 1; },
    };
    sqlite3_config(SQLITE_CONFIG_MUTEX, &methods);
}

ServerStore::Reading::Reading(ServerStore& store) {
    // A store in memory has one connection, which its writes need.
    if (store.inMemory_ || openReading) return;
    lease_ = std::make_unique<Lease>(store);
    Connection* c = lease_->get();
    if (!c) return;
    Statement begin(store, c, "BEGIN");
    if (!begin.run()) return;
    store_ = &store;
    openReading = this;
}

ServerStore::Reading::~Reading() {
    if (!store_) return;
    openReading = nullptr;
    Statement end(*store_, lease_->get(), "COMMIT");
    if (!end.run()) sqlite3_exec(lease_->get()->db, "ROLLBACK", nullptr, nullptr, nullptr);
}

ServerStore::ServerStore(const std::string& path) : path_(path) {
    inMemory_ = path.empty() || path == ":memory:";
    mostConnections_ = inMemory_ ? 1 : mostConnectionsFor();
    ok_ = open(path);
}

ServerStore::~ServerStore() {
    {
        std::lock_guard lock(checkpointMutex_);
        closing_ = true;
    }
    checkpointDue_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
    // The last connection to close copies the rest of the WAL back and removes it.
    std::lock_guard lock(poolMutex_);
    idle_.clear();
}

void ServerStore::wrote(size_t writes) {
    if (inMemory_) return;
    bool due = false;
    {
        std::lock_guard lock(checkpointMutex_);
        writesSinceCheckpoint_ += writes;
        due = writesSinceCheckpoint_ >= kWritesPerCheckpoint;
    }
    if (due) checkpointDue_.notify_one();
}

struct ServerStore::Write {
    static constexpr int kWaiting = 0, kDone = 1, kLead = 2;
    std::function<bool(Connection*)> job;
    bool result = false;
    std::atomic<int> state{kWaiting};
};

bool ServerStore::write(std::function<bool(Connection*)> job) {
    // Shared, so the writer that commits it may still wake its caller after the caller has gone.
    auto mine = std::make_shared<Write>();
    mine->job = std::move(job);
    std::unique_lock lock(writeMutex_);
    const bool firstInLine = writes_.empty();
    writes_.push_back(mine);
    if (writing_) {
        // Another caller is committing and takes this write with the next batch, or hands the
        // committing on to this caller; the wait is for this write alone.
        lock.unlock();
        if (firstInLine) awaitTurn(*mine);
        mine->state.wait(Write::kWaiting, std::memory_order_acquire);
        if (mine->state.load(std::memory_order_acquire) == Write::kDone) return mine->result;
        lock.lock();
    }
    writing_ = true;
    std::deque<std::shared_ptr<Write>> batch;
    batch.swap(writes_);
    lock.unlock();
    commit(batch);
    lock.lock();
    // The writes that came in meanwhile are committed by the first of their callers: a caller
    // whose batch is done answers its own client instead of committing for others without end.
    if (writes_.empty()) {
        writing_ = false;
    } else {
        writes_.front()->state.store(Write::kLead, std::memory_order_release);
        writes_.front()->state.notify_one();
    }
    lock.unlock();
    for (auto& w : batch) {
        if (w == mine) continue;
        w->state.store(Write::kDone, std::memory_order_release);
        w->state.notify_one();
    }
    return mine->result;
}

void ServerStore::awaitTurn(const Write& w) {
    // The first caller in line commits next, as soon as the commit under way ends: it stays awake
    // for about as long as a commit takes, so the committing goes on without waiting for a
    // sleeping thread to be scheduled. Only this one caller spins; the others sleep. On a single
    // core the spin would only keep the committer from running.
    static const bool severalCores = std::thread::hardware_concurrency() > 1;
    if (!severalCores) return;
    const auto until = std::chrono::steady_clock::now() + kFirstInLineSpin;
    while (w.state.load(std::memory_order_acquire) == Write::kWaiting) {
        for (int i = 0; i < 64 && w.state.load(std::memory_order_relaxed) == Write::kWaiting; ++i) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#else
            std::this_thread::yield();
#endif
        }
        if (std::chrono::steady_clock::now() >= until) return;
    }
}

void ServerStore::commit(const std::deque<std::shared_ptr<Write>>& batch) {
    // Never the connection of a reading of this thread: a write is a transaction of its own.
    Lease lease(*this, Lease::kWrite);
    Connection* c = lease.get();
    auto exec = [&](const char* sql) {
        if (!c) return false;
        Statement s(*this, c, sql);
        return s.run();
    };
    bool committed = exec("BEGIN IMMEDIATE");
    if (committed) {
        // A statement that fails undoes only itself; the others still commit.
        for (auto& w : batch) w->result = w->job(c);
        committed = exec("COMMIT");
        if (!committed) exec("ROLLBACK");
    }
    if (!committed)
        for (auto& w : batch) w->result = false;
    wrote(batch.size());
}

void ServerStore::checkpoints() {
    std::unique_ptr<Connection> c = connect();
    if (!c) return;
    std::unique_lock lock(checkpointMutex_);
    for (;;) {
        checkpointDue_.wait_for(lock, kCheckpointEvery,
                                [this] { return closing_ || writesSinceCheckpoint_ >= kWritesPerCheckpoint; });
        if (closing_) return;
        if (writesSinceCheckpoint_ == 0) continue;
        writesSinceCheckpoint_ = 0;
        lock.unlock();
        // Passive: it copies what no reader still needs and never holds up a call.
        sqlite3_wal_checkpoint_v2(c->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
    }
}

std::string ServerStore::error() const {
    std::lock_guard lock(errorMutex_);
    return error_;
}

void ServerStore::fail(const std::string& what) const {
    std::lock_guard lock(errorMutex_);
    error_ = what;
}

std::unique_ptr<ServerStore::Connection> ServerStore::connect() {
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        fail("cannot open " + path_ + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close(db);
        return nullptr;
    }
    auto c = std::make_unique<Connection>();
    c->db = db;
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    const std::string setup = "PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL; PRAGMA cache_size = -" +
                              std::to_string(kPageCacheKiB) + (inMemory_ ? "" : "; PRAGMA wal_autocheckpoint = 0");
    if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(std::string("set-up: ") + sqlite3_errmsg(db));
        sqlite3_close(db);
        c->db = nullptr;
        return nullptr;
    }
    return c;
}

bool ServerStore::open(const std::string& path) {
    auto c = connect();
    if (!c || !createSchema(*c)) {
        fail("cannot use " + path + ": " + error());
        return false;
    }
    {
        std::lock_guard lock(poolMutex_);
        idle_.push_back(std::move(c));
        connections_ = 1;
    }
    if (!inMemory_) checkpointer_ = std::thread([this] { checkpoints(); });
    return true;
}

bool ServerStore::createSchema(Connection& c) {
    {
        Statement id(*this, &c, "PRAGMA application_id");
        if (!id.row()) return false;
        const int64_t found = id.integer(0);
        if (found != 0 && found != kApplicationId) {
            fail("the file is not a Vantoria server database");
            return false;
        }
        // A file without the mark is taken only when it holds nothing yet: tables of another
        // program (the game's own preferences, say) are left as they are.
        if (found == 0) {
            Statement tables(*this, &c, "SELECT COUNT(*) FROM sqlite_schema");
            if (!tables.row()) return false;
            if (tables.integer(0) != 0) {
                fail("the file is not a Vantoria server database (it holds tables of another program)");
                return false;
            }
        }
    }
    // WAL lets the file be read (a backup, a look with sqlite3) while the server writes, and the
    // server's own readers never wait for its writer; with it, NORMAL sync never corrupts the
    // file, a power cut loses at most the last rides.
    {
        Statement wal(*this, &c, "PRAGMA journal_mode = WAL");
        wal.row();
        if (!wal.ok()) return false;
    }
    // The tables and the mark come together or not at all, so an interrupted first start leaves
    // a file the next start takes.
    auto exec = [&](const char* sql) {
        if (sqlite3_exec(c.db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        fail(std::string("schema: ") + sqlite3_errmsg(c.db));
        return false;
    };
    if (!exec("BEGIN IMMEDIATE")) return false;
    bool made = true;
    for (const char* sql : kSchema) made = made && exec(sql);
    if (made) {
        // Files made before rides were kept as sent take the column; their rides read as before.
        Statement has(*this, &c, "SELECT COUNT(*) FROM pragma_table_info('rides') WHERE name = 'sent'");
        made = has.row();
        const bool missing = made && has.integer(0) == 0;
        if (missing) made = exec("ALTER TABLE rides ADD COLUMN sent TEXT");
    }
    static_assert(kApplicationId == 1448366934);
    made = made && exec("PRAGMA application_id = 1448366934") && exec("COMMIT");
    if (!made) sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    return made;
}

std::optional<int32_t> ServerStore::addUser(const PassHash& pass, const User& facts) {
    std::optional<int32_t> id;
    const bool kept = write([&](Connection* c) {
        Statement s(*this, c, "INSERT INTO users (pass_hash, name, level, wins) VALUES (?, ?, ?, ?)");
        s.bind(std::vector<uint8_t>(pass.begin(), pass.end()))
            .bind(facts.name)
            .bind(int64_t{facts.level})
            .bind(int64_t{facts.wins});
        if (!s.run()) return false;
        id = asId(s.lastRowId());
        if (!id) fail("the user ids are used up");
        return id.has_value();
    });
    if (!kept) id.reset();
    return id;
}

bool ServerStore::putHouseUser(int32_t id, const PassHash& pass, const User& facts) {
    return write([&](Connection* c) {
        Statement s(*this, c,
                    "INSERT INTO users (id, pass_hash, name, level, wins) VALUES (?, ?, ?, ?, ?) "
                    "ON CONFLICT(id) DO UPDATE SET name = excluded.name, level = excluded.level");
        s.bind(int64_t{id})
            .bind(std::vector<uint8_t>(pass.begin(), pass.end()))
            .bind(facts.name)
            .bind(int64_t{facts.level})
            .bind(int64_t{facts.wins});
        return s.run();
    });
}

std::optional<std::pair<ServerStore::PassHash, ServerStore::User>> ServerStore::account(int32_t userId) {
    Lease c(*this);
    Statement s(*this, c.get(), "SELECT pass_hash, id, name, level, wins FROM users WHERE id = ?");
    s.bind(int64_t{userId});
    if (!s.row()) return std::nullopt;
    const std::vector<uint8_t> bytes = s.blob(0);
    if (bytes.size() != PassHash{}.size()) return std::nullopt;
    PassHash hash{};
    std::memcpy(hash.data(), bytes.data(), hash.size());
    return std::make_pair(hash, User{static_cast<int32_t>(s.integer(1)), s.text(2), static_cast<int32_t>(s.integer(3)),
                                     static_cast<int32_t>(s.integer(4))});
}

std::optional<ServerStore::PassHash> ServerStore::passOf(int32_t userId) {
    auto found = account(userId);
    if (!found) return std::nullopt;
    return found->first;
}

std::optional<ServerStore::User> ServerStore::user(int32_t userId) {
    Lease c(*this);
    Statement s(*this, c.get(), "SELECT id, name, level, wins FROM users WHERE id = ?");
    s.bind(int64_t{userId});
    if (!s.row()) return std::nullopt;
    return User{static_cast<int32_t>(s.integer(0)), s.text(1), static_cast<int32_t>(s.integer(2)),
                static_cast<int32_t>(s.integer(3))};
}

bool ServerStore::updateUser(const User& facts) {
    return write([&](Connection* c) {
        Statement s(*this, c, "UPDATE users SET name = ?, level = ?, wins = ? WHERE id = ?");
        s.bind(facts.name).bind(int64_t{facts.level}).bind(int64_t{facts.wins}).bind(int64_t{facts.id});
        return s.run();
    });
}

bool ServerStore::putRide(const Ride& ride) {
    return write([&](Connection* c) {
        // The streams live in `sent` only; the old columns stay empty for new rides.
        Statement s(*this, c,
                    "INSERT OR REPLACE INTO rides (user_id, room_id, seq, user_level, seed, speed, is_p1, did_win, "
                    "did_finish, car_data, positions, events, sent) "
                    "VALUES (?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM rides), ?, ?, ?, ?, ?, ?, ?, x'', NULL, ?)");
        s.bind(int64_t{ride.userId})
            .bind(int64_t{ride.roomId})
            .bind(int64_t{ride.userLevel})
            .bind(int64_t{ride.seed})
            .bind(double{ride.speed})
            .bind(int64_t{ride.isPlayer1})
            .bind(int64_t{ride.didWin})
            .bind(int64_t{ride.didFinish})
            .bind(ride.carData)
            .bind(ride.sent);
        return s.run();
    });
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
    if (!s.isNull(9)) {
        r.sent = s.text(9);
    } else {
        // A ride kept before rides were kept as sent.
        std::optional<std::vector<uint8_t>> events;
        if (!s.isNull(11)) events = s.blob(11);
        r.sent = MultiplayerData(s.blob(10), std::move(events)).toJson().dump();
    }
    r.userName = s.text(12);
    r.userWins = static_cast<int32_t>(s.integer(13));
    return r;
}

std::optional<ServerStore::Ride> ServerStore::newestRide(int32_t roomId, int32_t notUser) {
    static const std::string sql = std::string("SELECT ") + kRideColumns +
                                   " FROM rides r JOIN users u ON u.id = r.user_id"
                                   " WHERE r.room_id = ? AND r.user_id <> ? ORDER BY r.seq DESC LIMIT 1";
    Lease c(*this);
    Statement s(*this, c.get(), sql.c_str());
    s.bind(int64_t{roomId}).bind(int64_t{notUser});
    return readRide(s);
}

std::optional<ServerStore::Ride> ServerStore::rideOf(int32_t userId, int32_t roomId) {
    static const std::string sql = std::string("SELECT ") + kRideColumns +
                                   " FROM rides r JOIN users u ON u.id = r.user_id"
                                   " WHERE r.user_id = ? AND r.room_id = ?";
    Lease c(*this);
    Statement s(*this, c.get(), sql.c_str());
    s.bind(int64_t{userId}).bind(int64_t{roomId});
    return readRide(s);
}

std::optional<int32_t> ServerStore::addGame(const Game& game) {
    std::optional<int32_t> id;
    const bool kept = write([&](Connection* c) {
        Statement s(*this, c,
                    "INSERT INTO games (user_id, room_id, opponent_id, seed, speed, is_p1) VALUES (?, ?, ?, ?, ?, ?)");
        s.bind(int64_t{game.userId})
            .bind(int64_t{game.roomId})
            .bind(int64_t{game.opponentId})
            .bind(int64_t{game.seed})
            .bind(double{game.speed})
            .bind(int64_t{game.isPlayer1});
        if (!s.run()) return false;
        id = asId(s.lastRowId());
        if (!id) fail("the game ids are used up");
        return id.has_value();
    });
    if (!kept) id.reset();
    return id;
}

std::optional<ServerStore::Game> ServerStore::game(int32_t gameId) {
    Lease c(*this);
    Statement s(*this, c.get(), "SELECT id, user_id, room_id, opponent_id, seed, speed, is_p1 FROM games WHERE id = ?");
    s.bind(int64_t{gameId});
    if (!s.row()) return std::nullopt;
    return Game{static_cast<int32_t>(s.integer(0)), static_cast<int32_t>(s.integer(1)),
                static_cast<int32_t>(s.integer(2)), static_cast<int32_t>(s.integer(3)),
                static_cast<int32_t>(s.integer(4)), static_cast<float>(s.real(5)), s.integer(6) != 0};
}
