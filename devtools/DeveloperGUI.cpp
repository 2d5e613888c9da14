/*
 * Runs an immediate-mode button GUI from one shared static state. A tap waits in presses until the
 * FrameEnd hook starts a pass, which moves it to inPass and calls onGUI on the enabled screens in
 * turn. Each button a screen asks for goes through record(), which claims a waiting tap with the
 * same label. The buttons gather in building and replace drawn as the pass ends, so readers
 * between passes see a finished list.
 */
#include "devtools/DeveloperGUI.h"

#include <algorithm>

#include "platform/Device.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace {
// cursorY is the distance from the area's top to the next layout button; it grows by 26 units (22
// + 4) with each one.
struct Area {
    GuiRect rect;
    float cursorY = 0;
};

struct GuiState {
    std::vector<engine::Handle<DeveloperScreen>> screens;
    std::vector<std::string> presses;  // waiting for the next pass
    std::vector<std::string> inPass;   // taps this pass can still take
    std::vector<GuiButton> drawn;
    std::vector<GuiButton> building;
    std::string currentScreen;
    engine::Vector2 scale{1, 1};
    std::vector<Area> areas;
};

// Built on first use, so the state is ready even for a call made during static initialisation.
GuiState& state() {
    static GuiState s;
    return s;
}

// Registers the pass and the reset during static initialisation, so no caller has to set the GUI
// up.
const bool kHooked = [] {
    engine::Engine::setHook(engine::Engine::Hook::FrameEnd, "DeveloperGUI", [] { DeveloperGUI::pass(); });
    engine::Engine::beforeReset().add([] { DeveloperGUI::reset(); });
    return true;
}();

// One tap answers one button: the matching entry is erased, so with two "LOAD" buttons and one
// tap, only the first drawn is pressed.
bool record(const GuiRect& rect, const std::string& label) {
    auto& s = state();
    GuiButton b{s.currentScreen, label, rect, s.scale, false};
    if (auto it = std::find(s.inPass.begin(), s.inPass.end(), label); it != s.inPass.end()) {
        s.inPass.erase(it);
        b.pressed = true;
    }
    s.building.push_back(b);
    return b.pressed;
}
}  // namespace

void DeveloperGUI::press(const std::string& label) { state().presses.push_back(label); }

const std::vector<GuiButton>& DeveloperGUI::drawn() { return state().drawn; }

std::vector<GuiButton> DeveloperGUI::drawnBy(const std::string& screenName) {
    std::vector<GuiButton> out;
    for (const auto& b : state().drawn)
        if (b.screen == screenName) out.push_back(b);
    return out;
}

void DeveloperGUI::pass() {
    auto& s = state();
    std::erase_if(s.screens, [](const engine::Handle<DeveloperScreen>& h) { return !h; });
    // A non-empty drawn list still needs one more pass after the last screen has gone, or its
    // buttons would stay listed.
    if (s.screens.empty() && s.presses.empty() && s.drawn.empty()) return;
    // The queue is emptied before any screen draws, so a press() made inside onGUI waits for the
    // next pass.
    s.inPass = std::move(s.presses);
    s.presses.clear();
    s.building.clear();
    // A screen that a pass turns off or destroys must not stop the others from drawing.
    const auto screens = s.screens;
    for (const auto& h : screens) {
        DeveloperScreen* screen = h.get();
        // Tested at the screen's own turn, because an earlier onGUI may have destroyed or disabled
        // it.
        if (!screen || !screen->isActiveAndEnabled()) continue;
        s.currentScreen = screen->gameObject()->name;
        s.scale = {1, 1};
        // An area the previous screen left open must not shift this one's buttons.
        s.areas.clear();
        screen->onGUI();
    }
    for (const auto& label : s.inPass) engine::Debug::LogWarning("DeveloperGUI: no button \"" + label + "\" to press");
    s.inPass.clear();
    s.drawn = std::move(s.building);
    s.building.clear();
    s.currentScreen.clear();
}

void DeveloperGUI::setScale(float x, float y) { state().scale = {x, y}; }

bool DeveloperGUI::Button(const GuiRect& rect, const std::string& label) {
    const auto& areas = state().areas;
    GuiRect placed = rect;
    if (!areas.empty()) {
        placed.x += areas.back().rect.x;
        placed.y += areas.back().rect.y;
    }
    return record(placed, label);
}

void DeveloperGUI::BeginArea(const GuiRect& area) {
    auto& areas = state().areas;
    // Areas are stored with their parents' offsets already added, so adding the innermost one is
    // enough at any depth.
    GuiRect placed = area;
    if (!areas.empty()) {
        placed.x += areas.back().rect.x;
        placed.y += areas.back().rect.y;
    }
    areas.push_back({placed, 0});
}

bool DeveloperGUI::LayoutButton(const std::string& label, bool expandWidth) {
    auto& areas = state().areas;
    if (areas.empty()) {
        engine::Debug::LogError("DeveloperGUI: a layout button outside an area: \"" + label + "\"");
        return false;
    }
    Area& a = areas.back();
    // "SEND" is 4 x 7 + 12 = 40 units wide unless the area is narrower. In an area at y 40, the
    // first button sits at 40 and the second at 66.
    const float width = expandWidth ? a.rect.width : std::min(labelWidth(label), a.rect.width);
    GuiRect rect{a.rect.x, a.rect.y + a.cursorY, width, kRowHeight};
    a.cursorY += kRowHeight + kRowSpacing;
    return record(rect, label);
}

void DeveloperGUI::EndArea() {
    auto& areas = state().areas;
    if (areas.empty()) {
        engine::Debug::LogError("DeveloperGUI: EndArea without BeginArea");
        return;
    }
    areas.pop_back();
}

float DeveloperGUI::labelWidth(const std::string& label) {
    // About 7 units a character at the default font, with the button's padding on both sides.
    return static_cast<float>(label.size()) * 7.0f + 12.0f;
}

float DeveloperGUI::screenWidth() { return static_cast<float>(engine::SystemInfo::current().screenWidth); }
float DeveloperGUI::screenHeight() { return static_cast<float>(engine::SystemInfo::current().screenHeight); }

// This drops the screen list too; a screen comes back into it through its next onEnable.
void DeveloperGUI::reset() { state() = GuiState{}; }

void DeveloperScreen::onEnable() {
    auto& screens = state().screens;
    // A screen listed twice would draw its buttons twice in each pass.
    for (const auto& h : screens)
        if (h.get() == this) return;
    screens.emplace_back(this);
}

void DeveloperScreen::onDisable() {
    std::erase_if(state().screens, [this](const engine::Handle<DeveloperScreen>& h) { return !h || h.get() == this; });
}
