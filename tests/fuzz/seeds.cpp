// Writes the seed corpus of every fuzz target from the game's own writers:
//   fuzz_seeds tests/fuzz/corpus
// Run it again when a format changes; the seeds stay small enough to keep in the repository.
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/SnapshotData.h"
#include "core/SyncedData.h"
#include "economy/StorePurchases.h"
#include "online/GameData.h"
#include "online/IngameData.h"
#include "online/MultiplayerData.h"
#include "platform/Base64.h"
#include "platform/Files.h"
#include "platform/JsonFields.h"
#include "platform/Picture.h"
#include "server/GameServer.h"
#include "services/AnalyticsRecords.h"
#include "services/KestronaManager.h"
#include "services/KestronaRecords.h"

namespace fs = std::filesystem;

namespace {
// Set once by main before the first writer runs; seed() puts each target's files in a folder below
// it.
fs::path root;

// Truncates a file of the same name, so running again replaces seeds instead of adding to them.
// Binary mode keeps bytes such as "\r\n" as given. A seed that is renamed or dropped here leaves
// its old file behind.
void seed(const std::string& target, const std::string& name, std::string_view contents) {
    fs::create_directories(root / target);
    std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}
void seed(const std::string& target, const std::string& name, const std::vector<uint8_t>& contents) {
    seed(target, name, std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
}
// Puts the selector byte in front of the payload, for targets that read data[0] as the choice of
// call, kind or message and the rest as its input.
std::string picked(uint8_t pick, std::string_view rest) { return std::string(1, char(pick)) + std::string(rest); }

// Compresses the whole text in one call, which works because the output is sized for the worst
// case beforehand.
std::string gzip(const std::string& text) {
    z_stream z{};
    // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its
    // own wrapper.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, text.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // total_out is the real compressed length; without the cut, zero bytes would trail the gzip
    // data.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A short ride of three samples, used raw, as Base64 and inside a match, so these seeds all carry
// the same bytes.
std::vector<uint8_t> positions() {
    return CarPositionData::SerializeAll({{0.0f, 1.5f, 10.0f, 0.0f, 0.0f},
                                          {0.1f, 1.4f, 12.5f, 2.0f, 40.0f},
                                          {0.2f, -0.5f, 15.25f, -3.5f, 95.0f}});
}
std::vector<uint8_t> events() {
    return IngameData::SerializeAll({std::make_shared<IngameDataNitroChanged>(0.5f, true),
                                     std::make_shared<IngameDataCrash>(1.25f, 3, CollisionType::LEFT, false),
                                     std::make_shared<IngameDataMultiplierChanged>(2.0f, 3),
                                     std::make_shared<IngameDataLiftChanged>(2.5f, true),
                                     std::make_shared<IngameDataFinished>(30.0f)});
}

void base64() {
    seed("base64", "empty", "");
    seed("base64", "ride", engine::Base64::encode(positions()));
    // Base64 broken over lines with both "\r\n" and a lone "\n", and ending in padding.
    seed("base64", "wrapped", "SGVsbG8s\r\nIHJpZGVy\nIQ==");
}

void png() {
    seed("png", "rgba", *engine::Picture::filled(3, 2, {0.9f, 0.4f, 0.1f, 0.5f}).encodePNG());
    seed("png", "rgb", *engine::Picture::filled(2, 3, {0.1f, 0.2f, 0.8f, 1.0f}).encodePNG(engine::PictureChannels::RGB));
    seed("png", "shipped", *engine::readFile(std::string(VANTORIA_ASSET_DIR) + "/UI/Loading/star.png"));
}

void serverConfig() {
    // Between them the lines hold a comment of its own, a plain address, a trailing slash followed
    // by a comment, and a name with an empty value.
    seed("server_config", "servers",
         "# where the game's servers are\n"
         "gameServer = http://127.0.0.1:8080\n"
         "analyticsServer = https://127.0.0.1:8443/  # trailing slash\n"
         "raceConfigServer =\n");
}

// Built from the inside out: JSON is gzipped, the result is Base64 encoded, and that goes into
// config_file. Base64 has no quotes or backslashes, so it fits into the JSON string unescaped.
void raceConfig() {
    const std::string packed = engine::Base64::encode(gzip(R"({"maps":[{"name":"Desert","races":3}]})"));
    seed("race_config", "new", R"({"params":{"ver":3,"config_file":")" + packed + R"("}})");
    seed("race_config", "text_version", R"({"params":{"ver":"4","config_file":")" + packed + R"("}})");
    seed("race_config", "nothing_new", R"({"params":{"ver":2,"config_file":null}})");
}

void syncAnswer() {
    GameServer::Settings shipped;
    std::string error;
    // Later seeds are cut from the shipped settings, so a failed load ends the program with status
    // 1. Seeds already written stay on disk.
    if (!GameServer::loadSettings(GameServer::defaultSettingsPath(), shipped, error)) {
        std::cerr << error << "\n";
        std::exit(1);
    }
    const std::string settings = SyncedData::storedText(shipped.values, shipped.present);
    // The settings text is itself a JSON object, so it is joined in without quotes.
    seed("sync_answer", "answer", R"({"settings":)" + settings + R"(,"userID":4242,"level":3.5,"pass":"s3cret-Pass"})");
    seed("sync_answer", "user_only", R"({"userID":17,"pass":"abc"})");
    seed("sync_answer", "stored", shipped.values.toJsonText());
    seed("server_settings", "settings", settings);
    // Takes the room from the first shipped game type so that the save and find forms name a
    // listed room; 1 stands in when there are no game types.
    const std::string room = std::to_string(shipped.values.gameTypes.empty() ? 1 : shipped.values.gameTypes[0].RoomID);
    const std::string bike = MultiPlayerCarData("alpha", 320, 1, 2, 0, 210.5f, 0.8f, 0.7f, 0.6f, 0.5f).toJsonText();
    // The low two bits pick the path (0 sync, 1 find, 2 save) and 0x10 makes the target append the
    // player's user_id and pass. So 0x12 is a signed-in save, and the forms for 0x11 and 0x12
    // leave those two fields out.
    seed("server_requests", "sync", picked(0, "sync_type=ALL&user_id=0&name=Rider&level=3&wins=1"));
    // The target cuts a pair at its first '=' only, so Base64 padding stays part of the value.
    seed("server_requests", "save",
         picked(0x12, "multiplayer_version=3&room_id=" + room +
                          "&game_id=0&seed=5&speed=1.5&is_P1=1&did_win=1&did_finish=1&user_level=3&car_data=" + bike +
                          "&car_positions=" + engine::Base64::encode(positions()) +
                          "&ingame_data=" + engine::Base64::encode(events())));
    seed("server_requests", "find", picked(0x11, "multiplayer_version=3&room_id=" + room));
    seed("server_settings", "template", R"({"template":{"components":[{"type":"ApplicationController","syncedData":)" +
                                            shipped.values.toJsonText() + "}]}}");
}

void match() {
    GameData game;
    game.GameID = 901;
    game.RoomID = 2;
    game.IsPlayer1 = true;
    game.Seed = 777;
    game.Speed = 1.25f;
    game.Opponent = std::make_shared<GameUserData>();
    game.Opponent->UserID = 55;
    game.Opponent->Name = "Rider 55";
    game.Opponent->Country = "TR";
    game.Opponent->Level = 12;
    game.Opponent->Wins = 4;
    game.Opponent->CarData = std::make_shared<MultiPlayerCarData>("alpha", 320, 1, 2, 0, 210.5f, 0.8f, 0.7f, 0.6f, 0.5f);
    game.MultiplayerData = std::make_shared<MultiplayerData>(positions(), events());
    seed("match_answer", "match", game.toJson().dump());
    // The same game is written again with only its ride swapped; the first seed was already turned
    // into text, so it keeps its events.
    game.MultiplayerData = std::make_shared<MultiplayerData>(positions(), std::nullopt);
    seed("match_answer", "no_events", game.toJson().dump());
    seed("ride_streams", "positions", positions());
    seed("ride_streams", "events", events());
}

void kitMessages() {
    const auto& messages = KestronaManager::messages();
    // Finds a message's index by name, so the selector bytes follow the order of messages(). If
    // that order changes, the seeds must be written again. An unknown name ends the program with
    // status 1.
    auto message = [&](const std::string& name) -> uint8_t {
        for (size_t i = 0; i < messages.size(); ++i)
            if (name == messages[i].name) return static_cast<uint8_t>(i);
        std::cerr << "no kit message " << name << "\n";
        std::exit(1);
    };
    using engine::JsonFields;
    KestronaTools::Purchase purchase;
    purchase.orderId = "GPA.1234";
    purchase.productId = "sc002";
    purchase.purchaseTime = 1767225600000;
    purchase.purchaseToken = "token";
    seed("kit_messages", "purchase", picked(message("purchaseSucceeded"), JsonFields::write(purchase).dump()));
    KestronaTools::QueryInventoryResult inventory;
    inventory.purchases = {purchase};
    KestronaTools::SkuInfo sku;
    sku.productId = "sc002";
    sku.price = "$0.99";
    sku.price_amount_micros = 990000;
    sku.price_currency_code = "USD";
    inventory.skus = {sku};
    seed("kit_messages", "inventory", picked(message("queryInventorySucceeded"), JsonFields::write(inventory).dump()));
    KestronaTools::Quest quest;
    quest.questId = "q1";
    quest.state = 3;
    quest.currentMilestone = KestronaTools::QuestMilestone{};
    // rewardData is JSON kept as text, so writing the quest escapes it into a string within the
    // JSON.
    quest.currentMilestone->rewardData = R"({"coins":500})";
    seed("kit_messages", "quest", picked(message("questCompleted"), JsonFields::write(quest).dump()));
    seed("kit_messages", "milestone",
         picked(message("questListLauncherClaimedRewardsForQuestMilestone"),
                JsonFields::write(*quest.currentMilestone).dump()));
    KestronaTools::GiftRequest gift;
    gift.ID = "g1";
    gift.PayLoad = "coins";
    gift.SenderName = "Friend";
    seed("kit_messages", "gifts", picked(message("giftsLoaded"), "[" + JsonFields::write(gift).dump() + "]"));
    KestronaTools::Snapshot snapshot;
    snapshot.Metadata = KestronaTools::SnapshotMetadata{"1767225600", "Player:Rider", "File-1"};
    snapshot.Data = GameSnapshotData{}.toBytes();
    seed("kit_messages", "snapshot", picked(message("loadSnapshotSucceeded"), JsonFields::write(snapshot).dump()));
    seed("kit_messages", "push", picked(message("pushNotificationReceived"), R"({"freeCoin":1500,"freeTicket":"2"})"));
    seed("kit_messages", "push_car",
         picked(message("pushNotificationReceived"), R"({"freeCar":"alpha","freeDuration":7200})"));
    // This selector and the next lie past the end of the table and carry plain text rather than
    // JSON; with 40 messages they would be 40 and 43.
    seed("kit_messages", "referrer", picked(static_cast<uint8_t>(messages.size()), "utm_source=friend"));
    seed("kit_messages", "video", picked(static_cast<uint8_t>(messages.size() + 3), "2_0"));
}

void snapshot() {
    GameSnapshotData s;
    s.UserID = 4242;
    s.PlayerName = "Rider";
    s.Country = "TR";
    s.Level = 7.5f;
    s.Coins = 12000;
    s.LastSelectedCarModel = "alpha";
    s.purchasedCars = {{"alpha", true}, {"beta", false}};
    s.collectedMissions = {{1, true}, {2, false}};
    s.currentRaceIdByLevel = std::map<LevelType, int32_t>{{LevelType::Village, 3}, {LevelType::Desert, 0}};
    s.raceBonusStateByLevel = {{"Village_race1_bonus", true}};
    seed("snapshot", "played", s.toBytes());
    seed("snapshot", "fresh", GameSnapshotData{}.toBytes());
    seed("snapshot", "text", s.toJson());
}

void analytics() {
    using namespace Kestrona::Analytics;
    PropertyMap properties;
    properties.set("level", 7);
    properties.set("ratio", 0.25);
    properties.set("country", std::string("TR"));
    properties.set("vip", true);
    seed("analytics_files", "properties", picked(1, encodeProperties(properties)));
    seed("analytics_files", "event_log",
         picked(0, "{\"type\":\"session_start\",\"time\":1767225600000,\"sid\":\"a1\"}\n"
                   "{\"type\":\"screen\",\"time\":1767225601000,\"screen_name\":\"mainmenu\"}\n"));
    // The second line stops inside a value and has no newline, as when a write is cut off.
    seed("analytics_files", "cut_short", picked(0, "{\"type\":\"screen\",\"time\":1}\n{\"type\":\"butt"));
}

void prefText() {
    seed("pref_text", "level", picked(0, "Desert"));
    seed("pref_text", "game_type", picked(1, "police"));
    seed("pref_text", "short_date", picked(3, "02/29/2028"));
    seed("pref_text", "full_date", picked(4, "12/31/2026 23:59:59"));
    // The target takes the case from the low three bits and the stored kind from 1 + (pick >> 3) %
    // 6. Here the byte is 37: 37 & 7 is 5, which reaches the any-kind case, and 37 >> 3 is 4,
    // giving kind 5. The next line's 46 gives kind 6 the same way.
    seed("pref_text", "int_list", picked((4 << 3) | 5, "1,-2,2147483647"));
    seed("pref_text", "protected", picked((5 << 3) | 6, "c2VhbGVk"));
}

void scenes() {
    for (const char* file : {"General/FinishLine.json", "UI/Menu/RaceBox.json", "scenes/boot.json"}) {
        std::string name = file;
        // Slashes become underscores to keep the seeds in one folder: UI/Menu/RaceBox.json is
        // saved as UI_Menu_RaceBox.json.
        for (char& c : name)
            if (c == '/') c = '_';
        seed("scene_json", name, *engine::readFile(std::string(VANTORIA_ASSET_DIR) + "/" + file));
    }
}

void storePurchases() {
    // The target expects a non-empty receipt to be the text after the first character, so a 1
    // stands before the JSON object.
    seed("store_purchases", "receipt", picked(0, "1{\"orderId\":\"ord-1\",\"token\":\"abc\"}"));
    StorePurchase purchase{"sc002", engine::DateTime::fromSeconds(1798761600), 5000, 0, 5, "{\"orderId\":\"ord-1\"}"};
    seed("store_purchases", "list", picked(1, engine::JsonFields::write(std::vector<StorePurchase>{purchase}).dump()));
}

void houseRides() {
    seed("house_rides", "shipped", *engine::readFile(GameServer::defaultHouseRidesPath()));
    seed("house_rides", "one_rider",
         R"({"riders":[{"Name":"Ada","Level":3,"KmPerHour":100,"Seed":7,"CarData":{"CarModel":"bike01","CarPR":100,)"
         R"("ColorID":0,"DecalID":0,"TireID":0,"MaxSpeed":150,"Braking":1,"Handling":0.5,"Acceleration":5,"Nitro":60}}]})");
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds CORPUS_DIR\n";
        return 2;
    }
    // root has to be set before any writer runs. The writers don't depend on each other, so their
    // order is free.
    root = argv[1];
    fuzz::Run run;
    base64();
    png();
    serverConfig();
    raceConfig();
    syncAnswer();
    match();
    kitMessages();
    snapshot();
    analytics();
    prefText();
    scenes();
    storePurchases();
    houseRides();
    return 0;
}
