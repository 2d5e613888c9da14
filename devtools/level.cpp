/*
 * Draws a developer screen whose buttons call the gift and snapshot services by hand. Answers
 * arrive through KestronaManager events, subscribed to while the component is enabled: a gift list
 * replaces gifts_, which onGUI() shows as one button per gift, and a loaded snapshot replaces
 * data. The snapshot events run the other way too, saving data under filename or loading the
 * snapshot the user picked.
 */
#include "devtools/level.h"

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/TextEncoding.h"
#include "services/KestronaManager.h"
#include "services/KestronaTools.h"

VANTORIA_REGISTER_COMPONENT(level);

using KestronaTools::GiftRequest;

void level::readFields(engine::FieldReader& r) {
    r.read("data", data);
    r.read("filename", filename);
    r.read("testImage", testImage);
}

void level::onEnable() {
    DeveloperScreen::onEnable();
    // The flag keeps a repeated onEnable from adding the handlers again, which could run each of
    // them twice per event.
    if (subscribed_) return;
    subscribed_ = true;
    KestronaManager::giftsLoadedEvent.add(this, &level::giftsLoaded);
    KestronaManager::requestReceivedEvent.add(this, &level::requestReceived);
    KestronaManager::snapshotListUserRequestedNewSnapshotEvent.add(this, &level::newSnapshotRequested);
    KestronaManager::snapshotListUserSelectedSnapshotEvent.add(this, &level::snapshotSelected);
    KestronaManager::loadSnapshotSucceededEvent.add(this, &level::snapshotLoaded);
}

void level::onDisable() {
    // Each remove names the same object and method as its add in onEnable; a handler added there
    // needs its partner here, or events would still reach a disabled screen.
    if (subscribed_) {
        subscribed_ = false;
        KestronaManager::giftsLoadedEvent.remove(this, &level::giftsLoaded);
        KestronaManager::requestReceivedEvent.remove(this, &level::requestReceived);
        KestronaManager::snapshotListUserRequestedNewSnapshotEvent.remove(this, &level::newSnapshotRequested);
        KestronaManager::snapshotListUserSelectedSnapshotEvent.remove(this, &level::snapshotSelected);
        KestronaManager::loadSnapshotSucceededEvent.remove(this, &level::snapshotLoaded);
    }
    DeveloperScreen::onDisable();
}

// Having no launch gifts is a normal case and gives an empty list.
void level::start() { gifts_ = KestronaTools::PGS::GetLaunchGifts().value_or(std::vector<GiftRequest>{}); }

void level::giftsLoaded(const std::vector<GiftRequest>& list) { gifts_ = list; }

// The event carries no gifts, so the list is asked for again; gifts_ itself changes in
// giftsLoaded().
void level::requestReceived() { KestronaTools::PGS::LoadGifts(); }

// The text is saved as UTF-16LE and snapshotLoaded() decodes the same form, so the two must change
// together.
void level::newSnapshotRequested() { KestronaTools::PGS::SaveSnapshot(filename, true, engine::toUtf16LE(data), "deneme bir iki"); }

void level::snapshotSelected(const KestronaTools::SnapshotMetadata& meta) { KestronaTools::PGS::LoadSnapshot(meta.Name); }

void level::snapshotLoaded(const KestronaTools::Snapshot& snapshot) {
    if (auto text = engine::fromUtf16LE(snapshot.Data))
        data = std::move(*text);
    else
        engine::Debug::LogWarning("level: snapshot data of " + std::to_string(snapshot.Data.size()) +
                                  " bytes is not UTF-16 text; data kept");
}

// An icon is optional: an empty name gives no bytes silently and a missing resource gives none
// with a warning, and the gift or wish is sent either way.
std::vector<uint8_t> level::imageBytes() const {
    if (testImage.empty()) return {};
    auto bytes = engine::Resources::loadText(testImage);
    if (!bytes) {
        engine::Debug::LogWarning("level: test image '" + testImage + "' is missing; sending no icon");
        return {};
    }
    return {bytes->begin(), bytes->end()};
}

void level::onGUI() {
    using KestronaTools::PGS;
    // The layout is 480 x 400 units stretched over the screen, each axis on its own: 960 x 800
    // pixels gives a scale of 2, 2. The area below leaves 48 units at each side, as 48 + 384 + 48
    // = 480.
    DeveloperGUI::setScale(DeveloperGUI::screenWidth() / 480.0f, DeveloperGUI::screenHeight() / 400.0f);
    DeveloperGUI::BeginArea({48, 40, 384, 400});
    // The GUI has no text input headless; the fields are listed for a front end to draw.
    textFields_ = {"data", "filename"};
    if (DeveloperGUI::LayoutButton("SEND", true)) PGS::SendGift("kitap", "deneme bir iki", imageBytes());
    if (DeveloperGUI::LayoutButton("WISH")) PGS::SendWish("kitap", "deneme bir iki", imageBytes());
    // Only the local list is emptied. This comes before the copy below, so the pass that takes the
    // tap already draws no gift buttons.
    if (DeveloperGUI::LayoutButton("CLEAR")) gifts_.clear();
    if (DeveloperGUI::LayoutButton("LOAD")) PGS::LoadGifts();
    // A copy: pressing a gift's button must not disturb the list being drawn.
    const std::vector<GiftRequest> shown = gifts_;
    for (const GiftRequest& g : shown) {
        // A tap is matched on the whole label, so press() needs this exact text; of two gifts with
        // equal labels, the first drawn takes it.
        const std::string label = g.ID + " " + g.PayLoad + " " + std::string(enumName(g.Type)) + " " + g.SenderName + " " +
                                  g.SenderIconURI;
        if (DeveloperGUI::LayoutButton(label)) PGS::HandleGift(g.ID, true);
    }
    DeveloperGUI::EndArea();
}
