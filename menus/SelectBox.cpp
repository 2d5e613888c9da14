/*
 * Builds a drop-down list from a row template and runs it from the opening tap to the picked
 * value. SelectBox::setUp makes one row per option and gives it a back reference; a tap on a row
 * goes through SelectBoxOption::clicked to optionSelected, which closes the list, stores the
 * value, rewrites the label and raises eventListener. setValue takes the same path, so a pick made
 * by code is reported like a tap. SelectBoxContents adds up the row heights and hands a changed
 * total to the box, which caps the visible list at maxHeight.
 */
#include "menus/SelectBox.h"

#include <algorithm>
#include <utility>

#include "core/GetChild.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/UI.h"

VANTORIA_REGISTER_COMPONENT(SelectBoxContents);
VANTORIA_REGISTER_COMPONENT(SelectBoxOption);
VANTORIA_REGISTER_COMPONENT(SelectBox);

namespace {
// The canvas the widget is drawn in, so the open list lies above everything of that interface.
engine::GameObject* uiRootOf(engine::GameObject* g) {
    // The search starts at the parent, so a canvas on the object itself is passed over. With no
    // canvas above, the topmost ancestor serves; a null object gives null.
    engine::GameObject* top = g;
    for (engine::GameObject* p = g ? g->parent() : nullptr; p; p = p->parent()) {
        if (p->GetComponent<engine::Canvas>()) return p;
        top = p;
    }
    return top;
}

void setShown(engine::Component* c, bool shown) {
    if (c && c->gameObject()) c->gameObject()->SetActive(shown);
}

// A negative preferred height counts as not set: a row with -1 there and a sizeDelta.y of 60
// counts as 60, while a preferred height of 0 is taken as it is.
float rowHeight(const engine::GameObject& row) {
    if (const auto* le = row.GetComponent<engine::LayoutElement>(); le && le->preferredHeight >= 0)
        return le->preferredHeight;
    if (const auto* rt = row.GetComponent<engine::RectTransform>()) return rt->sizeDelta.y;
    return 0;
}
}  // namespace

void SelectBoxBase::readCommonFields(engine::FieldReader& r) {
    r.read("maxHeight", maxHeight);
    r.read("value", value);
    r.read("label", label);
    r.read("bg", bg);
    r.read("list", list);
    r.read("listContents", listContents);
    r.read("listItem", listItem);
}

void SelectBoxBase::awake() {
    if (auto* b = GetComponent<engine::Button>()) b->onClick.add(this, &SelectBoxBase::tap);
    if (engine::RectTransform* catcher = bg.get())
        if (auto* b = catcher->GetComponent<engine::Button>()) b->onClick.add(this, &SelectBoxBase::close);
}

// Once opened, the catcher hangs under the interface root instead of the widget and can outlive
// it, so its button must drop this listener too.
void SelectBoxBase::onDestroy() {
    if (auto* b = GetComponent<engine::Button>()) b->onClick.removeAll(this);
    if (engine::RectTransform* catcher = bg.get())
        if (auto* b = catcher->GetComponent<engine::Button>()) b->onClick.removeAll(this);
}

void SelectBoxBase::tap() {
    if (isOpen_) close();
    else open();
}

void SelectBoxBase::open() {
    engine::RectTransform* catcher = bg.get();
    engine::RectTransform* shownList = list.get();
    if (!catcher || !shownList) {
        engine::Debug::LogWarning("SelectBox '" + name() + "' has no list or background to open");
        return;
    }
    engine::GameObject* root = uiRootOf(gameObject());
    // The catcher is moved before the list, so that the list is the later sibling and lies in
    // front of it.
    catcher->gameObject()->setParent(root, true);
    catcher->anchorMin = {0, 0};
    catcher->anchorMax = {1, 1};
    // Offsets (0, 0) and (1, 1) from the stretched anchors.
    catcher->sizeDelta = {1, 1};
    // With a centred pivot the edges come to 0.5 - 1 * 0.5 = 0 and 0.5 + 1 * 0.5 = 1.
    catcher->anchoredPosition = {0.5f, 0.5f};
    shownList->gameObject()->setParent(root, true);
    isOpen_ = true;
    shownList->gameObject()->SetActive(true);
    catcher->gameObject()->SetActive(true);
    // Measured at once, so rows changed while the list was hidden count before the next
    // lateUpdate.
    if (SelectBoxContents* contents = listContents.get()) contents->refit();
}

void SelectBoxBase::close() {
    isOpen_ = false;
    hideList();
}

void SelectBoxBase::hideList() {
    setShown(list.get(), false);
    setShown(bg.get(), false);
}

// Only the visible list is capped: at the default maxHeight, ten rows of 60 make contents 600 tall
// in a list of 400, while five rows give 300 for both.
void SelectBoxBase::contentsResized(float height) {
    if (engine::RectTransform* shownList = list.get()) shownList->sizeDelta.y = std::min(height, maxHeight);
}

engine::GameObject* SelectBoxBase::addItem() {
    engine::GameObject* item = listItem.get();
    SelectBoxContents* contents = listContents.get();
    if (!item || !contents) {
        engine::Debug::LogError("SelectBox '" + name() + "' has no option template or contents");
        return nullptr;
    }
    engine::GameObject* copy = engine::Instantiate(item, contents->gameObject());
    // setUp switches the template off, so the copy has to be switched on.
    if (copy) copy->SetActive(true);
    return copy;
}

