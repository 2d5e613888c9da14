/*
 * Shows the results of a finished run or race and pays them out. The race calls in through
 * RaceHooks; displayGameOverScreen has prepareValues work out coins and XP, sets the buttons for
 * the game type, adds the coins, and starts the count-up that update draws. Totals are final
 * before the animation begins, so the moving numbers are display only. A rewarded video can pay
 * the total a second time, and a purchase can unlock the custom mode; both answers come back
 * through handles and are dropped when the screen is disabled.
 */
#include "race_ui/GameOverController.h"

#include <algorithm>
#include <cmath>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/MenuSoundController.h"
#include "core/RacingController.h"
#include "core/SoundController.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "race/GameController.h"
#include "race/InputController.h"
#include "race/RaceHooks.h"
#include "race_ui/Mission.h"
#include "race_ui/MissionsManager.h"
#include "race_ui/RacingUIController.h"
#include "services/Analytics.h"
#include "services/KestronaTools.h"
#include "services/OrvelSDK.h"
#include "services/AdDisplay.h"

VANTORIA_REGISTER_COMPONENT(GameOverController);

namespace {
// Its initializer registers the static reset at load time; the value itself is not used.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { GameOverController::resetStatics(); });
    return true;
}();

constexpr int32_t kMultiplyCoinVideo = static_cast<int32_t>(AdRequestMenu::MultiplyCoin);
constexpr engine::Color kGameOverColor{186.0f / 255.0f, 186.0f / 255.0f, 186.0f / 255.0f, 1.0f};
constexpr engine::Color kMissionWonColor{0.0f, 1.0f, 0.0f, 1.0f};
constexpr engine::Color kMissionFailedColor{1.0f, 0.0f, 0.0f, 1.0f};

void setShown(const engine::Handle<engine::GameObject>& g, bool shown) {
    if (engine::GameObject* o = g.get()) o->SetActive(shown);
}

void setText(const engine::Handle<engine::Text>& t, const std::string& text) {
    if (engine::Text* w = t.get()) w->text = text;
}

// The search resumes behind the inserted text, so a replacement that contains the pattern cannot
// loop forever. The pattern must not be empty, because an empty one is found at every position.
std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

RaceData* catalogueRace() {
    RacingController* rc = RacingController::instance();
    return rc ? rc->currentRace() : nullptr;
}

// The current map's race the free modes scale their prize by: the newest open one, at least the
// second race, never past the map's last.
const RaceData* referenceRace() {
    RacingController* rc = RacingController::instance();
    Maps* map = rc ? rc->currentMap() : nullptr;
    if (!map || map->races.empty()) return nullptr;
    const int32_t last = static_cast<int32_t>(map->races.size()) - 1;
    // lastRaceId serves as an index, raised to at least 1 and then cut to the last race. With five
    // races, 0 gives index 1 and 7 gives index 4. On a map with one race the cut wins and gives
    // index 0, which is why the minimum is taken last.
    return &map->races[static_cast<size_t>(std::min(std::max(map->lastRaceId, 1), last))];
}

void playSound(AudioType type) {
    if (SoundController* s = SoundController::instance()) s->playFromPool(type);
}

// The input's actions, so the results buttons sound and behave like the race's own buttons.
void inputAction(void (InputController::*action)(), engine::Event<>& fallback) {
    // With an InputController present its own method runs; without one, the bare event is raised
    // so that listeners still hear the press.
    if (InputController* input = InputController::instance()) (input->*action)();
    else fallback.raise();
}

// A missing object or one without a Button is skipped, so a layout may leave buttons out.
void onClick(const engine::Handle<engine::GameObject>& g, std::function<void()> fn) {
    engine::GameObject* o = g.get();
    engine::Button* b = o ? o->GetComponent<engine::Button>() : nullptr;
    if (b) b->onClick.add(std::move(fn));
}
}  // namespace

GameOverController::GameServiceIds GameOverController::gameServiceIds;

GameOverController::GameService& GameOverController::gameService() {
    // A function-local static is built on first use, so the service is ready even for code that
    // runs during static initialization.
    static GameService service{&KestronaTools::PGS::IsSignedIn, &KestronaTools::PGS::IncrementEvent,
                               &KestronaTools::PGS::SubmitScore};
    return service;
}

