#pragma once
#include <cstdint>
#include <string>

#include "platform/Event.h"
#include "platform/Object.h"

// Receives the publisher kit's rewarded-video answers as the text message "handleResult" to the
// scene object "AdVedioCallBack". "1" marks the reward point; "2_" + ADid ends the video and
// calls AdTrue with whether the reward point came; "0_" + ADid reports a failure, calls AdTrue
// with the mark as it stands and ends the video. Answers naming another video are ignored.
// Waking starts the kit.
// One per run: it survives scene loads and a later copy removes itself when it wakes.
class AdVedioCallBack final : public engine::Component {
public:
    static constexpr const char* kObjectName = "AdVedioCallBack";

    engine::Event<bool> AdTrue;

    // The AD id of the video last asked for, set by the asking screen. A new video starts without
    // a reward point: one left from an earlier video must not pay this one.
    int32_t ADid() const { return adId_; }
    void setADid(int32_t id) {
        adId_ = id;
        playADSucced_ = false;
        ++requestSerial_;
    }
    bool playADSucced() const { return playADSucced_; }
    // Counts the videos asked for, so a screen can tell that the answer now due is to a later
    // request than its own, even one with the same AD id.
    uint64_t requestSerial() const { return requestSerial_; }

    // The receiver, stored when it wakes; none before.
    static AdVedioCallBack* GetinstanceCallBack();

    void awake() override;
    void handleResult(const std::string& result);

    static void resetStatics();

private:
    int32_t adId_ = 0;
    bool playADSucced_ = false;
    uint64_t requestSerial_ = 0;
    static inline engine::Handle<AdVedioCallBack> _instance;
};
