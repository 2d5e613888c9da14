/*
 * Copies a template and, given a parent, attaches the copy and resets its local scale and
 * position; without one, the copy stays unattached.
 */
#include "core/Utilities.h"
#include "platform/Scene.h"

engine::GameObject* Utilities::AddChild(engine::GameObject* parent, engine::GameObject* prefab) {
    engine::GameObject* copy = engine::Instantiate(prefab, nullptr);
    if (copy && parent) {
        copy->setParent(parent, false);
        copy->transform().setLocalScale(engine::Vector3::one());
        copy->transform().setLocalPosition(engine::Vector3::zero());
        copy->layer = parent->layer;
    }
    return copy;
}
