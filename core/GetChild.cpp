/*
 * Looks up a child object by name and returns it or one of its components. The typed getters go
 * through widget(), which leaves the search to node(); Object() returns the node itself. A failed
 * search is logged in node() and comes back as null, so callers have to check the result.
 */
#include "core/GetChild.h"

#include "platform/Log.h"

namespace {
template <typename W>
W* widget(engine::GameObject* parent, const std::string& name, const std::string& child, const char* kind) {
    engine::GameObject* n = GetChild::node(parent, name, child, kind);
    // A node that exists but lacks the component is not logged here; only a missing node is.
    return n ? n->GetComponent<W>() : nullptr;
}
}  // namespace

engine::GameObject* GetChild::node(engine::GameObject* parent, const std::string& name, const std::string& child,
                                   const char* kind) {
    engine::Transform* t = parent ? parent->transform().Find(name) : nullptr;
    // The second search starts from the node just found, so name "Panel" with child "Icon" looks
    // for Icon under Panel.
    if (t && !child.empty()) t = t->Find(child);
    if (!t) {
        // Reached for a null parent too, which is printed as "null". The message carries only the
        // first name, even when it was the child that was missing.
        engine::Debug::LogError("'" + (parent ? parent->name : std::string("null")) + "' altında '" + name + "' <" +
                                kind + "> bulunamadı !");
        return nullptr;
    }
    return t->gameObject();
}

engine::Image* GetChild::Image(engine::GameObject* p, const std::string& n, const std::string& c) {
    return widget<engine::Image>(p, n, c, "Image");
}
engine::Text* GetChild::Text(engine::GameObject* p, const std::string& n, const std::string& c) {
    return widget<engine::Text>(p, n, c, "Text");
}
engine::RawImage* GetChild::RawImage(engine::GameObject* p, const std::string& n, const std::string& c) {
    return widget<engine::RawImage>(p, n, c, "RawImage");
}
engine::SpriteRenderer* GetChild::Sprite(engine::GameObject* p, const std::string& n, const std::string& c) {
    return widget<engine::SpriteRenderer>(p, n, c, "Sprite");
}
engine::Button* GetChild::Button(engine::GameObject* p, const std::string& n, const std::string& c) {
    return widget<engine::Button>(p, n, c, "Button");
}
engine::Toggle* GetChild::Toggle(engine::GameObject* p, const std::string& n, const std::string& c) {
    return widget<engine::Toggle>(p, n, c, "Toggle");
}
engine::Slider* GetChild::Slider(engine::GameObject* p, const std::string& n, const std::string& c) {
    return widget<engine::Slider>(p, n, c, "Slider");
}
engine::GameObject* GetChild::Object(engine::GameObject* p, const std::string& n, const std::string& c) {
    return node(p, n, c, "GameObject");
}
engine::RectTransform* GetChild::RectTransform(engine::GameObject* p, const std::string& n, const std::string& c) {
    // The kind text serves only the log line, so a missing node is reported here as a GameObject.
    return widget<engine::RectTransform>(p, n, c, "GameObject");
}
engine::Canvas* GetChild::Canvas(engine::GameObject* p, const std::string& n) {
    // The empty child skips the second search, so only the first name is looked up.
    return widget<engine::Canvas>(p, n, "", "Canvas");
}
engine::Canvas* GetChild::Widget(engine::GameObject* p, const std::string& n, const std::string& c) {
    return widget<engine::Canvas>(p, n, c, "Canvas");
}
