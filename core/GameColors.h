/*
 * Holds compile-time colours, each written as red, green, blue and alpha on a scale from 0 to 1.
 */
#pragma once
#include "platform/Math.h"

// The fixed palette the screens tint texts and markers with.
struct GameColors {
    // On a 0 to 255 scale 0.77 is about 196, so this is roughly #FFC400.
    static constexpr engine::Color coinColor{1.0f, 0.77f, 0.0f, 1.0f};
    static constexpr engine::Color ticketColor{0.224f, 0.706f, 0.29f, 1.0f};
    static constexpr engine::Color valueIncreaseColor{0.21f, 0.7f, 0.15f, 1.0f};
    static constexpr engine::Color valueDecreaseColor{0.76f, 0.03f, 0.0f, 1.0f};
    static constexpr engine::Color racePointCurrent{1.0f, 0.5f, 0.13f, 1.0f};
    static constexpr engine::Color racePointActive{0.92f, 0.6f, 0.13f, 1.0f};
    static constexpr engine::Color racePointDone{0.5f, 0.3f, 0.0f, 1.0f};
    static constexpr engine::Color racePointLocked{0.5f, 0.5f, 0.5f, 1.0f};
    // The same grey as racePointLocked at half alpha, so the line lets what lies behind it show
    // through.
    static constexpr engine::Color racePointLine{0.5f, 0.5f, 0.5f, 0.5f};
    static constexpr engine::Color onlinePointActive{0.431f, 0.706f, 0.165f, 1.0f};
    static constexpr engine::Color onlinePointLocked{0.431f, 0.549f, 0.314f, 1.0f};
    static constexpr engine::Color onlinePointLine{0.5f, 0.5f, 0.5f, 0.5f};
    static constexpr engine::Color racerBgEmpty{0.215f, 0.24f, 0.259f, 1.0f};
    // Equal to racerWinnerColors but a separate constant, so changing one leaves the other as it
    // was.
    static constexpr engine::Color racePlayerColor{1.0f, 0.7f, 0.0f, 1.0f};
    static constexpr engine::Color raceEliminatedColor{1.0f, 0.0f, 0.0f, 1.0f};
    static constexpr engine::Color racerWinnerColors{1.0f, 0.7f, 0.0f, 1.0f};
    static constexpr engine::Color racerLoserColors{0.8f, 0.8f, 0.8f, 1.0f};
    static constexpr engine::Color popupButtonYellow{0.26f, 0.19f, 0.0f, 1.0f};
    // The value is opaque white; the mid grey of this palette is grayColor.
    static constexpr engine::Color popupButtonGray{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr engine::Color vipBgColor{0.847f, 0.714f, 1.0f, 1.0f};
    // Disabled or finished items.
    static constexpr engine::Color grayColor{0.5f, 0.5f, 0.5f, 1.0f};
};
