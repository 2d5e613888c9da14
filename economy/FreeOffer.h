#pragma once
#include <string>

#include "core/FreeOfferData.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class Button;
class Image;
class RawImage;
class Text;
}  // namespace engine
class StoreController;

// Where an offer stands. Started is in memory for the social, sign-in and rating offers (one
// flag per kind, lost when the game ends) and stored per app for the app offers; completed is
// stored. The mail and video kinds, and kinds this edition does not know, are never either.
struct FreeOfferState {
    static bool started(const FreeOfferData& offer);
    static void setStarted(const FreeOfferData& offer, bool started);
    static bool completed(const FreeOfferData& offer);
    static void setCompleted(const FreeOfferData& offer);
    // The in-memory flags back to a fresh process.
    static void reset();
};

// A label in upper case: ASCII and the Latin-1 letters of UTF-8 (a German label keeps its umlauts).
std::string upperText(const std::string& text);

// One tile of the free tab, made from the store's template for one offer.
class FreeOffer final : public engine::Component {
public:
    FreeOfferData offerData;
    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::Image> containerImage;
    engine::Handle<engine::Image> buttonImage;
    engine::Handle<engine::Button> button;
    engine::Handle<engine::Text> buttonText;
    engine::Handle<engine::Text> description;
    engine::Handle<engine::Text> coinText;
    engine::Handle<engine::Image> iconImage;
    engine::Handle<engine::RawImage> appIcon;
    engine::ResourcePath likeIcon;
    engine::ResourcePath signinIcon;
    engine::ResourcePath rateIcon;
    engine::ResourcePath mailIcon;
    engine::ResourcePath twitterIcon;
    engine::Color facebookColor = engine::Color::white();
    engine::Color signInColor = engine::Color::white();
    engine::Color rateColor = engine::Color::white();
    engine::Color appColor = engine::Color::white();
    engine::Color mailColor = engine::Color::white();
    engine::Color twitterColor = engine::Color::white();

    // A tile for the offer, copied from the template; its button taps the store's offer click.
    static FreeOffer* newOffer(const FreeOfferData& data, const std::string& templatePath, StoreController* store);
    void Prepare();
    void downloadIcon();
    void buttonClicked();

    void readFields(engine::FieldReader& r) override;
    void onDestroy() override;

private:
    engine::Handle<StoreController> store_;
    engine::Event<>::Id click_ = 0;
};
