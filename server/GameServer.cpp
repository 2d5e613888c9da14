#include "server/GameServer.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "online/GameData.h"
#include "online/IngameData.h"
#include "online/MultiplayerConnection.h"
#include "online/MultiplayerData.h"

namespace {

using Json = nlohmann::json;

// The paths as the game's client posts to them.
const std::string kSyncPath(SyncedData::kSyncPath);
const std::string kFindGamePath(MultiplayerConnection::kFindGamePath);
const std::string kSaveGamePath(MultiplayerConnection::kSaveGamePath);
constexpr size_t kMaxSettingsBytes = size_t{16} << 20;
constexpr size_t kPassBytes = 24;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// application/x-www-form-urlencoded: '+' is a blank, "%XX" a byte; a stray '%' stays as it is.
std::string decodePart(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

GameServer::Form decodeForm(std::string_view body) {
    GameServer::Form form;
    while (!body.empty()) {
        const size_t amp = body.find('&');
        const std::string_view part = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        if (part.empty()) continue;
        const size_t eq = part.find('=');
        if (eq == std::string_view::npos) form.emplace_back(decodePart(part), "");
        else form.emplace_back(decodePart(part.substr(0, eq)), decodePart(part.substr(eq + 1)));
    }
    return form;
}

ServerStore::PassHash hashOf(std::string_view pass) {
    // Fetched once: looking the digest up by name on every call takes a lock all threads share.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    ServerStore::PassHash out{};
    unsigned int size = 0;
    EVP_Digest(pass.data(), pass.size(), out.data(), &size, sha256 ? sha256 : EVP_sha256(), nullptr);
    return out;
}

// Printable, so the game keeps it as it came.
std::optional<std::string> newPass() {
    unsigned char bytes[kPassBytes];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string pass;
    for (unsigned char b : bytes) {
        pass += kHex[b >> 4];
        pass += kHex[b & 15];
    }
    return pass;
}

bool isUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        uint32_t code = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 0x2) return false;
            code = (code << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not text.
        static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
        i += n;
    }
    return true;
}

bool sameFacts(const ServerStore::User& a, const ServerStore::User& b) {
    return a.id == b.id && a.name == b.name && a.level == b.level && a.wins == b.wins;
}

// A name shown on another player's screen: UTF-8 text without control characters.
bool isShowableName(std::string_view name) {
    if (name.size() > GameServer::kMaxNameBytes || !isUtf8(name)) return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

std::string readFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string s = std::move(text).str();
    if (s.size() > kMaxSettingsBytes) {
        error = path + " is larger than " + std::to_string(kMaxSettingsBytes) + " bytes";
        return {};
    }
    return s;
}

constexpr float kHouseSampleStep = 0.1f;
constexpr float kHouseRampSeconds = 5.0f;
constexpr float kHouseLane = 1.75f;
constexpr float kHouseDistanceWithoutTarget = 3000.0f;
constexpr float kHouseRunOut = 50.0f;
// As many samples as the game's reader takes in one ride.
constexpr size_t kMaxHouseSamples = MultiplayerData::kMaxStreamBytes / CarPositionData::LENGTH;

// Where a house ride at `pace` metres a second is after `t` seconds: from standing to the pace
// over the ramp, then steady.
float houseDistance(float pace, float t) {
    return t < kHouseRampSeconds ? pace * t * t / (2 * kHouseRampSeconds) : pace * (t - kHouseRampSeconds / 2);
}

std::optional<std::string> roomBeyondRide(const std::vector<MultiPlayerGameType>& rooms) {
    for (const MultiPlayerGameType& room : rooms)
        if (room.TargetDistance > GameServer::maxTargetDistance())
            return "room " + std::to_string(room.RoomID) + ": TargetDistance " + std::to_string(room.TargetDistance) +
                   " km is beyond what a ride can hold (at most " + std::to_string(GameServer::maxTargetDistance()) +
                   " km)";
    return std::nullopt;
}

}  // namespace

int32_t GameServer::maxTargetDistance() {
    const float pace = kMinHouseKmPerHour / 3.6f;
    const float reach = houseDistance(pace, static_cast<float>(kMaxHouseSamples - 1) * kHouseSampleStep);
    // A kilometre short, so rounding never makes the last sample one too many.
    return static_cast<int32_t>((reach - kHouseRunOut) / 1000.0f) - 1;
}

