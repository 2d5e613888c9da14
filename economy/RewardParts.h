#pragma once
#include <cstdint>
#include <string>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Tween.h"
#include "platform/UI.h"

// Small helpers shared by the case wheel and the reward popups.
namespace rewards {

inline void show(const engine::Handle<engine::GameObject>& target, bool shown) {
    if (engine::GameObject* g = target.get()) g->SetActive(shown);
}

inline bool shown(const engine::Handle<engine::GameObject>& target) {
    engine::GameObject* g = target.get();
    return g && g->activeSelf();
}

template <typename W>
void showWidget(const engine::Handle<W>& widget, bool shown) {
    if (W* w = widget.get()) w->gameObject()->SetActive(shown);
}

template <typename W>
void setText(const engine::Handle<W>& label, const std::string& text) {
    if (W* t = label.get()) t->text = text;
}

// "{0:00}:{1:00}:{2:00}" of whole hours (days counted in), minutes and seconds; a span that has
// run out reads as zero.
std::string countdown(int64_t seconds);

// Where a piece of the interface sits in its parent: the anchored position of a rect, else the
// local position.
inline engine::Vector3 place(const engine::Component* c) {
    if (auto* r = c->GetComponent<engine::RectTransform>()) return {r->anchoredPosition.x, r->anchoredPosition.y, 0};
    return c->transform().localPosition();
}
inline void setPlace(engine::Component* c, engine::Vector3 p) {
    if (auto* r = c->GetComponent<engine::RectTransform>()) r->anchoredPosition = {p.x, p.y};
    else c->transform().setLocalPosition(p);
}

// Opens the garage on a bike just won or bought. The menu's own way (select, then play now) leads
// on to the map, so the garage is made the current screen here and then shown on that bike.
void showBikeInGarage(const std::string& model);

// Turns the owner's object to local Euler angles over the time, as a routine of the owner.
engine::RoutineHandle turn(engine::Component* owner, engine::Vector3 angles, float seconds, engine::Ease ease);

}  // namespace rewards
