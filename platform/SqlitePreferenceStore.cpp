/*
 * Stores typed preferences as rows of one SQLite table, each with a key, a kind number and a
 * value. Opening checks the file before trusting it: a damaged one is moved aside and replaced,
 * and one that still cannot be used gives way to an in-memory database for the session. The typed
 * getters and setters share one locked read path and one locked write path, supplying small
 * callbacks that convert the value column. Protected strings take the same path after being sealed
 * with a key file in the same folder. Statement errors are logged, and getters then fall back to
 * their defaults.
 */
#include "platform/SqlitePreferenceStore.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <utility>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Log.h"
#include "platform/SecretBox.h"

namespace engine {
namespace {

// Stored in the kind column; never renumber, files on players' devices hold these.
enum class Kind : int64_t { Int = 1, Float = 2, Bool = 3, Text = 4, IntList = 5, Protected = 6 };

// 'VTPF' in the file header tells our database from any other SQLite file.
constexpr int64_t kApplicationId = 0x56545046;
// checkSchema treats any other number as damage, so raising this without adding a conversion sets
// every existing database aside and starts an empty one.
constexpr int64_t kFormatVersion = 1;
// How long a statement waits for another process's lock before it fails as busy.
constexpr int kBusyTimeoutMs = 2000;
constexpr int kMaxErrorLines = 20;

// Damaged lets open() move the file away and start again; Failed leaves it where it is, since a
// locked or unwritable file may hold good data.
enum class Opened { Ok, Damaged, Failed };

Opened classify(int rc) {
    // The low byte is the primary code. Extended codes are switched on, so 267 (a kind of
    // corruption) becomes 267 & 0xff = 11, SQLITE_CORRUPT.
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? Opened::Damaged : Opened::Failed;
}

bool isDamage(int rc) { return classify(rc) == Opened::Damaged; }

std::string formatIntList(const std::vector<int32_t>& values) {
    std::string out;
    out.reserve(values.size() * 6);
    // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room.
    char buf[16];
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out.push_back(',');
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, values[i]);
        (void)ec;
        out.append(buf, end);
    }
    return out;
}

// Strict: decimal numbers separated by single commas, nothing else.
bool parseIntList(std::string_view text, std::vector<int32_t>& out) {
    out.clear();
    // An empty list is written as empty text, so this is a valid value and not damage.
    if (text.empty()) return true;
    const char* p = text.data();
    const char* end = p + text.size();
    for (;;) {
        int32_t v = 0;
        auto [next, ec] = std::from_chars(p, end, v);
        // Catches an empty item as well as overflow: in "1,,2" the second round starts at a comma,
        // and in "1," it starts at the end, so both are refused. The items read so far stay in
        // out, and the caller must discard them.
        if (ec != std::errc{} || next == p) return false;
        out.push_back(v);
        p = next;
        if (p == end) return true;
        if (*p != ',') return false;
        ++p;
    }
}

// Resets a statement when the caller is done with it, so reads never hold the WAL snapshot open.
class Use {
public:
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    // Clearing matters as well as resetting: keys, texts and blobs are bound with SQLITE_STATIC,
    // so the statement holds pointers into the caller's memory, which may be gone once the call
    // returns.
    ~Use() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

private:
    sqlite3_stmt* s_;
};

// Parameter 1 is the key in every statement that has one. SQLITE_STATIC makes no copy, so key must
// outlive the step.
void bindKey(sqlite3_stmt* s, const std::string& key) {
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

}  // namespace

// Owns the connection, its five prepared statements and the key box. Null statements mean that no
// database could be opened, and the access methods then do nothing and leave getters with their
// defaults.
struct SqlitePreferenceStore::Impl {
    std::string dir;
    std::string path;
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* has = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* clear = nullptr;
    SecretBox box;
    bool persistent = true;
    bool logUnusable = true;
    std::string failure;
    // The connection is opened with NOMUTEX, so this lock is what keeps threads off it at the same
    // time. It is not recursive: a method holding it must not call read, write or run.
    std::mutex mutex;
    // Atomic so that accessCount() can read it without taking the mutex.
    std::atomic<uint64_t> accesses{0};
    int errorLines = 0;

