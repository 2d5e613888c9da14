#pragma once
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "menus/DailyRacesController.h"
#include "menus/FreeRideController.h"
#include "menus/GangsController.h"
#include "menus/MapController.h"
#include "menus/MenuController.h"
#include "menus/PoliceController.h"
#include "menus/MenuScreens.h"
#include "menus/PopupController.h"
#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "race_ui/MissionsController.h"
#include "services/AdVedioCallBack.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

// The menu scene as the boot scene leaves the game: the application data, the race catalogue
// and the video receiver survive from it. The screens the menu reaches through MenuScreens are
// recorders: each call is noted in `calls`, and an overlay counts as open while its name is in
// `open`, until its hide is called. The screens the scene holds (map, pickers, missions map,
// daily races) are the real ones; screenOpen tells whether one shows.
class MenuFixture : public testsupport::EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        engine::Instantiate("Data/ApplicationController");
        engine::Instantiate("Data/RacingController");
        engine::GameObject::create(AdVedioCallBack::kObjectName)->AddComponent<AdVedioCallBack>();
        step();  // the application object's first start, which counts the launch
        // A rider who has played before: named, with a bike, and today's login reward collected,
        // so the login calendar does not open over the screens.
        dc().setPlayerName("Rider 4242");
        dc().setLastSelectedCarModel("bike01");
        dc().setLastClaimedDailyLoginBonusDayNumber(1);
        dc().setNextLoginBonusDate(engine::DateTime::fromSeconds(engine::Clock::localNow()).date().addDays(1));
        DataController::setLaunchCount(2);
    }

    static DataController& dc() { return *DataController::instance(); }
    static SyncedData& synced() { return ApplicationData::instance()->syncedData; }
    static MenuController* menu() { return MenuController::instance(); }
    static testsupport::ScreenDriver main() { return testsupport::ScreenDriver::find("Menu/MainScreen/container"); }

    // Loads the menu scene as the game does, then installs the recorders in place of the screens'
    // own entries, which they fill as they wake; then runs its first frame.
    void load(int frames = 1) {
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
        record();
        ASSERT_NE(menu(), nullptr);
        step(frames);
    }
    // Lets the sound pools' shortest repeat interval pass, then forgets what was heard.
    void quiet() {
        step(60);
        engine::AudioLog::clear();
    }
    void pressBack() {
        engine::Input::tapKey(engine::KeyCode::Escape);
        step();
    }
    static bool screenOpen(const std::string& name) {
        if (name == "map") return MapController::instance() && MapController::instance()->isOpen();
        if (name == "gangs") return GangsController::isOpen();
        if (name == "freeRide") return FreeRideController::isOpen();
        if (name == "police") return PoliceController::isOpen();
        if (name == "dailyRaces") return DailyRacesController::isOpen();
        if (name == "missions") {
            MissionsController* m = MissionsController::instance();
            return m && m->container && m->container->activeInHierarchy();
        }
        ADD_FAILURE() << "no screen '" << name << "'";
        return false;
    }
    size_t called(const std::string& what) const {
        size_t n = 0;
        for (const std::string& c : calls) n += c == what;
        return n;
    }

    void record() {
        using S = MenuScreens;
        auto overlay = [this](S::Overlay& o, const std::string& name) {
            o.display = [this, name] { calls.push_back(name + ".display"); open.insert(name); };
            o.isOpen = [this, name] { return open.count(name) > 0; };
            o.hide = [this, name] { calls.push_back(name + ".hide"); open.erase(name); };
        };
        overlay(S::promotion, "promotion");
        overlay(S::exitScreen, "exit");
        overlay(S::settings, "settings");
        overlay(S::playCenter, "playCenter");
        overlay(S::profileEditor, "profile");
        overlay(S::customRace, "customRace");
        overlay(S::starterPack, "starterPack");
        overlay(S::caseWheel, "caseWheel");
        overlay(S::loginCalendar, "loginCalendar");
        auto screen = [this](S::Screen& s, const std::string& name) {
            s.display = [this, name] { calls.push_back(name + ".display"); };
            s.hide = [this, name] { calls.push_back(name + ".hide"); };
            s.backClicked = [this, name] { calls.push_back(name + ".back"); };
        };
        screen(S::onlineLobby, "lobby");
        S::displayStore = [this](StoreTypes page) {
            calls.push_back("store.display(" + enumName(page) + ")");
            open.insert("store");
        };
        S::isStoreOpen = [this] { return open.count("store") > 0; };
        S::hideStore = [this](bool force) {
            calls.push_back(std::string("store.hide(") + (force ? "force" : "keep") + ")");
            open.erase("store");
        };
        S::storeOffer = [this](FreeOfferType type) -> const FreeOfferData* {
            auto it = offers.find(type);
            return it == offers.end() ? nullptr : &it->second;
        };
        S::storeOfferClicked = [this](const FreeOfferData& o) { calls.push_back("store.offer(" + enumName(o.offerType) + ")"); };
        S::displayFacebookPage = [this] { calls.push_back("store.facebook"); };
        S::hasPromotion = [this] { return hasPromotion; };
        S::canClaimLoginBonus = [this] { return canClaimLoginBonus; };
        S::canClaimDailyBonus = [] { return false; };
        S::displayDailyBonus = [this] { calls.push_back("dailyBonus.display"); };
        S::displayCoach = [this](int32_t type, engine::GameObject* target, float radius, bool right, float arrow) {
            calls.push_back("coach.display(" + std::to_string(type) + (target ? ", target" : ", none") + ", " +
                            std::to_string(static_cast<int>(radius)) + (right ? ", right" : ", left") + ", " +
                            std::to_string(static_cast<int>(arrow)) + ")");
        };
        S::isCoachOpen = [this] { return open.count("coach") > 0; };
        S::coachNextClicked = [this] { calls.push_back("coach.next"); };
        S::displayGarage = [this] { calls.push_back("garage.display"); };
        S::hideGarage = [this] { calls.push_back("garage.hide"); };
        S::garageCancelClicked = [this] { calls.push_back("garage.cancel"); };
        S::garageVideoOfferDisplay = [this] { calls.push_back("garage.videoOffer"); };
        S::displayCarModelInGarage = [this](const std::string& model) { calls.push_back("garage.model(" + model + ")"); };
        S::isPhotoOpen = [this] { return open.count("photo") > 0; };
        S::photoCloseClicked = [this] { calls.push_back("photo.close"); open.erase("photo"); };
        S::cancelFindOpponent = [this] { calls.push_back("lobby.cancelSearch"); };
        S::setMissionsButtonInteractable = [this](bool on) {
            missionsButtonOn = on;
            calls.push_back(on ? "missions.on" : "missions.off");
        };
    }

    std::vector<std::string> calls;
    std::set<std::string> open;
    std::map<FreeOfferType, FreeOfferData> offers;
    bool hasPromotion = false;
    bool canClaimLoginBonus = false;
    bool missionsButtonOn = true;
};