void GameOverController::setGameService(GameService service) { gameService() = std::move(service); }

GameOverController* GameOverController::instance() { return _instance.get(); }

// The container decides whether the results are open, not the component: this object can be active
// while the container is still hidden.
bool GameOverController::isOpen() {
    GameOverController* screen = _instance.get();
    engine::GameObject* c = screen ? screen->container.get() : nullptr;
    return c && c->activeSelf();
}

void GameOverController::resetStatics() {
    // Puts back the real service functions, in case setGameService had swapped them for others.
    setGameService({&KestronaTools::PGS::IsSignedIn, &KestronaTools::PGS::IncrementEvent, &KestronaTools::PGS::SubmitScore});
    gameServiceIds = GameServiceIds{};
    onlineRaceWon = nullptr;
    onlineRoomBet = nullptr;
    // With no owner recorded, a screen destroyed after the reset leaves the RaceHooks alone.
    hookOwner_ = nullptr;
    _instance.clear();
}

void GameOverController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("nextButton", nextButton);
    r.read("restartButton", restartButton);
    r.read("buyButton", buyButton);
    r.read("watchAndMultiplyButton", watchAndMultiplyButton);
    r.read("wrongLaneRowGO", wrongLaneRowGO);
    r.read("eliminateRowGO", eliminateRowGO);
    r.read("cupGO", cupGO);
    r.read("prizeGO", prizeGO);
    r.read("raceBonusGO", raceBonusGO);
    r.read("newHighScoreGO", newHighScoreGO);
    r.read("gainMultiplierGO", gainMultiplierGO);
    r.read("upgradeCarGO", upgradeCarGO);
    r.read("title", title);
    r.read("nextMissionTitle", nextMissionTitle);
    r.read("buyPriceLabel", buyPriceLabel);
    r.read("scorePointsLabel", scorePointsLabel);
    r.read("distancePointsLabel", distancePointsLabel);
    r.read("nearpassPointsLabel", nearpassPointsLabel);
    r.read("highspeedPointsLabel", highspeedPointsLabel);
    r.read("frontliftPointsLabel", frontliftPointsLabel);
    r.read("wronglanePointsLabel", wronglanePointsLabel);
    r.read("eliminatePointsLabel", eliminatePointsLabel);
    r.read("scoreCoinsLabel", scoreCoinsLabel);
    r.read("distanceCoinsLabel", distanceCoinsLabel);
    r.read("nearpassCoinsLabel", nearpassCoinsLabel);
    r.read("highspeedCoinsLabel", highspeedCoinsLabel);
    r.read("frontliftCoinsLabel", frontliftCoinsLabel);
    r.read("raceBonusCoinsLabel", raceBonusCoinsLabel);
    r.read("wronglaneCoinsLabel", wronglaneCoinsLabel);
    r.read("eliminateCoinsLabel", eliminateCoinsLabel);
    r.read("totalCoinsLabel", totalCoinsLabel);
    r.read("levelLabel", levelLabel);
    r.read("levelXPLabel", levelXPLabel);
    r.read("levelBar", levelBar);
    r.read("gainMultiplierLabel", gainMultiplierLabel);
    r.read("initialRewardLabel", initialRewardLabel);
    r.read("multipliedRewardLabel", multipliedRewardLabel);
    r.read("raceBonusIcon", raceBonusIcon);
    r.read("tickIcon", tickIcon);
    r.read("crossIcon", crossIcon);
}

void GameOverController::awake() {
    _instance.set(this);
    // Safe until start notes it: a display before then must not report a level-up of 0 levels.
    lv = static_cast<float>(DataController::instance()->playerLevel());
    wireButtons();
    // Marks this screen as the one that set the hooks, so that onDestroy of an older screen does
    // not clear them. The hooks look the screen up through instance() at each call instead of
    // keeping a pointer.
    hookOwner_ = this;
    RaceHooks::displayGameOverScreen = [](bool missionCompleted) {
        if (GameOverController* screen = instance()) screen->displayGameOverScreen(missionCompleted);
    };
    RaceHooks::hideGameOverScreen = [] {
        if (GameOverController* screen = instance()) screen->hideGameOverScreen();
    };
    RaceHooks::isResultsOpen = &GameOverController::isOpen;
}