    explicit Impl(const std::string& dataDir)
        : dir(dataDir), path(dataDir + "/" + kDatabaseFile), box(dataDir + "/" + kKeyFile) {}

    ~Impl() { close(); }

    // Statements go first, because sqlite3_close refuses a connection that still has some. The
    // pointers are nulled so that close() can run again and later calls see there is nothing to
    // use.
    void close() {
        for (sqlite3_stmt** s : {&get, &has, &set, &del, &clear}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db) sqlite3_close(db);
        db = nullptr;
    }

    // Sets two separate things: whether closing copies the WAL into the database, and whether the
    // WAL file stays on disk afterwards.
    void keepWalOnClose(bool keep) {
        int flag = keep ? 1 : 0;
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, flag, nullptr);
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &flag);
    }

    int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    // First column of the first row of a query, as text.
    int queryText(const char* sql, std::string& out) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(s);
            if (rc == SQLITE_ROW) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
                // The text belongs to the statement, so it is copied before sqlite3_finalize
                // below.
                out = t ? t : "";
                rc = SQLITE_OK;
            } else if (rc == SQLITE_DONE) {
                // A query without rows counts as success with empty text, which queryInt then
                // reads as 0.
                out.clear();
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(s);
        return rc;
    }

    int queryInt(const char* sql, int64_t& out) {
        std::string text;
        int rc = queryText(sql, text);
        out = rc == SQLITE_OK ? std::strtoll(text.c_str(), nullptr, 10) : 0;
        return rc;
    }

    Opened failed(int rc, const char* step, std::string& why) {
        // The connection's message describes its latest call, so this must run before any other
        // call on db. Without a handle only the general text for rc is left.
        why = std::string(step) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        return classify(rc);
    }

    // Accepts an entirely blank database, which it sets up, or one that matches this store's
    // header, table and columns exactly. Anything else is reported as damaged.
    Opened checkSchema(std::string& why) {
        int64_t appId = 0, version = 0;
        int rc = queryInt("PRAGMA application_id", appId);
        if (rc == SQLITE_OK) rc = queryInt("PRAGMA user_version", version);
        if (rc != SQLITE_OK) return failed(rc, "reading the header", why);

        std::vector<std::string> objects;
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db, "SELECT type || ' ' || name FROM sqlite_schema", -1, &s, nullptr);
        // Each row sets rc back to OK so that the loop goes on; a complete read ends with
        // SQLITE_DONE, and a failed prepare or step leaves its own code for the check after the
        // loop.
        while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            objects.emplace_back(t ? t : "");
            rc = SQLITE_OK;
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) return failed(rc, "reading the schema", why);

        // All three must be blank. A file with tables but no application id belongs to something
        // else and must not be taken over.
        if (objects.empty() && appId == 0 && version == 0) {
            // IF NOT EXISTS: a second game process may have made it while this one waited for the lock.
            std::string create = "BEGIN IMMEDIATE;"
                                 "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL,"
                                 " kind INTEGER NOT NULL, value BLOB) WITHOUT ROWID;"
                                 "PRAGMA application_id = " + std::to_string(kApplicationId) + ";"
                                 "PRAGMA user_version = " + std::to_string(kFormatVersion) + ";"
                                 "COMMIT;";
            rc = exec(create.c_str());
            if (rc != SQLITE_OK) {
                exec("ROLLBACK");
                return failed(rc, "creating the table", why);
            }
            return Opened::Ok;
        }
        if (appId != kApplicationId) {
            why = "not a preference database";
            return Opened::Damaged;
        }
        if (version != kFormatVersion) {
            why = "unknown format version " + std::to_string(version);
            return Opened::Damaged;
        }
        // A text primary key on an ordinary table would add an automatic index to the schema.
        // WITHOUT ROWID avoids that, which is why exactly one object is expected.
        if (objects.size() != 1 || objects[0] != "table prefs") {
            why = "unexpected tables";
            return Opened::Damaged;
        }
        std::string columns;
        rc = sqlite3_prepare_v2(db, "SELECT name, pk FROM pragma_table_info('prefs')", -1, &s, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            columns += std::string(t ? t : "") + ":" + std::to_string(sqlite3_column_int(s, 1)) + " ";
            rc = SQLITE_OK;
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) return failed(rc, "reading the columns", why);
        // Each column is written as name, colon, position in the primary key and a space, hence
        // the trailing one. Any change to the table's columns must change this text too.
        if (columns != "key:1 kind:0 value:0 ") {
            why = "unexpected columns";
            return Opened::Damaged;
        }
        return Opened::Ok;
    }

    Opened prepare(std::string& why) {
        struct Sql {
            sqlite3_stmt** stmt;
            const char* text;
        };
        const Sql all[] = {
            {&get, "SELECT kind, value FROM prefs WHERE key = ?1"},
            {&has, "SELECT 1 FROM prefs WHERE key = ?1"},
            {&set, "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"
                   " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
            {&del, "DELETE FROM prefs WHERE key = ?1"},
            {&clear, "DELETE FROM prefs"},
        };
        // Each statement goes straight into its member, so after a failure partway the earlier
        // ones are set, and close() has to release them.
        for (const auto& q : all) {
            int rc = sqlite3_prepare_v3(db, q.text, -1, SQLITE_PREPARE_PERSISTENT, q.stmt, nullptr);
            if (rc != SQLITE_OK) return failed(rc, "preparing", why);
        }
        return Opened::Ok;
    }

    // Opens, checks, configures and prepares in that order, and may leave db open when it fails;
    // the caller must call close() before trying again or the handle is lost.
    Opened openAt(const std::string& file, std::string& why) {
        bool inMemory = file == ":memory:";
        struct stat st {};
        // Looked at before SQLite touches the path, so that a directory there is moved aside like
        // a damaged file.
        if (!inMemory && ::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            why = "not a regular file";
            return Opened::Damaged;
        }
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) return failed(rc, "opening", why);
        // Gives detailed result codes from here on; classify() reduces them to the primary code
        // again.
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // Until the files are known good, closing must neither checkpoint nor delete the WAL, and
        // nothing is written: a damaged set is moved aside exactly as it was found.
        keepWalOnClose(true);
        std::string check;
        // The argument 1 stops at the first problem. A healthy database answers with the single
        // row "ok", and any other text describes the fault.
        rc = queryText("PRAGMA quick_check(1)", check);
        if (rc != SQLITE_OK) return failed(rc, "checking", why);
        if (check != "ok") {
            why = "integrity check: " + check;
            return Opened::Damaged;
        }
        Opened schema = checkSchema(why);
        if (schema != Opened::Ok) return schema;
        // The file is known to be ours now, so closing may checkpoint and delete the WAL as usual.
        keepWalOnClose(false);

        std::string mode;
        rc = queryText("PRAGMA journal_mode = WAL", mode);
        if (rc != SQLITE_OK) return failed(rc, "choosing the journal", why);
        // SQLite answers with the mode really in force, which stays different where WAL is not
        // possible; that is worth a warning but not a failure.
        if (!inMemory && mode != "wal")
            Debug::LogWarning("Preferences database " + file + " cannot use WAL; using " + mode + " journal");
        // NORMAL in WAL: a commit is in the OS before the setter returns, which survives a process kill.
        rc = exec("PRAGMA synchronous = NORMAL; PRAGMA journal_size_limit = 1048576;");
        if (rc != SQLITE_OK) return failed(rc, "setting up", why);
        if (!inMemory) {
            Opened writable = checkWritable(why);
            if (writable != Opened::Ok) return writable;
        }
        return prepare(why);
    }

    // SQLite opens a file it may not write read-only without a word, and every later setter
    // fails; so the store's own header value is written, committed and read back once here.
    Opened checkWritable(std::string& why) {
        if (sqlite3_db_readonly(db, "main") == 1) {
            why = sqlite3_errstr(SQLITE_READONLY);
            return Opened::Failed;
        }
        const std::string write = "BEGIN IMMEDIATE; PRAGMA user_version = " + std::to_string(kFormatVersion) + "; COMMIT;";
        int rc = exec(write.c_str());
        if (rc != SQLITE_OK) {
            // The message is taken before the ROLLBACK, which would replace it with its own.
            Opened result = failed(rc, "writing", why);
            exec("ROLLBACK");
            return result;
        }
        int64_t version = 0;
        rc = queryInt("PRAGMA user_version", version);
        if (rc != SQLITE_OK) return failed(rc, "reading back", why);
        if (version != kFormatVersion) {
            why = "a written value did not read back";
            return Opened::Failed;
        }
        return Opened::Ok;
    }

    // Renames the file and its WAL companions; returns the new name, empty when it could not.
    std::string setAside() {
        // A number is free only when neither the database nor a WAL of that name exists, so files
        // from an earlier incident are not mixed with this one.
        std::string aside;
        for (int n = 1;; ++n) {
            aside = path + ".damaged-" + std::to_string(n);
            if (::access(aside.c_str(), F_OK) != 0 && ::access((aside + "-wal").c_str(), F_OK) != 0) break;
        }
        // A missing database is no obstacle, as its journal files may still be there and have to
        // move.
        if (std::rename(path.c_str(), aside.c_str()) != 0 && errno != ENOENT) return {};
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            std::string from = path + suffix;
            // A journal left beside a fresh file would be replayed into it, so one that will not move goes.
            if (std::rename(from.c_str(), (aside + suffix).c_str()) != 0 && errno != ENOENT)
                ::unlink(from.c_str());
        }
        return aside;
    }

    // Tries the file, then a fresh file if the first was damaged, and finally memory. The error is
    // recorded before the fallback, so failure() speaks of the file and not of the in-memory
    // database.
    void open() {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::string why;
        Opened result = openAt(path, why);
        if (result == Opened::Damaged) {
            // The handle has to be closed before its files are renamed, and before openAt stores a
            // new one in db.
            close();
            std::string aside = setAside();
            if (aside.empty()) {
                why = "damaged (" + why + ") and cannot be moved aside";
                result = Opened::Failed;
            } else {
                Debug::LogWarning("Preferences database " + path + " was damaged (" + why + "); moved it to " + aside +
                                  " and started a fresh one");
                // Gets one more try only; if the new file fails as well, the store goes on to the
                // in-memory fallback.
                result = openAt(path, why);
            }
        }
        if (result != Opened::Ok) {
            close();
            failure = path + ": " + why;
            if (logUnusable)
                Debug::LogError("Cannot open preferences in " + path + " (" + why +
                                "); settings will not be kept after this session");
            persistent = false;
            std::string memoryWhy;
            // When even this fails, close() nulls every statement, so reads give defaults and
            // writes are dropped.
            if (openAt(":memory:", memoryWhy) != Opened::Ok) close();
        }
    }

    void report(const char* what, int rc) {
        // With a limit of 20, errors 1 to 20 are logged in full, the 21st prints the closing
        // notice, and the counter stays at 21 so later ones return here. The caller must hold the
        // mutex.
        if (errorLines > kMaxErrorLines) return;
        ++errorLines;
        std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        if (errorLines > kMaxErrorLines) {
            Debug::LogError("Further preference errors are not logged");
        } else if (isDamage(rc)) {
            Debug::LogError("Preferences database " + path + " is damaged (" + detail + ") while " + what +
                            "; values may not be kept");
        } else {
            Debug::LogError(std::string("Preferences ") + what + " failed: " + detail);
        }
    }

    void damagedValue(const std::string& key) {
        Debug::LogWarning("Preference '" + key + "' holds a damaged value; using the default");
    }

    // Finds the row of key; takes its value when it has the wanted kind. Take returns false on a
    // value that cannot be of that kind, which only a damaged or edited file holds.
    template <class Take>
    bool read(const std::string& key, Kind kind, Take&& take) {
        std::lock_guard lock(mutex);
        if (!get) return false;
        accesses.fetch_add(1, std::memory_order_relaxed);
        // Declared after the lock and therefore destroyed before it, so the statement is reset
        // while the mutex is still held.
        Use use(get);
        bindKey(get, key);
        int rc = sqlite3_step(get);
        if (rc == SQLITE_DONE) return false;
        if (rc != SQLITE_ROW) {
            report("reading", rc);
            return false;
        }
        // A key saved as another type counts as absent, without a warning: getInt on a key written
        // by setFloat gives the default.
        if (sqlite3_column_int64(get, 0) != static_cast<int64_t>(kind)) return false;
        // take must copy what it needs, since texts and blobs from the row are no longer valid
        // once Use resets the statement.
        if (take(get)) return true;
        damagedValue(key);
        return false;
    }

    template <class Bind>
    void write(const std::string& key, Kind kind, Bind&& bind) {
        // The setters' conversions arrive as bind, which fills parameter 3. The upsert replaces
        // kind along with value, so a key may change its type.
        std::lock_guard lock(mutex);
        if (!set) return;
        accesses.fetch_add(1, std::memory_order_relaxed);
        Use use(set);
        bindKey(set, key);
        sqlite3_bind_int64(set, 2, static_cast<int64_t>(kind));
        bind(set);
        int rc = sqlite3_step(set);
        if (rc != SQLITE_DONE) report("saving", rc);
    }

    // The open transaction's depth; the database transaction spans the outermost one.
    int depth = 0;

    // Shared by begin and rollback; the caller holds the mutex, and an error is logged but not
    // returned.
    void transaction(const char* sql, const char* what) {
        if (!db) return;
        int rc = exec(sql);
        if (rc != SQLITE_OK) report(what, rc);
    }

    // For statements that return no rows. key is null for deleting everything, as that statement
    // has no parameter to bind.
    void run(sqlite3_stmt* s, const std::string* key, const char* what) {
        std::lock_guard lock(mutex);
        if (!s) return;
        accesses.fetch_add(1, std::memory_order_relaxed);
        Use use(s);
        if (key) bindKey(s, *key);
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) report(what, rc);
    }
};

