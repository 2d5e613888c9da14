/*
 * Declares the receiver for the Android kit's text messages and the static events it raises. A
 * subscriber calls add() on one of the events, which first makes sure a receiver exists and then
 * stores the handler. When the kit sends a message, the name is looked up among those bound from
 * messages(), the handler of that name converts the text, and the event passes the result on.
 * Since the events belong to the class and not to the object, subscribers need no pointer to the
 * receiver and stay subscribed if it is replaced.
 */
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Object.h"
#include "services/KestronaRecords.h"

class KestronaManager;

namespace kestrona_detail {
// A free function because KestronaEvent is defined before KestronaManager is complete and so can't
// call its instance() directly. The definition sits in the source file, where the class is known.
void ensureReceiver();
}

// A class-wide event of the receiver. Subscribing is the receiver's first use, so it makes sure a
// receiving object is there before the kit can answer.
template <typename... Args>
class KestronaEvent : public engine::Event<Args...> {
    using Base = engine::Event<Args...>;

public:
    // Hides the base class's add() rather than overriding it, so calling add() through a reference
    // to engine::Event would skip the receiver check. The handler is stored even when no receiver
    // could be made.
    typename Base::Id add(typename Base::Handler h) {
        kestrona_detail::ensureReceiver();
        return Base::add(std::move(h));
    }
    // The same guard for a member function. Its parameters must match Args exactly, for example
    // const std::string& and not std::string, or the call doesn't compile.
    template <typename T>
    typename Base::Id add(T* obj, void (T::*method)(Args...)) {
        kestrona_detail::ensureReceiver();
        return Base::add(obj, method);
    }
};

// The receiving side of the maker's Android kit: the kit answers only with named text messages to
// the scene object "KestronaManager". Each handler converts its text and raises a class-wide event.
class KestronaManager : public engine::Component {
public:
    // Used by instance() to name the object it creates. It has to stay equal to the name the kit
    // addresses, or messages find no receiver.
    static constexpr const char* kObjectName = "KestronaManager";

    using pushNotificationReceivedEventDelegate = std::function<void(const std::string&)>;
    using pushRegistrationCompleteEventDelegate = std::function<void(const std::string&)>;
    using googleAppInvitationFinishedEventDelegate = std::function<void(const std::string&)>;
    using mailStatusChangedEventDelegate = std::function<void(bool)>;
    using connectivityChangedEventDelegate = std::function<void(bool)>;
    using questClaimedRewardsForQuestMilestoneEventDelegate = std::function<void(const KestronaTools::QuestMilestone&)>;
    using userSignedOutEventDelegate = std::function<void()>;
    using questListLauncherAcceptedQuestEventDelegate = std::function<void(const KestronaTools::Quest&)>;
    using questCompletedEventDelegate = std::function<void(const KestronaTools::Quest&)>;
    using requestReceivedEventDelegate = std::function<void()>;
    using giftsLoadedEventDelegate = std::function<void(const std::vector<KestronaTools::GiftRequest>&)>;
    using authenticationFailedEventDelegate = std::function<void(int32_t)>;
    using authenticationSucceededEventDelegate = std::function<void(const std::string&)>;
    using revealAchievementSucceededEventDelegate = std::function<void(const std::string&)>;
    using revealAchievementFailedEventDelegate = std::function<void(const std::string&)>;
    using unlockAchievementSucceededEventDelegate = std::function<void(const std::string&)>;
    using unlockAchievementFailedEventDelegate = std::function<void(const std::string&)>;
    using incrementAchievementSucceededEventDelegate = std::function<void(const std::string&)>;
    using incrementAchievementFailedEventDelegate = std::function<void(const std::string&)>;
    using submitScoreFailedEventDelegate = std::function<void(int32_t)>;
    using submitScoreSucceededEventDelegate = std::function<void()>;
    using billingSupportedEventDelegate = std::function<void()>;
    using billingNotSupportedEventDelegate = std::function<void(const std::string&)>;
    using queryInventorySucceededEventDelegate =
        std::function<void(const std::vector<KestronaTools::Purchase>&, const std::vector<KestronaTools::SkuInfo>&)>;
    using queryInventoryFailedEventDelegate = std::function<void(const std::string&)>;
    using purchaseSucceededEventDelegate = std::function<void(const KestronaTools::Purchase&)>;
    using purchaseFailedEventDelegate = std::function<void(const std::string&, int32_t)>;
    using consumePurchaseSucceededEventDelegate = std::function<void(const KestronaTools::Purchase&)>;
    using consumePurchaseFailedEventDelegate = std::function<void(const std::string&)>;
    using snapshotListUserRequestedNewSnapshotEventDelegate = std::function<void()>;
    using snapshotListCanceledEventDelegate = std::function<void()>;
    using snapshotListUserSelectedSnapshotEventDelegate = std::function<void(const KestronaTools::SnapshotMetadata&)>;
    using loadSnapshotSucceededEventDelegate = std::function<void(const KestronaTools::Snapshot&)>;
    using loadSnapshotFailedEventDelegate = std::function<void(const std::string&)>;
    using mediationInterstitialLoadedEventDelegate = std::function<void()>;
    using mediationInterstitialFailedEventDelegate = std::function<void()>;
    using mediationInterstitialClickedEventDelegate = std::function<void(const std::string&)>;
    using mediationBannerLoadedEventDelegate = std::function<void()>;
    using mediationRewardedCompleteEventDelegate = std::function<void(const std::string&)>;
    using mediationRewardedClosedEventDelegate = std::function<void()>;
    using mediationRewardedLoadedEventDelegate = std::function<void()>;

