#include "race/MirrorView.h"

#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"

VANTORIA_REGISTER_COMPONENT(MirrorView);

namespace {
// A mirror seen by a mirror camera does not render again from inside that render.
bool insideMirrorRender = false;
}  // namespace

void MirrorView::readFields(engine::FieldReader& r) {
    r.read("m_TextureSize", m_TextureSize);
    r.read("cam", cam);
    if (m_TextureSize <= 0) r.fail("m_TextureSize", "a picture needs at least one pixel");
}

void MirrorView::onEnable() {
    renderHandler_ = engine::Camera::onRender.add([this](engine::Camera& viewer) {
        if (&viewer != cam.get()) OnWillRenderObject();
    });
    // Left open by the design: a mirror enabled again makes a fresh picture, as on its first start.
    if (started_ && !m_ReflectionTexture) makeTarget();
}

void MirrorView::start() {
    started_ = true;
    if (!m_ReflectionTexture) makeTarget();
}

void MirrorView::onDisable() {
    engine::Camera::onRender.remove(renderHandler_);
    renderHandler_ = 0;
    releaseTarget();
}

void MirrorView::makeTarget() {
    auto target = std::make_shared<engine::RenderTexture>(m_TextureSize, m_TextureSize, kDepthBits);
    target->name = "__MirrorReflection" + std::to_string(handleSlot());
    target->isPowerOfTwo = true;
    m_ReflectionTexture = target;
    if (engine::Camera* mirrorCamera = cam.get()) engine::RenderTexture::setTargetTexture(*mirrorCamera, target);
    else engine::Debug::LogWarning("MirrorView on '" + gameObject()->name + "' has no camera");
}

void MirrorView::releaseTarget() {
    if (!m_ReflectionTexture) return;
    if (engine::Camera* mirrorCamera = cam.get())
        if (engine::RenderTexture::targetTexture(*mirrorCamera) == m_ReflectionTexture)
            engine::RenderTexture::setTargetTexture(*mirrorCamera, nullptr);
    m_ReflectionTexture->Release();
    m_ReflectionTexture.reset();
}

void MirrorView::OnWillRenderObject() {
    engine::Camera* mirrorCamera = cam.get();
    if (!mirrorCamera || !isActiveAndEnabled() || insideMirrorRender) return;
    // Only a mirror that is itself drawn has anything to show.
    const auto* surface = GetComponent<engine::Renderer>();
    if (!surface || !surface->enabled()) return;
    insideMirrorRender = true;
    mirrorCamera->Render();
    insideMirrorRender = false;
}
