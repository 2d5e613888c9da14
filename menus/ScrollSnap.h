#pragma once
#include <cstdint>
#include <vector>

#include "core/Enums.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/UI.h"

// One page of a snap scroller: the map it stands for.
class ScrollElement final : public engine::Component {
public:
    LevelType levelType = LevelType::Village;

    void SetSelected() {}
    void readFields(engine::FieldReader& r) override;
};

// Turns the scroll view on the same object into a pager over the direct children of its
// content: after a drag the view glides to the nearest page, or one page on when the swipe was
// quick; the current page may be drawn larger and a row of dot toggles shows which one it is.
class ScrollSnap final : public engine::Component {
public:
    float snapSpeed = 10;
    float inertiaCutoffMagnitude = 200;
    float activeElementScale = 1;
    float inactiveElementScale = 1;
    engine::Handle<engine::GameObject> pagination;  // child k is the dot of page k
    bool snapInH = true;
    bool snapInV = true;

    int32_t pageCount = 1;
    std::vector<engine::Handle<ScrollElement>> elements;
    // The normalised scroll position that centres each page.
    std::vector<float> points;
    float totalWidth = 0;
    float screenRate = 0;
    int32_t currentElement = 0;
    bool LerpH = false;
    float targetH = 0;
    bool LerpV = false;
    float targetV = 0;
    bool dragInit = true;
    int32_t dragStartNearest = 0;

    // The canvas is laid out 720 units high; the view is that times the screen's aspect wide.
    static constexpr float kCanvasHeight = 720;
    static constexpr float kArrived = 0.001f;
    static constexpr float kPositionDelay = 0.1f;

    // Jumps to the page at once; a page that is not there is refused with a log line.
    void GotoTarget(int32_t page);
    // Glides to the first page of that map; nothing when no page has it.
    void GotoLevel(LevelType map);
    // The entry nearest to the position, the first on a tie; 0 for an empty list.
    static int32_t FindNearest(float position, const std::vector<float>& list);
    void CheckPages();
    void RescaleElements();

    void readFields(engine::FieldReader& r) override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void positionPages();
    void dragStep(engine::Vector2 delta);
    void dragEnded();
    engine::Vector2 position() const;
    void setHorizontal(float x);
    void setVertical(float y);
    void scaleToward(float k);
    float scaleFor(int32_t page) const { return page == currentElement ? activeElementScale : inactiveElementScale; }
    // The pages that have a point, for indexing points and elements alike.
    int32_t pagesPlaced() const;

    engine::Handle<engine::ScrollView> scroll_;
};
