#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Enums.h"

// The two byte streams of an online ride. Every number is little-endian whatever the host is:
// floats are IEEE-754 32-bit, integers 32-bit two's complement, truth values one byte.

// One position sample, 20 bytes: Time, PosX, PosZ, RotationX, Score as float32 in that order.
struct CarPositionData {
    static constexpr size_t LENGTH = 20;

    float Time = 0;
    float PosX = 0;
    float PosZ = 0;  // total distance plus z
    float RotationX = 0;
    float Score = 0;

    CarPositionData() = default;
    CarPositionData(float time, float posX, float posZ, float rotationX, float score)
        : Time(time), PosX(posX), PosZ(posZ), RotationX(rotationX), Score(score) {}
    explicit CarPositionData(const std::array<uint8_t, LENGTH>& bytes);

    std::shared_ptr<CarPositionData> Clone() const { return std::make_shared<CarPositionData>(*this); }
    std::array<uint8_t, LENGTH> Serialize() const;
    bool isFinite() const;

    bool operator==(const CarPositionData&) const = default;

    // The race controller's list holds five floats per sample; the stream is each float in list
    // order. A trailing partial sample is dropped with a warning so the stream stays whole.
    static std::vector<uint8_t> SerializeFloats(const std::vector<float>& floats);
    static std::vector<uint8_t> SerializeAll(const std::vector<CarPositionData>& samples);
    // Why the stream cannot be read as whole finite samples; nothing when it can.
    static std::optional<std::string> check(std::span<const uint8_t> stream);
    // The whole stream or nothing: rejected streams produce no sample and one log line.
    static std::optional<std::vector<CarPositionData>> DeserializeAll(std::span<const uint8_t> stream);
};

// One event record, 11 bytes: byte 0 the type, bytes 1-4 Time, bytes 5-10 the payload of the
// type, zeros where the type has nothing.
struct IngameData {
    static constexpr size_t LENGTH = 11;
    static constexpr uint8_t CRASH = 1;
    static constexpr uint8_t MULTIPLIER = 2;
    static constexpr uint8_t FINISH = 3;
    static constexpr uint8_t NITRO = 4;
    static constexpr uint8_t LIFT = 5;
    using Bytes = std::array<uint8_t, LENGTH>;

    uint8_t DataType = 0;
    float Time = 0;

    virtual ~IngameData() = default;

    virtual Bytes Serialize() const = 0;
    // Type byte 1 to 5 gives the matching record; any other type, a collision side outside
    // the enum or a time that is not finite gives nothing (logged).
    static std::shared_ptr<IngameData> Deserialize(const Bytes& bytes);
    // Same, for bytes of unknown length: anything but 11 bytes gives nothing.
    static std::shared_ptr<IngameData> Deserialize(std::span<const uint8_t> bytes);

    // Record k fills bytes 11k to 11k+10.
    static std::vector<uint8_t> SerializeAll(const std::vector<std::shared_ptr<IngameData>>& records);
    // Why the stream is not whole known records; nothing when it is.
    static std::optional<std::string> check(std::span<const uint8_t> stream);
    // The whole stream or nothing: rejected streams produce no record and one log line.
    static std::optional<std::vector<std::shared_ptr<IngameData>>> DeserializeAll(std::span<const uint8_t> stream);

protected:
    IngameData(uint8_t type, float time) : DataType(type), Time(time) {}
    IngameData(const IngameData&) = default;
    IngameData& operator=(const IngameData&) = default;
    bool sameHeader(const IngameData& o) const { return DataType == o.DataType && Time == o.Time; }
    // Type byte and time; the payload is zero.
    Bytes header() const;
};

struct IngameDataCrash final : IngameData {
    int32_t AIIndex = 0;
    ::CollisionType CollisionType = ::CollisionType::NONE;
    bool CarCrashed = false;

    IngameDataCrash(float time, int32_t aiIndex, ::CollisionType collisionType, bool carCrashed);
    // Byte 0 is not read again. A side byte outside the enum reads as NONE; Deserialize
    // refuses such records before they get here.
    explicit IngameDataCrash(const Bytes& bytes);
    Bytes Serialize() const override;
    bool operator==(const IngameDataCrash& o) const {
        return sameHeader(o) && AIIndex == o.AIIndex && CollisionType == o.CollisionType && CarCrashed == o.CarCrashed;
    }
};

struct IngameDataMultiplierChanged final : IngameData {
    int32_t Multiplier = 0;

    IngameDataMultiplierChanged(float time, int32_t multiplier);
    explicit IngameDataMultiplierChanged(const Bytes& bytes);
    Bytes Serialize() const override;
    bool operator==(const IngameDataMultiplierChanged& o) const { return sameHeader(o) && Multiplier == o.Multiplier; }
};

struct IngameDataFinished final : IngameData {
    explicit IngameDataFinished(float time);
    explicit IngameDataFinished(const Bytes& bytes);
    Bytes Serialize() const override;
    bool operator==(const IngameDataFinished& o) const { return sameHeader(o); }
};

struct IngameDataNitroChanged final : IngameData {
    bool isOn = false;

    IngameDataNitroChanged(float time, bool newOn);
    explicit IngameDataNitroChanged(const Bytes& bytes);
    Bytes Serialize() const override;
    bool operator==(const IngameDataNitroChanged& o) const { return sameHeader(o) && isOn == o.isOn; }
};

struct IngameDataLiftChanged final : IngameData {
    bool isOn = false;

    IngameDataLiftChanged(float time, bool newOn);
    explicit IngameDataLiftChanged(const Bytes& bytes);
    Bytes Serialize() const override;
    bool operator==(const IngameDataLiftChanged& o) const { return sameHeader(o) && isOn == o.isOn; }
};