// A call the server will not answer: the status and the reason for the log and the reply.
// Reasons name fields, never their values.
struct GameServer::Refused {
    int status;
    std::string reason;
};

// The form's fields by name. A field the server reads must come exactly once.
class GameServer::Fields {
public:
    explicit Fields(const Form& form) {
        for (const auto& [name, value] : form) values_[name].push_back(value);
    }

    bool has(const std::string& name) const { return values_.count(name) != 0; }

    const std::string& text(const std::string& name) const {
        auto it = values_.find(name);
        if (it == values_.end()) throw Refused{400, name + ": missing"};
        if (it->second.size() != 1) throw Refused{400, name + ": given more than once"};
        return it->second.front();
    }
    std::optional<std::string> optionalText(const std::string& name) const {
        if (!has(name)) return std::nullopt;
        return text(name);
    }
    int32_t integer(const std::string& name) const {
        const std::string& s = text(name);
        int32_t v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (s.empty() || ec != std::errc{} || end != s.data() + s.size())
            throw Refused{400, name + ": not a whole number"};
        return v;
    }
    float number(const std::string& name) const {
        const std::string& s = text(name);
        float v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
        if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v))
            throw Refused{400, name + ": not a number"};
        return v;
    }
    bool truth(const std::string& name) const {
        const std::string& s = text(name);
        if (s != "0" && s != "1") throw Refused{400, name + ": not 0 or 1"};
        return s == "1";
    }
    // A fact about the player that may be left as it was: nothing when absent or unreadable.
    std::optional<int32_t> count(const std::string& name) const {
        try {
            const int32_t v = integer(name);
            if (v >= 0) return v;
        } catch (const Refused&) {
        }
        return std::nullopt;
    }

private:
    std::map<std::string, std::vector<std::string>> values_;
};

std::string GameServer::defaultSettingsPath() {
    return std::string(VANTORIA_ASSET_DIR) + "/Data/ApplicationController.json";
}

bool GameServer::loadSettings(const std::string& path, Settings& out, std::string& error) {
    const std::string text = readFile(path, error);
    if (!error.empty()) return false;
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = path + " is not JSON";
        return false;
    }
    if (j.is_object() && j.contains("template")) {
        // A template that is no object has no components: refused like one without settings.
        const Json& tmpl = j["template"];
        const Json components = tmpl.is_object() ? tmpl.value("components", Json::array()) : Json::array();
        const Json* found = nullptr;
        if (components.is_array())
            for (const Json& c : components)
                if (c.is_object() && c.contains("syncedData")) found = &c["syncedData"];
        if (!found) {
            error = path + " holds no component with syncedData";
            return false;
        }
        j = *found;
    }
    Settings read;
    std::string why;
    std::optional<SyncedData> values = SyncedData::fromJson(j, why, &read.present);
    if (!values) {
        error = path + ": " + why;
        return false;
    }
    if (auto why = roomBeyondRide(values->gameTypes)) {
        error = path + ": " + *why;
        return false;
    }
    read.values = std::move(*values);
    out = std::move(read);
    return true;
}

GameServer::GameServer(const std::string& dbPath, Settings settings, LogSink log)
    : store_(dbPath), log_(std::move(log)) {
    settingsText_ = Json::parse(SyncedData::storedText(settings.values, settings.present))
                        .dump(-1, ' ', false, Json::error_handler_t::replace);
    for (const MultiPlayerGameType& room : settings.values.gameTypes) rooms_.insert(room.RoomID);
    roomList_ = settings.values.gameTypes;
}

GameServer::~GameServer() { stop(); }

std::string GameServer::defaultHouseRidesPath() { return std::string(VANTORIA_ASSET_DIR) + "/Data/HouseRides.json"; }

namespace {

// One house rider as the file gives it.
struct HouseRider {
    std::string Name;
    int32_t Level = 1;
    float KmPerHour = 0;
    int32_t Seed = 0;
    std::shared_ptr<MultiPlayerCarData> CarData;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("Name", s.Name);
        v("Level", s.Level);
        v("KmPerHour", s.KmPerHour);
        v("Seed", s.Seed);
        v("CarData", s.CarData);
    }
};


