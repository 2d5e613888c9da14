// The game server's find-game and rematch answers: the match, the opponent and their ride.
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "online/GameData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run run;
    std::shared_ptr<GameData> match;
    std::string error;
    if (GameData::readAnswer(fuzz::text(data, size), match, error) != GameData::Read::Match) return 0;
    FUZZ_CHECK(match && match->Opponent && match->Opponent->CarData && match->MultiplayerData);
    FUZZ_CHECK(MultiPlayerCarData::isPlainModel(match->Opponent->CarData->CarModel));
    // An accepted match reads back the same after writing.
    const std::string written = match->toJson().dump();
    std::shared_ptr<GameData> again;
    FUZZ_CHECK(GameData::readAnswer(written, again, error) == GameData::Read::Match);
    FUZZ_CHECK(again->toJson().dump() == written);
    // The race takes the opponent's ride sample by sample and record by record.
    ::MultiplayerData& ride = *match->MultiplayerData;
    while (ride.HasPositionDataLeft()) FUZZ_CHECK(ride.GetNextOppponentPosition() != nullptr);
    while (ride.HasIngameDataLeft()) FUZZ_CHECK(ride.GetNextIngameData() != nullptr);
    return 0;
}
