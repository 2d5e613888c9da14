/*
 * Packs a ride into bytes and reads it back as two kinds of stream: position samples of five
 * floats, and event records of one fixed length whose first byte names the type. Writing goes from
 * the object's Serialize to SerializeAll, which joins the pieces without separators. Reading runs
 * check over the whole stream first and builds objects only if every piece passes, so one bad
 * piece rejects the stream. Reading a single event instead skips it with a warning and returns
 * null.
 */
#include "online/IngameData.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/Log.h"

namespace {

// The lowest byte goes first whatever the machine's own byte order, so 0x01020304 is stored as 04
// 03 02 01. getU32 must mirror this.
void putU32(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
    at[2] = static_cast<uint8_t>(v >> 16);
    at[3] = static_cast<uint8_t>(v >> 24);
}
uint32_t getU32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}
// The float's bit pattern is kept exactly. Going byte by byte also lets a value sit at an odd
// offset, as the event time does at byte 1.
void putFloat(uint8_t* at, float v) { putU32(at, std::bit_cast<uint32_t>(v)); }
float getFloat(const uint8_t* at) { return std::bit_cast<float>(getU32(at)); }
void putInt(uint8_t* at, int32_t v) { putU32(at, static_cast<uint32_t>(v)); }
int32_t getInt(const uint8_t* at) { return static_cast<int32_t>(getU32(at)); }

// The range tests below rely on NONE being the highest side. A side numbered above it would be
// refused in a stream.
constexpr uint8_t kLastCollisionType = static_cast<uint8_t>(CollisionType::NONE);

// Why one record cannot be read; nothing when it can.
std::optional<std::string> recordProblem(const uint8_t* record) {
    const uint8_t type = record[0];
    // CRASH must stay the lowest type number and LIFT the highest for this test to hold. A new
    // type also needs a case in build.
    if (type < IngameData::CRASH || type > IngameData::LIFT) return "unknown record type " + std::to_string(type);
    if (!std::isfinite(getFloat(record + 1))) return "time is not a finite number";
    // Byte 9 holds a side only in a crash record, so the other types are not tested for it.
    if (type == IngameData::CRASH && record[9] > kLastCollisionType)
        return "collision side " + std::to_string(record[9]) + " is out of range";
    return std::nullopt;
}

std::shared_ptr<IngameData> build(const IngameData::Bytes& bytes) {
    switch (bytes[0]) {
        case IngameData::CRASH: return std::make_shared<IngameDataCrash>(bytes);
        case IngameData::MULTIPLIER: return std::make_shared<IngameDataMultiplierChanged>(bytes);
        case IngameData::FINISH: return std::make_shared<IngameDataFinished>(bytes);
        case IngameData::NITRO: return std::make_shared<IngameDataNitroChanged>(bytes);
        case IngameData::LIFT: return std::make_shared<IngameDataLiftChanged>(bytes);
        default: return nullptr;
    }
}

}  // namespace

// The offsets must match Serialize: time at 0, the two positions at 4 and 8, rotation at 12 and
// score at 16. Nothing is validated here; DeserializeAll runs check beforehand.
CarPositionData::CarPositionData(const std::array<uint8_t, LENGTH>& bytes)
    : Time(getFloat(&bytes[0])),
      PosX(getFloat(&bytes[4])),
      PosZ(getFloat(&bytes[8])),
      RotationX(getFloat(&bytes[12])),
      Score(getFloat(&bytes[16])) {}

std::array<uint8_t, CarPositionData::LENGTH> CarPositionData::Serialize() const {
    std::array<uint8_t, LENGTH> out{};
    putFloat(&out[0], Time);
    putFloat(&out[4], PosX);
    putFloat(&out[8], PosZ);
    putFloat(&out[12], RotationX);
    putFloat(&out[16], Score);
    return out;
}

bool CarPositionData::isFinite() const {
    return std::isfinite(Time) && std::isfinite(PosX) && std::isfinite(PosZ) && std::isfinite(RotationX) &&
           std::isfinite(Score);
}

