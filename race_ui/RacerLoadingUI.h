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

    void readFields(engine::FieldReader& r) {
        r.read("container", container);
        r.read("name", name);
        r.read("stars", stars);
        r.read("level", level);
        r.read("photo", photo);
        r.read("flag", flag);
        r.read("car", car);
        r.read("pr", pr);
    }
};
