#pragma once
#include <memory>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class Material;
}  // namespace engine

// Greys out the pictures of locked buttons and gives them their colours back.
class UIDesaturate {
public:
    static constexpr const char* kMaterialPath = "Materials/desaturated";

    // The object's picture takes the grey-scale material; an object without one is skipped.
    static void Desaturate(engine::GameObject* obj);
    // The object's picture draws in its own colours again.
    static void Saturate(engine::GameObject* obj);
    // The same for each direct child of root with exactly one of the names; deeper objects are
    // never touched.
    static void DesaturateChilds(engine::GameObject* root, const std::vector<std::string>& names);
    static void SaturateChilds(engine::GameObject* root, const std::vector<std::string>& names);

    // The grey-scale material of the shipped assets, read once; nothing (logged) when missing.
    static std::shared_ptr<engine::Material> desaturatedMaterial();
};