void GameOverController::wireButtons() {
    onClick(nextButton, [] { inputAction(&InputController::nextClicked, InputController::nextPressed); });
    onClick(restartButton, [] { inputAction(&InputController::restartClicked, InputController::restartPressed); });
    onClick(upgradeCarGO, [] { inputAction(&InputController::garageClicked, InputController::garagePressed); });
    // These callbacks hold a handle, so a click that arrives when the screen no longer exists is
    // ignored.
    engine::Handle<GameOverController> self(this);
    onClick(buyButton, [self] {
        if (GameOverController* screen = self.get()) screen->buyCustomMode();
    });
    onClick(watchAndMultiplyButton, [self] {
        if (GameOverController* screen = self.get()) screen->watchRewardedVideo();
    });
    // The close button has no field of its own; it is found as the child named "close" of the
    // video offer. Renaming that child leaves the offer without a working close button.
    if (engine::GameObject* offer = watchAndMultiplyButton.get())
        if (engine::Transform* close = offer->transform().Find("close"))
            if (auto* b = close->gameObject()->GetComponent<engine::Button>())
                b->onClick.add([self] {
                    if (GameOverController* screen = self.get()) screen->CloseWatchAndMultiply();
                });
}

void GameOverController::start() {
    _instance.set(this);
    updateCustomModePrice();
    // Notes the level before any XP from this run is added; checkLv compares against it.
    lv = static_cast<float>(DataController::instance()->playerLevel());
}

void GameOverController::onEnable() {
    // Keeps a repeated enable from registering the price listener twice.
    if (listening_) return;
    ApplicationData::pricesChanged.add(this, &GameOverController::updateCustomModePrice);
    listening_ = true;
}

void GameOverController::onDisable() {
    ApplicationData::pricesChanged.remove(this, &GameOverController::updateCustomModePrice);
    listening_ = false;
    // The receiver outlives the scene: an answer after the screen is gone grants nothing.
    videos_.dropAll();
    purchases_.dropAll();
}

void GameOverController::onDestroy() {
    // Repeats the disable cleanup, so pending video and purchase requests are dropped on this path
    // too.
    onDisable();
    if (hookOwner_ != this) return;
    hookOwner_ = nullptr;
    RaceHooks::displayGameOverScreen = nullptr;
    RaceHooks::hideGameOverScreen = nullptr;
    RaceHooks::isResultsOpen = nullptr;
}

float GameOverController::gainMultiplier() {
    DataController* data = DataController::instance();
    float g = 1.0f;
    // This part applies only to a customized game that is not a racing one. Take traffic rate 1,
    // speed 1 and mobility 0: 1 * 1.5 * 1.0 * 1.0 gives 1.5. Two-way lanes raise it to 1.65, and
    // rain makes it 1.75 when the police rate is 0.
    if (GameController::customizedGame && !data->customizableModeIsRacing()) {
        g = data->customizableModeTrafficRate() * 1.5f * (1.25f - data->customizableModeTrafficSpeed() * 0.25f) *
            (1.0f + data->customizableModeTrafficMobility() * 0.25f);
        if (data->selectedLaneType() == LaneType::Twoway) g *= 1.1f;
        // Police and weather are added after the products, so the lane bonus does not scale them,
        // while the evening or night factor below does.
        g += data->customizableModePoliceRate();
        const std::string weather = data->customizableModeWeatherMode();
        if (weather == "rain") g += 0.1f;
        else if (weather == "snow") g += 0.2f;
    }
    const GameType type = ApplicationData::currentGameType;
    // Evening and night pay extra in every type but Racing and Multiplayer, customized or not. The
    // 1.75 from a rainy custom ride becomes 1.925 in the evening.
    if (type != GameType::Racing && type != GameType::Multiplayer) {
        if (ApplicationData::currentWeatherType == WeatherType::Evening) g *= 1.1f;
        else if (ApplicationData::currentWeatherType == WeatherType::Night) g *= 1.2f;
    }
    return g;
}

