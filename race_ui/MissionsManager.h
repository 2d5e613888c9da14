#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "platform/Object.h"

// The records live in race_ui/Mission.h, which brings this header with them; include that one
// to read the table.
class Mission;

enum class PrizeTypes : int32_t { Coin = 0, Ticket = 1 };
template <> struct EnumTraits<PrizeTypes> {
    static constexpr std::array<EnumEntry<PrizeTypes>, 2> entries{{{PrizeTypes::Coin, "Coin"}, {PrizeTypes::Ticket, "Ticket"}}};
};

// The chain of 100 one-race missions of the Missions mode, built in code when the manager wakes
// and kept for the life of the process. One per process: the first copy survives scene loads and
// a later copy removes itself when it wakes. The current mission is the data store's
// currentMissionId; the manager only answers which mission that is and feeds it during a race.
class MissionsManager final : public engine::Component {
public:
    enum class RuleType : int32_t {
        Score = 0,
        ElapsedTime = 1,
        TimeLeft = 2,
        NitroCheck = 3,
        BrakeCheck = 4,
        Distance = 5,
        WrongLaneTime = 6,
        TotalNearPassCount = 7,
        NearPassBusCount = 8,
        NearPassPoliceCount = 9,
        EliminatePolice = 10,
        NearPassWhileWheelie = 11
    };
    enum class MissionStatus : int32_t { Finished = 0, Unfinished = 1, Failed = 2 };
    enum class MissionType : int32_t {
        Mission1 = 1, Mission2, Mission3, Mission4, Mission5, Mission6, Mission7, Mission8, Mission9,
        Mission10, Mission11, Mission12, Mission13, Mission14, Mission15, Mission16, Mission17, Mission18
    };

    static constexpr int32_t kMissionCount = 100;

    // Ordered by id; built once at wake-up and never resized, so pointers into it stay valid.
    std::vector<Mission> missions;

    MissionsManager();
    ~MissionsManager() override;

    // The recorded manager; when none is recorded, the one found in the loaded scenes.
    static MissionsManager* instance();

    void awake() override;

    // Nothing for an id outside 1 to 100.
    Mission* GetMissionById(int32_t Id);
    // The mission of the data store's currentMissionId; nothing once all 100 are won (id 101).
    Mission* GetCurrentMission();
    // Titles anew in the current language, in id order; the settings call it on a language change.
    void RetranslateMissions();

    // One frame of a mission race: hands the race's live figures to the current mission's rules,
    // shows one figure per rule on the mission bar and reports a decided mission. Installed as
    // the race's feedMission hook; nothing without a current mission.
    static void feedMission();

    // The mission bar's SetMissionStats and the race controller's handling of a mission that was
    // won or failed; their owners set them. Unset, nothing is shown or done.
    static inline std::function<void(const std::string& type, int32_t value)> setMissionStats;
    static inline std::function<void(MissionStatus status)> missionDecided;

    // A fresh process's values; Engine::reset calls it.
    static void resetStatics();

private:
    void buildMissions();
    static void installRaceHooks();

    static inline engine::InstanceSlot<MissionsManager> _instance;
};

template <> struct EnumTraits<MissionsManager::RuleType> {
    using R = MissionsManager::RuleType;
    static constexpr std::array<EnumEntry<R>, 12> entries{{{R::Score, "Score"},
                                                          {R::ElapsedTime, "ElapsedTime"},
                                                          {R::TimeLeft, "TimeLeft"},
                                                          {R::NitroCheck, "NitroCheck"},
                                                          {R::BrakeCheck, "BrakeCheck"},
                                                          {R::Distance, "Distance"},
                                                          {R::WrongLaneTime, "WrongLaneTime"},
                                                          {R::TotalNearPassCount, "TotalNearPassCount"},
                                                          {R::NearPassBusCount, "NearPassBusCount"},
                                                          {R::NearPassPoliceCount, "NearPassPoliceCount"},
                                                          {R::EliminatePolice, "EliminatePolice"},
                                                          {R::NearPassWhileWheelie, "NearPassWhileWheelie"}}};
};
template <> struct EnumTraits<MissionsManager::MissionStatus> {
    using S = MissionsManager::MissionStatus;
    static constexpr std::array<EnumEntry<S>, 3> entries{{{S::Finished, "Finished"}, {S::Unfinished, "Unfinished"}, {S::Failed, "Failed"}}};
};
template <> struct EnumTraits<MissionsManager::MissionType> {
    using T = MissionsManager::MissionType;
    static constexpr std::array<EnumEntry<T>, 18> entries{{{T::Mission1, "Mission1"},   {T::Mission2, "Mission2"},
                                                          {T::Mission3, "Mission3"},   {T::Mission4, "Mission4"},
                                                          {T::Mission5, "Mission5"},   {T::Mission6, "Mission6"},
                                                          {T::Mission7, "Mission7"},   {T::Mission8, "Mission8"},
                                                          {T::Mission9, "Mission9"},   {T::Mission10, "Mission10"},
                                                          {T::Mission11, "Mission11"}, {T::Mission12, "Mission12"},
                                                          {T::Mission13, "Mission13"}, {T::Mission14, "Mission14"},
                                                          {T::Mission15, "Mission15"}, {T::Mission16, "Mission16"},
                                                          {T::Mission17, "Mission17"}, {T::Mission18, "Mission18"}}};
};
