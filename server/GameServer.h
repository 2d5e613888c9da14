#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/SyncedData.h"
#include "server/ServerStore.h"

namespace httplib {
class Server;
}

// The game server the online races and the settings sync talk to: "/cmd/sync" hands out the
// synced settings and a player's id and password, "/cmd/savegame" keeps each player's latest
// ride per room, "/cmd/findgame" matches a search (or a rematch) with another player's ride.
//
// Every form names its player by "user_id" and proves it with "pass"; only a new player's sync
// (user id 0) goes without. Passwords are kept as hashes. A ride is checked with the game's own
// reader before it is kept, so every ride handed out is one the game will take.
class GameServer {
public:
    // A real ride is a few hundred kilobytes as a form; anything far beyond is refused unread.
    static constexpr size_t kMaxBodyBytes = size_t{2} << 20;
    static constexpr size_t kMaxNameBytes = 64;
    // Traffic at this many times its usual pace is no race any more.
    static constexpr float kMaxSpeed = 10.0f;
    static constexpr const char* kDefaultHost = "127.0.0.1";
    // The paces a house rider may ride at.
    static constexpr float kMinHouseKmPerHour = 30;
    static constexpr float kMaxHouseKmPerHour = 400;
    // The longest room target a house ride holds at the slowest pace within the stream the
    // game's ride reader takes; longer rooms are refused with the settings.
    static int32_t maxTargetDistance();

    // The settings sent on sync, with the fields the file carried: the others go out as null,
    // so the game keeps its own values for them.
    struct Settings {
        SyncedData values;
        std::vector<std::string> present;
    };
    // syncedData of the application object's template under the game's assets.
    static std::string defaultSettingsPath();
    // A settings object, or an object template holding one in a component's "syncedData".
    // Refused too when a room's target is beyond maxTargetDistance().
    static bool loadSettings(const std::string& path, Settings& out, std::string& error);

    using Form = std::vector<std::pair<std::string, std::string>>;
    struct Reply {
        int status = 200;
        std::string body;
    };
    // Lines for the operator; they never hold a password or a form.
    using LogSink = std::function<void(const std::string& line)>;

    GameServer(const std::string& dbPath, Settings settings, LogSink log = {});
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // The game's shipped house riders (assets/Data/HouseRides.json).
    static std::string defaultHouseRidesPath();
    // Gives every room that holds no ride yet a ride of a house rider, so that the first player
    // of an empty server has someone to race: a steady ride from the start to past the room's
    // target, on the rider's bike, kept like any uploaded ride. House riders have no password
    // anyone knows. Rooms that hold rides are left alone. False (with the reason) when the file
    // cannot be used; nothing is kept then.
    bool seedHouseRides(const std::string& path, std::string& error);

    // False (see error()) when the database cannot be used.
    bool ok() const { return store_.ok(); }
    std::string error() const { return store_.error(); }

    // One call by its path; the HTTP side decodes the form and sends the reply. Safe from many
    // threads at once.
    Reply handle(std::string_view path, const Form& form);

    // Binds the address; port 0 takes a free one. The port bound, or -1.
    int bind(const std::string& host, int port);
    int port() const { return port_; }
    // Serves until stop(); returns false when serving could not begin. After a stop it serves
    // no more and returns at once.
    bool listen();
    // Serves from a thread of its own until stop(); for tests and tools.
    void start();
    // From any thread, at any moment, even before listen() has begun: serving ends for good and
    // stop() returns once every connection is closed. Connections still open after their call
    // are cut, so no idle or slow client holds it up.
    void stop();

private:
    struct Refused;
    class Fields;

    Reply sync(const Fields& f);
    Reply findGame(const Fields& f);
    Reply saveGame(const Fields& f);
    ServerStore::User authenticate(const Fields& f);
    int32_t room(const Fields& f) const;
    Reply match(int32_t userId, int32_t roomId, const ServerStore::Ride& ride);
    void log(const std::string& line) const;

    ServerStore store_;
    std::string settingsText_;
    std::set<int32_t> rooms_;
    std::vector<MultiPlayerGameType> roomList_;
    LogSink log_;
    std::mutex mutex_;

    // Ends the connections the server accepted: `how` is a shutdown() direction.
    void cutConnections(int how) const;

    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    std::string host_;
    int port_ = -1;
    // The bound socket, closed here when serving never began.
    int listenFd_ = -1;

    std::mutex runMutex_;
    std::condition_variable runChanged_;
    bool stopping_ = false;
    bool listening_ = false;
    bool listened_ = false;
};
