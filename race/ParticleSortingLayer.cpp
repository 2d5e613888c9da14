/*
 * Writes the configured queue number into the material its renderer shares when the component
 * starts, or logs a warning and changes nothing if the renderer or that material is absent.
 */
#include "race/ParticleSortingLayer.h"

#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"

VANTORIA_REGISTER_COMPONENT(ParticleSortingLayer);

void ParticleSortingLayer::readFields(engine::FieldReader& r) { r.read("renderQueue", renderQueue); }

void ParticleSortingLayer::start() {
    auto* renderer = GetComponent<engine::Renderer>();
    if (!renderer || !renderer->sharedMaterial) {
        engine::Debug::LogWarning("ParticleSortingLayer on '" + gameObject()->name + "' has no renderer with a material");
        return;
    }
    renderer->sharedMaterial->setRenderQueue(renderQueue);
}