// From standing to the rider's pace over the ramp, then steady, until past the room's target,
// with the finish recorded where it is passed. False when the ride would not fit in what the
// game's reader takes.
bool houseRide(const HouseRider& rider, const MultiPlayerGameType& room, ServerStore::Ride& out) {
    const float pace = rider.KmPerHour / 3.6f;
    const float target = room.TargetDistance > 0 ? static_cast<float>(room.TargetDistance) * 1000.0f
                                                 : kHouseDistanceWithoutTarget;
    std::vector<CarPositionData> samples;
    std::vector<std::shared_ptr<IngameData>> events;
    for (int32_t k = 0;; ++k) {
        if (samples.size() == kMaxHouseSamples) return false;
        const float t = static_cast<float>(k) * kHouseSampleStep;
        const float d = houseDistance(pace, t);
        samples.push_back({t, kHouseLane, d, 0, std::floor(d)});
        if (events.empty() && d > target) events.push_back(std::make_shared<IngameDataFinished>(t));
        if (d > target + kHouseRunOut) break;
    }
    out.sent = MultiplayerData(CarPositionData::SerializeAll(samples), IngameData::SerializeAll(events)).toJson().dump();
    return true;
}

}  // namespace

bool GameServer::seedHouseRides(const std::string& path, std::string& error) {
    std::lock_guard lock(mutex_);
    const std::string text = readFile(path, error);
    if (!error.empty()) return false;
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("riders") || !j["riders"].is_array() || j["riders"].empty()) {
        error = path + " holds no list of riders";
        return false;
    }
    std::vector<HouseRider> riders;
    for (const Json& entry : j["riders"]) {
        HouseRider rider;
        std::string why;
        if (!engine::JsonFields::read(entry, rider, why)) {
            error = path + ": rider " + std::to_string(riders.size()) + ": " + why;
            return false;
        }
        if (!rider.CarData || rider.CarData->CarModel.empty()) {
            error = path + ": rider " + std::to_string(riders.size()) + " rides no bike";
            return false;
        }
        if (!isShowableName(rider.Name) || rider.Name.empty()) {
            error = path + ": rider " + std::to_string(riders.size()) + " has no showable name";
            return false;
        }
        if (!(rider.KmPerHour >= kMinHouseKmPerHour && rider.KmPerHour <= kMaxHouseKmPerHour) || rider.Level < 0) {
            error = path + ": rider " + std::to_string(riders.size()) + " rides outside the game's range";
            return false;
        }
        riders.push_back(std::move(rider));
    }
    // Settings that did not come through loadSettings are held to the same bound.
    if (auto why = roomBeyondRide(roomList_)) {
        error = *why;
        return false;
    }
    for (size_t i = 0; i < roomList_.size(); ++i) {
        const MultiPlayerGameType& room = roomList_[i];
        if (store_.newestRide(room.RoomID, 0)) continue;
        const size_t k = i % riders.size();
        const HouseRider& rider = riders[k];
        // Ids below 1 are refused by every sign-in, and the players' own ids still start at 1.
        const int32_t id = -static_cast<int32_t>(k) - 1;
        const auto pass = newPass();
        if (!pass) {
            error = "no random bytes for a house rider";
            return false;
        }
        ServerStore::User facts;
        facts.name = rider.Name;
        facts.level = rider.Level;
        if (!store_.putHouseUser(id, hashOf(*pass), facts)) {
            error = "store: " + store_.error();
            return false;
        }
        ServerStore::Ride ride;
        ride.userId = id;
        ride.roomId = room.RoomID;
        ride.userLevel = rider.Level;
        ride.seed = rider.Seed;
        ride.speed = 1.0f;
        ride.isPlayer1 = true;
        ride.didWin = true;
        ride.didFinish = true;
        ride.carData = rider.CarData->toJsonText();
        if (!houseRide(rider, room, ride)) {
            error = "room " + std::to_string(room.RoomID) + ": the house ride does not fit in a ride";
            return false;
        }
        if (!store_.putRide(ride)) {
            error = "store: " + store_.error();
            return false;
        }
        log("House rider " + std::to_string(id) + " rides room " + std::to_string(room.RoomID));
    }
    return true;
}

