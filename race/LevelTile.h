#pragma once
#include <cstdint>
#include <vector>

#include "platform/Object.h"
#include "platform/Render.h"

// One road tile template of a map theme. The level's tile chain places the template and its
// copies along the road. A tile is best kept in a template file of its own, so that the
// references of a copy point into the copy rather than back into the template.
class LevelTile final : public engine::Component {
public:
    // Decoration that exists only at graphics quality 2 and above.
    engine::Handle<engine::GameObject> forHighQuality;
    engine::Handle<engine::MeshFilter> tileGround;
    int32_t tileType = 0;
    // Extra copies that follow the tile each time the chain reaches it.
    int32_t repeat = 0;
    // Indices into the level's tile list; 0 leads back to the start tile.
    std::vector<int32_t> nextTileTypes;
    int32_t currentNextTileId = 0;

    // Depth of the ground mesh's bounding box, in mesh units; 0 without a ground mesh.
    float tileLength() const;

    void readFields(engine::FieldReader& r) override;
    void awake() override;
};