std::string GameOverController::coinText(float coins) {
    // Halves go to the even neighbour: 2.5 shows as 2C and 3.5 as 4C.
    return engine::Culture::groupedInt(static_cast<int64_t>(engine::roundHalfEven(static_cast<double>(coins)))) + "C";
}

std::string GameOverController::gainText(float g) {
    // Turns the factor into a signed percentage: 1.25 becomes +25%, and 1.05 becomes +05% because
    // of the padding to two digits. A factor below 1 gets no plus sign.
    const float c = g * 100.0f - 100.0f;
    const int64_t whole = static_cast<int64_t>(engine::roundHalfEven(static_cast<double>(c)));
    return std::string(c > 0 ? "+" : "") + engine::Culture::zeroPadded(whole, 2) + "%";
}

// By the time a won mission is shown, the manager's current mission is already the next one, so
// the prize belongs to the one before: current id 8 means mission 7 was won. With no current
// mission left, the last one is taken. An id of 1 has no predecessor and stays as it is.
Mission* GameOverController::prizeMission() const {
    MissionsManager* missions = MissionsManager::instance();
    if (!missions) return nullptr;
    Mission* current = missions->GetCurrentMission();
    if (!current) return missions->GetMissionById(MissionsManager::kMissionCount);
    return missions->GetMissionById(current->id > 1 ? current->id - 1 : current->id);
}

// Pays coins and XP on each call, so it must be called once per finished run. The order matters:
// values first, then labels and buttons, then the payout and the level check that depend on them.
void GameOverController::displayGameOverScreen(bool missionCompleted) {
    const GameType type = ApplicationData::currentGameType;
    isMissionCompleted = missionCompleted;
    setShown(wrongLaneRowGO, ApplicationData::currentLaneType == LaneType::Twoway);
    setShown(eliminateRowGO, type == GameType::Police);
    setShown(prizeGO, type == GameType::Racing);
    setShown(cupGO, type != GameType::Racing);

    gameObject()->SetActive(true);
    // Hidden before prepareValues, which shows the multiplier badge again when the gain differs
    // from 1 and starts the race bonus animation.
    setShown(raceBonusGO, false);
    setShown(newHighScoreGO, false);
    setShown(gainMultiplierGO, false);

    prepareValues();

    if (engine::Text* line = nextMissionTitle.get()) line->gameObject()->SetActive(false);
    setText(title, ApplicationData::term("gameover"));
    if (engine::Text* t = title.get()) t->color = kGameOverColor;
    // prepareValues left this label at +0C. It gets its final amount at once, and update does not
    // count it up.
    setText(totalCoinsLabel, coinText(static_cast<float>(totalCoins)));

    DataController* data = DataController::instance();
    ApplicationData* app = ApplicationData::instance();
    // Without an ApplicationData instance, the default of a fresh SyncedData decides.
    const bool offerEnabled = app ? app->syncedData.isWatchAndMultiplyEnable : SyncedData{}.isWatchAndMultiplyEnable;
    if (offerEnabled && !data->adFree()) {
        setShown(watchAndMultiplyButton, true);
        setText(initialRewardLabel, std::to_string(totalCoins) + "C");
        // Widened to 64 bits before doubling, so a large total cannot overflow in the label.
        setText(multipliedRewardLabel, std::to_string(static_cast<int64_t>(totalCoins) * 2) + "C");
    } else {
        setShown(watchAndMultiplyButton, false);
    }

    showButtons();

    coinAnimationStartTime = engine::Time::time();
    coinAnimationEndTime = coinAnimationStartTime + kCountUpSeconds;
    setShown(container, true);
    PlayerKeys::write(Keys::godMod, 0);
    // Must follow prepareValues, which has added the XP by now; only then can the level differ
    // from the one noted earlier.
    checkLv();
    data->setHighscoreForMaxDistance(GameController::getFinalDistance());
    data->addCoins(totalCoins, CoinTransactionType::SINGLEPLAYER);
    sendGameServiceEvents();
    playSound(AudioType::COIN_COUNTING);
    submitLeaderboardScores();
    const bool newHighScore = storeHighScores();
    if (data->shouldDisplayInterstitials()) AdDisplay::displayInterstitial();
    AdDisplay::displayBanner();
    unlockAchievements();
    logLevelCompleted();
    if (newHighScore) startRoutine(highScoreAnimation());
}