SqlitePreferenceStore::SqlitePreferenceStore(const std::string& dataDir, WhenUnusable whenUnusable)
    : impl_(std::make_unique<Impl>(dataDir)) {
    // Has to be set before open(), which reads it when the file cannot be used.
    impl_->logUnusable = whenUnusable == WhenUnusable::LogAndKeepForTheSession;
    impl_->open();
}

// Defined here because unique_ptr needs the complete Impl to delete it.
SqlitePreferenceStore::~SqlitePreferenceStore() = default;

const std::string& SqlitePreferenceStore::databasePath() const { return impl_->path; }
bool SqlitePreferenceStore::isPersistent() const { return impl_->persistent; }
const std::string& SqlitePreferenceStore::failure() const { return impl_->failure; }
uint64_t SqlitePreferenceStore::accessCount() const { return impl_->accesses.load(std::memory_order_relaxed); }

// Looks at the key alone and not at its kind, so it can be true while a getter of another type
// still returns its default.
bool SqlitePreferenceStore::hasKey(const std::string& key) const {
    auto& m = *impl_;
    std::lock_guard lock(m.mutex);
    if (!m.has) return false;
    m.accesses.fetch_add(1, std::memory_order_relaxed);
    Use use(m.has);
    bindKey(m.has, key);
    int rc = sqlite3_step(m.has);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) m.report("reading", rc);
    return rc == SQLITE_ROW;
}

