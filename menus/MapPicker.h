#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Enums.h"

namespace engine {
class Button;
class GameObject;
}  // namespace engine

// What the police, free-ride and area pickers share: a row of map buttons named after their
// maps, locked below a player level with a grey look and the level needed.
namespace MapPicker {

constexpr float kRaceStartDelay = 2;
constexpr float kCoachDelay = 0.3f;
constexpr float kCoachArrow = 150;

// The button's map; none (with a log line) for a button that names no map.
std::optional<LevelType> mapOf(const engine::GameObject* button, const char* picker);

// Opens or locks a button: it takes taps only when open, its own picture and the named
// children are coloured or grey, and the lock label reads "Level" and the level.
void setLocked(engine::GameObject* button, bool open, const std::vector<std::string>& greyChildren, bool greyButton,
               const std::string& lockLabelPath, int32_t lockLevel);
// Shows each child path when `shown`, hides it otherwise.
void showChildren(engine::GameObject* button, const std::vector<std::string>& paths, bool shown);

// Leaves the menus for a police or free ride on the button's map at a random time of day,
// bought or not, and loads the race scene after the start delay through `load`.
bool startModeRace(GameType type, engine::GameObject* button, const char* picker,
                   const std::function<void(float delay)>& load);

}  // namespace MapPicker
