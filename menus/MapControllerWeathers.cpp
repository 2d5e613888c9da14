/*
 * Fills the map screen's time-of-day panel from the current level's data and the stored progress,
 * and handles picking and buying a time of day. The refresh copies each unlock state into the
 * level's data, and the tap handler reads it back from there, so a refresh has to come before a
 * tap is judged. A tap records its type in ApplicationData, and the purchase takes that type as
 * the item to buy. The stored selection changes on a tap only if the entry is unlocked, otherwise
 * once it is bought.
 */
#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "menus/MapController.h"
#include "menus/MapShell.h"
#include "menus/MenuSound.h"
#include "menus/ScreenParts.h"
#include "platform/Culture.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/UI.h"

using ScreenParts::show;

// Returns a pointer into the level's own list, not a copy, so the caller sees the price and the
// unlock flag as last refreshed. Null means no level or no such time of day.
LevelWeatherData* MapController::weatherForLevel(WeatherType type) {
    LevelData* level = levelFromType(currentMap);
    if (!level) return nullptr;
    for (LevelWeatherData& w : level->weathers)
        if (w.type == type) return &w;
    return nullptr;
}

void MapController::updateWeathers() {
    LevelData* level = levelFromType(currentMap);
    if (!level) return;
    DataController* data = DataController::instance();
    const WeatherType selected = data->getSelectedWeatherForLevel(currentMap);
    for (size_t k = 0; k < weathers.size(); ++k) {
        WeatherUI& entry = weathers[k];
        // Entries pair with the level's times of day by position, while unlocks and scores are
        // looked up by the entry's type, so both lists need the same order. With three entries and
        // two times of day, k = 2 is skipped before it would index past the end.
        if (k >= level->weathers.size()) {
            engine::Debug::LogWarning("MapController: " + std::string(enumName(currentMap)) +
                                      " has no time of day for entry " + std::to_string(k) +
                                      " of the panel; the entry is left as it is");
            continue;
        }
        LevelWeatherData& m = level->weathers[k];
        m.isUnlocked = data->isWeatherUnlockedForLevel(currentMap, entry.type);
        ScreenParts::setSprite(entry.image, m.sprite.path);
        if (m.isUnlocked) {
            // Takes off the grey material an earlier refresh set while the entry was locked;
            // without this a bought entry would stay grey.
            if (engine::Image* image = entry.image.get()) image->material.reset();
            show(entry.lockGO, false);
            ScreenParts::setSprite(entry.icon, weatherScoreSprite.path);
            ScreenParts::setText(entry.score, engine::Culture::groupedInt(data->getHighScore(
                                                  currentMap, entry.type, data->selectedLaneType())));
        } else {
            if (engine::Image* image = entry.image.get()) image->material = desaturatedLevelMaterial;
            show(entry.lockGO, true);
            ScreenParts::setSprite(entry.icon, weatherCoinSprite.path);
            ScreenParts::setText(entry.score, engine::Culture::groupedInt(m.price));
        }
        engine::GameObject* g = entry.containerGO.get();
        engine::Toggle* toggle = g ? g->GetComponent<engine::Toggle>() : nullptr;
        if (!toggle) continue;
        // The next and buy buttons serve the whole panel, so only the selected entry sets them;
        // otherwise the last entry would decide.
        if (entry.type == selected) {
            toggle->setIsOn(true);
            show(weatherNextButton, m.isUnlocked);
            show(weatherBuyButton, !m.isUnlocked);
        } else {
            toggle->setIsOn(false);
        }
    }
}

void MapController::buttonWeatherClicked(engine::Toggle* toggle) {
    if (!toggle || !toggle->isOn()) return;
    playMenuSound(AudioType::UI_CLICK);
    const std::optional<WeatherType> type = weatherTypeFromName(toggle->gameObject()->name);
    if (!type) {
        engine::Debug::LogWarning("MapController: the time-of-day toggle '" + toggle->gameObject()->name +
                                  "' names no time of day");
        return;
    }
    // Recorded before the lock check, because buttonBuyWeather needs the type of a locked entry
    // too.
    ApplicationData::currentWeatherType = *type;
    LevelWeatherData* m = weatherForLevel(*type);
    if (!m) {
        engine::Debug::LogWarning("MapController: " + std::string(enumName(currentMap)) + " has no " +
                                  std::string(enumName(*type)) + "; the selection stays");
        show(weatherNextButton, false);
        show(weatherBuyButton, false);
        return;
    }
    if (m->isUnlocked) {
        DataController::instance()->setSelectedWeatherForLevel(currentMap, *type);
        show(weatherNextButton, true);
        show(weatherBuyButton, false);
    } else {
        show(weatherNextButton, false);
        show(weatherBuyButton, true);
    }
}

void MapController::buttonBuyWeather() {
    LevelWeatherData* m = weatherForLevel(ApplicationData::currentWeatherType);
    if (!m) {
        engine::Debug::LogWarning("MapController: " + std::string(enumName(currentMap)) + " has no " +
                                  std::string(enumName(ApplicationData::currentWeatherType)) + " to buy");
        return;
    }
    DataController* data = DataController::instance();
    // A balance equal to the price is enough: 500 coins buy an item priced 500.
    if (data->coins() >= m->price) {
        data->removeCoins(m->price, CoinTransactionType::LEVELPURCHASE);
        data->unlockWeatherForLevel(currentMap, m->type);
        data->setSelectedWeatherForLevel(currentMap, ApplicationData::currentWeatherType);
        // Has to follow the unlock and the selection, since the refresh reads both again to remove
        // the lock and swap the buy button for the next button.
        updateWeathers();
        playMenuSound(AudioType::UI_PURCHASE);
        return;
    }
    MapShell::askForCoins("notenoughcoinsforitem");
}
