/*
 * Builds and runs the store's free-offer tiles and keeps track of which offers have been started
 * or completed. newOffer copies a template, gives it its data and store, and calls Prepare, which
 * picks colours, texts and icon by offer type; a tap is passed on to the store. FreeOfferState
 * splits its memory: the started flags of the social, rating and mail offers live in this process,
 * while those of app offers and the completed marks go through the data controller.
 */
#include "economy/FreeOffer.h"

#include "core/DataController.h"
#include "core/Utilities.h"
#include "economy/GarageParts.h"
#include "economy/StoreController.h"
#include "menus/ShownText.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "platform/UI.h"

VANTORIA_REGISTER_COMPONENT(FreeOffer);

using namespace garage;

namespace {
// One flag per offer type, not per offer, so two offers of the same type share it. App offers are
// absent because they are tracked by package name.
struct StartedFlags {
    bool facebook = false;
    bool signin = false;
    bool rate = false;
    bool mail = false;
    bool twitter = false;
};
// A function-local static is built on first use, so it does not depend on the order in which other
// static objects are initialised.
StartedFlags& startedFlags() {
    static StartedFlags flags;
    return flags;
}

const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { FreeOfferState::reset(); });
    return true;
}();

DataController& data() { return *DataController::instance(); }

std::string term(const std::string& key) { return engine::Localization::translate(key); }

}  // namespace

// Handles UTF-8 for ASCII and the accented Latin letters whose first byte is C3; other bytes pass
// through unchanged, and the length stays the same.
std::string upperText(const std::string& text) {
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            unsigned char n = static_cast<unsigned char>(out[i + 1]);
            // Capitals sit 0x20 below their small letters here: é is C3 A9 and becomes C3 89, É.
            // B7 is the division sign, which has no capital, and the range stops before BF, ÿ,
            // whose capital lies outside this block.
            if (n >= 0xA0 && n <= 0xBE && n != 0xB7) out[i + 1] = static_cast<char>(n - 0x20);
            // Steps over the second byte, which belongs to the character just handled.
            ++i;
        }
    }
    return out;
}

bool FreeOfferState::started(const FreeOfferData& offer) {
    const StartedFlags& f = startedFlags();
    switch (offer.offerType) {
        case FreeOfferType::FBLIKE: return f.facebook;
        case FreeOfferType::SIGNIN: return f.signin;
        case FreeOfferType::RATE: return f.rate;
        case FreeOfferType::MAIL: return f.mail;
        case FreeOfferType::TWITTER: return f.twitter;
        // An app offer without a package name cannot be told apart from others, so it counts as
        // not started; setStarted ignores it likewise.
        case FreeOfferType::APP: return !offer.appPackage.empty() && data().isOfferAppStarted(offer.appPackage);
        default: return false;
    }
}

void FreeOfferState::setStarted(const FreeOfferData& offer, bool started) {
    StartedFlags& f = startedFlags();
    switch (offer.offerType) {
        case FreeOfferType::FBLIKE: f.facebook = started; break;
        case FreeOfferType::SIGNIN: f.signin = started; break;
        case FreeOfferType::RATE: f.rate = started; break;
        case FreeOfferType::MAIL: f.mail = started; break;
        case FreeOfferType::TWITTER: f.twitter = started; break;
        case FreeOfferType::APP:
            if (!offer.appPackage.empty()) data().setOfferAppStarted(offer.appPackage, started);
            break;
        default: break;
    }
}

// Mail offers have no completed mark: they fall to the default and report false, and setCompleted
// does nothing for them.
bool FreeOfferState::completed(const FreeOfferData& offer) {
    DataController& d = data();
    switch (offer.offerType) {
        case FreeOfferType::FBLIKE: return d.offerFacebookCompleted();
        case FreeOfferType::SIGNIN: return d.offerSigninCompleted();
        case FreeOfferType::RATE: return d.offerRateCompleted();
        case FreeOfferType::TWITTER: return d.offerTwitterCompleted();
        case FreeOfferType::APP: return d.isOfferAppCompleted(offer.appPackage);
        default: return false;
    }
}

// For an app, the package is added to the list when it is not there yet, so completing the same
// offer twice leaves one entry.
void FreeOfferState::setCompleted(const FreeOfferData& offer) {
    DataController& d = data();
    switch (offer.offerType) {
        case FreeOfferType::FBLIKE: d.setOfferFacebookCompleted(true); break;
        case FreeOfferType::SIGNIN: d.setOfferSigninCompleted(true); break;
        case FreeOfferType::RATE: d.setOfferRateCompleted(true); break;
        case FreeOfferType::TWITTER: d.setOfferTwitterCompleted(true); break;
        case FreeOfferType::APP:
            // The completed list is ":"-separated, so only a plain package name can go in.
            if (StoreController::isPlainPackageName(offer.appPackage) && !d.isOfferAppCompleted(offer.appPackage))
                d.setOfferAppCompleted(offer.appPackage);
            break;
        default: break;
    }
}

// Clears just the flags held in this process; what the data controller holds for app offers is not
// touched.
void FreeOfferState::reset() { startedFlags() = StartedFlags{}; }