void SqlitePreferenceStore::beginTransaction() {
    std::lock_guard lock(impl_->mutex);
    // IMMEDIATE takes the write lock now, so waiting for another process happens here and not at
    // the first setter. The depth grows even when BEGIN fails, which keeps the matching commit in
    // step.
    if (impl_->depth++ == 0) impl_->transaction("BEGIN IMMEDIATE", "starting a transaction");
}

void SqlitePreferenceStore::commitTransaction() {
    auto& m = *impl_;
    std::lock_guard lock(m.mutex);
    // Two begins make the depth 2: the first commit lowers it to 1 and returns, and the second
    // reaches 0 and commits.
    if (m.depth == 0 || --m.depth > 0) return;
    // Autocommit is on when no transaction is open, either because BEGIN failed or because SQLite
    // rolled back by itself after an error; COMMIT would then be an error of its own.
    if (!m.db || sqlite3_get_autocommit(m.db)) return;
    int rc = m.exec("COMMIT");
    if (rc != SQLITE_OK) {
        m.report("committing", rc);
        // A failed COMMIT can leave the transaction open, and later setters would go on collecting
        // in it unsaved.
        m.exec("ROLLBACK");
    }
}

void SqlitePreferenceStore::rollbackTransaction() {
    auto& m = *impl_;
    std::lock_guard lock(m.mutex);
    if (m.depth == 0) return;
    // Ends all levels at once, so the commits still owed by outer callers find depth 0 and do
    // nothing.
    m.depth = 0;
    if (m.db && !sqlite3_get_autocommit(m.db)) m.transaction("ROLLBACK", "rolling back");
}

