#include "services/AdVedioCallBack.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PublisherKit.h"
#include "platform/Scene.h"
#include "services/OrvelSDK.h"

VANTORIA_REGISTER_COMPONENT(AdVedioCallBack);

namespace {
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { AdVedioCallBack::resetStatics(); });
    return true;
}();

// Outside text goes to the log short and printable.
std::string shown(const std::string& text) {
    std::string out;
    for (char c : text.substr(0, 32)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return text.size() > 32 ? out + "..." : out;
}

// "2_<digits>" or "0_<digits>": a result that names some video.
bool namesAVideo(const std::string& text) {
    if (text.size() < 3 || (text[0] != '2' && text[0] != '0') || text[1] != '_') return false;
    for (size_t i = 2; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}
}  // namespace

AdVedioCallBack* AdVedioCallBack::GetinstanceCallBack() { return _instance.get(); }

void AdVedioCallBack::resetStatics() { _instance.reset(); }

void AdVedioCallBack::awake() {
    // A second receiver would split the screens' handlers from the one the kit's answer finds.
    if (AdVedioCallBack* kept = _instance.get(); kept && kept != this) {
        engine::Debug::LogWarning("AdVedioCallBack: a second receiver was removed; the first one stays");
        engine::Destroy(gameObject());
        return;
    }
    // A kit that fails to start is logged by the bridge; the receiver is kept all the same.
    OrvelSDK::initSdk();
    _instance.reset(this);
    engine::DontDestroyOnLoad(gameObject());
    onMessage(engine::PublisherKit::kResultMethod, [this](const std::string& text) { handleResult(text); });
}

void AdVedioCallBack::handleResult(const std::string& result) {
    if (result == "1") playADSucced_ = true;
    const bool watched = playADSucced_;
    const std::string id = std::to_string(adId_);
    const bool closed = result == "2_" + id;
    const bool failed = result == "0_" + id;

    if (closed) {
        if (!AdTrue.empty()) AdTrue.raise(watched);
        if (!watched) engine::Debug::LogError("广告" + id + "跳过播放失败！！！！");
        // The video is over: a reward point left standing would pay the next, skipped, video.
        playADSucced_ = false;
    }
    if (failed) {
        if (!AdTrue.empty()) AdTrue.raise(playADSucced_);
        engine::Debug::LogError("广告" + id + "播放失败！！！！");
        // A failed video is over as well.
        playADSucced_ = false;
    }
    if (result == "1" || closed || failed) return;
    if (namesAVideo(result)) engine::Debug::Log("AdVedioCallBack: result for another video ignored: " + shown(result));
    else engine::Debug::LogWarning("AdVedioCallBack: unexpected result ignored: " + shown(result));
}
