#pragma once
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/EnumNames.h"
#include "platform/JsonFields.h"

enum class FreeOfferType : int32_t { FBLIKE = 0, SIGNIN = 1, RATE = 2, APP = 3, MAIL = 4, VIDEO = 5, TWITTER = 6 };
template <> struct EnumTraits<FreeOfferType> {
    static constexpr std::array<EnumEntry<FreeOfferType>, 7> entries{{{FreeOfferType::FBLIKE, "FBLIKE"}, {FreeOfferType::SIGNIN, "SIGNIN"}, {FreeOfferType::RATE, "RATE"}, {FreeOfferType::APP, "APP"}, {FreeOfferType::MAIL, "MAIL"}, {FreeOfferType::VIDEO, "VIDEO"}, {FreeOfferType::TWITTER, "TWITTER"}}};
};

// An app named by the server is asked about or launched only under such a name: dot-separated
// segments of letters, digits and underscores, each starting with a letter, at most 255 long.
bool isPlainPackageName(const std::string& name);

// One offer of the synced settings' `freeOffers`.
struct FreeOfferData {
    FreeOfferType offerType = FreeOfferType::FBLIKE;
    int32_t coins = 0;  // the reward
    double revenue = 0;
    std::string appName;
    std::string appPackage;
    std::string appLink;
    std::string appIcon;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        // The server may send an offer type this edition does not know; it is kept as its number
        // and every operation treats it as no offer, so it must not reject the whole settings answer.
        v("offerType", engine::as<engine::OpenEnum>(s.offerType));
        v("coins", s.coins);
        v("revenue", s.revenue);
        v("appName", s.appName);
        v("appPackage", s.appPackage);
        v("appLink", s.appLink);
        v("appIcon", s.appIcon);
    }
    static bool fromJson(const nlohmann::json& j, FreeOfferData& out, std::string& error) {
        return engine::JsonFields::read(j, out, error);
    }
};
