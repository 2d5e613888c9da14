#pragma once
#include <cstdint>
#include <string>

#include "core/Enums.h"
#include "platform/Object.h"
#include "platform/UI.h"

class AIController;

// The standings' record of one racer in a career race; the standings fill it when the race
// starts, so it is created empty.
struct RacerCursor {
    int32_t id = 0;
    RacerLabels label = RacerLabels::Player;
    engine::Handle<engine::CanvasGroup> cursorGroup;  // fades the racer's marker
    engine::Handle<engine::RectTransform> cursorRect;
    engine::Handle<engine::RectTransform> listRect;  // the racer's row in the standings list
    engine::Handle<engine::GameObject> listFlag;
    engine::Handle<engine::GameObject> listCross;
    engine::Handle<engine::Text> listPos;
    engine::Handle<engine::Text> racerPos;
    engine::Handle<engine::RectTransform> progressPoint;
    engine::Handle<AIController> aiController;  // set at run time from the race's traffic
    float finalTime = 0;
    int32_t finalPos = 0;
    bool eliminated = false;
    bool raceEnded = false;
    std::string name;

    void readFields(engine::FieldReader& r) {
        r.read("id", id);
        r.read("label", label);
        r.read("cursorGroup", cursorGroup);
        r.read("cursorRect", cursorRect);
        r.read("listRect", listRect);
        r.read("listFlag", listFlag);
        r.read("listCross", listCross);
        r.read("listPos", listPos);
        r.read("racerPos", racerPos);
        r.read("progressPoint", progressPoint);
        r.read("finalTime", finalTime);
        r.read("finalPos", finalPos);
        r.read("eliminated", eliminated);
        r.read("raceEnded", raceEnded);
        r.read("name", name);
    }
};