void GameOverController::showButtons() {
    const GameType type = ApplicationData::currentGameType;
    switch (type) {
        case GameType::Racing:
            setShown(nextButton, RacingUIController::isWin);
            setShown(restartButton, !RacingUIController::isWin);
            setShown(upgradeCarGO, !RacingUIController::isWin);
            setShown(buyButton, false);
            break;
        case GameType::Multiplayer:
            setShown(nextButton, true);
            setShown(restartButton, false);
            // Without the online hook the race counts as not won, so the upgrade button is shown.
            setShown(upgradeCarGO, !(onlineRaceWon && onlineRaceWon()));
            setShown(buyButton, false);
            break;
        case GameType::Police:
        case GameType::Customizable:
        case GameType::FreeRide: {
            // Only a customized game can be locked here. The buy button then takes the place of
            // restart, so the mode cannot be replayed from this screen until it is paid for.
            const bool locked = GameController::customizedGame && DataController::instance()->customizableModeLocked();
            setShown(nextButton, false);
            setShown(restartButton, !locked);
            setShown(buyButton, locked);
            break;
        }
        case GameType::Missions:
            showMissionTitle();
            break;
    }
}

// Sets title, colour and buttons for a mission result. After a win the current mission is the next
// one to play, while after a failure it is still the one that failed, so the two branches take
// their number from different missions.
void GameOverController::showMissionTitle() {
    MissionsManager* missions = MissionsManager::instance();
    Mission* current = missions ? missions->GetCurrentMission() : nullptr;
    if (isMissionCompleted) {
        // Without a following mission there is nothing to go on to, so the next button stays
        // hidden.
        setShown(nextButton, current != nullptr);
        setShown(restartButton, false);
        setShown(upgradeCarGO, false);
        Mission* won = prizeMission();
        const std::string id = current && won ? std::to_string(won->id) : "100";
        // The translated term carries "(.)" where the mission number goes.
        setText(title, replaceAll(ApplicationData::term("missionCompleted"), "(.)", id));
        if (engine::Text* t = title.get()) t->color = kMissionWonColor;
        if (current) {
            if (engine::Text* line = nextMissionTitle.get()) {
                line->gameObject()->SetActive(true);
                line->text = ApplicationData::term("next") + " " + ApplicationData::term("mission") + " : " + current->title;
            }
        }
        Kestrona::Analytics::Analytics::LogEvent("missionCompleted", {{"mission", id}});
    } else {
        setShown(nextButton, false);
        setShown(restartButton, true);
        setShown(upgradeCarGO, true);
        const std::string id = current ? std::to_string(current->id) : "100";
        setText(title, replaceAll(ApplicationData::term("missionFailed"), "(.)", id));
        if (engine::Text* t = title.get()) t->color = kMissionFailedColor;
        Kestrona::Analytics::Analytics::LogEvent("missionFailed", {{"mission", id}});
    }
}

