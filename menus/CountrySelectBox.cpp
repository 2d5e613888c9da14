/*
 * Fills a drop-down list with one row per country and keeps the chosen country code in step with
 * the shown name and flag. The rows are made once, by the first onEnable or by an earlier
 * setValue; later enables retranslate them and pick the current value again. A tap on a row and a
 * call to setValue both end in optionSelected, which updates the display and then tells the
 * listeners. The country table comes from the application object, without which no rows are made.
 */
#include "menus/CountrySelectBox.h"

#include "core/ApplicationData.h"
#include "core/GetChild.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/UI.h"

VANTORIA_REGISTER_COMPONENT(CountrySelectBoxContents);
VANTORIA_REGISTER_COMPONENT(CountrySelectBoxOption);
VANTORIA_REGISTER_COMPONENT(CountrySelectBox);

void CountrySelectBoxOption::readFields(engine::FieldReader& r) {
    r.read("parentSelectBox", parentSelectBox);
    r.read("value", value);
}

void CountrySelectBoxOption::awake() {
    if (auto* b = GetComponent<engine::Button>()) b->onClick.add(this, &CountrySelectBoxOption::clicked);
}

void CountrySelectBoxOption::onDestroy() {
    if (auto* b = GetComponent<engine::Button>()) b->onClick.removeAll(this);
}

void CountrySelectBoxOption::clicked() {
    if (CountrySelectBox* box = parentSelectBox.get()) box->optionSelected(this);
}

void CountrySelectBox::readFields(engine::FieldReader& r) {
    readCommonFields(r);
    r.read("flag", flag);
}

const CountryData* CountrySelectBox::getCountryDataFromCode(const std::string& code) {
    const ApplicationData* app = ApplicationData::instance();
    return app ? app->getCountryFromCode(code) : nullptr;
}

// The first enable only builds, so it raises no event. A later enable goes through setValue, which
// closes an open list and raises the event again even when the value has not changed.
void CountrySelectBox::onEnable() {
    if (!built_) {
        build();
        return;
    }
    for (const auto& option : selectBoxOptions)
        if (CountrySelectBoxOption* o = option.get()) {
            if (engine::Text* text = GetChild::Text(o->gameObject(), "label"))
                text->text = engine::Localization::translate(o->value);
            if (o->value == value) currentOption.reset(o);
        }
    setValue(value);
}

void CountrySelectBox::build() {
    built_ = true;
    if (engine::GameObject* item = listItem.get()) item->SetActive(false);
    const ApplicationData* app = ApplicationData::instance();
    if (!app) {
        engine::Debug::LogWarning("CountrySelectBox: no application object, so no countries to list");
    } else {
        for (const CountryData& country : app->countries) {
            engine::GameObject* row = addItem();
            if (!row) break;
            if (engine::Text* text = GetChild::Text(row, "label")) text->text = engine::Localization::translate(country.code);
            if (engine::Image* picture = GetChild::Image(row, "flag")) picture->sprite.path = country.flag;
            auto* record = row->GetComponent<CountrySelectBoxOption>();
            if (!record) record = row->AddComponent<CountrySelectBoxOption>();
            record->parentSelectBox.reset(this);
            record->value = country.code;
            selectBoxOptions.emplace_back(record);
            if (country.code == value) currentOption.reset(record);
        }
    }
    hideList();
    if (SelectBoxContents* contents = listContents.get()) contents->refit();
}

// Rows are searched in table order, so of two with the same code the first wins. An unknown code
// leaves the value and the display as they were; an empty one does so without a warning.
void CountrySelectBox::setValue(const std::string& code) {
    if (!built_) build();
    for (const auto& option : selectBoxOptions)
        if (CountrySelectBoxOption* o = option.get(); o && o->value == code) {
            optionSelected(o);
            return;
        }
    if (!code.empty()) engine::Debug::LogWarning("CountrySelectBox has no country '" + code + "'");
}

void CountrySelectBox::optionSelected(CountrySelectBoxOption* option) {
    if (!option) return;
    if (isOpen()) close();
    value = option->value;
    if (engine::Text* shown = label.get()) shown->text = engine::Localization::translate(value);
    if (engine::Image* shownFlag = flag.get())
        if (const CountryData* country = getCountryDataFromCode(value)) shownFlag->sprite.path = country->flag;
    // Listeners run with the value, name and flag already new, but with currentOption still at the
    // previous row.
    eventListener.raise(value);
    currentOption.reset(option);
}
