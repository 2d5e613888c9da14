#pragma once
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class GameObject;
class RectTransform;
class Text;
}  // namespace engine

class SelectBoxContents;

// What the text box and the country box share: a shown value, a list that opens as an overlay
// above the whole interface with a full-screen tap catcher behind it, and one listener told of
// each pick. Tapping the widget opens or closes the list; tapping outside it closes it.
class SelectBoxBase : public engine::Component {
public:
    float maxHeight = 400;
    std::string value;
    engine::Handle<engine::Text> label;
    engine::Handle<engine::RectTransform> bg;
    engine::Handle<engine::RectTransform> list;
    engine::Handle<SelectBoxContents> listContents;
    engine::Handle<engine::GameObject> listItem;
    engine::Event<const std::string&> eventListener;

    bool isOpen() const { return isOpen_; }
    // A tap on the widget.
    void tap();
    void close();
    // The contents now stand this tall; the list takes that height up to maxHeight.
    void contentsResized(float height);

    void awake() override;
    void onDestroy() override;

protected:
    void readCommonFields(engine::FieldReader& r);
    // A copy of the option template under the contents, shown.
    engine::GameObject* addItem();
    void hideList();

private:
    void open();
    bool isOpen_ = false;
};

// The list's contents: they stand as tall as their shown rows and tell the box when that changes.
class SelectBoxContents : public engine::Component {
public:
    engine::Handle<SelectBoxBase> parentSelectBox;

    // Measures the shown rows and passes a new height on to the box.
    void refit();
    void lateUpdate() override;
    void readFields(engine::FieldReader& r) override;

private:
    float height_ = -1;
};

class SelectBox;

// One row of a text box; a tap on it picks its value.
class SelectBoxOption : public engine::Component {
public:
    engine::Handle<SelectBox> parentSelectBox;
    std::string value;

    void clicked();
    void awake() override;
    void onDestroy() override;
    void readFields(engine::FieldReader& r) override;
};

// A drop-down list of text options. With a localization prefix each option shows the term
// prefix + "_" + option in the current language; without one it shows the option itself.
class SelectBox final : public SelectBoxBase {
public:
    std::vector<std::string> options;
    std::string localizationPrefix;
    engine::Handle<SelectBoxOption> currentOption;
    std::vector<engine::Handle<SelectBoxOption>> selectBoxOptions;

    // Picks the option with that value as if tapped; nothing when no option has it.
    void setValue(const std::string& newValue);
    // Puts these options in the list in place of the present ones and closes it; the shown
    // value is kept.
    void setOptions(std::vector<std::string> newOptions);
    void optionSelected(SelectBoxOption* option);
    // What an option of that value shows.
    std::string shownText(const std::string& option) const;

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    void setUp();
    void languageChanged(const std::string& code);
    bool built_ = false;
};