// Works out everything the screen pays and shows. The three prize values start at zero, so a lost
// race, a missing race or a missing hook pays no prize. Apart from XP and the race bonus flag,
// which are stored here, the payout itself happens in displayGameOverScreen.
void GameOverController::prepareValues() {
    const GameType type = ApplicationData::currentGameType;
    RacingController* rc = RacingController::instance();
    RaceData* race = catalogueRace();
    DataController* data = DataController::instance();
    raceBonusCoins = 0;
    scoreCoins = 0;
    earnedXP = 0;
    const std::string finalScoreText =
        engine::Culture::groupedInt(static_cast<int64_t>(engine::roundHalfEven(GameController::getFinalScore())));
    switch (type) {
        case GameType::Racing: {
            setText(scorePointsLabel, ApplicationData::term("REWAED"));
            if (!RacingUIController::isWin || !race) break;
            // The prize is paid for a daily race or for the race whose id matches
            // lastPlayedRaceID; winning another race again gives neither its coins nor its XP.
            const bool newest = race->racingType == RacingType::DailyRacing || (rc && race->id == rc->lastPlayedRaceID);
            if (newest) {
                scoreCoins = race->prizeCoin;
                earnedXP = race->prizeXP;
            }
            Maps* map = rc ? rc->currentMap() : nullptr;
            // The bonus is paid once per map level type and race. The stored flag blocks it on
            // later wins, and it does not depend on the prize test above.
            if (race->bonusType != RaceBonusType::None && map && !data->getRaceBonusState(map->levelType, race->id) &&
                RacingUIController::isBonusWin) {
                data->setRaceBonusState(map->levelType, race->id, true);
                raceBonusCoins = race->bonusCoin;
            }
            break;
        }
        case GameType::Multiplayer:
            setText(scorePointsLabel, ApplicationData::term("race_prize"));
            if (onlineRaceWon && onlineRaceWon()) {
                scoreCoins = onlineRoomBet ? onlineRoomBet() : 0;
                earnedXP = GameController::getFinalXP();
            }
            break;
        case GameType::Missions: {
            setText(scorePointsLabel, finalScoreText);
            // A failed mission pays no prize, but the XP earned on the ride counts either way.
            Mission* prize = isMissionCompleted ? prizeMission() : nullptr;
            scoreCoins = prize ? prize->prizeValue : 0;
            earnedXP = GameController::getFinalXP();
            break;
        }
        case GameType::Police:
        case GameType::Customizable:
        case GameType::FreeRide: {
            setText(scorePointsLabel, finalScoreText);
            const RaceData* reference = referenceRace();
            const float prizeCoin = reference ? static_cast<float>(reference->prizeCoin) : 0.0f;
            const float prizeXP = reference ? static_cast<float>(reference->prizeXP) : 0.0f;
            // Adds a tenth of the reference race's coins and 30 percent of its XP, both cut to
            // whole numbers. A prize of 255 coins adds 25, and 255 XP adds 76.
            scoreCoins = GameController::getFinalScoreCoins() + static_cast<int32_t>(prizeCoin * 0.1f);
            earnedXP = GameController::getFinalXP() + static_cast<int32_t>(prizeXP * 0.3f);
            break;
        }
    }

    const float g = gainMultiplier();

    const std::string seconds = " " + ApplicationData::term("seconds");
    setText(distancePointsLabel, engine::Culture::fixed(GameController::getFinalDistance(), 1) + " KM");
    setText(nearpassPointsLabel, std::to_string(GameController::getFinalNearPass()));
    setText(highspeedPointsLabel, GameController::getFinalHighSpeed() + seconds);
    setText(frontliftPointsLabel, GameController::getFinalFrontLift() + seconds);
    setText(wronglanePointsLabel, GameController::getFinalWrongLane() + seconds);
    setText(eliminatePointsLabel, std::to_string(GameController::getFinalEliminate()));

    storeRideRecords();

    if (type == GameType::Racing) {
        const bool paid = raceBonusCoins >= 1;
        setText(raceBonusCoinsLabel, paid ? "+" + std::to_string(raceBonusCoins) + "C" : std::string("0C"));
        if (engine::Image* icon = raceBonusIcon.get()) icon->sprite = paid ? tickIcon : crossIcon;
        // Started for a missed bonus as well; that case only places the mark, without the stamp
        // movement.
        startRoutine(raceBonusAnimation(paid));
    }

    // Added before the level label and bar are filled, so both show the state after this run.
    data->addXP(earnedXP);
    setText(levelXPLabel, "+0C");
    setText(levelLabel, std::to_string(data->playerLevel()));
    if (engine::Image* bar = levelBar.get()) bar->fillAmount = data->xpPercent();

    // The count-up starts from zero; update then overwrites the row labels, and
    // displayGameOverScreen the total.
    for (auto* label : {&scoreCoinsLabel, &distanceCoinsLabel, &nearpassCoinsLabel, &highspeedCoinsLabel,
                        &frontliftCoinsLabel, &wronglaneCoinsLabel, &eliminateCoinsLabel, &totalCoinsLabel})
        setText(*label, "+0C");

    // A factor of exactly 1 changes nothing, so the badge stays hidden.
    if (g != 1.0f) {
        setShown(gainMultiplierGO, true);
        setText(gainMultiplierLabel, gainText(g));
    }

    distanceCoins = GameController::getFinalDistanceCoins();
    nearpassCoins = GameController::getFinalNearPassCoins();
    highspeedCoins = GameController::getFinalHighSpeedCoins();
    frontliftCoins = GameController::getFinalFrontLiftCoins();
    wronglaneCoins = GameController::getFinalWrongLaneCoins();
    eliminateCoins = GameController::getFinalEliminateCoins();
    // The multiplier applies to the sum and not to the rows: 1000 ride coins, 200 prize and 50
    // bonus make 1250, and a gain of 1.5 pays 1875 while the rows keep their plain amounts. The
    // sum is taken in 64 bits, and the product is cut to a whole number.
    const int64_t earned = static_cast<int64_t>(GameController::getFinalTotalCoins()) + scoreCoins + raceBonusCoins;
    totalCoins = static_cast<int32_t>(g * static_cast<float>(earned));
}