// Takes samples already flattened into one list, each in the field order of Serialize. The result
// then has the same layout as SerializeAll gives.
std::vector<uint8_t> CarPositionData::SerializeFloats(const std::vector<float>& floats) {
    constexpr size_t perSample = LENGTH / sizeof(float);
    // Rounds down to whole samples. With five floats to a sample, 13 values give 13 - 3 = 10, so
    // two samples are written and three values dropped. A partial sample would make check refuse
    // the whole stream.
    const size_t whole = floats.size() - floats.size() % perSample;
    if (whole != floats.size())
        engine::Debug::LogWarning("Ride positions: " + std::to_string(floats.size() - whole) +
                                  " values of an unfinished sample were left out");
    std::vector<uint8_t> out(whole * sizeof(float));
    for (size_t i = 0; i < whole; ++i) putFloat(&out[i * sizeof(float)], floats[i]);
    return out;
}

std::vector<uint8_t> CarPositionData::SerializeAll(const std::vector<CarPositionData>& samples) {
    std::vector<uint8_t> out;
    out.reserve(samples.size() * LENGTH);
    for (const CarPositionData& s : samples) {
        auto bytes = s.Serialize();
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// Returns the first problem found, or nothing when the stream can be read. An empty stream passes
// and gives an empty list. The length is tested first, so the loops never read past the end.
std::optional<std::string> CarPositionData::check(std::span<const uint8_t> stream) {
    if (stream.size() % LENGTH != 0)
        return std::to_string(stream.size()) + " bytes are not a whole number of " + std::to_string(LENGTH) +
               "-byte samples";
    for (size_t at = 0; at < stream.size(); at += LENGTH)
        for (size_t f = 0; f < LENGTH; f += sizeof(float))
            if (!std::isfinite(getFloat(&stream[at + f])))
                return "sample " + std::to_string(at / LENGTH) + " holds a value that is not a finite number";
    return std::nullopt;
}

std::optional<std::vector<CarPositionData>> CarPositionData::DeserializeAll(std::span<const uint8_t> stream) {
    if (auto problem = check(stream)) {
        engine::Debug::LogError("Ride positions rejected: " + *problem);
        return std::nullopt;
    }
    std::vector<CarPositionData> out;
    out.reserve(stream.size() / LENGTH);
    std::array<uint8_t, LENGTH> sample{};
    for (size_t at = 0; at < stream.size(); at += LENGTH) {
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), LENGTH, sample.begin());
        out.emplace_back(sample);
    }
    return out;
}

// Writes the part shared by all events: the type in byte 0 and the time in bytes 1 to 4. The rest
// starts as zero, so bytes a type does not use are the same each time.
IngameData::Bytes IngameData::header() const {
    Bytes out{};
    out[0] = DataType;
    putFloat(&out[1], Time);
    return out;
}

std::shared_ptr<IngameData> IngameData::Deserialize(const Bytes& bytes) {
    if (auto problem = recordProblem(bytes.data())) {
        engine::Debug::LogWarning("Ride event skipped: " + *problem);
        return nullptr;
    }
    return build(bytes);
}

// The length must match exactly, since the copy below fills a fixed array and would overrun it
// with a longer input.
std::shared_ptr<IngameData> IngameData::Deserialize(std::span<const uint8_t> bytes) {
    if (bytes.size() != LENGTH) {
        engine::Debug::LogWarning("Ride event skipped: " + std::to_string(bytes.size()) + " bytes instead of " +
                                  std::to_string(LENGTH));
        return nullptr;
    }
    Bytes record{};
    std::copy(bytes.begin(), bytes.end(), record.begin());
    return Deserialize(record);
}

