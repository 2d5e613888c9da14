/*
 * Forwards a sound to the menu sound player's pool, or does nothing without a player.
 */
#include "menus/MenuSound.h"

#include "core/MenuSoundController.h"

void playMenuSound(AudioType type) {
    if (MenuSoundController* player = MenuSoundController::instance()) player->playFromPool(type);
}
