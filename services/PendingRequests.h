#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// What one screen asked of the publisher's kit and still waits for: rewarded videos by AD id and
// purchases by product id. At most one request per id is pending, so a tap that asks again while
// the answer is out does nothing. The answer runs the closure given with the ask, which holds
// what was on screen then (the bike, the row, the item), once. A video watched to the end or a
// purchase that went through always reaches its own ask, also after the screen closed or was
// destroyed: the requests outlive the book, kept by the receiver until it answers, so a closure
// must cope with its screen being gone. An answer about another request (a later ask of the
// receiver, another video, another product) grants nothing.
//
// An ask that never reached the kit (off Android, or the kit refused the call) keeps its one
// registration but does not count as pending: a second tap asks the kit again, with what is on
// screen then, and still one answer grants once.
class PendingRequests {
public:
    // Told whether the video was watched to the end, or the purchase went through.
    using Answer = std::function<void(bool granted)>;

    // `screen` names the owner in log lines; `whose` is how a line calls its requests ("the
    // box's"), for the line about an answer that belongs to someone else.
    PendingRequests(std::string screen, std::string whose);
    ~PendingRequests();
    PendingRequests(const PendingRequests&) = delete;
    PendingRequests& operator=(const PendingRequests&) = delete;

    // Sets the video receiver's AD id, waits for its answer and asks the kit for the video (with
    // level -1). False, with nothing asked, while a video of that id is pending or when there is
    // no video receiver.
    bool askVideo(int32_t adId, Answer answer);
    // Waits for the purchase receiver's answer about the product and asks the kit to charge it.
    // False, with nothing asked, while that product is pending or when there is no receiver.
    bool askPurchase(const std::string& productId, Answer answer);

    bool videoPending(int32_t adId) const;
    bool purchasePending(const std::string& productId) const;
    bool anyPending() const;

    // The offer was given up (taken another way, or no longer there to give): the requests are
    // forgotten and their answers, when they come, grant nothing. Closing a screen is no reason.
    void dropVideo(int32_t adId);
    void dropPurchase(const std::string& productId);
    void dropAll();

    // The requests, shared with the receivers' handlers so an answer after the screen is gone
    // still finds its own; defined where they are kept.
    struct State;

private:
    std::shared_ptr<State> state_;
};