void SqlitePreferenceStore::deleteKey(const std::string& key) { impl_->run(impl_->del, &key, "deleting"); }
void SqlitePreferenceStore::deleteAll() { impl_->run(impl_->clear, nullptr, "deleting all"); }

int32_t SqlitePreferenceStore::getInt(const std::string& key, int32_t defaultValue) const {
    int32_t out = defaultValue;
    impl_->read(key, Kind::Int, [&](sqlite3_stmt* s) {
        if (sqlite3_column_type(s, 1) != SQLITE_INTEGER) return false;
        int64_t v = sqlite3_column_int64(s, 1);
        // The column holds 64 bits; a number such as 3000000000 cannot have come from setInt and
        // is reported as damaged instead of being cut down.
        if (v < INT32_MIN || v > INT32_MAX) return false;
        out = static_cast<int32_t>(v);
        return true;
    });
    return out;
}

// Floats are kept as their bit pattern so every value, -0 and NaN payloads included, comes back exact.
float SqlitePreferenceStore::getFloat(const std::string& key, float defaultValue) const {
    float out = defaultValue;
    impl_->read(key, Kind::Float, [&](sqlite3_stmt* s) {
        if (sqlite3_column_type(s, 1) != SQLITE_INTEGER) return false;
        int64_t v = sqlite3_column_int64(s, 1);
        // A bit pattern is stored as an unsigned 32-bit number, so it lies between 0 and
        // 4294967295: 1.0f is 1065353216 and -0.0f is 2147483648.
        if (v < 0 || v > UINT32_MAX) return false;
        out = std::bit_cast<float>(static_cast<uint32_t>(v));
        return true;
    });
    return out;
}

