/*
 * Covers the loading overlay and the camera that photographs bikes for it. The fixture
 * instantiates both templates and listens to the camera's render event, recording in a Shot what
 * stood on the stage at that moment, since the stage is cleared again before the snapshot call
 * returns. Snapshot tests call the camera directly; overlay tests prepare the current race or an
 * online match, call display(), and then read panels, cards and recorded shots. The race and racer
 * records are the live ones the overlay reads, so they must be changed before display() is called.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/ApplicationController.h"
#include "core/CarData.h"
#include "core/DataController.h"
#include "core/GetChild.h"
#include "core/RacingController.h"
#include "online/MultiplayerConnection.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/UI.h"
#include "race/CarController.h"
#include "race/RaceHooks.h"
#include "race_ui/LoadingController.h"
#include "race_ui/MultiPlayerRenderCamera.h"
#include "support/EngineFixture.h"

namespace {

// What the snapshot camera saw when it was asked to render.
struct Shot {
    std::string model;
    engine::Color paint;
    engine::Color tyre;
    // The three flags start as true, the opposite of what a proper snapshot shows, so a check for
    // false passes only if see() really wrote them.
    bool headlightOn = true;
    bool stoplightOn = true;
    bool podiumShown = true;
    size_t bikesShown = 0;
    int targetWidth = 0;
    int targetHeight = 0;
    int targetDepth = 0;
};

class LoadingTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        engine::Instantiate("Data/ApplicationController");
        engine::Instantiate("Data/RacingController");
        ASSERT_NE(RacingController::instance(), nullptr);
        snapshotRoot = engine::Instantiate("UI/BikeSnapshot");
        overlayRoot = engine::Instantiate("UI/Loading");
        ASSERT_NE(snapshotRoot, nullptr);
        ASSERT_NE(overlayRoot, nullptr);
        overlay = overlayRoot->GetComponent<LoadingController>();
        maker = snapshotRoot->GetComponent<MultiPlayerRenderCamera>();
        // The handler captures this fixture, so its id is kept and TearDown() removes it before
        // the fixture goes away. A handler left in the static event would be called on a dead
        // object.
        renderHook = engine::Camera::onRender.add([this](engine::Camera& cam) { shots.push_back(see(cam)); });
        // The player's own bike for the tests: the rating 412 is the one the player card shows,
        // and the record selects paint 2 and tyre 2 of bike03.
        MultiplayerConnection::CarData = MultiPlayerCarData("bike03", 412, 2, 1, 2, 0, 0, 0, 0, 0);
    }
    void TearDown() override {
        engine::Camera::onRender.remove(renderHook);
        EngineFixture::TearDown();
    }

    Shot see(engine::Camera& cam) const {
        Shot s;
        engine::GameObject* stage = maker->carPosTransform.get();
        for (const auto& child : stage->children()) {
            // The podium shares the stage with the bikes, so it is noted apart and never counted
            // as one.
            if (child->name == "podium") {
                s.podiumShown = child->activeSelf();
                continue;
            }
            // A bike that is switched off but still waiting to be destroyed is not in the picture,
            // so it is not counted. With several active bikes the fields would hold the last one,
            // which is why tests check bikesShown too.
            if (!child->activeSelf()) continue;
            ++s.bikesShown;
            CarController* car = child->GetComponent<CarController>();
            s.model = car->model;
            s.paint = car->bodyColorMat.color();
            s.tyre = car->tireColorMat.color();
            // A bike without a light object counts as having that light off.
            s.headlightOn = car->headlight.get() && car->headlight->activeSelf();
            s.stoplightOn = car->stoplight.get() && car->stoplight->activeSelf();
        }
        // The target is read during the render because it is taken off the camera afterwards.
        // Without one the sizes stay 0.
        auto target = engine::RenderTexture::targetTexture(cam);
        if (target) {
            s.targetWidth = target->width();
            s.targetHeight = target->height();
            s.targetDepth = target->depth();
        }
        return s;
    }

    static RaceData& race() { return *RacingController::instance()->currentRace(); }
    static CarData& record(const std::string& model) { return *ApplicationData::getCarWithModel(model); }
    std::string text(const std::string& path) const { return GetChild::Text(overlayRoot, path)->text; }
    bool shown(const std::string& path) const { return GetChild::Object(overlayRoot, path)->activeSelf(); }
    const RacerLoadingUI& card(size_t j) const { return overlay->racers[j]; }

    engine::GameObject* snapshotRoot = nullptr;
    engine::GameObject* overlayRoot = nullptr;
    LoadingController* overlay = nullptr;
    MultiPlayerRenderCamera* maker = nullptr;
    engine::Event<engine::Camera&>::Id renderHook{};
    std::vector<Shot> shots;
};

TEST_F(LoadingTest, ASnapshotDressesTheBikeFromItsRecordAndLeavesTheStageEmpty) {
    std::shared_ptr<engine::RenderTexture> picture = maker->getCarTexture(MultiplayerConnection::CarData);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(shots.size(), 1u);
    const Shot& s = shots[0];
    EXPECT_EQ(s.model, "bike03");
    EXPECT_EQ(s.paint, record("bike03").availableColors[2].mainColor);
    EXPECT_EQ(s.tyre, record("bike03").availableTires[2].mainColor);
    EXPECT_FALSE(s.headlightOn);
    EXPECT_FALSE(s.stoplightOn);
    EXPECT_FALSE(s.podiumShown);
    EXPECT_EQ(s.bikesShown, 1u);
    // A snapshot from a full record is 600 by 570 with 24 depth bits. One asked for by model name
    // alone, further down, is 360 by 340 with 16.
    EXPECT_EQ((std::vector<int>{s.targetWidth, s.targetHeight, s.targetDepth}), (std::vector<int>{600, 570, 24}));
    EXPECT_EQ(picture->width(), 600);
    EXPECT_EQ(picture->height(), 570);
    EXPECT_TRUE(picture->created());
    // Headless nothing draws the bike: the picture is the target as it was cleared, transparent.
    EXPECT_EQ(picture->readPixels(), engine::Picture::filled(600, 570, engine::Color::clear()));
    // The camera must let go of its target once the picture is made, or its next render would draw
    // into a picture already handed out.
    EXPECT_EQ(engine::RenderTexture::targetTexture(*maker->camOrtho.get()), nullptr);
    EXPECT_FALSE(maker->carGO);

    // A second snapshot in the same frame shows its own bike only.
    std::shared_ptr<engine::RenderTexture> byName = maker->getCarTexture("bike05");
    ASSERT_NE(byName, nullptr);
    ASSERT_EQ(shots.size(), 2u);
    // No step has run since the first snapshot, so anything destroyed at the end of a frame is
    // still around. One visible bike proves that the first was taken out of view at once.
    EXPECT_EQ(shots[1].bikesShown, 1u);
    EXPECT_EQ(shots[1].model, "bike05");
    // A model name carries no choice of paint, so the first colour of the catalogue record is
    // used.
    EXPECT_EQ(shots[1].paint, record("bike05").availableColors[0].mainColor);
    EXPECT_EQ((std::vector<int>{shots[1].targetWidth, shots[1].targetHeight, shots[1].targetDepth}),
              (std::vector<int>{360, 340, 16}));
    EXPECT_EQ(byName->width(), 360);
    // The overlay refers to a picture by its name, so two pictures with the same name would be
    // mixed up.
    EXPECT_NE(byName->name, picture->name);
    step();
    // Two bikes have stood on the stage by now, yet a single child is left after the step, so
    // neither bike remains.
    EXPECT_TRUE(maker->carPosTransform->children().size() == 1u);
}

TEST_F(LoadingTest, ModelsThatAreNoCatalogueBikeMakeNoPicture) {
    // The list holds an empty name, a path, an unknown name and a real model with something added.
    // Each must be refused by both overloads before the camera renders, so the shot list stays
    // empty.
    for (const std::string model : {"", "../scenes/game", "nosuchbike", "bike03/x"}) {
        EXPECT_EQ(maker->getCarTexture(model), nullptr) << model;
        MultiPlayerCarData data;
        data.CarModel = model;
        EXPECT_EQ(maker->getCarTexture(data), nullptr) << model;
    }
    EXPECT_TRUE(shots.empty());
}

TEST_F(LoadingTest, PlainPanelOutsideRacesAndHideHidesEveryPanel) {
    EXPECT_FALSE(LoadingController::isOpen());
    // The first argument chooses the race panel and the second an online match. With both false no
    // bike is needed, so no snapshot is taken.
    LoadingController::display(false, false);
    EXPECT_TRUE(shown("loadingContainer"));
    EXPECT_TRUE(shown("flagContainer"));
    EXPECT_FALSE(shown("racingContainer"));
    EXPECT_TRUE(LoadingController::isOpen());
    EXPECT_TRUE(shots.empty());

    ASSERT_TRUE(RaceHooks::hideLoading);
    RaceHooks::hideLoading();
    EXPECT_FALSE(LoadingController::isOpen());
    EXPECT_FALSE(shown("loadingContainer"));
    EXPECT_FALSE(shown("flagContainer"));
}

TEST_F(LoadingTest, CareerRaceShowsTheRaceAndEveryRacerWithRatingsFromTheDifficulty) {
    RaceData& r = race();
    r.raceMode = RaceMode::NoNitro;
    r.prizeCoin = 28000;
    r.difficulty = 0.5f;
    r.racers = {RacerLabels::Racer1, RacerLabels::Racer2};
    RacerData* first = RacingController::instance()->getRacerDataFromName(RacerLabels::Racer1);
    RacerData* second = RacingController::instance()->getRacerDataFromName(RacerLabels::Racer2);
    first->vehiclePR = 300;
    second->vehiclePR = 301;
    // The level is a fraction inside the data, and the card shows its whole part, 7.
    DataController::instance()->setLevel(7.4f);
    LoadingController::display(true, false);

    EXPECT_TRUE(shown("racingContainer"));
    EXPECT_FALSE(shown("loadingContainer"));
    EXPECT_EQ(text("racingContainer/prize"), "28,000");
    EXPECT_EQ(text("racingContainer/title"), "No Nitro");
    EXPECT_EQ(text("racingContainer/comment"), "Win without using nitro.");
    EXPECT_TRUE(shown("racingContainer/vs"));

    RacerData* self = RacingController::instance()->getPlayerData();
    EXPECT_TRUE(overlay->player.container->activeSelf());
    EXPECT_EQ(overlay->player.name->text, self->avatar.name);
    EXPECT_EQ(overlay->player.photo->sprite.path, self->avatar.avatar);
    EXPECT_EQ(overlay->player.level->text, "Level 7");
    EXPECT_EQ(overlay->player.stars->sprite.path, "UI/Loading/star");
    // This rating comes from the connection's car record set up by the fixture, not from the racer
    // catalogue.
    EXPECT_EQ(overlay->player.pr->text, "412");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].model, "bike03");
    EXPECT_FALSE(ApplicationData::playerCarPhoto.empty());
    // The image finds the picture by name. The static playerCarPicture holds the picture itself,
    // and its name has to match the stored one.
    EXPECT_EQ(overlay->playerCar->texture.path, ApplicationData::playerCarPhoto);
    EXPECT_EQ(LoadingController::playerCarPicture->name, ApplicationData::playerCarPhoto);

    EXPECT_FALSE(overlay->opponent.container->activeSelf());
    EXPECT_TRUE(card(0).container->activeSelf());
    EXPECT_TRUE(card(1).container->activeSelf());
    for (size_t j = 2; j < overlay->racers.size(); ++j) EXPECT_FALSE(card(j).container->activeSelf()) << j;
    EXPECT_EQ(card(0).name->text, first->avatar.name);
    EXPECT_EQ(card(0).level->text, "");
    EXPECT_EQ(card(0).stars->sprite.path, first->stars.path);
    EXPECT_EQ(card(0).car->sprite.path, first->vehiclePhoto.path);
    EXPECT_EQ(card(0).flag->sprite.path, first->avatar.flag);
    // At difficulty 0.5 the rating gains 0.5 * 70 = 35, so 300 becomes 335 and 301 becomes 336.
    // The stored vehiclePR itself is the base figure.
    EXPECT_EQ(card(0).pr->text, "335");
    EXPECT_EQ(card(1).pr->text, "336");
}

TEST_F(LoadingTest, RacerRatingsRoundHalvesToTheEvenNeighbour) {
    struct Case {
        float difficulty;
        int32_t vehiclePR;
        const char* shown;
    };
    // The shown rating is vehiclePR + 70 * difficulty. At 0.25 that adds 17.5: 300 gives 317.5 and
    // 301 gives 318.5, and both end at 318, the even neighbour. Rounding halves up would show 319
    // for the second.
    const Case cases[] = {{0.5f, 300, "335"}, {0.25f, 300, "318"}, {0.25f, 301, "318"}, {0, 299, "299"}, {1.5f, 0, "105"}};
    race().racers = {RacerLabels::Racer1};
    RacerData* racer = RacingController::instance()->getRacerDataFromName(RacerLabels::Racer1);
    for (const Case& c : cases) {
        race().difficulty = c.difficulty;
        racer->vehiclePR = c.vehiclePR;
        overlay->setRacers(false);
        EXPECT_EQ(card(0).pr->text, c.shown) << c.difficulty << " " << c.vehiclePR;
    }
}

TEST_F(LoadingTest, ARaceWithNoRacersShowsThePlayerAloneAndNoVersusMark) {
    race().racers.clear();
    // The cards are switched on first, so they can only end up hidden if display() turns them off
    // itself, whatever state the template ships in.
    for (const RacerLoadingUI& c : overlay->racers) c.container->SetActive(true);
    LoadingController::display(true, false);
    EXPECT_FALSE(shown("racingContainer/vs"));
    EXPECT_TRUE(overlay->player.container->activeSelf());
    EXPECT_FALSE(overlay->opponent.container->activeSelf());
    for (const RacerLoadingUI& c : overlay->racers) EXPECT_FALSE(c.container->activeSelf());
}

TEST_F(LoadingTest, OnlineRaceShowsTheOpponentAndEmptyRaceTexts) {
    // The career race keeps a racer on purpose: the versus mark still depends on that list, while
    // the racer cards must stay hidden in an online match.
    race().racers = {RacerLabels::Racer1};
    auto match = std::make_shared<GameData>();
    match->Opponent = std::make_shared<GameUserData>();
    match->Opponent->Name = "Dara";
    match->Opponent->Country = "AU";
    match->Opponent->Level = 12;
    match->Opponent->CarData = std::make_shared<MultiPlayerCarData>("bike05", 530, 1, 0, 1, 0, 0, 0, 0, 0);
    MultiplayerConnection::GameData = match;
    LoadingController::display(true, true);

    EXPECT_EQ(text("racingContainer/prize"), "");
    EXPECT_EQ(text("racingContainer/title"), "");
    EXPECT_EQ(text("racingContainer/comment"), "");
    EXPECT_TRUE(shown("racingContainer/vs"));  // the last chosen career race has a racer
    EXPECT_TRUE(overlay->opponent.container->activeSelf());
    EXPECT_EQ(overlay->opponent.name->text, "Dara");
    EXPECT_EQ(overlay->opponent.flag->sprite.path, "Flags/AU");
    EXPECT_EQ(overlay->opponent.level->text, "Level 12");
    EXPECT_EQ(overlay->opponent.stars->sprite.path, "UI/Loading/star");
    EXPECT_EQ(overlay->opponent.pr->text, "530");
    for (const RacerLoadingUI& c : overlay->racers) EXPECT_FALSE(c.container->activeSelf());
    // Two pictures are taken, the player's bike first and the opponent's second, so index 1 is the
    // opponent.
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[1].model, "bike05");
    EXPECT_EQ(shots[1].paint, record("bike05").availableColors[1].mainColor);
    ASSERT_NE(MultiplayerConnection::OpponentCarPicture, nullptr);
    EXPECT_EQ(overlay->opponentCar->texture.path, MultiplayerConnection::OpponentCarPicture->name);
}

TEST_F(LoadingTest, TheOpponentsNameFromTheServerLosesItsMarkUpAndIsCapped) {
    auto match = std::make_shared<GameData>();
    match->Opponent = std::make_shared<GameUserData>();
    match->Opponent->Name = "<size=300><color=#f00>Dara</color></size> the Unbeatable Champion";
    match->Opponent->CarData = std::make_shared<MultiPlayerCarData>("bike05", 530, 1, 0, 1, 0, 0, 0, 0, 0);
    MultiplayerConnection::GameData = match;
    LoadingController::display(true, true);
    // The angle brackets are removed first and the rest is cut to 24 characters: 8 for size=300,
    // 10 for color=#f00, 4 for Dara and 2 for /c. Cutting first would count the brackets as well
    // and end the text at Da.
    EXPECT_EQ(overlay->opponent.name->text, "size=300color=#f00Dara/c");
}

TEST_F(LoadingTest, HideWithOnlyThePlainPanelHidesThatPanel) {
    engine::GameObject* only = engine::GameObject::create("PlainOverlay");
    engine::GameObject* panel = engine::GameObject::create("panel");
    panel->setParent(only, false);
    LoadingController* plain = only->AddComponent<LoadingController>();
    // Only this one panel is assigned, so display(), hide() and isOpen() have to cope with the
    // others being unset. The overlay added last has become the instance, which is why the static
    // calls reach it and not the template's.
    plain->loadingContainer.reset(panel);
    EXPECT_EQ(LoadingController::instance(), plain);
    LoadingController::display(false, false);
    EXPECT_TRUE(panel->activeSelf());
    LoadingController::hide();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(LoadingController::isOpen());
}

}  // namespace
