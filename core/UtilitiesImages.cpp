/*
 * Loads pictures over https and keeps the decoded ones in memory. loadImageWithCache checks the
 * address and the runner, then starts fetchPicture on the runner. That routine answers from the
 * kept list, or downloads, decodes, keeps and hands over the picture. The list is shared by all
 * callers and emptied before an engine reset.
 */
#include <deque>
#include <optional>
#include <utility>

#include "core/Utilities.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Object.h"
#include "platform/Picture.h"
#include "platform/Routine.h"

namespace {
std::shared_ptr<const engine::Picture> decoded(std::string_view bytes) {
    std::optional<engine::Picture> picture = engine::Picture::decodePNG(bytes, Utilities::kMaxPicturePixels);
    if (!picture) return nullptr;
    return std::make_shared<const engine::Picture>(std::move(*picture));
}

// Oldest first; one entry per address.
std::deque<std::pair<std::string, std::shared_ptr<const engine::Picture>>>& kept() {
    static std::deque<std::pair<std::string, std::shared_ptr<const engine::Picture>>> pictures;
    return pictures;
}

// A new run remembers no picture of the last one.
const bool kResetHooked = [] {
    // The constant exists so that this hook is added once, during static initialisation.
    engine::Engine::beforeReset().add([] { Utilities::forgetKeptPictures(); });
    return true;
}();

// Both parameters are taken by value: the routine outlives the call that started it, so references
// could dangle.
engine::Routine fetchPicture(std::string url, Utilities::PictureLoaded done) {
    if (auto picture = Utilities::keptPicture(url)) {
        done(picture);
        co_return;
    }
    std::shared_ptr<engine::WebRequest> request = engine::Http::get(url);
    co_await engine::WaitUntil{[request] { return request->isDone(); }};
    if (request->result() != engine::WebResult::Success) {
        engine::Debug::LogWarning("Picture download failed (" + std::string(engine::toString(request->result())) +
                                  "): " + request->error());
        done(nullptr);
        co_return;
    }
    auto picture = decoded(request->text());
    // Only a decoded picture is kept, so an address that failed is downloaded again at the next
    // request.
    if (picture) Utilities::keepPicture(url, picture);
    done(picture);
}
}  // namespace

std::shared_ptr<const engine::Picture> Utilities::keptPicture(const std::string& url) {
    // A hit does not move the entry, so age counts from when a picture was kept, not from its last
    // use.
    for (const auto& [address, picture] : kept())
        if (address == url) return picture;
    return nullptr;
}

void Utilities::keepPicture(const std::string& url, std::shared_ptr<const engine::Picture> picture) {
    auto& pictures = kept();
    // Removing first keeps one entry per address and makes a renewed picture the newest. A null
    // picture therefore just drops the entry.
    std::erase_if(pictures, [&url](const auto& entry) { return entry.first == url; });
    if (!picture) return;
    pictures.emplace_back(url, std::move(picture));
    while (pictures.size() > kMaxKeptPictures) pictures.pop_front();
}

void Utilities::forgetKeptPictures() { kept().clear(); }

void Utilities::loadImageWithCache(const std::string& url, engine::Component* runner, PictureLoaded done) {
    if (!done) return;
    if (!engine::Application::acceptableURL(url)) {
        engine::Debug::LogWarning("Picture address refused: only https pictures are loaded");
        done(nullptr);
        return;
    }
    if (!runner || !runner->gameObject() || !runner->gameObject()->activeInHierarchy()) {
        engine::Debug::LogWarning("Picture not loaded: nothing active to run the download");
        done(nullptr);
        return;
    }
    runner->startRoutine(fetchPicture(url, std::move(done)));
}
