/*
 * Checks the preference stores, first for behaviour that memory, SQLite and reopened SQLite share,
 * then the SQLite store alone against bad rows, damaged files, unusable folders, killed processes
 * and altered secrets. Tests work in temporary folders, where RawDb and plain file writes change
 * data behind the store's back. The usual order is to fill a store, close it, alter its files,
 * clear the shared Debug log and open it again, so that log counts cover just the reopening.
 * Forked children answer through exit codes, a pipe or the signal that ended them, since a test
 * failure recorded in a child would not reach the parent.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/SqlitePreferenceStore.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Owns one fresh folder and removes it with everything inside on destruction. Copying is deleted
// because two owners would remove the same folder. Declare it before any store that uses it, so
// the store closes its files first.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vantoria-prefs-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and path_ is taken only after the call.
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~TempDir() {
        // The overload with an error code does not throw for a file that cannot be removed, which
        // matters in a destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A file that readFile gives no value for counts as empty, so comparisons fail in the test instead
// of throwing.
std::string bytesOf(const std::string& path) { return readFile(path).value_or(""); }

// Replaces the whole file. Binary mode and the string's own length keep zero bytes and line ends
// as given.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A direct connection, for planting the rows and files a damaged or edited store would hold.
class RawDb {
public:
    explicit RawDb(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    // Takes several statements separated by semicolons, which the damage cases use. SQLite
    // allocates the error text, so it is released here; freeing null after a success does nothing.
    void exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) ADD_FAILURE() << sql << ": " << err;
        sqlite3_free(err);
    }
    // Gives the stored bytes, or an empty string when the key has no row. They are copied before
    // the finalize, because the column pointer belongs to the statement.
    std::string blob(const std::string& key) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, "SELECT value FROM prefs WHERE key = ?1", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        std::string out;
        if (sqlite3_step(s) == SQLITE_ROW)
            out.assign(static_cast<const char*>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0));
        sqlite3_finalize(s);
        return out;
    }
    // Changes just the value and leaves the kind alone. The row must exist already: an UPDATE that
    // matches nothing also ends in SQLITE_DONE, so a wrong key would pass unnoticed here.
    void setBlob(const std::string& key, const std::string& value) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, "UPDATE prefs SET value = ?2 WHERE key = ?1", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
    }

private:
    sqlite3* db_ = nullptr;
};

// Used as a temporary, as in openSqlite(dir)->setInt("k", 1), the store closes at the end of that
// statement. Tests rely on this before they touch the files directly.
std::unique_ptr<SqlitePreferenceStore> openSqlite(const TempDir& dir) {
    return std::make_unique<SqlitePreferenceStore>(dir.path());
}

// A real store with enough rows to span many pages.
void fillRealStore(const TempDir& dir, int keys) {
    auto s = openSqlite(dir);
    for (int i = 0; i < keys; ++i)
        s->setString("key" + std::to_string(i), std::string(100, static_cast<char>('a' + i % 26)));
}

// Searches the lines held since the last Debug::clear, so a clear between the use of a secret and
// this call would hide a leak.
bool logMentions(const std::string& secret) {
    for (const auto& l : Debug::lines())
        if (l.text.find(secret) != std::string::npos) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Behaviour every store shares, run against memory, SQLite, and SQLite read back after a reopen.

struct Protected {
    // A type of its own lets the variant tell sealed text from an ordinary string, which holds the
    // same characters but goes through other setters and getters.
    std::string text;
};
using Sample = std::variant<int32_t, float, bool, std::string, std::vector<int32_t>, Protected>;

struct Entry {
    std::string key;
    Sample value;
};

// Floats are compared as bits, because a NaN is unequal to itself and -0.0 equals 0.0; a plain
// comparison would fail on the first and miss a lost sign on the second.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }
float fromBits(uint32_t b) { return std::bit_cast<float>(b); }

// Steps of 7919 from -1000000 give numbers of both signs and varying length: item 126 is -2206 and
// item 127 is 5713. The 5000 items used here stay far inside the int32_t range.
std::vector<int32_t> sequence(int n) {
    std::vector<int32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(i * 7919 - 1000000);
    return v;
}

// One list serves the round trip, replacement, deletion and transaction tests. Keys must stay
// unique, since a repeated key would overwrite the earlier sample and fail its check. The values
// favour edges: extremes, empty values, denormals, a NaN with payload bits and text with quotes or
// a zero byte. That last one passes its length, 10, because a plain literal would stop at the zero
// after three characters.
const std::vector<Entry>& samples() {
    static const std::vector<Entry> all = {
        {"int.min", INT32_MIN},
        {"int.max", INT32_MAX},
        {"int.zero", int32_t{0}},
        {"int.minus1", int32_t{-1}},
        {"float.negzero", fromBits(0x80000000u)},
        {"float.denorm.min", fromBits(0x00000001u)},
        {"float.denorm.max", fromBits(0x007fffffu)},
        {"float.lowest", fromBits(0xff7fffffu)},
        {"float.inf", fromBits(0x7f800000u)},
        {"float.nan.payload", fromBits(0x7fc12345u)},
        {"float.third", 1.0f / 3.0f},
        {"float.neg", -2.5f},
        {"bool.true", true},
        {"bool.false", false},
        {"text.empty", std::string()},
        {"text.quotes", std::string("it's \"quoted\"; DROP TABLE prefs;--")},
        {"text.unicode", std::string("Ünïcødé 🏍 日本語")},
        {"text.nul", std::string("nul\0inside", 10)},
        {"text.long", std::string(20000, 'x')},
        {"list.empty", std::vector<int32_t>{}},
        {"list.one", std::vector<int32_t>{7}},
        {"list.extremes", std::vector<int32_t>{INT32_MIN, -1, 0, INT32_MAX}},
        {"list.long", sequence(5000)},
        {"prot.pass", Protected{"s3cr3t-Pässwörd"}},
        {"prot.empty", Protected{""}},
    };
    return all;
}

// Picks the setter from the type the variant holds. The closing else takes Protected, the one type
// left; a new type in Sample would land there too and needs a branch before it.
void store(PreferenceStore& s, const Entry& e) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int32_t>) s.setInt(e.key, v);
            else if constexpr (std::is_same_v<T, float>) s.setFloat(e.key, v);
            else if constexpr (std::is_same_v<T, bool>) s.setBool(e.key, v);
            else if constexpr (std::is_same_v<T, std::string>) s.setString(e.key, v);
            else if constexpr (std::is_same_v<T, std::vector<int32_t>>) s.setIntList(e.key, v);
            else s.setProtectedString(e.key, v.text);
        },
        e.value);
}

// Reads the key with every getter. The one of its kind must give the value back; every other
// answers its (unusual) default.
void expectOnlyItsKind(const PreferenceStore& s, const std::string& key, const Sample* stored, bool present) {
    SCOPED_TRACE(key);
    // The numbers in the checks below are positions in Sample: 0 int, 1 float, 2 bool, 3 string, 4
    // list, 5 protected. Reordering the variant means renumbering them. With a null stored no
    // position matches, so each getter must answer its default.
    auto is = [&](size_t index) { return stored && stored->index() == index; };
    if (is(0)) EXPECT_EQ(s.getInt(key, 4242), std::get<int32_t>(*stored));
    else EXPECT_EQ(s.getInt(key, 4242), 4242);
    if (is(1)) EXPECT_EQ(bits(s.getFloat(key, 42.5f)), bits(std::get<float>(*stored)));
    else EXPECT_EQ(bits(s.getFloat(key, 42.5f)), bits(42.5f));
    // Both defaults, so a false stored bool is told apart from a missing one.
    if (is(2)) {
        EXPECT_EQ(s.getBool(key, true), std::get<bool>(*stored));
        EXPECT_EQ(s.getBool(key, false), std::get<bool>(*stored));
    } else {
        EXPECT_TRUE(s.getBool(key, true));
        EXPECT_FALSE(s.getBool(key, false));
    }
    if (is(3)) EXPECT_EQ(s.getString(key, "dflt"), std::get<std::string>(*stored));
    else EXPECT_EQ(s.getString(key, "dflt"), "dflt");
    if (is(4)) EXPECT_EQ(s.getIntList(key), std::get<std::vector<int32_t>>(*stored));
    else EXPECT_TRUE(s.getIntList(key).empty());
    if (is(5)) EXPECT_EQ(s.getProtectedString(key, "dflt"), std::get<Protected>(*stored).text);
    else EXPECT_EQ(s.getProtectedString(key, "dflt"), "dflt");
    EXPECT_EQ(s.hasKey(key), present);
}

// Here a key is present exactly when a value is expected. The longer form is for a row that exists
// although no getter can read it, as with an unknown kind.
void expectOnlyItsKind(const PreferenceStore& s, const std::string& key, const Sample* stored) {
    expectOnlyItsKind(s, key, stored, stored != nullptr);
}

enum class Backing { Memory, Sqlite, SqliteReopened };
void PrintTo(Backing b, std::ostream* os) {
    *os << (b == Backing::Memory ? "Memory" : b == Backing::Sqlite ? "Sqlite" : "SqliteReopened");
}

// Runs each shared test once per backing. Tests write through writer() and check through reader(),
// so the same body also proves that values reached the disk when the backing is SqliteReopened.
class PrefStore : public ::testing::TestWithParam<Backing> {
protected:
    void SetUp() override {
        Debug::clear();
        store_ = make();
    }
    std::unique_ptr<PreferenceStore> make() {
        return GetParam() == Backing::Memory ? PlayerPrefs::makeMemoryStore() : PlayerPrefs::makeSqliteStore(dir_.path());
    }
    PreferenceStore& writer() { return *store_; }
    // The store to check against: the same one, or a fresh one over the same files.
    PreferenceStore& reader() {
        // The old store is closed before the new one opens, so the values must come from the
        // files. This ends the life of any reference taken earlier from writer() or reader(); take
        // a new one after each call.
        if (GetParam() == Backing::SqliteReopened) {
            store_.reset();
            store_ = make();
        }
        return *store_;
    }

    // Members are destroyed in reverse order, so the store declared after the folder closes before
    // the folder is removed.
    TempDir dir_;
    std::unique_ptr<PreferenceStore> store_;
};

TEST_P(PrefStore, EveryKindRoundTripsExactly) {
    for (const auto& e : samples()) store(writer(), e);
    auto& s = reader();
    for (const auto& e : samples()) expectOnlyItsKind(s, e.key, &e.value);
    expectOnlyItsKind(s, "absent", nullptr);
}

TEST_P(PrefStore, ANewKindReplacesTheOldValue) {
    for (const auto& e : samples()) {
        // The key holds an int before each sample is stored over it. Afterwards the int getter
        // must answer its default, unless the sample is itself an int.
        writer().setInt("shared", 99);
        store(writer(), Entry{"shared", e.value});
        expectOnlyItsKind(reader(), "shared", &e.value);
    }
}

TEST_P(PrefStore, KeysAreCaseSensitive) {
    writer().setInt("Volume", 1);
    writer().setInt("volume", 2);
    auto& s = reader();
    EXPECT_EQ(s.getInt("Volume"), 1);
    EXPECT_EQ(s.getInt("volume"), 2);
    EXPECT_FALSE(s.hasKey("VOLUME"));
}

TEST_P(PrefStore, DeleteOneThenAll) {
    for (const auto& e : samples()) store(writer(), e);
    writer().deleteKey("text.unicode");
    writer().deleteKey("prot.pass");
    // Deleting a key that was not stored must do no harm to the rest.
    writer().deleteKey("never.there");
    auto& s = reader();
    expectOnlyItsKind(s, "text.unicode", nullptr);
    expectOnlyItsKind(s, "prot.pass", nullptr);
    EXPECT_EQ(s.getInt("int.max"), INT32_MAX);

    // The deletion goes through the reader's store, and the next reader() call may replace that
    // store, so s must not be used below it.
    s.deleteAll();
    auto& after = reader();
    for (const auto& e : samples()) expectOnlyItsKind(after, e.key, nullptr);
    after.setInt("again", 5);
    EXPECT_EQ(reader().getInt("again"), 5);
}

TEST_P(PrefStore, EveryReadAndWriteReachesTheBacking) {
    auto& s = writer();
    // Two reads, one of them of a missing key, one write and one hasKey make four accesses. An
    // answer served without going to the backing would leave the count short.
    uint64_t before = s.accessCount();
    s.setInt("a", 1);
    s.getInt("a");
    s.getString("missing");
    s.hasKey("a");
    EXPECT_EQ(s.accessCount(), before + 4);
}

// Many writes as one: seen by the store's own reads at once, kept together at the commit.
TEST_P(PrefStore, ATransactionKeepsItsWritesTogether) {
    for (const auto& e : samples()) store(writer(), e);
    {
        // The scope matters: the transaction object must be gone before reader() may close and
        // replace the store it refers to.
        PreferenceTransaction t(writer());
        writer().deleteAll();
        writer().setInt("int.max", 5);
        writer().setProtectedString("prot.pass", "n3w");
        EXPECT_EQ(writer().getInt("int.max"), 5);
        EXPECT_FALSE(writer().hasKey("text.long"));
        t.commit();
    }
    auto& s = reader();
    EXPECT_EQ(s.getInt("int.max"), 5);
    EXPECT_EQ(s.getProtectedString("prot.pass"), "n3w");
    EXPECT_FALSE(s.hasKey("text.long"));
    // A write after the transaction must be kept on its own, which shows that the store has gone
    // back to saving single writes.
    s.setInt("after", 1);
    EXPECT_EQ(reader().getInt("after"), 1);
}

// A transaction left without its commit leaves the store as it was; a transaction begun inside
// another joins it.
TEST_P(PrefStore, ATransactionEndedWithoutItsCommitChangesNothing) {
    for (const auto& e : samples()) store(writer(), e);
    {
        // The outer transaction decides. Although inner commits its deletion, outer leaves its
        // scope without a commit, so text.unicode must be back along with the rest.
        PreferenceTransaction outer(writer());
        writer().setInt("int.max", 5);
        {
            PreferenceTransaction inner(writer());
            writer().deleteKey("text.unicode");
            inner.commit();
        }
        writer().deleteAll();
        writer().setString("only", "this");
    }
    auto& s = reader();
    for (const auto& e : samples()) expectOnlyItsKind(s, e.key, &e.value);
    EXPECT_FALSE(s.hasKey("only"));
    s.setInt("after", 1);
    EXPECT_EQ(reader().getInt("after"), 1);
}

INSTANTIATE_TEST_SUITE_P(PrefBackings, PrefStore,
                         ::testing::Values(Backing::Memory, Backing::Sqlite, Backing::SqliteReopened),
                         [](const auto& info) {
                             // The returned text becomes part of the test's name, where GoogleTest
                             // accepts letters, digits and underscores.
                             switch (info.param) {
                                 case Backing::Memory: return std::string("Memory");
                                 case Backing::Sqlite: return std::string("Sqlite");
                                 default: return std::string("SqliteReopened");
                             }
                         });

// ---------------------------------------------------------------------------------------------
// Rows a damaged or hand-edited file could hold: the kind is right, the value cannot be.

struct BadRow {
    const char* name;
    // The number written to the kind column. The rows below pair 1 with the int getter, 2 float, 3
    // bool, 4 string, 5 list and 6 protected string.
    int kind;
    // Pasted into the UPDATE as an SQL literal, so its spelling also picks the storage class: '12'
    // is text, 12 an integer, 1.5 a real and x'41' a blob.
    const char* valueSql;
    // Calls the getter that fits the kind and tells whether the default came back. The defaults
    // are unlike the planted value: int_too_big plants 2 to the power 32, which would be 0 if cut
    // to 32 bits, and expects -5.
    std::function<bool(const PreferenceStore&)> answersDefault;
    const char* logFragment;
};

TEST(PrefSqlite, ImpossibleValuesAnswerTheDefault) {
    // Two messages are kept apart. A protected row of the wrong storage class, text or NULL,
    // counts as damaged, while a blob that is too short gets as far as the decryption and fails
    // there.
    const char* damaged = "holds a damaged value";
    const char* sealed = "could not be decrypted";
    const std::vector<BadRow> rows = {
        {"int_as_text", 1, "'12'", [](auto& s) { return s.getInt("k", -5) == -5; }, damaged},
        {"int_too_big", 1, "4294967296", [](auto& s) { return s.getInt("k", -5) == -5; }, damaged},
        {"float_bits_negative", 2, "-1", [](auto& s) { return s.getFloat("k", 2.f) == 2.f; }, damaged},
        {"float_as_real", 2, "1.5", [](auto& s) { return s.getFloat("k", 2.f) == 2.f; }, damaged},
        {"bool_seven", 3, "7", [](auto& s) { return s.getBool("k", true); }, damaged},
        {"text_as_blob", 4, "x'41'", [](auto& s) { return s.getString("k", "d") == "d"; }, damaged},
        {"list_letter", 5, "'1,x,3'", [](auto& s) { return s.getIntList("k").empty(); }, damaged},
        {"list_trailing_comma", 5, "'1,2,'", [](auto& s) { return s.getIntList("k").empty(); }, damaged},
        {"list_double_comma", 5, "'1,,2'", [](auto& s) { return s.getIntList("k").empty(); }, damaged},
        {"list_overflow", 5, "'2147483648'", [](auto& s) { return s.getIntList("k").empty(); }, damaged},
        {"list_space", 5, "' 1'", [](auto& s) { return s.getIntList("k").empty(); }, damaged},
        {"list_plus", 5, "'+1'", [](auto& s) { return s.getIntList("k").empty(); }, damaged},
        {"list_semicolons", 5, "'1;2'", [](auto& s) { return s.getIntList("k").empty(); }, damaged},
        {"list_spaces", 5, "'1 2'", [](auto& s) { return s.getIntList("k").empty(); }, damaged},
        {"protected_as_text", 6, "'hunter2'", [](auto& s) { return s.getProtectedString("k", "d") == "d"; }, damaged},
        {"protected_short", 6, "x'01'", [](auto& s) { return s.getProtectedString("k", "d") == "d"; }, sealed},
        {"protected_null", 6, "NULL", [](auto& s) { return s.getProtectedString("k", "d") == "d"; }, damaged},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        // Creates the row for the UPDATE below; the store closes again before the other connection
        // opens the file.
        openSqlite(dir)->setInt("k", 1);
        {
            RawDb raw(dir.file("prefs.db"));
            raw.exec("UPDATE prefs SET kind = " + std::to_string(row.kind) + ", value = " + row.valueSql +
                     " WHERE key = 'k'");
        }
        Debug::clear();
        auto s = openSqlite(dir);
        EXPECT_TRUE(row.answersDefault(*s));
        // One getter call must leave one line. The call to hasKey comes after this count and must
        // still find the row, so a bad value is reported but not deleted.
        EXPECT_EQ(Debug::count(row.logFragment), 1u);
        EXPECT_FALSE(logMentions("hunter2"));
        EXPECT_TRUE(s->hasKey("k"));
    }
}

TEST(PrefSqlite, UnknownKindIsNoKindAtAll) {
    TempDir dir;
    openSqlite(dir)->setInt("k", 1);
    { RawDb(dir.file("prefs.db")).exec("UPDATE prefs SET kind = 42 WHERE key = 'k'"); }
    // Kind 42 fits no getter, so each one answers its default, yet the row exists and hasKey stays
    // true.
    auto s = openSqlite(dir);
    expectOnlyItsKind(*s, "k", nullptr, true);
}

// ---------------------------------------------------------------------------------------------
// Damaged files at open.

struct DamageCase {
    const char* name;
    std::function<void(const TempDir&)> make;
    // True when opening must move the database aside and start empty; false when it must open
    // without a log line.
    bool damaged;
    const char* keptKey = nullptr;  // an int the store must still hold, equal to 7
};

// Overwrites the file from a page counted from 0, in pages of 4096 bytes: firstPage 3 leaves the
// first 12288 bytes whole. A file no longer than that is left unchanged. It returns void because
// the ASSERT macros need that.
void garblePagesFrom(const std::string& path, off_t firstPage) {
    int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ::fstat(fd, &st);
    std::string junk(4096, '\0');
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 131 + 17) & 0xff);
    for (off_t at = firstPage * 4096; at < st.st_size; at += 4096)
        ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), at), static_cast<ssize_t>(junk.size()));
    ::close(fd);
}

const std::vector<DamageCase>& damageCases() {
    static const std::vector<DamageCase> all = {
        {"garbage_bytes",
         [](const TempDir& d) {
             std::string junk;
             for (int i = 0; i < 9000; ++i) junk.push_back(static_cast<char>((i * 37 + 11) & 0xff));
             writeBytes(d.file("prefs.db"), junk);
         },
         true},
        {"text_file", [](const TempDir& d) { writeBytes(d.file("prefs.db"), "volume=3\nname=rider\n"); }, true},
        {"truncated_real_db",
         [](const TempDir& d) {
             // Enough rows that half the file loses pages the database still refers to, while its
             // beginning stays that of a real store.
             fillRealStore(d, 2000);
             fs::resize_file(d.file("prefs.db"), fs::file_size(d.file("prefs.db")) / 2);
         },
         true},
        {"corrupted_pages",
         [](const TempDir& d) {
             fillRealStore(d, 500);
             garblePagesFrom(d.file("prefs.db"), 3);
         },
         true},
        {"another_apps_database",
         [](const TempDir& d) { RawDb(d.file("prefs.db")).exec("CREATE TABLE scores(player TEXT, best INTEGER)"); },
         true},
        {"prefs_table_of_other_shape",
         [](const TempDir& d) { RawDb(d.file("prefs.db")).exec("CREATE TABLE prefs(key TEXT, value TEXT)"); }, true},
        {"our_header_wrong_columns",
         [](const TempDir& d) {
             RawDb(d.file("prefs.db"))
                 .exec("CREATE TABLE prefs(name TEXT PRIMARY KEY, kind INTEGER, value BLOB);"
                       "PRAGMA application_id = 1448366150; PRAGMA user_version = 1;");
         },
         true},
        {"our_header_extra_table",
         [](const TempDir& d) {
             // The rows and the header come from a real store, and one foreign table is enough for
             // the file to count as damaged.
             fillRealStore(d, 3);
             RawDb(d.file("prefs.db")).exec("CREATE TABLE extra(x)");
         },
         true},
        {"directory_in_its_place", [](const TempDir& d) { fs::create_directory(d.file("prefs.db")); }, true},
        {"empty_file", [](const TempDir& d) { writeBytes(d.file("prefs.db"), ""); }, false},
        {"stray_garbage_wal",
         [](const TempDir& d) {
             // The store is closed first, so the row is in the main file when the junk log is laid
             // beside it. SQLite ignores a write-ahead log without a valid header, so the value
             // must survive and nothing may be set aside.
             openSqlite(d)->setInt("kept", 7);
             writeBytes(d.file("prefs.db-wal"), std::string(5000, '\x5a'));
         },
         false, "kept"},
    };
    return all;
}

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class PrefDamage : public ::testing::TestWithParam<DamageCase> {};

// Opens a store over each prepared file. A damaged one must be moved to prefs.db.damaged-1 with
// its bytes unchanged and reported in a single line, while the others must open silently. In both
// cases the store must then keep a new value across a second, quiet opening.
TEST_P(PrefDamage, IsSetAsideAndAFreshStoreStarts) {
    const auto& c = GetParam();
    TempDir dir;
    c.make(dir);
    // One case puts a directory in the database's place, which has no bytes to compare. The bytes
    // of the others are read before the store opens, because opening may move the file.
    bool wasFile = fs::is_regular_file(dir.file("prefs.db"));
    std::string original = wasFile ? bytesOf(dir.file("prefs.db")) : "";
    Debug::clear();

    auto s = openSqlite(dir);
    EXPECT_TRUE(s->isPersistent());
    std::string aside = dir.file("prefs.db.damaged-1");
    if (c.damaged) {
        EXPECT_EQ(Debug::count("was damaged"), 1u);
        EXPECT_EQ(Debug::lines().size(), 1u);
        ASSERT_TRUE(fs::exists(aside));
        if (wasFile) {
            EXPECT_TRUE(bytesOf(aside) == original) << "the file set aside is not the one found";
        }
        // The truncated and garbled cases held key1 before, so finding it here would mean old rows
        // had leaked into the fresh store.
        EXPECT_FALSE(s->hasKey("key1"));
    } else {
        EXPECT_TRUE(Debug::lines().empty());
        EXPECT_FALSE(fs::exists(aside));
        if (c.keptKey) {
            EXPECT_EQ(s->getInt(c.keptKey), 7);
        }
    }
    s->setInt("fresh", 11);
    s.reset();

    Debug::clear();
    s = openSqlite(dir);
    EXPECT_EQ(s->getInt("fresh"), 11);
    EXPECT_TRUE(Debug::lines().empty());
    // A second file set aside would mean that the fresh store was itself taken for damaged.
    EXPECT_FALSE(fs::exists(dir.file("prefs.db.damaged-2")));
}

INSTANTIATE_TEST_SUITE_P(PrefFiles, PrefDamage, ::testing::ValuesIn(damageCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Damages the same path three times and expects the numbers 1, 2 and 3, so an earlier file set
// aside is not overwritten. The write-ahead log must move along under the same number, or it would
// lie beside a database it does not belong to.
TEST(PrefSqlite, EachDamageGetsItsOwnAsideName) {
    TempDir dir;
    for (int round = 1; round <= 3; ++round) {
        writeBytes(dir.file("prefs.db"), "not a database, round " + std::to_string(round) + std::string(600, '#'));
        writeBytes(dir.file("prefs.db-wal"), "stale wal " + std::to_string(round));
        openSqlite(dir)->setInt("k", round);
        std::string aside = dir.file("prefs.db.damaged-" + std::to_string(round));
        // The text before the number has 22 characters, so 23 take in one digit; this holds for
        // rounds below 10.
        EXPECT_EQ(bytesOf(aside).substr(0, 23), "not a database, round " + std::to_string(round));
        EXPECT_EQ(bytesOf(aside + "-wal"), "stale wal " + std::to_string(round));
    }
}

// Damages the file under an open store. Calls must then log and carry on, with getters answering
// their default, and the next opening must set the file aside and start fresh.
TEST(PrefSqlite, DamageFoundWhileOpenIsLoggedNotFatal) {
    TempDir dir;
    fillRealStore(dir, 500);
    auto s = openSqlite(dir);
    EXPECT_EQ(s->getString("key7").size(), 100u);
    Debug::clear();
    // Page 0 stays whole because the connection below must still be able to open the database and
    // commit to its header.
    garblePagesFrom(dir.file("prefs.db"), 1);
    // Another connection's commit makes the store drop its page cache and read the damage.
    RawDb(dir.file("prefs.db")).exec("PRAGMA user_version = 1");

    EXPECT_EQ(s->getString("key7", "dflt"), "dflt");
    // These three calls have no result to check; the test needs them to return without ending the
    // process.
    s->setInt("after", 1);
    s->hasKey("key8");
    s->deleteKey("key9");
    EXPECT_GE(Debug::count("is damaged"), 1u);
    s.reset();

    Debug::clear();
    s = openSqlite(dir);
    EXPECT_EQ(Debug::count("was damaged"), 1u);
    s->setInt("fresh", 3);
    EXPECT_EQ(s->getInt("fresh"), 3);
}

TEST(PrefSqlite, UnusableFolderKeepsValuesForTheSession) {
    TempDir dir;
    writeBytes(dir.file("file"), "x");
    Debug::clear();
    // A data folder below a plain file can never be created.
    SqlitePreferenceStore s(dir.file("file") + "/data");
    // The store reports that nothing will be kept, and yet must still give back what was set
    // during its own life.
    EXPECT_FALSE(s.isPersistent());
    EXPECT_EQ(Debug::count("will not be kept"), 1u);
    s.setInt("k", 4);
    EXPECT_EQ(s.getInt("k"), 4);
}

// The same unusable folder, but the caller asked to do the telling: the log stays empty and
// failure() carries the database path and the reason. Values must still be readable for the
// session.
TEST(PrefSqlite, AnUnusableFolderLeftToTheCallerIsToldThroughFailureAlone) {
    TempDir dir;
    writeBytes(dir.file("file"), "x");
    Debug::clear();
    SqlitePreferenceStore s(dir.file("file") + "/data", SqlitePreferenceStore::WhenUnusable::LeaveToCaller);
    EXPECT_FALSE(s.isPersistent());
    EXPECT_TRUE(Debug::lines().empty());
    EXPECT_TRUE(s.failure().starts_with(dir.file("file") + "/data/prefs.db: ")) << s.failure();
    s.setInt("k", 4);
    EXPECT_EQ(s.getInt("k"), 4);
}

// SQLite opens a file it may not write read-only without a word; the store must find that out at
// once, not at the first setter. Root may write any file whatever its mode, so the store is opened
// in a child that gives root up for the nobody account, which may write the folder but not the file.
TEST(PrefSqlite, AFileItMayNotWriteIsFoundWhenOpening) {
    TempDir dir;
    {
        // Creates the database with the rights of the test's own user and closes it, so the child
        // finds a finished file.
        SqlitePreferenceStore s(dir.path());
        s.setInt("kept", 5);
        EXPECT_TRUE(s.failure().empty());
    }
    // mkdtemp makes the folder for its owner alone. Opened up like this, the child can create
    // files in it under another account, and the database file's own mode is what stops the write.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(dir.file("prefs.db").c_str(), 0444), 0);
    const std::string expected = dir.file("prefs.db") + ": attempt to write a readonly database";
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. A run without root skips this, since the mode 0444 already binds it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        Debug::clear();
        SqlitePreferenceStore s(dir.path(), SqlitePreferenceStore::WhenUnusable::LeaveToCaller);
        // The child leaves by _exit with a number for each failed check. That skips destructors,
        // so the child's copy of TempDir does not remove the folder the parent still needs.
        if (s.isPersistent()) ::_exit(3);
        if (s.failure() != expected) ::_exit(4);
        if (!Debug::lines().empty()) ::_exit(5);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not give root up, 3: persistent, 4: another failure, 5: logged";
    // The owner may write again, so the parent can open the store in the normal way and see that
    // the value is intact.
    ASSERT_EQ(::chmod(dir.file("prefs.db").c_str(), 0644), 0);
    EXPECT_EQ(SqlitePreferenceStore(dir.path()).getInt("kept"), 5) << "the file was left as it was";
}

// ---------------------------------------------------------------------------------------------
// A writer killed at a random point must lose nothing whose setter had returned.

std::string numbered(const char* prefix, int32_t i) {
    std::string key(prefix);
    key += std::to_string(i);
    return key;
}

// A child writes numbered values and sends each number down a pipe once its setters have returned.
// The parent kills it after a set count of reports, opens the same folder and requires every
// reported number to be there. The three rounds continue in one database, so later rounds also
// check what earlier ones left.
TEST(PrefCrash, KilledWriterLosesNothingThatReturned) {
    TempDir dir;
    int32_t first = 0;
    for (int reportsBeforeKill : {200, 3000, 6000}) {
        SCOPED_TRACE(reportsBeforeKill);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            SqlitePreferenceStore s(dir.path());
            // The range is far larger than the reports waited for, so the kill should come while
            // the child is still writing.
            for (int32_t i = first; i < first + 10000000; ++i) {
                s.setInt(numbered("k", i), i);
                s.setInt("last", i);
                if (i % 16 == 0) s.setString(numbered("text", i), std::string(300, 'a' + i % 26));
                // The report comes last on purpose: a number in the pipe promises that the setters
                // before it had returned. Sent earlier, it could name a value that was still being
                // written.
                if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(3);
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        // Starts one below the round's first number, which means nothing reported yet: -1 in the
        // first round.
        int32_t reported = first - 1;
        int received = 0;
        int32_t value = 0;
        // Reads until end of file, not just until the kill, because numbers already in the pipe
        // are promises too. The end comes only once no process holds the write end, so the parent
        // had to close its own copy above.
        while (::read(fds[0], &value, sizeof value) == sizeof value) {
            reported = value;
            if (++received == reportsBeforeKill) ::kill(pid, SIGKILL);
        }
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_GE(received, reportsBeforeKill);

        Debug::clear();
        SqlitePreferenceStore s(dir.path());
        EXPECT_TRUE(s.isPersistent());
        EXPECT_TRUE(Debug::lines().empty());
        // The child may have finished a setter and been killed before reporting it, so last can be
        // ahead of the last report but not behind it.
        EXPECT_GE(s.getInt("last", -1), reported);
        int missing = 0;
        // Starts from 0, not from first, to recheck the keys of earlier rounds. The texts exist
        // for multiples of 16 and must have their full 300 characters.
        for (int32_t i = 0; i <= reported; ++i) {
            if (s.getInt(numbered("k", i), -1) != i) ++missing;
            if (i % 16 == 0 && s.getString(numbered("text", i)).size() != 300) ++missing;
        }
        EXPECT_EQ(missing, 0);
        // The next round goes on after the last report. A number stored but not reported is simply
        // written again with the same value.
        first = reported + 1;
    }
}

// A process killed inside a transaction leaves the store as it was before the transaction began,
// and one killed after the commit leaves all of it.
TEST(PrefCrash, KilledInsideATransactionLeavesTheOldStateWhole) {
    for (bool commitFirst : {false, true}) {
        SCOPED_TRACE(commitFirst ? "killed after the commit" : "killed before the commit");
        TempDir dir;
        {
            SqlitePreferenceStore s(dir.path());
            // The old state: k0 to k199 holding their own numbers. The store closes before the
            // fork, so the child opens a connection of its own.
            for (int32_t i = 0; i < 200; ++i) s.setInt(numbered("k", i), i);
        }
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            SqlitePreferenceStore s(dir.path());
            // Begun by hand, without the guard object. The kill ends the process without running
            // destructors, so nothing in it can roll back and the next opening must do that work.
            s.beginTransaction();
            s.deleteAll();
            for (int32_t i = 0; i < 200; ++i) s.setInt(numbered("n", i), -i);
            if (commitFirst) s.commitTransaction();
            ::raise(SIGKILL);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        SqlitePreferenceStore s(dir.path());
        int oldKept = 0, newKept = 0;
        for (int32_t i = 0; i < 200; ++i) {
            // The default 1000 lies outside both sets, 0 to 199 and -199 to 0, so a missing key
            // cannot pass for a stored one.
            if (s.getInt(numbered("k", i), 1000) == i) ++oldKept;
            if (s.getInt(numbered("n", i), 1000) == -i) ++newKept;
        }
        // The counts must be 200 and 0 or 0 and 200. Any mixture would mean that part of the
        // transaction had been kept.
        EXPECT_EQ(oldKept, commitFirst ? 0 : 200);
        EXPECT_EQ(newKept, commitFirst ? 200 : 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Protected values.

const std::string kSecret = "Tr0ub4dor&3-unique-pw";

// Joins the bytes of the regular files directly in the folder, so one search covers the database,
// its write-ahead log and the key file without naming them. Subfolders are not entered.
std::string everyFileIn(const TempDir& dir) {
    std::string all;
    for (const auto& f : fs::directory_iterator(dir.path()))
        if (f.is_regular_file()) all += bytesOf(f.path().string());
    return all;
}

TEST(PrefProtected, PasswordNeverInTheClearOnDiskOrInTheLog) {
    TempDir dir;
    Debug::clear();
    auto s = openSqlite(dir);
    // The earlier value contains the same secret, so the search also catches remains of an
    // overwritten password.
    s->setProtectedString("pass", "old-" + kSecret);
    s->setProtectedString("pass", kSecret);
    for (int i = 0; i < 50; ++i) s->setInt("noise" + std::to_string(i), i);
    // Makes sure the log file is there to be searched. SQLite usually folds it into the database
    // when the last connection closes, which is why the search is repeated after the reset.
    ASSERT_TRUE(fs::exists(dir.file("prefs.db-wal")));
    EXPECT_EQ(everyFileIn(dir).find(kSecret), std::string::npos);

    struct stat st {};
    ASSERT_EQ(::stat(dir.file("prefs.key").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and keeps the permissions: read and write for
    // the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    s.reset();

    EXPECT_EQ(everyFileIn(dir).find(kSecret), std::string::npos);
    s = openSqlite(dir);
    EXPECT_EQ(s->getProtectedString("pass"), kSecret);
    EXPECT_EQ(s->getString("pass", "dflt"), "dflt");
    EXPECT_FALSE(logMentions(kSecret));
}

// Stores one password twice under one key and reads the raw bytes through a second connection.
// Equal bytes would show anyone with the file that the password had not changed.
TEST(PrefProtected, SameValueSealsDifferentlyEachTime) {
    TempDir dir;
    auto s = openSqlite(dir);
    s->setProtectedString("pass", kSecret);
    std::string first = RawDb(dir.file("prefs.db")).blob("pass");
    s->setProtectedString("pass", kSecret);
    std::string second = RawDb(dir.file("prefs.db")).blob("pass");
    EXPECT_EQ(first.size(), second.size());
    EXPECT_NE(first, second);
}

struct Tamper {
    const char* name;
    std::function<void(const TempDir&)> apply;
    // The key to read after the change. It is pass except where the sealed value was copied to
    // pass2.
    const char* readKey;
};

// A negative index counts from the end of the sealed value.
void flipByte(const TempDir& dir, long index) {
    // Flips the lowest bit of one byte and leaves the length as it was. Index -1 on a value of n
    // bytes means n - 1, the last one; an index outside the value fails the test instead of
    // writing out of range.
    RawDb raw(dir.file("prefs.db"));
    std::string b = raw.blob("pass");
    long at = index < 0 ? static_cast<long>(b.size()) + index : index;
    ASSERT_TRUE(at >= 0 && at < static_cast<long>(b.size()));
    b[static_cast<size_t>(at)] ^= 0x01;
    raw.setBlob("pass", b);
}

// Changes the sealed value or the key file in one way per case, while the store is closed. The
// read must answer the default with one log line that does not contain the password. Storing a new
// password must then work and last through another opening, even where the key file was lost or
// cut short.
TEST(PrefProtected, AlteredValueOrKeyAnswersTheDefault) {
    const std::vector<Tamper> cases = {
        {"flipped_format_byte", [](const TempDir& d) { flipByte(d, 0); }, "pass"},
        {"flipped_nonce", [](const TempDir& d) { flipByte(d, 5); }, "pass"},
        {"flipped_ciphertext", [](const TempDir& d) { flipByte(d, 15); }, "pass"},
        {"flipped_tag", [](const TempDir& d) { flipByte(d, -1); }, "pass"},
        {"truncated",
         [](const TempDir& d) {
             // Cuts the value to 20 bytes, fewer than the password's own 21 characters.
             RawDb raw(d.file("prefs.db"));
             raw.setBlob("pass", raw.blob("pass").substr(0, 20));
         },
         "pass"},
        {"moved_to_another_key",
         [](const TempDir& d) {
             // Copies the sealed bytes unchanged under another name. They must not open there, so
             // a sealed value has to be bound to its key.
             RawDb(d.file("prefs.db")).exec("INSERT INTO prefs SELECT 'pass2', kind, value FROM prefs WHERE key = 'pass'");
         },
         "pass2"},
        {"other_key_file", [](const TempDir& d) { writeBytes(d.file("prefs.key"), std::string(32, '\x42')); }, "pass"},
        {"key_file_lost", [](const TempDir& d) { fs::remove(d.file("prefs.key")); }, "pass"},
        {"key_file_cut_short", [](const TempDir& d) { writeBytes(d.file("prefs.key"), "short"); }, "pass"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        openSqlite(dir)->setProtectedString("pass", kSecret);
        c.apply(dir);
        Debug::clear();
        auto s = openSqlite(dir);
        EXPECT_EQ(s->getProtectedString(c.readKey, "dflt"), "dflt");
        EXPECT_EQ(Debug::count("could not be decrypted"), 1u);
        EXPECT_FALSE(logMentions(kSecret));

        // Entering the password again recovers, with a new key file when the old one was unusable.
        s->setProtectedString(c.readKey, "new-" + kSecret);
        // Closing and opening again proves that the new value and the key file on disk belong
        // together, not just the copies in memory.
        s.reset();
        s = openSqlite(dir);
        EXPECT_EQ(s->getProtectedString(c.readKey, "dflt"), "new-" + kSecret);
        EXPECT_FALSE(logMentions(kSecret));
    }
}

// Loosens the key file to 0644. The next use must still read the password, set the mode back to
// 0600 and say so once in the log.
TEST(PrefProtected, LooseKeyFileIsMadeOwnerOnly) {
    TempDir dir;
    openSqlite(dir)->setProtectedString("pass", kSecret);
    ASSERT_EQ(::chmod(dir.file("prefs.key").c_str(), 0644), 0);
    Debug::clear();
    EXPECT_EQ(openSqlite(dir)->getProtectedString("pass"), kSecret);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("prefs.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Debug::count("owner-only"), 1u);
}

// ---------------------------------------------------------------------------------------------
// The process-wide store.

// Where the data folder points once a test is done with its own; never the player's real one.
const TempDir& scratchDataDir() {
    // Made on first use and kept until the process ends, so the path stays valid for whatever runs
    // after these tests.
    static const TempDir dir;
    return dir;
}

// Tests here change the process-wide store and data path, so both are put back after each one.
class PrefPlayerPrefs : public ::testing::Test {
protected:
    void TearDown() override {
        // Drops the store first, while dir_ still exists, so its files are closed before the
        // folder goes. Then the path is moved off dir_, or a later first use would point to a
        // removed folder.
        PlayerPrefs::setStore(nullptr);
        Application::setPersistentDataPath(scratchDataDir().path());
    }
    TempDir dir_;
};

TEST_F(PrefPlayerPrefs, FirstUseOpensTheDatabaseInTheDataFolder) {
    // With no store set, the next call to store() opens one from the data path, so the path must
    // be set before that call.
    PlayerPrefs::setStore(nullptr);
    Application::setPersistentDataPath(dir_.path());
    PlayerPrefs::store().setInt("laps", 3);
    EXPECT_TRUE(fs::exists(dir_.file("prefs.db")));
    // Dropping the store again forces a second opening, so the 3 must come from the file.
    PlayerPrefs::setStore(nullptr);
    EXPECT_EQ(PlayerPrefs::store().getInt("laps"), 3);
}

TEST_F(PrefPlayerPrefs, OpenDefaultAndMemoryStoreSwitchTheCurrentStore) {
    PlayerPrefs::openDefault(dir_.path());
    PlayerPrefs::store().setInt("laps", 5);
    PlayerPrefs::useMemoryStore();
    EXPECT_FALSE(PlayerPrefs::store().hasKey("laps"));
    // Goes to the memory store under the same key. Back on the database the value must still be 5,
    // which shows that the two do not mix.
    PlayerPrefs::store().setInt("laps", 9);
    PlayerPrefs::openDefault(dir_.path());
    EXPECT_EQ(PlayerPrefs::store().getInt("laps"), 5);
}

}  // namespace