void SelectBoxContents::readFields(engine::FieldReader& r) { r.read("parentSelectBox", parentSelectBox); }

void SelectBoxContents::refit() {
    float height = 0;
    // Rows destroyed by setOptions can still be among the children and must not add to the height.
    for (const auto& row : gameObject()->children())
        if (row->activeSelf() && !row->isDestroyed()) height += rowHeight(*row);
    // height_ starts at -1, so the first measurement gets through even for an empty list of height
    // 0; after that the sizes are touched only when the sum changes.
    if (height == height_) return;
    height_ = height;
    if (auto* rt = GetComponent<engine::RectTransform>()) rt->sizeDelta.y = height;
    if (SelectBoxBase* box = parentSelectBox.get()) box->contentsResized(height);
}

void SelectBoxContents::lateUpdate() { refit(); }

void SelectBoxOption::readFields(engine::FieldReader& r) {
    r.read("parentSelectBox", parentSelectBox);
    r.read("value", value);
}

void SelectBoxOption::awake() {
    if (auto* b = GetComponent<engine::Button>()) b->onClick.add(this, &SelectBoxOption::clicked);
}

void SelectBoxOption::onDestroy() {
    if (auto* b = GetComponent<engine::Button>()) b->onClick.removeAll(this);
}

void SelectBoxOption::clicked() {
    if (SelectBox* box = parentSelectBox.get()) box->optionSelected(this);
}

void SelectBox::readFields(engine::FieldReader& r) {
    readCommonFields(r);
    r.read("options", options);
    r.read("localizationPrefix", localizationPrefix);
}

void SelectBox::awake() {
    SelectBoxBase::awake();
    setUp();
}

void SelectBox::onEnable() { engine::Localization::changed().add(this, &SelectBox::languageChanged); }

void SelectBox::onDisable() { engine::Localization::changed().removeAll(this); }

std::string SelectBox::shownText(const std::string& option) const {
    if (localizationPrefix.empty()) return option;
    return engine::Localization::translate(localizationPrefix + "_" + option);
}

// Runs once per option list, whoever comes first: awake, setValue or setOptions. The box can thus
// be used before it has woken, and the later awake leaves the rows alone.
void SelectBox::setUp() {
    if (built_) return;
    built_ = true;
    if (engine::GameObject* item = listItem.get()) item->SetActive(false);
    for (const std::string& option : options) {
        engine::GameObject* row = addItem();
        // A missing template or contents would fail for the remaining options too, so the first
        // failure ends the loop.
        if (!row) break;
        if (engine::Text* text = GetChild::Text(row, "label")) text->text = shownText(option);
        auto* record = row->GetComponent<SelectBoxOption>();
        if (!record) record = row->AddComponent<SelectBoxOption>();
        record->parentSelectBox.reset(this);
        record->value = option;
        selectBoxOptions.emplace_back(record);
        // When value is not among the options, currentOption stays empty and the next pick is
        // reported whatever it is.
        if (option == value) currentOption.reset(record);
    }
    // Without a prefix the label keeps the text it already has.
    if (!localizationPrefix.empty())
        if (engine::Text* shown = label.get(); shown && currentOption) shown->text = shownText(currentOption->value);
    hideList();
    if (SelectBoxContents* contents = listContents.get()) contents->refit();
}

void SelectBox::setValue(const std::string& newValue) {
    setUp();
    for (const auto& option : selectBoxOptions)
        if (SelectBoxOption* o = option.get(); o && o->value == newValue) {
            optionSelected(o);
            return;
        }
    engine::Debug::LogWarning("SelectBox '" + name() + "' has no option '" + newValue + "'");
}

void SelectBox::setOptions(std::vector<std::string> newOptions) {
    setUp();
    if (isOpen()) close();
    for (const auto& option : selectBoxOptions)
        if (SelectBoxOption* o = option.get()) engine::Destroy(o->gameObject());
    selectBoxOptions.clear();
    currentOption.reset();
    options = std::move(newOptions);
    // Clearing the flag lets setUp build again. value was not touched, so a new row with the same
    // value becomes currentOption without an event.
    built_ = false;
    setUp();
}

void SelectBox::optionSelected(SelectBoxOption* option) {
    if (!option) return;
    // Closing comes before the comparison, so a tap on the current row still shuts the list but
    // raises nothing.
    if (isOpen()) close();
    if (SelectBoxOption* current = currentOption.get(); current && current->value == option->value) return;
    value = option->value;
    if (engine::Text* shown = label.get()) shown->text = shownText(value);
    // value and label are already new when the listeners run, while currentOption names the
    // previous row until they return.
    eventListener.raise(value);
    currentOption.reset(option);
}

// Only the texts are redone; value and currentOption stay, so a language change is not reported as
// a pick.
void SelectBox::languageChanged(const std::string&) {
    if (localizationPrefix.empty()) return;
    for (const auto& option : selectBoxOptions)
        if (SelectBoxOption* o = option.get())
            if (engine::Text* text = GetChild::Text(o->gameObject(), "label")) text->text = shownText(o->value);
    if (engine::Text* shown = label.get(); shown && currentOption) shown->text = shownText(currentOption->value);
}
