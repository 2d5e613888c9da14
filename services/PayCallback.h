#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Object.h"

// Receives the publisher kit's purchase answers as the text message "handleResult" to the scene
// object "PayCallback". A screen adds its handler to PayTrue with the product it buys, then asks
// for the purchase; the answer is about the product asked last and calls the handler waiting for
// that product, once: true when the answer begins with "1", false for any other. Handlers of
// other purchases keep waiting. One per run: it survives scene loads and a later copy removes
// itself when it wakes.
class PayCallback final : public engine::Component {
public:
    static constexpr const char* kObjectName = "PayCallback";

    // The purchase handlers of the asking screens, each waiting for the answer about its product.
    class PurchaseHandlers {
    public:
        using Handler = std::function<void(bool)>;
        using Id = uint64_t;

        // Added just before the purchase is asked for, so the product is also the one asked last.
        Id add(const std::string& productId, Handler handler);
        template <typename T>
        Id add(const std::string& productId, T* owner, void (T::*method)(bool)) {
            return addEntry(productId, owner, [owner, method](bool paid) { (owner->*method)(paid); });
        }
        void remove(Id id);
        // Removes every handler added with this object.
        void removeAll(const void* owner);

        bool empty() const { return entries_.empty(); }
        size_t size() const { return entries_.size(); }
        const std::string& lastAsked() const { return lastAsked_; }
        // Takes out the oldest handler waiting for the product; an empty one when none waits.
        Handler take(const std::string& productId);

    private:
        struct Entry {
            Id id;
            std::string productId;
            const void* owner;
            Handler fn;
        };
        Id addEntry(const std::string& productId, const void* owner, Handler handler);

        std::vector<Entry> entries_;
        Id nextId_ = 0;
        std::string lastAsked_;
    };

    PurchaseHandlers PayTrue;

    // The receiver, stored when it wakes; none before.
    static PayCallback* GetinstancePayCallBack();

    void awake() override;
    void handleResult(const std::string& result);
    // The text of the answer whose handler is running, so a paid handler can keep what the kit
    // sent with it (a receipt); empty outside a handler.
    const std::string& answerText() const { return answerText_; }

    static void resetStatics();

private:
    std::string answerText_;
    static inline engine::Handle<PayCallback> _instance;
};