void GameOverController::update() {
    const float now = engine::Time::time();
    // Labels change only inside the count-up window; outside it they keep what was last written.
    if (!(coinAnimationStartTime < now && now < coinAnimationEndTime)) return;
    const float t = now - coinAnimationStartTime;
    DataController* data = DataController::instance();
    // The factor 2 * t makes the XP and score counts last half a second.
    const float xp = engine::Mathf::Lerp(0, static_cast<float>(earnedXP), 2 * t);
    setText(levelXPLabel, "+" + std::to_string(static_cast<int64_t>(xp)) + "C");
    setText(levelLabel, std::to_string(data->playerLevel()));
    if (engine::Image* bar = levelBar.get()) bar->fillAmount = data->xpPercent();
    setText(scoreCoinsLabel, coinText(engine::Mathf::Lerp(0, static_cast<float>(scoreCoins), 2 * t)));
    struct Row {
        engine::Handle<engine::Text>* label;
        int32_t value;
        float delay;
    };
    // The delays start the rows one after another, 0.2 seconds apart, each running for half a
    // second. The last row is complete at 1.7 seconds, so kCountUpSeconds must be longer than
    // that.
    const Row rows[] = {{&eliminateCoinsLabel, eliminateCoins, 0.2f}, {&distanceCoinsLabel, distanceCoins, 0.4f},
                        {&nearpassCoinsLabel, nearpassCoins, 0.6f},   {&highspeedCoinsLabel, highspeedCoins, 0.8f},
                        {&frontliftCoinsLabel, frontliftCoins, 1.0f}, {&wronglaneCoinsLabel, wronglaneCoins, 1.2f}};
    // Distance coins of 100 read +50C at t = 0.65, since 2 * (0.65 - 0.4) is 0.5. Before a row's
    // delay the factor is negative and later it passes 1, so the rows rely on Lerp to hold it
    // between 0 and 1.
    for (const Row& row : rows)
        setText(*row.label,
                "+" + coinText(engine::Mathf::Lerp(0, static_cast<float>(row.value), 2 * (t - row.delay))));
}

void GameOverController::hideGameOverScreen() {
    setShown(container, false);
    if (GameController* race = GameController::instance()) race->hideFlagAnimation();
    AdDisplay::hideBanner();
}

void GameOverController::checkLv() {
    const int32_t level = DataController::instance()->playerLevel();
    if (static_cast<int32_t>(lv) != level) OrvelSDK::commonLog("account_lv_" + std::to_string(level), "");
    // Reported once: a later results screen of the same scene compares with this level.
    lv = static_cast<float>(level);
}

void GameOverController::watchRewardedVideo() {
    engine::Handle<GameOverController> self(this);
    // The answer can arrive much later, so the callback finds the screen through its handle. The
    // request is logged only when askVideo returns true.
    if (!videos_.askVideo(kMultiplyCoinVideo, [self](bool watched) {
            if (GameOverController* screen = self.get()) screen->OnRewardedAdFinished(watched);
        }))
        return;
    OrvelSDK::commonLog("double_gold_video", "");
}

void GameOverController::OnRewardedAdFinished(bool isCompleted) {
    if (isCompleted) rewardedCompleted();
    else rewardedClosed();
}