bool SqlitePreferenceStore::getBool(const std::string& key, bool defaultValue) const {
    bool out = defaultValue;
    impl_->read(key, Kind::Bool, [&](sqlite3_stmt* s) {
        if (sqlite3_column_type(s, 1) != SQLITE_INTEGER) return false;
        int64_t v = sqlite3_column_int64(s, 1);
        if (v != 0 && v != 1) return false;
        out = v == 1;
        return true;
    });
    return out;
}

std::string SqlitePreferenceStore::getString(const std::string& key, const std::string& defaultValue) const {
    std::string out;
    bool found = impl_->read(key, Kind::Text, [&](sqlite3_stmt* s) {
        if (sqlite3_column_type(s, 1) != SQLITE_TEXT) return false;
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        // The length comes from SQLite and not from a terminator, so zero bytes inside the text
        // survive.
        out.assign(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(s, 1)));
        return true;
    });
    return found ? out : defaultValue;
}

std::vector<int32_t> SqlitePreferenceStore::getIntList(const std::string& key) const {
    std::vector<int32_t> out;
    bool found = impl_->read(key, Kind::IntList, [&](sqlite3_stmt* s) {
        if (sqlite3_column_type(s, 1) != SQLITE_TEXT) return false;
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        return parseIntList(std::string_view(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(s, 1))), out);
    });
    // parseIntList may have filled out before it met the bad part; without this, half a list would
    // be returned. Missing, damaged and empty lists all come back empty.
    if (!found) out.clear();
    return out;
}

