/*
 * Gives each coach occasion a fixed number and pairs that number with its name as text. The enum
 * holds the numbers, which run from 0 to 20 without a gap, and the trait below holds one row per
 * enumerator in the same order. The two lists are kept in step by hand.
 */
#pragma once
#include <array>
#include <cstdint>

#include "platform/EnumNames.h"

// The coach's occasions. Screens pass one to the coach when its moment comes; the value is
// also what MenuScreens::displayCoach carries.
enum class TrainingTypes : int32_t {
    // Each number is written out, so inserting a line in the middle does not renumber the others.
    // A value stored or passed as an integer keeps its meaning.
    Scenario = 0,
    Map = 1,
    FreeMode = 2,
    PoliceMode = 3,
    CustomizableMode = 4,
    OnlineMode = 5,
    CaseOpen = 6,
    Police = 7,
    Upgrade = 8,
    SelfMoto = 9,
    Boss = 10,
    NewMap = 11,
    FinalRace = 12,
    TheEnd = 13,
    FirstMotoBuy = 14,
    FirstRaceFromGarage = 15,
    FirstRaceFromMap = 16,
    ShowFirstRaceFromRaceSelect = 17,
    FirstRaceFromRaceSelect = 18,
    FirstUpgrade = 19,
    OnlineRoom = 20,
};
template <>
struct EnumTraits<TrainingTypes> {
    // A new occasion needs its own row and a larger array size. A row beyond 21 fails to compile,
    // but an enumerator without a row still compiles.
    static constexpr std::array<EnumEntry<TrainingTypes>, 21> entries{
        {{TrainingTypes::Scenario, "Scenario"},
         {TrainingTypes::Map, "Map"},
         {TrainingTypes::FreeMode, "FreeMode"},
         {TrainingTypes::PoliceMode, "PoliceMode"},
         {TrainingTypes::CustomizableMode, "CustomizableMode"},
         {TrainingTypes::OnlineMode, "OnlineMode"},
         {TrainingTypes::CaseOpen, "CaseOpen"},
         {TrainingTypes::Police, "Police"},
         {TrainingTypes::Upgrade, "Upgrade"},
         {TrainingTypes::SelfMoto, "SelfMoto"},
         {TrainingTypes::Boss, "Boss"},
         {TrainingTypes::NewMap, "NewMap"},
         {TrainingTypes::FinalRace, "FinalRace"},
         {TrainingTypes::TheEnd, "TheEnd"},
         {TrainingTypes::FirstMotoBuy, "FirstMotoBuy"},
         {TrainingTypes::FirstRaceFromGarage, "FirstRaceFromGarage"},
         {TrainingTypes::FirstRaceFromMap, "FirstRaceFromMap"},
         {TrainingTypes::ShowFirstRaceFromRaceSelect, "ShowFirstRaceFromRaceSelect"},
         {TrainingTypes::FirstRaceFromRaceSelect, "FirstRaceFromRaceSelect"},
         {TrainingTypes::FirstUpgrade, "FirstUpgrade"},
         {TrainingTypes::OnlineRoom, "OnlineRoom"}}};
};