void GameOverController::rewardedCompleted() {
    setShown(watchAndMultiplyButton, false);
    setText(totalCoinsLabel, coinText(2.0f * static_cast<float>(totalCoins)));
    // The plain total was already paid when the screen opened, so one more payment of the same
    // amount doubles it: 300 becomes 600, matching the label. Paying the doubled figure here would
    // give three times the total.
    DataController::instance()->addCoins(totalCoins, CoinTransactionType::SINGLEPLAYER);
    AdDisplay::cacheInterstitial();
    Kestrona::Analytics::Analytics::LogEvent("Rewarded_Ad_Completed", {{"menu", std::string("MultiplyCoin")}});
}

// An unfinished video withdraws the offer and leaves the first payment as it was.
void GameOverController::rewardedClosed() {
    setShown(watchAndMultiplyButton, false);
    Kestrona::Analytics::Analytics::LogEvent("Rewarded_Ad_Closed", {{"menu", std::string("MultiplyCoin")}});
}

void GameOverController::CloseWatchAndMultiply() {
    setShown(watchAndMultiplyButton, false);
    // Starts the interstitial clock only if it has not been set; an existing time is kept.
    if (PlayerKeys::read(ApplicationData::Keys::interstitialTimeStamp) == 0)
        PlayerKeys::write(ApplicationData::Keys::interstitialTimeStamp, DataController::currentTimestamp());
}

void GameOverController::updateCustomModePrice() {
    const std::optional<std::string> price = DataController::instance()->getPriceOf(kCustomModeSku);
    // A price that is missing or empty leaves just the word for buying, and the pricesChanged
    // event fills it in once prices change.
    setText(buyPriceLabel, price && !price->empty() ? ApplicationData::term("buy") + " " + *price : ApplicationData::term("buy"));
}

void GameOverController::buyCustomMode() {
    if (MenuSoundController* sound = MenuSoundController::instance()) sound->playFromPool(AudioType::UI_CLICK);
    engine::Handle<GameOverController> self(this);
    purchases_.askPurchase(kCustomModeSku, [self](bool paid) {
        GameOverController* screen = self.get();
        if (!paid || !screen) return;
        // The unlock is stored before the screen leaves for home.
        DataController::instance()->setCustomizableModeLocked(false);
        screen->customModePurchased();
    });
}

void GameOverController::customModePurchased() {
    inputAction(&InputController::homeClicked, InputController::homePressed);
}

engine::Routine GameOverController::stamp(engine::GameObject* target) {
    // The object may vanish while the routine waits between frames, so it is looked up anew each
    // time instead of keeping the raw pointer.
    engine::Handle<engine::GameObject> shown(target);
    constexpr float kStampSeconds = 0.15f;
    for (float t = 0; t < kStampSeconds; t += engine::Time::deltaTime()) {
        if (engine::GameObject* g = shown.get()) {
            const float f = t / kStampSeconds;
            const float s = engine::Mathf::Lerp(4.0f, 1.0f, f);
            g->transform().setLocalScale({s, s, s});
            g->transform().setLocalEulerAngles({0, 0, engine::Mathf::Lerp(60.0f, 30.0f, f)});
        }
        co_await engine::WaitForEndOfFrame{};
    }
    // The loop ends before the factor reaches 1, so the exact end pose is set here.
    if (engine::GameObject* g = shown.get()) {
        g->transform().setLocalScale(engine::Vector3::one());
        g->transform().setLocalEulerAngles({0, 0, 30.0f});
    }
}

engine::Routine GameOverController::highScoreAnimation() {
    co_await engine::WaitForSeconds{0.5f};
    playSound(AudioType::UI_HIGHSCORE);
    setShown(newHighScoreGO, true);
    co_await stamp(newHighScoreGO.get());
}

engine::Routine GameOverController::raceBonusAnimation(bool isSuccess) {
    // A missed bonus takes the stamp's end pose at once, with no delay and no sound.
    if (!isSuccess) {
        setShown(raceBonusGO, true);
        if (engine::GameObject* g = raceBonusGO.get()) {
            g->transform().setLocalScale(engine::Vector3::one());
            g->transform().setLocalEulerAngles({0, 0, 30.0f});
        }
        co_return;
    }
    co_await engine::WaitForSeconds{0.5f};
    setShown(raceBonusGO, true);
    playSound(AudioType::UI_HIGHSCORE);
    co_await stamp(raceBonusGO.get());
}
