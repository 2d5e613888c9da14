#pragma once
#include "core/Enums.h"

// Plays an interface sound through the menu sound player, which survives scene loads; without
// one (a race scene started on its own) nothing plays.
void playMenuSound(AudioType type);
