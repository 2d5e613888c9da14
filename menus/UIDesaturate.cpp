/*
 * Swaps the material on Image components to grey them out or restore them. The desaturating calls
 * fetch one shared material, loaded on first demand and kept in a static slot, while the
 * saturating calls assign a null material. Both pairs end in the same setter, which passes over
 * objects without an Image.
 */
#include "menus/UIDesaturate.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace {
std::shared_ptr<engine::Material>& cached() {
    static std::shared_ptr<engine::Material> material;
    return material;
}

// The initialiser runs for its side effect: it registers a hook that drops the cached material
// before an engine reset, so the next request loads it again.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { cached().reset(); });
    return true;
}();

std::shared_ptr<engine::Material> loadMaterial() {
    std::optional<std::string> text = engine::Resources::loadText(UIDesaturate::kMaterialPath);
    if (!text) {
        engine::Debug::LogError(std::string("UIDesaturate: no material at ") + UIDesaturate::kMaterialPath);
        return nullptr;
    }
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so fails the next test.
    engine::Json data = engine::Json::parse(*text, nullptr, false);
    if (!data.is_object()) {
        engine::Debug::LogError(std::string("UIDesaturate: ") + UIDesaturate::kMaterialPath + " is not a material record");
        return nullptr;
    }
    auto material = std::make_shared<engine::Material>(UIDesaturate::kMaterialPath);
    try {
        engine::FieldReader reader(data, UIDesaturate::kMaterialPath, nullptr);
        material->readFields(reader);
        reader.finish();
    } catch (const engine::SceneError& e) {
        engine::Debug::LogError(std::string("UIDesaturate: ") + e.what());
        return nullptr;
    }
    return material;
}

void setMaterial(engine::GameObject* obj, const std::shared_ptr<engine::Material>& material) {
    if (!obj) return;
    if (auto* picture = obj->GetComponent<engine::Image>()) picture->material = material;
}

void setOnChildren(engine::GameObject* root, const std::vector<std::string>& names,
                   const std::shared_ptr<engine::Material>& material) {
    if (!root) return;
    for (const std::string& n : names)
        for (const auto& child : root->children())
            if (child->name == n) setMaterial(child.get(), material);
}
}  // namespace

std::shared_ptr<engine::Material> UIDesaturate::desaturatedMaterial() {
    // A failed load leaves the slot empty, so the next call tries again and logs again.
    if (!cached()) cached() = loadMaterial();
    return cached();
}

void UIDesaturate::Desaturate(engine::GameObject* obj) {
    // Testing for the Image first avoids loading the material for an object that cannot use it.
    if (obj && obj->GetComponent<engine::Image>()) setMaterial(obj, desaturatedMaterial());
}

void UIDesaturate::Saturate(engine::GameObject* obj) { setMaterial(obj, nullptr); }

void UIDesaturate::DesaturateChilds(engine::GameObject* root, const std::vector<std::string>& names) {
    setOnChildren(root, names, desaturatedMaterial());
}

void UIDesaturate::SaturateChilds(engine::GameObject* root, const std::vector<std::string>& names) {
    setOnChildren(root, names, nullptr);
}