    // Carries the message's JSON as raw text; parsing is up to the subscriber.
    static inline KestronaEvent<const std::string&> pushNotificationReceivedEvent;
    static inline KestronaEvent<const std::string&> pushRegistrationCompleteEvent;
    // Carries the ids as the single text the kit sent, not split into a list.
    static inline KestronaEvent<const std::string&> googleAppInvitationFinishedEvent;
    // The argument is true just when the kit's text is "Success".
    static inline KestronaEvent<bool> mailStatusChangedEvent;
    // The argument is true just when the text is "1"; "true" gives false.
    static inline KestronaEvent<bool> connectivityChangedEvent;
    // The record is a local of the raising helper and is gone once the event has been raised, so a
    // subscriber that needs it later must copy it. The same holds for the other events that pass a
    // record or a list by reference.
    static inline KestronaEvent<const KestronaTools::QuestMilestone&> questClaimedRewardsForQuestMilestoneEvent;
    static inline KestronaEvent<> userSignedOutEvent;
    static inline KestronaEvent<const KestronaTools::Quest&> questListLauncherAcceptedQuestEvent;
    static inline KestronaEvent<const KestronaTools::Quest&> questCompletedEvent;
    static inline KestronaEvent<> requestReceivedEvent;
    static inline KestronaEvent<const std::vector<KestronaTools::GiftRequest>&> giftsLoadedEvent;
    // Carries the code as a number. Text that isn't a signed 32-bit decimal raises nothing, so a
    // failure can pass without this event.
    static inline KestronaEvent<int32_t> authenticationFailedEvent;
    static inline KestronaEvent<const std::string&> authenticationSucceededEvent;
    static inline KestronaEvent<const std::string&> revealAchievementSucceededEvent;
    // Carries the achievement's id, not a reason, as do the failure events for unlocking and
    // incrementing.
    static inline KestronaEvent<const std::string&> revealAchievementFailedEvent;
    static inline KestronaEvent<const std::string&> unlockAchievementSucceededEvent;
    static inline KestronaEvent<const std::string&> unlockAchievementFailedEvent;
    static inline KestronaEvent<const std::string&> incrementAchievementSucceededEvent;
    static inline KestronaEvent<const std::string&> incrementAchievementFailedEvent;
    static inline KestronaEvent<int32_t> submitScoreFailedEvent;
    static inline KestronaEvent<> submitScoreSucceededEvent;
    static inline KestronaEvent<> billingSupportedEvent;
    static inline KestronaEvent<const std::string&> billingNotSupportedEvent;
    // Passes the purchases first and the SKU details second, both from the same reply.
    static inline KestronaEvent<const std::vector<KestronaTools::Purchase>&, const std::vector<KestronaTools::SkuInfo>&>
        queryInventorySucceededEvent;
    static inline KestronaEvent<const std::string&> queryInventoryFailedEvent;
    static inline KestronaEvent<const KestronaTools::Purchase&> purchaseSucceededEvent;
    // Passes the text of the "result" field, then the "response" field as a number.
    static inline KestronaEvent<const std::string&, int32_t> purchaseFailedEvent;
    static inline KestronaEvent<const KestronaTools::Purchase&> consumePurchaseSucceededEvent;
    static inline KestronaEvent<const std::string&> consumePurchaseFailedEvent;
    static inline KestronaEvent<> snapshotListUserRequestedNewSnapshotEvent;
    static inline KestronaEvent<> snapshotListCanceledEvent;
    static inline KestronaEvent<const KestronaTools::SnapshotMetadata&> snapshotListUserSelectedSnapshotEvent;
    static inline KestronaEvent<const KestronaTools::Snapshot&> loadSnapshotSucceededEvent;
    // Unlike submitScoreFailedEvent, the code arrives as text and may be anything the kit sends.
    static inline KestronaEvent<const std::string&> loadSnapshotFailedEvent;
    static inline KestronaEvent<> mediationInterstitialLoadedEvent;
    // Raised without an argument; whatever text came with the failure is not passed on.
    static inline KestronaEvent<> mediationInterstitialFailedEvent;
    static inline KestronaEvent<const std::string&> mediationInterstitialClickedEvent;
    static inline KestronaEvent<> mediationBannerLoadedEvent;
    static inline KestronaEvent<const std::string&> mediationRewardedCompleteEvent;
    static inline KestronaEvent<> mediationRewardedClosedEvent;
    // Declared for subscribers; its message is ignored, so it is never raised.
    static inline KestronaEvent<> mediationRewardedLoadedEvent;

