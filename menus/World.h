#pragma once
#include <vector>

#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace engine {
class Image;
}

// One point on the globe and its marker in the interface.
struct WorldPointData {
    engine::Handle<engine::GameObject> tranform;
    bool isVisible = false;
    engine::Handle<engine::Image> image;
    bool isAnimating = false;

    // Scene data: the point and its marker; the two marks are run-time state.
    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("tranform", s.tranform);
        v("image", s.image);
    }
};

// A turning globe in the menu: each point's marker fades and grows in while the point passes
// the side facing the viewer and fades and shrinks out as it turns away.
class World final : public engine::Component {
public:
    static constexpr float kDegreesPerSecond = 40;
    static constexpr float kShowFrom = 110;
    static constexpr float kShowTo = 230;
    static constexpr float kFadeSeconds = 0.3f;
    static constexpr float kHiddenScale = 0.3f;
    static constexpr float kShownScale = 0.7f;

    std::vector<WorldPointData> points;

    // The point's turn about the vertical axis in world space, 0 to 360 degrees.
    static float turnOf(const WorldPointData& point);

    void readFields(engine::FieldReader& r) override;
    void onEnable() override;
    void update() override;

private:
    engine::Routine makeVisible(size_t index);
    engine::Routine makeHidden(size_t index);
    engine::Routine fade(size_t index, bool show);
};