std::vector<uint8_t> IngameData::SerializeAll(const std::vector<std::shared_ptr<IngameData>>& records) {
    std::vector<uint8_t> out;
    // Room for every entry is an upper bound, as empty entries add no bytes.
    out.reserve(records.size() * LENGTH);
    for (const auto& r : records) {
        // A hole in the list must not shift every later record out of place.
        if (!r) {
            engine::Debug::LogWarning("Ride events: an empty entry was left out");
            continue;
        }
        Bytes bytes = r->Serialize();
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

std::optional<std::string> IngameData::check(std::span<const uint8_t> stream) {
    if (stream.size() % LENGTH != 0)
        return std::to_string(stream.size()) + " bytes are not a whole number of " + std::to_string(LENGTH) +
               "-byte records";
    // Records are counted from 0 in the message, so a fault in the first one is reported as record
    // 0.
    for (size_t at = 0; at < stream.size(); at += LENGTH)
        if (auto problem = recordProblem(&stream[at])) return "record " + std::to_string(at / LENGTH) + ": " + *problem;
    return std::nullopt;
}

std::optional<std::vector<std::shared_ptr<IngameData>>> IngameData::DeserializeAll(std::span<const uint8_t> stream) {
    if (auto problem = check(stream)) {
        engine::Debug::LogError("Ride events rejected: " + *problem);
        return std::nullopt;
    }
    std::vector<std::shared_ptr<IngameData>> out;
    out.reserve(stream.size() / LENGTH);
    Bytes record{};
    for (size_t at = 0; at < stream.size(); at += LENGTH) {
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), LENGTH, record.begin());
        // The type byte was already tested by check, so build is used directly and the record is
        // not examined twice.
        out.push_back(build(record));
    }
    return out;
}

IngameDataCrash::IngameDataCrash(float time, int32_t aiIndex, ::CollisionType collisionType, bool carCrashed)
    : IngameData(CRASH, time), AIIndex(aiIndex), CollisionType(collisionType), CarCrashed(carCrashed) {}

// Reads the index from bytes 5 to 8, the side from byte 9 and the crash mark from byte 10. This
// constructor can be called without recordProblem, so an out-of-range side becomes NONE here. Only
// the value 1 counts as crashed.
IngameDataCrash::IngameDataCrash(const Bytes& bytes)
    : IngameData(CRASH, getFloat(&bytes[1])),
      AIIndex(getInt(&bytes[5])),
      CollisionType(bytes[9] <= kLastCollisionType ? static_cast<::CollisionType>(bytes[9]) : ::CollisionType::NONE),
      CarCrashed(bytes[10] == 1) {}

IngameData::Bytes IngameDataCrash::Serialize() const {
    Bytes out = header();
    putInt(&out[5], AIIndex);
    out[9] = static_cast<uint8_t>(CollisionType);
    out[10] = CarCrashed ? 1 : 0;
    return out;
}

IngameDataMultiplierChanged::IngameDataMultiplierChanged(float time, int32_t multiplier)
    : IngameData(MULTIPLIER, time), Multiplier(multiplier) {}

// The multiplier takes bytes 5 to 8, the same place as the crash record's index; the type byte
// tells which of the two it is.
IngameDataMultiplierChanged::IngameDataMultiplierChanged(const Bytes& bytes)
    : IngameData(MULTIPLIER, getFloat(&bytes[1])), Multiplier(getInt(&bytes[5])) {}

IngameData::Bytes IngameDataMultiplierChanged::Serialize() const {
    Bytes out = header();
    putInt(&out[5], Multiplier);
    return out;
}

IngameDataFinished::IngameDataFinished(float time) : IngameData(FINISH, time) {}

IngameDataFinished::IngameDataFinished(const Bytes& bytes) : IngameData(FINISH, getFloat(&bytes[1])) {}

// A finish carries nothing beyond its type and time, so the header is the whole record.
IngameData::Bytes IngameDataFinished::Serialize() const { return header(); }

IngameDataNitroChanged::IngameDataNitroChanged(float time, bool newOn) : IngameData(NITRO, time), isOn(newOn) {}

// Any value but zero in byte 5 reads as on, while Serialize writes just 0 or 1.
IngameDataNitroChanged::IngameDataNitroChanged(const Bytes& bytes)
    : IngameData(NITRO, getFloat(&bytes[1])), isOn(bytes[5] != 0) {}

IngameData::Bytes IngameDataNitroChanged::Serialize() const {
    Bytes out = header();
    out[5] = isOn ? 1 : 0;
    return out;
}

IngameDataLiftChanged::IngameDataLiftChanged(float time, bool newOn) : IngameData(LIFT, time), isOn(newOn) {}

// The layout equals the nitro record's, so the type byte alone tells the two apart.
IngameDataLiftChanged::IngameDataLiftChanged(const Bytes& bytes)
    : IngameData(LIFT, getFloat(&bytes[1])), isOn(bytes[5] != 0) {}

IngameData::Bytes IngameDataLiftChanged::Serialize() const {
    Bytes out = header();
    out[5] = isOn ? 1 : 0;
    return out;
}