void GameServer::log(const std::string& line) const {
    if (log_) {
        log_(line);
        return;
    }
    // One write of the whole line, without the stream's lock: threads logging at once wait in
    // the kernel, which spins for a lock held so briefly, and no line is cut by another.
    std::string text = line + '\n';
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

GameServer::Reply GameServer::handle(std::string_view path, const Form& form) {
    // No lock: the settings are fixed from the start and the store takes its own turns.
    const Fields fields(form);
    try {
        if (path == kSyncPath) return sync(fields);
        if (path == kFindGamePath) return findGame(fields);
        if (path == kSaveGamePath) return saveGame(fields);
        throw Refused{404, "no such call"};
    } catch (const Refused& r) {
        log("Refused " + std::string(path) + ": " + r.reason);
        return {r.status, r.reason};
    }
}

ServerStore::User GameServer::authenticate(const Fields& f) {
    const int32_t id = f.integer("user_id");
    if (id <= 0) throw Refused{403, "user_id: not a player"};
    const std::string& pass = f.text("pass");
    const auto stored = store_.account(id);
    const ServerStore::PassHash given = hashOf(pass);
    // One answer for an unknown player and a wrong password, and a comparison that takes as
    // long whatever the bytes, so neither tells a guesser anything.
    if (!stored || CRYPTO_memcmp(stored->first.data(), given.data(), given.size()) != 0)
        throw Refused{403, "user_id and pass do not match"};
    return stored->second;
}

int32_t GameServer::room(const Fields& f) const {
    const int32_t id = f.integer("room_id");
    if (!rooms_.count(id)) throw Refused{400, "room_id: not a room of the settings"};
    return id;
}

GameServer::Reply GameServer::sync(const Fields& f) {
    const std::string& type = f.text("sync_type");
    if (type != "ALL" && type != "USER" && type != "SETTINGS") throw Refused{400, "sync_type: unknown"};
    const int32_t given = f.integer("user_id");
    if (given < 0) throw Refused{400, "user_id: not a player"};

    ServerStore::User facts;
    std::optional<std::string> pass;
    if (given == 0) {
        pass = newPass();
        if (!pass) throw Refused{500, "no random bytes for a password"};
    } else {
        facts = authenticate(f);
    }
    const ServerStore::User known = facts;
    if (auto name = f.optionalText("name")) {
        if (isShowableName(*name)) facts.name = *name;
        else log("Sync of player " + std::to_string(facts.id) + ": name is not showable text; kept the old one");
    }
    if (auto level = f.count("level")) facts.level = *level;
    if (auto wins = f.count("wins")) facts.wins = *wins;

    if (given == 0) {
        auto id = store_.addUser(hashOf(*pass), facts);
        if (!id) throw Refused{500, "store: " + store_.error()};
        facts.id = *id;
        log("New player " + std::to_string(facts.id));
    } else if (!sameFacts(facts, known) && !store_.updateUser(facts)) {
        // Most syncs bring what the server holds already; only a change is written.
        throw Refused{500, "store: " + store_.error()};
    }

    // The keys in the order the answer always had; the settings go as written out at start.
    std::string answer = "{\"level\":" + std::to_string(facts.level);
    if (pass) answer += ",\"pass\":" + Json(*pass).dump();
    if (type != "USER") answer += ",\"settings\":" + settingsText_;
    answer += ",\"userID\":" + std::to_string(facts.id) + "}";
    return {200, std::move(answer)};
}

GameServer::Reply GameServer::findGame(const Fields& f) {
    int32_t userId = 0;
    int32_t roomId = 0;
    std::optional<ServerStore::Ride> ride;
    {
        // The player, the match and the ride are read together, before the match is written.
        const ServerStore::Reading reading(store_);
        userId = authenticate(f).id;
        if (f.integer("multiplayer_version") != MultiplayerConnection::kMultiplayerVersion)
            throw Refused{400, "multiplayer_version: not the version of this server"};
        if (auto type = f.optionalText("type")) {
            if (*type != "rematch") throw Refused{400, "type: unknown"};
            const auto game = store_.game(f.integer("game_id"));
            if (!game || game->userId != userId) throw Refused{400, "game_id: not a match of this player"};
            if (f.integer("room_id") != game->roomId) throw Refused{400, "room_id: not the room of the match"};
            if (f.integer("opponent_id") != game->opponentId)
                throw Refused{400, "opponent_id: not the opponent of the match"};
            roomId = game->roomId;
            ride = store_.rideOf(game->opponentId, game->roomId);
            if (!ride) return {200, "null"};
        } else {
            roomId = room(f);
            ride = store_.newestRide(roomId, userId);
            if (!ride) {
                log("Player " + std::to_string(userId) + " found no ride in room " + std::to_string(roomId));
                return {200, "null"};
            }
        }
    }
    return match(userId, roomId, *ride);
}

namespace {

// A record's JSON text with some of its values given as text already written: each key of
// `given` takes its text in place of the record's value there.
void writeWith(const nlohmann::ordered_json& record, const std::vector<std::pair<std::string_view, std::string_view>>& given,
               std::string& out) {
    out += '{';
    bool first = true;
    for (auto it = record.begin(); it != record.end(); ++it) {
        if (!first) out += ',';
        first = false;
        out += Json(it.key()).dump();
        out += ':';
        bool written = false;
        for (const auto& [key, text] : given)
            if (key == it.key()) {
                out += text;
                written = true;
            }
        if (!written) out += it.value().dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    out += '}';
}

}  // namespace

GameServer::Reply GameServer::match(int32_t userId, int32_t roomId, const ServerStore::Ride& ride) {
    // The ride and the bike were checked when they came and go out as they were kept.
    if (ride.sent.empty() || ride.carData.empty()) throw Refused{500, "stored ride is empty"};

    // The ride replays over the traffic it was ridden on, from the other side of the road.
    ServerStore::Game game{0, userId, roomId, ride.userId, ride.seed, ride.speed, !ride.isPlayer1};
    const auto gameId = store_.addGame(game);
    if (!gameId) throw Refused{500, "store: " + store_.error()};

    GameData answer;
    answer.GameID = *gameId;
    answer.RoomID = roomId;
    answer.IsPlayer1 = game.isPlayer1;
    answer.Opponent = std::make_shared<GameUserData>();
    answer.Opponent->UserID = ride.userId;
    answer.Opponent->Name = ride.userName;
    answer.Opponent->Level = ride.userLevel;
    answer.Opponent->Wins = ride.userWins;
    answer.Seed = game.seed;
    answer.Speed = game.speed;
    const nlohmann::ordered_json record = answer.toJson();
    std::string opponent;
    writeWith(record.at("Opponent"), {{"CarData", ride.carData}}, opponent);
    std::string text;
    text.reserve(ride.sent.size() + opponent.size() + 256);
    writeWith(record, {{"Opponent", opponent}, {"MultiplayerData", ride.sent}}, text);
    log("Match " + std::to_string(*gameId) + ": player " + std::to_string(userId) + " against the ride of player " +
        std::to_string(ride.userId) + " in room " + std::to_string(roomId));
    return {200, std::move(text)};
}

GameServer::Reply GameServer::saveGame(const Fields& f) {
    const int32_t userId = authenticate(f).id;
    if (f.integer("multiplayer_version") != MultiplayerConnection::kMultiplayerVersion)
        throw Refused{400, "multiplayer_version: not the version of this server"};

    ServerStore::Ride ride;
    ride.userId = userId;
    ride.roomId = room(f);
    // A ride of a match this server handed out keeps that match's traffic and side; one
    // without (game id 0) brings its own.
    if (const int32_t gameId = f.integer("game_id"); gameId != 0) {
        const auto game = store_.game(gameId);
        if (!game || game->userId != userId || game->roomId != ride.roomId)
            throw Refused{400, "game_id: not a match of this player in this room"};
        ride.seed = game->seed;
        ride.speed = game->speed;
        ride.isPlayer1 = game->isPlayer1;
    } else {
        ride.seed = f.integer("seed");
        ride.speed = f.number("speed");
        if (!(ride.speed > 0 && ride.speed <= kMaxSpeed)) throw Refused{400, "speed: outside the traffic's range"};
        ride.isPlayer1 = f.truth("is_P1");
    }
    ride.didWin = f.truth("did_win");
    ride.didFinish = f.truth("did_finish");
    ride.userLevel = f.integer("user_level");
    if (ride.userLevel < 0) throw Refused{400, "user_level: below 0"};

    MultiPlayerCarData car;
    std::string error;
    const Json carJson = Json::parse(f.text("car_data"), nullptr, false);
    if (carJson.is_discarded()) throw Refused{400, "car_data: not JSON"};
    if (!MultiPlayerCarData::fromJson(carJson, car, error)) throw Refused{400, "car_data: " + error};
    if (car.CarModel.empty()) throw Refused{400, "car_data: no bike model"};
    ride.carData = car.toJsonText();

    const auto positions = f.optionalText("car_positions");
    const auto events = f.optionalText("ingame_data");
    if (!positions) {
        log("Player " + std::to_string(userId) + " left room " + std::to_string(ride.roomId) +
            " without a ride; nothing kept");
        return {200, ""};
    }
    // The very reader the game runs on a match's ride, so what is kept is what it will take.
    Json rideJson = {{"OpponentPositions", *positions}, {"IngameData", events ? Json(*events) : Json(nullptr)}};
    MultiplayerData read;
    if (!MultiplayerData::fromJson(rideJson, read, error)) throw Refused{400, "ride: " + error};
    if (read.OpponentPositions.empty()) {
        log("Player " + std::to_string(userId) + " sent a ride without samples; nothing kept");
        return {200, ""};
    }
    ride.sent = read.toJson().dump();
    if (!store_.putRide(ride)) throw Refused{500, "store: " + store_.error()};
    log("Kept the ride of player " + std::to_string(userId) + " in room " + std::to_string(ride.roomId) + " (" +
        std::to_string(read.OpponentPositions.size() / CarPositionData::LENGTH) + " samples)");
    return {200, ""};
}

namespace {

// Each connection holds a worker while it is open, so there are as many as there are
// connections, up to a bound: idle or slow clients do not keep a new one waiting. Workers start
// for the cores and are added when every one is busy.
class Workers final : public httplib::TaskQueue {
public:
    Workers(size_t least, size_t most) : most_(most) {
        std::lock_guard lock(mutex_);
        while (threads_.size() < least) threads_.emplace_back([this] { work(); });
    }
    ~Workers() override { shutdown(); }

    void enqueue(std::function<void()> fn) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(fn));
            if (jobs_.size() > idle_ && threads_.size() < most_) threads_.emplace_back([this] { work(); });
        }
        ready_.notify_one();
    }
    // Every job taken is done first.
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ++idle_;
                ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                --idle_;
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    const size_t most_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

// Beyond this many open connections a new one waits for a worker.
constexpr size_t kMostWorkers = 256;
// Connections waiting to be taken: a burst of new clients is queued, not turned away to retry.
constexpr int kListenBacklog = 1024;
// Calls a client may make on one connection before it is closed and made anew.
constexpr size_t kKeepAliveCalls = 10000;
// A client that sends nothing for this long, in or between calls, is let go; the write time-out
// is longer, for answers of a ride to slow networks.
constexpr time_t kReadTimeoutSeconds = 2;
constexpr time_t kIdleTimeoutSeconds = 2;
constexpr time_t kWriteTimeoutSeconds = 5;

}  // namespace

