/*
 * Groups the widget handles of one racer card and names them for a field visitor.
 */
#pragma once
#include "platform/Object.h"
#include "platform/Scene.h"
#include "platform/UI.h"

// One racer card of the versus loading screen, filled by that screen.
struct RacerLoadingUI {
    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::Text> name;
    engine::Handle<engine::Image> stars;
    engine::Handle<engine::Text> level;
    engine::Handle<engine::Image> photo;
    engine::Handle<engine::Image> flag;
    engine::Handle<engine::Image> car;
    engine::Handle<engine::Text> pr;

    // Self may be const or not, so one list serves both kinds of access; each string is the key
    // handed over with its handle.
    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("container", s.container);
        v("name", s.name);
        v("stars", s.stars);
        v("level", s.level);
        v("photo", s.photo);
        v("flag", s.flag);
        v("car", s.car);
        v("pr", s.pr);
    }
};
