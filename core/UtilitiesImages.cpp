#include <filesystem>
#include <optional>

#include "core/Utilities.h"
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

engine::Routine fetchPicture(std::string url, Utilities::PictureLoaded done) {
    const std::string cachePath = Utilities::imageCachePath(url);
    if (std::optional<std::string> cached = engine::readFile(cachePath)) {
        if (auto picture = decoded(*cached)) {
            done(picture);
            co_return;
        }
        // A damaged copy is fetched again.
        std::error_code ec;
        std::filesystem::remove(cachePath, ec);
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
    if (picture && !engine::writeFileAtomic(cachePath, request->text()))
        engine::Debug::LogWarning("Picture could not be kept in the data folder");
    done(picture);
}
}  // namespace

std::string Utilities::imageCachePath(const std::string& url) {
    return engine::Application::persistentDataPath() + "/" + md5(url);
}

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