int GameServer::bind(const std::string& host, int port) {
    http_ = std::make_unique<httplib::Server>();
    httplib::Server& s = *http_;
    s.set_payload_max_length(kMaxBodyBytes);
    s.set_tcp_nodelay(true);
    s.set_read_timeout(kReadTimeoutSeconds);
    s.set_write_timeout(kWriteTimeoutSeconds);
    s.set_keep_alive_timeout(kIdleTimeoutSeconds);
    s.set_keep_alive_max_count(kKeepAliveCalls);
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    s.new_task_queue = [cores] { return new Workers(cores, std::max(kMostWorkers, cores)); };
    // Only this server on its port: a second one is refused rather than handed half the calls.
    s.set_socket_options([this](int fd) {
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenFd_ = fd;
    });
    // The body is read here rather than by the library, which takes no form beyond 8 KiB and
    // would refuse every real ride; the size bound still holds (413).
    auto serve = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& content) {
        std::string body;
        const bool whole = content([&](const char* data, size_t size) {
            body.append(data, size);
            return true;
        });
        // Too large (the library has set 413) or cut short: nothing is done with it.
        if (!whole) {
            if (res.status == -1 || res.status == 200) res.status = 400;
            return;
        }
        const std::string type = req.get_header_value("Content-Type");
        Reply reply;
        if (!type.starts_with("application/x-www-form-urlencoded")) {
            log("Refused " + req.path + ": not a form");
            reply = {400, "not a form"};
        } else {
            reply = handle(req.path, decodeForm(body));
        }
        res.status = reply.status;
        res.set_content(std::move(reply.body), reply.status == 200 ? "application/json" : "text/plain");
    };
    for (const std::string& path : {kSyncPath, kFindGamePath, kSaveGamePath}) s.Post(path, serve);
    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (res.status == 413) log("Refused " + req.path + ": the body is over " + std::to_string(kMaxBodyBytes) + " bytes");
    });
    port_ = port == 0 ? s.bind_to_any_port(host) : (s.bind_to_port(host, port) ? port : -1);
    if (port_ <= 0) {
        port_ = -1;
        listenFd_ = -1;
    } else if (listenFd_ >= 0) {
        // Listening again on the bound socket only deepens its queue.
        ::listen(listenFd_, kListenBacklog);
    }
    host_ = host;
    return port_;
}

