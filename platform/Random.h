#pragma once
#include <cstdint>

namespace engine {

// xorshift128 with a fixed seeding rule, so every build lays out the same sequence from the
// same seed (both riders of an online race derive traffic from the match seed).
class RandomGenerator {
public:
    struct State {
        uint32_t s0, s1, s2, s3;
        bool operator==(const State&) const = default;
    };

    explicit RandomGenerator(uint32_t seed = 0) { initState(seed); }

    // Seeding expands the seed with a multiplicative congruential step.
    void initState(uint32_t seed) {
        s_.s0 = seed;
        s_.s1 = s_.s0 * 1812433253u + 1u;
        s_.s2 = s_.s1 * 1812433253u + 1u;
        s_.s3 = s_.s2 * 1812433253u + 1u;
    }
    State state() const { return s_; }
    void setState(const State& s) { s_ = s; }

    uint32_t nextUInt() {
        uint32_t t = s_.s0 ^ (s_.s0 << 11);
        s_.s0 = s_.s1;
        s_.s1 = s_.s2;
        s_.s2 = s_.s3;
        s_.s3 = s_.s3 ^ (s_.s3 >> 19) ^ t ^ (t >> 8);
        return s_.s3;
    }
    // [0, 1], both ends included.
    float value() { return static_cast<float>(nextUInt() & 0x7FFFFFu) / 8388607.0f; }
    // [min, max), upper bound excluded; answers min when the range is empty.
    int range(int min, int max) {
        if (max <= min) return min;
        uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
        return static_cast<int>(min + static_cast<int64_t>(nextUInt() % span));
    }
    // [min, max], both bounds included.
    float range(float min, float max) { return min + (max - min) * value(); }

private:
    State s_{};
};

// The one shared generator of the game.
class Random {
public:
    static RandomGenerator& shared() { return gen_; }
    static void InitState(uint32_t seed) { gen_.initState(seed); }
    static RandomGenerator::State state() { return gen_.state(); }
    static void setState(const RandomGenerator::State& s) { gen_.setState(s); }
    static float value() { return gen_.value(); }
    static int Range(int min, int max) { return gen_.range(min, max); }
    static float Range(float min, float max) { return gen_.range(min, max); }

private:
    static inline RandomGenerator gen_{0x5EEDu};
};

}  // namespace engine
