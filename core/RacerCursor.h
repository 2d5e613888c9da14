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

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("id", s.id);
        v("label", s.label);
        v("cursorGroup", s.cursorGroup);
        v("cursorRect", s.cursorRect);
        v("listRect", s.listRect);
        v("listFlag", s.listFlag);
        v("listCross", s.listCross);
        v("listPos", s.listPos);
        v("racerPos", s.racerPos);
        v("progressPoint", s.progressPoint);
        v("finalTime", s.finalTime);
        v("finalPos", s.finalPos);
        v("eliminated", s.eliminated);
        v("raceEnded", s.raceEnded);
        v("name", s.name);
    }
};
