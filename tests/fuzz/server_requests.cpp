// The game server's form calls: settings sync, ride upload and opponent search. The first byte
// picks the call and whether the form signs in as a known player; the rest is the form,
// "name=value" pairs joined by '&'.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "core/SyncedData.h"
#include "online/GameData.h"
#include "online/MultiplayerConnection.h"
#include "server/GameServer.h"

namespace {
struct Server {
    std::unique_ptr<GameServer> server;
    std::string userId;
    std::string pass;

    Server() {
        GameServer::Settings settings;
        std::string error;
        if (!GameServer::loadSettings(GameServer::defaultSettingsPath(), settings, error))
            fuzz::fail("the shipped settings do not load", __FILE__, __LINE__);
        server = std::make_unique<GameServer>(fuzz::scratchDir() + "/server.db", settings, [](const std::string&) {});
        // A player of the server, so the fuzzed forms get past the sign-in.
        auto reply = server->handle(SyncedData::kSyncPath, {{"sync_type", "USER"}, {"user_id", "0"}});
        auto answer = nlohmann::json::parse(reply.body);
        userId = std::to_string(answer.at("userID").get<int32_t>());
        pass = answer.at("pass").get<std::string>();
    }
};

GameServer::Form formOf(std::string_view text) {
    GameServer::Form form;
    while (!text.empty()) {
        const size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        const size_t eq = pair.find('=');
        form.emplace_back(std::string(pair.substr(0, eq)), eq == std::string_view::npos ? "" : std::string(pair.substr(eq + 1)));
        if (amp == std::string_view::npos) break;
        text.remove_prefix(amp + 1);
    }
    return form;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run run;
    static Server s;
    if (size == 0) return 0;
    GameServer::Form form = formOf(fuzz::text(data + 1, size - 1));
    if (data[0] & 0x10) {
        form.emplace_back("user_id", s.userId);
        form.emplace_back("pass", s.pass);
    }
    static const std::string paths[] = {std::string(SyncedData::kSyncPath), MultiplayerConnection::kFindGamePath,
                                        MultiplayerConnection::kSaveGamePath, "/cmd/other"};
    const std::string& path = paths[data[0] & 3];
    const GameServer::Reply reply = s.server->handle(path, form);
    if (reply.status != 200) return 0;
    std::string error;
    // Whatever the server answers, the game takes.
    if (path == paths[0]) {
        SyncData answer;
        FUZZ_CHECK(SyncData::fromJsonText(reply.body, answer, error) == SyncData::Read::Record);
    } else if (path == paths[1]) {
        std::shared_ptr<GameData> match;
        FUZZ_CHECK(GameData::readAnswer(reply.body, match, error) != GameData::Read::Invalid);
    }
    return 0;
}
