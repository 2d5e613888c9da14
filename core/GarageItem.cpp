/*
 * Fills garage items from a field reader: each readFields takes price and index through readBase,
 * then its own fields by name.
 */
#include "core/GarageItem.h"

#include "platform/Scene.h"

void GarageItem::readBase(engine::FieldReader& r) {
    r.read("price", price);
    r.read("index", index);
}

void CarColor::readFields(engine::FieldReader& r) {
    readBase(r);
    r.read("mainColor", mainColor);
    r.read("specColor", specColor);
    r.read("reflection", reflection);
}

void CarDecal::readFields(engine::FieldReader& r) {
    readBase(r);
    // The text "0" here is what makes isNone() true.
    r.read("folder", folder);
    r.read("color", color);
}

void CarTire::readFields(engine::FieldReader& r) {
    readBase(r);
    r.read("mainColor", mainColor);
    r.read("specColor", specColor);
    r.read("reflection", reflection);
}