    // The live receiver; when none is in the loaded scenes, a surviving one is made.
    static KestronaManager* instance();
    // Replaces how the receiver's object is made (tests make it fail); empty restores the default.
    using ObjectFactory = std::function<engine::GameObject*()>;
    // Takes ownership of the callable. A factory that returns null or throws std::runtime_error
    // makes instance() return null.
    static void setObjectFactory(ObjectFactory factory);
    // Drops every subscriber and the remembered receiver: a fresh process.
    static void resetStatics();

    // Makes this component the receiver and binds the kit's messages to it, or destroys its object
    // if another receiver already holds the slot.
    void awake() override;

    // Message handlers, one text argument each, in the order the kit declares them.
    void pushNotificationReceived(const std::string& jsonData);
    // The token goes to subscribers as received, without a check for an empty text.
    void pushRegistrationComplete(const std::string& token);
    void googleAppInvitationFinished(const std::string& ids);
    void mailStatus(const std::string& success);
    void connectivityChanged(const std::string& connected);
    // Decodes a milestone and raises questClaimedRewardsForQuestMilestoneEvent, whose name leaves
    // out "ListLauncher".
    void questListLauncherClaimedRewardsForQuestMilestone(const std::string& json);
    // Takes a text it doesn't use because MessageEntry holds one handler signature; the other
    // handlers with an ignored parameter do so for the same reason.
    void userSignedOut(const std::string& ignored);
    void questListLauncherAcceptedQuest(const std::string& json);
    void questCompleted(const std::string& json);
    void requestReceived(const std::string& ignored);
    // Expects the whole list in one message and raises one event for it, not one for each gift.
    void giftsLoaded(const std::string& jsonArray);
    void authenticationFailed(const std::string& error);
    void authenticationSucceeded(const std::string& playerID);
    void revealAchievementSucceeded(const std::string& achievementId);
    void revealAchievementFailed(const std::string& achievementId);
    void unlockAchievementSucceeded(const std::string& achievementId);
    void unlockAchievementFailed(const std::string& achievementId);
    void incrementAchievementSucceeded(const std::string& achievementId);
    void incrementAchievementFailed(const std::string& achievementId);
    // Parses the text as a signed 32-bit number, with an optional sign and no spaces allowed.
    void submitScoreFailed(const std::string& errorCode);
    void submitScoreSucceeded(const std::string& ignored);
    void billingSupported(const std::string& ignored);
    void billingNotSupported(const std::string& error);
    // Does nothing, not even logging, while queryInventorySucceededEvent has no subscribers.
    void queryInventorySucceeded(const std::string& json);
    void queryInventoryFailed(const std::string& error);
    void purchaseSucceeded(const std::string& json);
    // Needs both "result" and "response" present and not null, and a response that reads as a
    // 32-bit integer.
    void purchaseFailed(const std::string& json);
    void consumePurchaseSucceeded(const std::string& json);
    void consumePurchaseFailed(const std::string& error);
    void snapshotListUserRequestedNewSnapshot(const std::string& ignored);
    void snapshotListCanceled(const std::string& ignored);
    void snapshotListUserSelectedSnapshot(const std::string& jsonData);
    // Decodes a Snapshot, while snapshotListUserSelectedSnapshot() decodes just a
    // SnapshotMetadata.
    void loadSnapshotSucceeded(const std::string& jsonData);
    void loadSnapshotFailed(const std::string& errorCode);
    void mediationInterstitialLoaded(const std::string& ignored);
    void mediationInterstitialFailed(const std::string& ignored);
    void mediationInterstitialClicked(const std::string& networkName);
    void mediationBannerLoaded(const std::string& ignored);
    void mediationRewardedComplete(const std::string& reward);
    void mediationRewardedClosed(const std::string& ignored);
    void mediationRewardedLoaded(const std::string& ignored);

    // Pairs a message name with the member that handles it. The shared signature is what lets
    // awake() bind them in one loop; the name is a bare pointer, so it must point to text that
    // lives as long as the table, such as a literal.
    struct MessageEntry {
        const char* name;
        void (KestronaManager::*handler)(const std::string&);
    };
    // Returns a table built once on the first call and shared afterwards. The 41 has to match the
    // definition and the number of entries there.
    static const std::array<MessageEntry, 41>& messages();

private:
    // Holds the one receiver in use. awake() and instance() fill it and resetStatics() empties it;
    // a component that finds another one here gives way.
    static engine::InstanceSlot<KestronaManager> _instance;
};
