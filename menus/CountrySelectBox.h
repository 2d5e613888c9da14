#pragma once
#include <string>
#include <vector>

#include "menus/SelectBox.h"

namespace engine {
class Image;
}
struct CountryData;
class CountrySelectBox;

class CountrySelectBoxContents final : public SelectBoxContents {};

// One row of the country box: a flag, the country's name and its code as the value.
class CountrySelectBoxOption final : public engine::Component {
public:
    engine::Handle<CountrySelectBox> parentSelectBox;
    std::string value;

    void clicked();
    void awake() override;
    void onDestroy() override;
    void readFields(engine::FieldReader& r) override;
};

// The country picker: one row per country of the application object's table, each with its
// flag and its name in the current language; the value is a country code. Unlike the text box
// it reports a pick of the country already shown.
class CountrySelectBox final : public SelectBoxBase {
public:
    engine::Handle<engine::Image> flag;
    engine::Handle<CountrySelectBoxOption> currentOption;
    std::vector<engine::Handle<CountrySelectBoxOption>> selectBoxOptions;

    // Picks the country with that code as if tapped; nothing when no row has it.
    void setValue(const std::string& code);
    void optionSelected(CountrySelectBoxOption* option);
    // The first country of the table with the code, or nothing.
    static const CountryData* getCountryDataFromCode(const std::string& code);

    void readFields(engine::FieldReader& r) override;
    void onEnable() override;

private:
    void build();
    bool built_ = false;
};
