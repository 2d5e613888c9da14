/*
 * Null-tolerant widget helpers and small value helpers, so that garage code can address widgets a
 * scene may lack without checking each handle.
 */
#pragma once
#include <optional>
#include <string>

#include "platform/Object.h"
#include "platform/UI.h"

// Small widget helpers shared by the garage's source files.
namespace garage {

inline void setShown(const engine::Handle<engine::GameObject>& target, bool shown) {
    if (engine::GameObject* g = target.get()) g->SetActive(shown);
}

inline bool shown(const engine::Handle<engine::GameObject>& target) {
    engine::GameObject* g = target.get();
    return g && g->activeSelf();
}

inline void setText(const engine::Handle<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get()) t->text = text;
}

inline engine::Button* buttonOf(const engine::Handle<engine::GameObject>& target) {
    engine::GameObject* g = target.get();
    return g ? g->GetComponent<engine::Button>() : nullptr;
}

// Searching resumes after the inserted text, so replacing "a" with "aa" in "aba" gives "aabaa" and
// ends. An empty search text would match everywhere and never finish, hence the early return.
inline std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

template <typename Item>
std::optional<Item> copyOf(const Item* item) {
    return item ? std::optional<Item>(*item) : std::nullopt;
}

}  // namespace garage
