/*
 * Buffers input changes as they arrive and turns them into one snapshot per frame. Feeding calls
 * such as pressKey, setAxis and touch write to the pending members of a shared InputState;
 * takeSnapshot, hooked to the frame start, applies them, and the queries read the result. Answers
 * therefore hold still during a frame. Screen width skips the buffer and changes at once.
 */
#include "platform/Input.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/Engine.h"

namespace engine {

namespace {
struct InputState {
    std::set<KeyCode> held, down, up;
    std::vector<std::pair<KeyCode, bool>> pending;  // key, pressed
    Vector3 acceleration{}, pendingAcceleration{};
    std::map<std::string, float> axes, pendingAxes;
    // A name waits either here or in pendingAxes, not both, since setAxis and clearAxis each
    // remove the other's entry; the last call in a frame wins.
    std::set<std::string> pendingAxisClears;
    float dragX = 0, pendingDragX = 0;
    int dragCount = 0, pendingDragCount = 0;
    float screenWidth = 1280;
    std::vector<Touch> touches;
    std::vector<std::pair<int, std::optional<Vector2>>> pendingTouches;  // finger, new place or lifted
};
// Built on first use, so static initializers in other source files can already call Input.
InputState& state() {
    static InputState s;
    return s;
}

void takeSnapshot() {
    InputState& k = state();
    k.down.clear();
    k.up.clear();
    // Replayed in order, and only real changes count: pressing a held key gives no second down. A
    // tap of a key that was up lands in both down and up but not in held, so GetKey misses it.
    for (auto [key, pressed] : k.pending) {
        if (pressed && k.held.insert(key).second) k.down.insert(key);
        if (!pressed && k.held.erase(key)) k.up.insert(key);
    }
    k.pending.clear();
    k.acceleration = k.pendingAcceleration;
    for (auto& name : k.pendingAxisClears) k.axes.erase(name);
    k.pendingAxisClears.clear();
    for (auto& [name, v] : k.pendingAxes) k.axes[name] = v;
    k.pendingAxes.clear();
    // Drag totals restart at zero each frame, while acceleration and axes keep their last fed
    // value.
    k.dragX = k.pendingDragX;
    k.dragCount = k.pendingDragCount;
    k.pendingDragX = 0;
    k.pendingDragCount = 0;
    for (Touch& t : k.touches) t.deltaPosition = Vector2{};
    for (auto& [finger, place] : k.pendingTouches) {
        auto it = std::find_if(k.touches.begin(), k.touches.end(), [f = finger](const Touch& t) { return t.fingerId == f; });
        // A finger put down and lifted between two snapshots is added and erased here, so no query
        // ever sees it.
        if (!place) {
            if (it != k.touches.end()) k.touches.erase(it);
        } else if (it == k.touches.end()) {
            k.touches.push_back(Touch{finger, *place, Vector2{}});
        } else {
            // Several moves in one frame add up: x going 10, 14, 11 gives 4 - 3 = 1.
            it->deltaPosition = it->deltaPosition + (*place - it->position);
            it->position = *place;
        }
    }
    k.pendingTouches.clear();
}

// Initializing this constant is what registers the hooks. A reset replaces the whole state, so
// changes still pending are dropped too.
const bool kHooked = [] {
    Engine::setHook(Engine::Hook::FrameStart, "input", takeSnapshot);
    Engine::beforeReset().add([] { state() = InputState{}; });
    return true;
}();

// Opposite keys cancel to 0, and holding a key together with its alternative still counts once.
float keyAxis(KeyCode negative, KeyCode negativeAlt, KeyCode positive, KeyCode positiveAlt) {
    float v = 0;
    if (Input::GetKey(negative) || Input::GetKey(negativeAlt)) v -= 1;
    if (Input::GetKey(positive) || Input::GetKey(positiveAlt)) v += 1;
    return v;
}
}  // namespace

bool Input::GetKey(KeyCode key) { return state().held.count(key) > 0; }
bool Input::GetKeyDown(KeyCode key) { return state().down.count(key) > 0; }
bool Input::GetKeyUp(KeyCode key) { return state().up.count(key) > 0; }

void Input::pressKey(KeyCode key) { state().pending.emplace_back(key, true); }
void Input::releaseKey(KeyCode key) { state().pending.emplace_back(key, false); }

void Input::tapKey(KeyCode key) {
    pressKey(key);
    releaseKey(key);
}

Vector3 Input::acceleration() { return state().acceleration; }
void Input::setAcceleration(Vector3 value) { state().pendingAcceleration = value; }

float Input::GetAxis(const std::string& axisName) {
    const InputState& k = state();
    // A fed value hides the keys even when it is 0, until clearAxis takes effect.
    if (auto it = k.axes.find(axisName); it != k.axes.end()) return Mathf::Clamp(it->second, -1.0f, 1.0f);
    if (axisName == "Horizontal") return keyAxis(KeyCode::LeftArrow, KeyCode::A, KeyCode::RightArrow, KeyCode::D);
    if (axisName == "Vertical") return keyAxis(KeyCode::DownArrow, KeyCode::DownArrow, KeyCode::UpArrow, KeyCode::UpArrow);
    return 0;
}

void Input::setAxis(const std::string& axisName, float value) {
    InputState& k = state();
    k.pendingAxisClears.erase(axisName);
    k.pendingAxes[axisName] = value;
}

void Input::clearAxis(const std::string& axisName) {
    InputState& k = state();
    k.pendingAxes.erase(axisName);
    k.pendingAxisClears.insert(axisName);
}

void Input::drag(float dx) {
    state().pendingDragX += dx;
    ++state().pendingDragCount;
}
float Input::dragDeltaX() { return state().dragX; }
int Input::dragEventCount() { return state().dragCount; }

int Input::touchCount() { return static_cast<int>(state().touches.size()); }

Touch Input::GetTouch(int index) {
    const auto& touches = state().touches;
    if (index < 0 || static_cast<size_t>(index) >= touches.size()) return {};
    return touches[static_cast<size_t>(index)];
}

// Putting down and moving are queued alike; takeSnapshot tells them apart by whether the finger is
// already listed.
void Input::touch(int fingerId, Vector2 position) { state().pendingTouches.emplace_back(fingerId, position); }
void Input::liftTouch(int fingerId) { state().pendingTouches.emplace_back(fingerId, std::nullopt); }

float Input::screenWidth() { return state().screenWidth; }
void Input::setScreenWidth(float pixels) {
    // Zero or negative widths are ignored and the previous one stays.
    if (pixels > 0) state().screenWidth = pixels;
}

}  // namespace engine
