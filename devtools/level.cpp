#include "devtools/level.h"

#include "platform/Log.h"
#include "platform/Scene.h"
#include "services/KestronaManager.h"
#include "services/KestronaTools.h"

VANTORIA_REGISTER_COMPONENT(level);

using KestronaTools::GiftRequest;

std::vector<uint8_t> level::toUtf16(const std::string& text) {
    std::vector<uint8_t> out;
    auto unit = [&out](uint32_t u) {
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    };
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6) {
            len = 2, cp = c & 0x1F;
        } else if ((c >> 4) == 0xE) {
            len = 3, cp = c & 0x0F;
        } else if ((c >> 3) == 0x1E) {
            len = 4, cp = c & 0x07;
        }
        if (len > 1) {
            if (i + len > text.size()) {
                len = 1, cp = 0xFFFD;
            } else {
                for (size_t k = 1; k < len; ++k) {
                    const auto b = static_cast<uint8_t>(text[i + k]);
                    if ((b >> 6) != 0x2) {
                        len = 1, cp = 0xFFFD;
                        break;
                    }
                    cp = (cp << 6) | (b & 0x3F);
                }
            }
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

bool level::fromUtf16(const std::vector<uint8_t>& bytes, std::string& out) {
    if (bytes.size() % 2 != 0) return false;
    std::string text;
    auto put = [&text](uint32_t cp) {
        if (cp < 0x80) {
            text += static_cast<char>(cp);
        } else if (cp < 0x800) {
            text += static_cast<char>(0xC0 | (cp >> 6));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            text += static_cast<char>(0xE0 | (cp >> 12));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (cp >> 18));
            text += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const uint32_t u = bytes[i] | (uint32_t{bytes[i + 1]} << 8);
        if (u >= 0xD800 && u < 0xDC00) {
            if (i + 3 >= bytes.size()) return false;
            const uint32_t lo = bytes[i + 2] | (uint32_t{bytes[i + 3]} << 8);
            if (lo < 0xDC00 || lo >= 0xE000) return false;
            put(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
            i += 2;
        } else if (u >= 0xDC00 && u < 0xE000) {
            return false;
        } else {
            put(u);
        }
    }
    out = std::move(text);
    return true;
}

void level::readFields(engine::FieldReader& r) {
    r.read("data", data);
    r.read("filename", filename);
    r.read("testImage", testImage);
}

void level::onEnable() {
    DeveloperScreen::onEnable();
    if (subscribed_) return;
    subscribed_ = true;
    KestronaManager::giftsLoadedEvent.add(this, &level::giftsLoaded);
    KestronaManager::requestReceivedEvent.add(this, &level::requestReceived);
    KestronaManager::snapshotListUserRequestedNewSnapshotEvent.add(this, &level::newSnapshotRequested);
    KestronaManager::snapshotListUserSelectedSnapshotEvent.add(this, &level::snapshotSelected);
    KestronaManager::loadSnapshotSucceededEvent.add(this, &level::snapshotLoaded);
}

void level::onDisable() {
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

void level::start() { gifts_ = KestronaTools::PGS::GetLaunchGifts().value_or(std::vector<GiftRequest>{}); }

void level::giftsLoaded(const std::vector<GiftRequest>& list) { gifts_ = list; }

void level::requestReceived() { KestronaTools::PGS::LoadGifts(); }

void level::newSnapshotRequested() { KestronaTools::PGS::SaveSnapshot(filename, true, toUtf16(data), "deneme bir iki"); }

void level::snapshotSelected(const KestronaTools::SnapshotMetadata& meta) { KestronaTools::PGS::LoadSnapshot(meta.Name); }

void level::snapshotLoaded(const KestronaTools::Snapshot& snapshot) {
    if (!fromUtf16(snapshot.Data, data))
        engine::Debug::LogWarning("level: snapshot data of " + std::to_string(snapshot.Data.size()) +
                                  " bytes is not UTF-16 text; data kept");
}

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
    DeveloperGUI::setScale(DeveloperGUI::screenWidth() / 480.0f, DeveloperGUI::screenHeight() / 400.0f);
    DeveloperGUI::BeginArea({48, 40, 384, 400});
    // The GUI has no text input headless; the fields are listed for a front end to draw.
    textFields_ = {"data", "filename"};
    if (DeveloperGUI::LayoutButton("SEND", true)) PGS::SendGift("kitap", "deneme bir iki", imageBytes());
    if (DeveloperGUI::LayoutButton("WISH")) PGS::SendWish("kitap", "deneme bir iki", imageBytes());
    if (DeveloperGUI::LayoutButton("CLEAR")) gifts_.clear();
    if (DeveloperGUI::LayoutButton("LOAD")) PGS::LoadGifts();
    // A copy: pressing a gift's button must not disturb the list being drawn.
    const std::vector<GiftRequest> shown = gifts_;
    for (const GiftRequest& g : shown) {
        const std::string label = g.ID + " " + g.PayLoad + " " + std::string(enumName(g.Type)) + " " + g.SenderName + " " +
                                  g.SenderIconURI;
        if (DeveloperGUI::LayoutButton(label)) PGS::HandleGift(g.ID, true);
    }
    DeveloperGUI::EndArea();
}
