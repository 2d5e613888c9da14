#pragma once
#include <cstdint>
#include <string>

#include "platform/Math.h"
#include "platform/Object.h"

// A paint, decal or tyre set that a bike offers. The catalogue gives the price; the index is
// the item's position in the bike's array of its kind, set when the catalogue is numbered.
class GarageItem {
public:
    int32_t price = 0;  // coins; 0 or less is free
    int32_t index = 0;
    // Filled by the garage when it builds its list: the cell's selection mark and the cell.
    engine::Handle<engine::GameObject> selected;
    engine::Handle<engine::GameObject> cell;

    virtual ~GarageItem() = default;
    // The kind text of the owned-items key "carItems_" + model + "_" + type.
    virtual std::string type() const = 0;

protected:
    GarageItem() = default;
    GarageItem(const GarageItem&) = default;
    GarageItem& operator=(const GarageItem&) = default;
    template <class Self, class V>
    static void baseFields(Self& s, V& v) {
        v("price", s.price);
        v("index", s.index);
    }
};

class CarColor final : public GarageItem {
public:
    engine::Color mainColor = engine::Color::black();
    engine::Color specColor = engine::Color::white();
    float reflection = 1;

    std::string type() const override { return "color"; }
    template <class Self, class V>
    static void fields(Self& s, V& v) {
        baseFields(s, v);
        v("mainColor", s.mainColor);
        v("specColor", s.specColor);
        v("reflection", s.reflection);
    }
};

class CarDecal final : public GarageItem {
public:
    // The picture is "Decals/" + folder + "/decal"; "0" means no decal.
    std::string folder;
    engine::Color color = engine::Color::white();

    static constexpr const char* kNoDecal = "0";
    bool isNone() const { return folder == kNoDecal; }
    std::string decalPath() const { return "Decals/" + folder + "/decal"; }
    std::string iconPath() const { return "Decals/" + folder + "/icon"; }

    std::string type() const override { return "decal"; }
    template <class Self, class V>
    static void fields(Self& s, V& v) {
        baseFields(s, v);
        v("folder", s.folder);
        v("color", s.color);
    }
};

class CarTire final : public GarageItem {
public:
    engine::Color mainColor = engine::Color::black();
    engine::Color specColor = engine::Color::white();
    float reflection = 1;

    std::string type() const override { return "tire"; }
    template <class Self, class V>
    static void fields(Self& s, V& v) {
        baseFields(s, v);
        v("mainColor", s.mainColor);
        v("specColor", s.specColor);
        v("reflection", s.reflection);
    }
};
