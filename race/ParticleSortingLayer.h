#pragma once
#include <cstdint>

#include "platform/Object.h"

// Sets the render queue of its renderer's shared material, so every effect sharing it sorts alike.
class ParticleSortingLayer final : public engine::Component {
public:
    int32_t renderQueue = 3000;

    void readFields(engine::FieldReader& r) override;
    void start() override;
};
