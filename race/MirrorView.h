#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Camera.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Render.h"

// A mirror: its camera renders into a square picture whenever the mirror itself is drawn.
class MirrorView final : public engine::Component {
public:
    int32_t m_TextureSize = 256;
    engine::Handle<engine::Camera> cam;
    std::shared_ptr<engine::RenderTexture> m_ReflectionTexture;

    static constexpr int kDepthBits = 8;

    void readFields(engine::FieldReader& r) override;
    void onEnable() override;
    void start() override;
    void onDisable() override;

    // Called when a camera is about to draw the mirror's object.
    void OnWillRenderObject();

private:
    void makeTarget();
    void releaseTarget();

    engine::Event<engine::Camera&>::Id renderHandler_ = 0;
    bool started_ = false;
};