bool GameServer::listen() {
    if (!http_ || port_ < 0) return false;
    {
        std::lock_guard lock(runMutex_);
        if (stopping_ || listened_) return true;
        listening_ = listened_ = true;
    }
    log("Serving on http://" + host_ + ":" + std::to_string(port_));
    const bool served = http_->listen_after_bind();
    {
        std::lock_guard lock(runMutex_);
        listening_ = false;
    }
    runChanged_.notify_all();
    return served;
}

void GameServer::start() {
    if (!http_ || port_ < 0 || thread_.joinable()) return;
    thread_ = std::thread([this] { listen(); });
}

namespace {
// How long calls under way at a stop may take to be answered before their connections are cut.
constexpr auto kStopGrace = std::chrono::milliseconds(300);
constexpr auto kStopPoll = std::chrono::milliseconds(5);
}  // namespace

void GameServer::stop() {
    {
        std::unique_lock lock(runMutex_);
        stopping_ = true;
        // The library takes a stop only once its loop runs: until then it is told again and again.
        bool told = false;
        std::chrono::steady_clock::time_point toldAt;
        bool cut = false;
        while (listening_) {
            if (!told && http_->is_running()) {
                http_->stop();
                told = true;
                toldAt = std::chrono::steady_clock::now();
            }
            if (told) {
                // Idle and slow connections wake to an end of input; a call being answered still
                // sends its answer, unless it takes beyond the grace.
                if (!cut && std::chrono::steady_clock::now() - toldAt > kStopGrace) cut = true;
                cutConnections(cut ? SHUT_RDWR : SHUT_RD);
            }
            runChanged_.wait_for(lock, kStopPoll, [this] { return !listening_; });
        }
        if (!listened_ && listenFd_ >= 0) {
            ::close(listenFd_);
            listenFd_ = -1;
        }
    }
    if (thread_.joinable()) thread_.join();
}

void GameServer::cutConnections(int how) const {
    // The library keeps its connections to itself; they are the sockets open on this port.
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2 || fd == ::dirfd(dir)) continue;
        sockaddr_storage local{};
        socklen_t size = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) continue;
        int localPort = -1;
        if (local.ss_family == AF_INET) localPort = ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
        else if (local.ss_family == AF_INET6) localPort = ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port);
        if (localPort != port_) continue;
        // Only accepted connections have a peer; the listening socket is the library's to close.
        sockaddr_storage peer{};
        size = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) continue;
        ::shutdown(fd, how);
    }
    ::closedir(dir);
}
