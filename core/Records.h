#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "platform/Culture.h"
#include "platform/JsonFields.h"
#include "platform/Math.h"

// Small records shared by several screens or carried in the synced settings. Most are editor
// data read from the scenes; the JSON keys are the field names (see platform/JsonFields.h).

// A picture, texture or cube map, by its resource path.
using AssetPath = std::string;
// A scene object or one of its widgets, by its path inside the scene.
using ObjectPath = std::string;

enum class FogMode : int32_t { Linear = 1, Exponential = 2, ExponentialSquared = 3 };
template <> struct EnumTraits<FogMode> {
    static constexpr std::array<EnumEntry<FogMode>, 3> entries{{{FogMode::Linear, "Linear"}, {FogMode::Exponential, "Exponential"}, {FogMode::ExponentialSquared, "ExponentialSquared"}}};
};

// The synced settings' `starterPack`.
struct StarterPackData {
    int32_t duration = 0;  // seconds the offer runs
    int32_t coins = 0;
    int32_t tickets = 0;
    std::string carModel;
    std::string price;
    std::string oldPrice;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("duration", s.duration);
        v("coins", s.coins);
        v("tickets", s.tickets);
        v("carModel", s.carModel);
        v("price", s.price);
        v("oldPrice", s.oldPrice);
    }
    static bool fromJson(const nlohmann::json& j, StarterPackData& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

// One entry of the synced `exitApps`.
struct ExitApp {
    std::string image;  // address of the billboard picture
    std::string icon;   // address of the icon
    double cpi = 0;
    std::string name;
    std::string url;  // opened when the player taps it

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("image", s.image);
        v("icon", s.icon);
        v("cpi", s.cpi);
        v("name", s.name);
        v("url", s.url);
    }
    static bool fromJson(const nlohmann::json& j, ExitApp& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

// One entry of the coin log; written with the type as its number and the date as ISO 8601 UTC.
struct StoredTransaction {
    CoinTransactionType transactionType = CoinTransactionType::UPGRADE;
    engine::DateTime date;  // UTC
    int32_t coins = 0;  // the signed change

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("transactionType", s.transactionType);
        v("date", s.date);
        v("coins", s.coins);
    }
    static bool fromJson(const nlohmann::json& j, StoredTransaction& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

struct CountryData {
    std::string name;
    std::string code;  // country code
    AssetPath flag;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("name", s.name);
        v("code", s.code);
        v("flag", s.flag);
    }
    static bool fromJson(const nlohmann::json& j, CountryData& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

// The look of a career racer.
struct AvatarData {
    std::string name;
    AssetPath avatar;
    AssetPath photo;
    AssetPath flag;
    engine::Color color;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("name", s.name);
        v("avatar", s.avatar);
        v("photo", s.photo);
        v("flag", s.flag);
        v("color", s.color);
    }
    static bool fromJson(const nlohmann::json& j, AvatarData& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

// One race camera view.
struct CameraSettings {
    std::string name;
    CameraMode mode = CameraMode::TOP;
    float fov = 0;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("name", s.name);
        v("mode", s.mode);
        v("fov", s.fov);
    }
    static bool fromJson(const nlohmann::json& j, CameraSettings& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

// The on-screen controls of one steering and throttle scheme.
struct ControlModeMapping {
    std::string id;
    ControlMode controlMode = ControlMode::GYRO;
    ObjectPath rootGO;  // holds that scheme's controls
    AccelerationMode accelerationMode = AccelerationMode::MANUEL;
    ObjectPath gasSprite;
    ObjectPath brakeSprite;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("id", s.id);
        v("controlMode", s.controlMode);
        v("rootGO", s.rootGO);
        v("accelerationMode", s.accelerationMode);
        v("gasSprite", s.gasSprite);
        v("brakeSprite", s.brakeSprite);
    }
    static bool fromJson(const nlohmann::json& j, ControlModeMapping& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

// One look of a race map for a time of day.
struct WeatherData {
    std::string name;
    WeatherType weatherType = WeatherType::Day;
    ObjectPath skyLight;
    AssetPath skyboxTexture;
    AssetPath ambientReflection;  // cube map
    AssetPath trafficReflection;  // cube map
    AssetPath lightmapTexture;
    AssetPath lightprobes;
    engine::Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    FogMode fogMode = FogMode::Linear;
    float fogDensity = 0.015f;
    engine::Color ambientColor = engine::Color::black();
    bool isLightsOpen = true;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("name", s.name);
        v("weatherType", s.weatherType);
        v("skyLight", s.skyLight);
        v("skyboxTexture", s.skyboxTexture);
        v("ambientReflection", s.ambientReflection);
        v("trafficReflection", s.trafficReflection);
        v("lightmapTexture", s.lightmapTexture);
        v("lightprobes", s.lightprobes);
        v("fogColor", s.fogColor);
        v("fogMode", s.fogMode);
        v("fogDensity", s.fogDensity);
        v("ambientColor", s.ambientColor);
        v("isLightsOpen", s.isLightsOpen);
    }
    static bool fromJson(const nlohmann::json& j, WeatherData& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

// Scratch record of the traffic lane search; the largest float means "no vehicle found".
struct FrontCarData {
    float frontPosZ = std::numeric_limits<float>::max();
    float backPosZ = std::numeric_limits<float>::max();

    void Reset() {
        frontPosZ = std::numeric_limits<float>::max();
        backPosZ = std::numeric_limits<float>::max();
    }

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("frontPosZ", s.frontPosZ);
        v("backPosZ", s.backPosZ);
    }
    static bool fromJson(const nlohmann::json& j, FrontCarData& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

// Screen rows: the widgets of one row, set in the scene and filled by its screen.

// A coin pack row of the store.
struct CoinPack {
    std::string sku;
    ObjectPath container;
    ObjectPath coinsLabel;
    ObjectPath priceLabel;
    ObjectPath vipPointLabel;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("sku", s.sku);
        v("container", s.container);
        v("coinsLabel", s.coinsLabel);
        v("priceLabel", s.priceLabel);
        v("vipPointLabel", s.vipPointLabel);
    }
    static bool fromJson(const nlohmann::json& j, CoinPack& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

// A ticket pack row of the store.
struct TicketPack {
    std::string sku;
    ObjectPath container;
    ObjectPath ticketsLabel;
    ObjectPath priceLabel;
    ObjectPath vipPointLabel;
    ObjectPath discountLabel;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("sku", s.sku);
        v("container", s.container);
        v("ticketsLabel", s.ticketsLabel);
        v("priceLabel", s.priceLabel);
        v("vipPointLabel", s.vipPointLabel);
        v("discountLabel", s.discountLabel);
    }
    static bool fromJson(const nlohmann::json& j, TicketPack& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

// One day of the daily bonus panel.
struct DailyBonus {
    ObjectPath selection;
    ObjectPath dayLabel;
    ObjectPath coinLabel;
    ObjectPath ticketLabel;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("selection", s.selection);
        v("dayLabel", s.dayLabel);
        v("coinLabel", s.coinLabel);
        v("ticketLabel", s.ticketLabel);
    }
    static bool fromJson(const nlohmann::json& j, DailyBonus& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

// One day of the login calendar.
struct DailyLoginBonus {
    ObjectPath dayLabel;
    int32_t rewardAmount = 0;
    ObjectPath giftLabel;
    DailyRewardType rewardType = DailyRewardType::DT_SMALLCOIN;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("dayLabel", s.dayLabel);
        v("rewardAmount", s.rewardAmount);
        v("giftLabel", s.giftLabel);
        v("rewardType", s.rewardType);
    }
    static bool fromJson(const nlohmann::json& j, DailyLoginBonus& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

// The picture of one reward kind in the login calendar.
struct DailyBonusSprites {
    AssetPath icon;
    float scale = 0;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("icon", s.icon);
        v("scale", s.scale);
    }
    static bool fromJson(const nlohmann::json& j, DailyBonusSprites& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

// One tab of the garage.
struct GarageTab {
    GarageTabType type = GarageTabType::Color;
    ObjectPath highlight;
    ObjectPath container;
    ObjectPath icon;
    ObjectPath button;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("type", s.type);
        v("highlight", s.highlight);
        v("container", s.container);
        v("icon", s.icon);
        v("button", s.button);
    }
    static bool fromJson(const nlohmann::json& j, GarageTab& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

// Nothing in the game reads these two yet.
struct BatchData {
    std::string refCode;
    std::string emails;
    std::string subject;
    std::string content;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("refCode", s.refCode);
        v("emails", s.emails);
        v("subject", s.subject);
        v("content", s.content);
    }
    static bool fromJson(const nlohmann::json& j, BatchData& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};

struct BatchStatusData {
    bool success = false;
    int32_t coins = 0;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("success", s.success);
        v("coins", s.coins);
    }
    static bool fromJson(const nlohmann::json& j, BatchStatusData& out, std::string& error) { return engine::JsonFields::read(j, out, error); }
};
