#pragma once
#include <cstdint>
#include <vector>

#include "core/Enums.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

// One time of day of a map: what it costs to open there and its picture. isUnlocked is a
// working copy of the stored state, rewritten whenever the panel is rebuilt.
struct LevelWeatherData {
    WeatherType type = WeatherType::Day;
    int32_t price = 0;
    int32_t level = 0;
    engine::ResourcePath sprite;
    bool isUnlocked = false;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("type", s.type);
        v("price", s.price);
        v("level", s.level);
        v("sprite", s.sprite);
    }
};

// One map of the map screen: the container of its race and room points (named after the map),
// its pictures, its times of day and the width of its picture in layout units.
struct LevelData {
    LevelType type = LevelType::Village;
    engine::Handle<engine::GameObject> racePoints;
    engine::ResourcePath mapSprite;
    engine::ResourcePath mapBossBgSprite;
    std::vector<LevelWeatherData> weathers;
    int32_t mapBackgroundLength = 0;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("type", s.type);
        v("racePoints", s.racePoints);
        v("mapSprite", s.mapSprite);
        v("mapBossBgSprite", s.mapBossBgSprite);
        v("weathers", s.weathers);
        v("mapBackgroundLength", s.mapBackgroundLength);
    }
};

// One entry of the time-of-day panel; entry k describes the same time of day as entry k of the
// shown map's weathers. The entry's toggle is named after its time of day.
struct WeatherUI {
    WeatherType type = WeatherType::Day;
    engine::Handle<engine::GameObject> containerGO;
    engine::Handle<engine::Image> image;
    engine::Handle<engine::Image> icon;
    engine::Handle<engine::Text> score;
    engine::Handle<engine::GameObject> lockGO;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("type", s.type);
        v("containerGO", s.containerGO);
        v("image", s.image);
        v("icon", s.icon);
        v("score", s.score);
        v("lockGO", s.lockGO);
    }
};