std::string SqlitePreferenceStore::getProtectedString(const std::string& key, const std::string& defaultValue) const {
    std::vector<uint8_t> sealed;
    bool found = impl_->read(key, Kind::Protected, [&](sqlite3_stmt* s) {
        if (sqlite3_column_type(s, 1) != SQLITE_BLOB) return false;
        const auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(s, 1));
        // Copied out because the blob is gone after read() returns. An empty blob gives a null
        // pointer and leaves sealed empty, which box.open then refuses as too short.
        if (b) sealed.assign(b, b + sqlite3_column_bytes(s, 1));
        return true;
    });
    if (!found) return defaultValue;
    // read() has released the mutex by now, so it can be taken again, this time for the box, which
    // may load the key file.
    std::lock_guard lock(impl_->mutex);
    // The preference key is the context, so a sealed value copied to another row does not open.
    if (auto plain = impl_->box.open(sealed, key)) return std::move(*plain);
    // Never the value itself: only that it did not open.
    Debug::LogWarning("Protected preference '" + key +
                      "' could not be decrypted (altered, or the key file changed); using the default");
    return defaultValue;
}

void SqlitePreferenceStore::setInt(const std::string& key, int32_t value) {
    impl_->write(key, Kind::Int, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 3, value); });
}

void SqlitePreferenceStore::setFloat(const std::string& key, float value) {
    impl_->write(key, Kind::Float, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 3, std::bit_cast<uint32_t>(value)); });
}

void SqlitePreferenceStore::setBool(const std::string& key, bool value) {
    impl_->write(key, Kind::Bool, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 3, value ? 1 : 0); });
}

void SqlitePreferenceStore::setString(const std::string& key, const std::string& value) {
    impl_->write(key, Kind::Text, [&](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    });
}

void SqlitePreferenceStore::setIntList(const std::string& key, const std::vector<int32_t>& value) {
    // Built outside the lambda because it is bound without a copy and must live until write() has
    // finished its step.
    std::string text = formatIntList(value);
    impl_->write(key, Kind::IntList, [&](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    });
}

void SqlitePreferenceStore::setProtectedString(const std::string& key, const std::string& value) {
    std::optional<std::vector<uint8_t>> sealed;
    {
        // The inner scope releases the mutex before write() locks it again; holding it on would
        // deadlock.
        std::lock_guard lock(impl_->mutex);
        sealed = impl_->box.seal(value, key);
    }
    // Returns before touching the row, so a value saved earlier stays in place and the plain text
    // is never stored instead.
    if (!sealed) {
        Debug::LogError("Protected preference '" + key + "' could not be encrypted; it was not saved");
        return;
    }
    impl_->write(key, Kind::Protected, [&](sqlite3_stmt* s) {
        sqlite3_bind_blob(s, 3, sealed->data(), static_cast<int>(sealed->size()), SQLITE_STATIC);
    });
}

}  // namespace engine