void FreeOffer::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("containerImage", containerImage);
    r.read("buttonImage", buttonImage);
    r.read("button", button);
    r.read("buttonText", buttonText);
    r.read("description", description);
    r.read("coinText", coinText);
    r.read("iconImage", iconImage);
    r.read("appIcon", appIcon);
    r.read("likeIcon", likeIcon);
    r.read("signinIcon", signinIcon);
    r.read("rateIcon", rateIcon);
    r.read("mailIcon", mailIcon);
    r.read("twitterIcon", twitterIcon);
    r.read("facebookColor", facebookColor);
    r.read("signInColor", signInColor);
    r.read("rateColor", rateColor);
    r.read("appColor", appColor);
    r.read("mailColor", mailColor);
    r.read("twitterColor", twitterColor);
}

// Returns null when the template cannot be copied or carries no FreeOffer, and destroys a useless
// copy rather than leaving it in the scene. The data and the store must be set before Prepare,
// which reads the offer and may start the icon download through the store.
FreeOffer* FreeOffer::newOffer(const FreeOfferData& data, const std::string& templatePath, StoreController* store) {
    engine::GameObject* copy = engine::Instantiate(templatePath);
    FreeOffer* tile = copy ? copy->GetComponent<FreeOffer>() : nullptr;
    if (!tile) {
        engine::Debug::LogWarning("StoreController: the offer tile template has no FreeOffer");
        if (copy) engine::Destroy(copy);
        return nullptr;
    }
    copy->name = enumName(data.offerType);
    copy->SetActive(true);
    tile->offerData = data;
    tile->store_.reset(store);
    // The listener holds a handle, so a click that arrives after the tile is gone does nothing.
    // The returned token is kept so that onDestroy can remove exactly this listener.
    if (engine::Button* b = tile->button.get())
        tile->click_ = b->onClick.add([h = engine::Handle<FreeOffer>(tile)] {
            if (FreeOffer* t = h.get()) t->buttonClicked();
        });
    tile->Prepare();
    return tile;
}

void FreeOffer::onDestroy() {
    if (engine::Button* b = button.get()) b->onClick.remove(click_);
}

// Gathers the look first and applies it afterwards, so an unknown offer type returns before
// anything on the tile has changed.
void FreeOffer::Prepare() {
    struct Look {
        engine::Color color;
        std::string label;
        engine::Color labelColor;
        std::string text;
        // Points at one of the tile's own icon fields; null means that the picture has to be
        // downloaded.
        const engine::ResourcePath* icon;
    };
    const FreeOfferData& o = offerData;
    const engine::Color white = engine::Color::white();
    const engine::Color black = engine::Color::black();
    Look look;
    switch (o.offerType) {
        case FreeOfferType::FBLIKE: look = {facebookColor, term("likeus"), white, term("followpage"), &likeIcon}; break;
        case FreeOfferType::SIGNIN: look = {signInColor, term("signin"), white, term("signin"), &signinIcon}; break;
        case FreeOfferType::RATE: look = {rateColor, term("rateus"), black, term("rateusonstore"), &rateIcon}; break;
        case FreeOfferType::APP:
            // The label depends on the started state at this moment, "download" before and "check"
            // after, so Prepare has to run again for a change to show.
            look = {appColor, upperText(term(FreeOfferState::started(o) ? "check" : "download")), black,
                    replaceAll(term("downloadgame"), "%1", plainName(o.appName)), nullptr};
            break;
        case FreeOfferType::MAIL:
            look = {mailColor, upperText(term("invite")), black, term("invitebyemail"), &mailIcon};
            break;
        case FreeOfferType::TWITTER:
            look = {twitterColor, upperText(term("follow")), black, term("followtwitter"), &twitterIcon};
            break;
        default: return;
    }
    if (engine::Image* i = containerImage.get()) i->color = look.color;
    if (engine::Image* i = buttonImage.get()) i->color = look.color;
    if (engine::Text* t = buttonText.get()) {
        t->text = look.label;
        t->color = look.labelColor;
    }
    setText(description, look.text);
    // Two widgets share the icon's place, one for built-in sprites and one for downloaded
    // pictures. Each branch sets both, so preparing a tile again does not leave the two on top of
    // each other.
    if (look.icon) {
        if (engine::RawImage* raw = appIcon.get()) raw->setEnabled(false);
        if (engine::Image* i = iconImage.get()) {
            i->setEnabled(true);
            i->sprite = *look.icon;
        }
    } else {
        if (engine::RawImage* raw = appIcon.get()) raw->setEnabled(true);
        if (engine::Image* i = iconImage.get()) i->setEnabled(false);
        downloadIcon();
    }
    setText(coinText, engine::Culture::groupedInt(o.coins));
}

void FreeOffer::downloadIcon() {
    StoreController* store = store_.get();
    // Without an address or a living store no download starts, and the picture widget keeps what
    // it had.
    if (offerData.appIcon.empty() || !store) return;
    // The loader refuses an address that is not https, with its own log line.
    Utilities::loadImageWithCache(offerData.appIcon, store,
                                  [icon = appIcon](std::shared_ptr<const engine::Picture> picture) {
                                      // The picture may arrive after the tile has been destroyed,
                                      // so the widget is looked up again through its handle. A
                                      // failed load, seen as a null picture, leaves the widget as
                                      // it was.
                                      if (engine::RawImage* raw = icon.get(); raw && picture)
                                          raw->picture = std::move(picture);
                                  });
}

void FreeOffer::buttonClicked() {
    StoreController* store = store_.get();
    if (!store) return;
    // The copy keeps the offer valid for the whole call, even if handling the tap destroys this
    // tile.
    const FreeOfferData tapped = offerData;
    store->buttonOfferClicked(tapped);
}
