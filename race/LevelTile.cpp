/*
 * Loads a road tile's chain settings, failing the read on negative counts or indices, and measures
 * the tile's depth from its ground mesh. On waking, the tile sheds decoration that the graphics
 * quality rules out.
 */
#include "race/LevelTile.h"

#include "core/DataController.h"
#include "platform/Log.h"
#include "platform/Scene.h"

VANTORIA_REGISTER_COMPONENT(LevelTile);

float LevelTile::tileLength() const {
    const engine::MeshFilter* ground = tileGround.get();
    if (!ground || !ground->sharedMesh) return 0;
    // The depth is read from the mesh itself, so scaling the ground object does not change it.
    return ground->sharedMesh->bounds.size.z;
}

void LevelTile::readFields(engine::FieldReader& r) {
    r.read("forHighQuality", forHighQuality);
    r.read("tileGround", tileGround);
    r.read("tileType", tileType);
    r.read("repeat", repeat);
    r.read("nextTileTypes", nextTileTypes);
    if (repeat < 0) r.fail("repeat", "a tile cannot repeat a negative number of times");
    for (int32_t next : nextTileTypes)
        if (next < 0) r.fail("nextTileTypes", "a tile index cannot be negative");
}

void LevelTile::awake() {
    // Low qualities drop the decoration for good: it is destroyed, not hidden.
    if (DataController::instance()->qualityLevel() <= 1)
        if (engine::GameObject* decoration = forHighQuality.get()) engine::Destroy(decoration);
}
