#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// What a cloud restore keeps of the player's store although the snapshot does not carry it:
// each bike's upgrades and bought paints, decals and tyres, the bought times of day, the ad-free
// flag, the bought products, the settings and the install time. A value is taken only when it
// is stored, and put back as it was, so nothing absent appears and no default is frozen.
class PaidForValues {
public:
    // Reads them from the current store, for the bikes of the loaded catalogue.
    static PaidForValues take();
    void putBack() const;

private:
    using Value = std::variant<int32_t, float, bool, std::string, std::vector<int32_t>>;
    struct Entry {
        std::string key;
        Value value;
    };
    void takeInt(const std::string& key);
    void takeFloat(const std::string& key);
    void takeBool(const std::string& key);
    void takeText(const std::string& key);
    void takeList(const std::string& key);

    std::vector<Entry> entries_;
};
