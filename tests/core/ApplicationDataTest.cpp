/*
 * Checks the application object that holds the bike catalogue, the country list and the shop
 * records. Some tests build it in code through makeApp, others write a JSON template and
 * instantiate it through loadApp, so lookups and scene parsing are tested apart. The lookup tests
 * cover exact matching, fallbacks and empty lists. The loading tests cover defaults for omitted
 * fields and the refusal of wrong ones. Scratch assets must be switched on before loadApp is
 * called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ApplicationData.h"
#include "core/DataControllerFixture.h"
#include "platform/Log.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace {

class ApplicationDataTest : public DataControllerFixture {
protected:
    // Sets just the model and price of each bike and leaves the rest at the record's defaults. An
    // empty list gives an application object with an empty catalogue, which differs from having no
    // object at all.
    static ApplicationData* makeApp(const std::vector<std::pair<std::string, int32_t>>& bikes) {
        auto* go = engine::GameObject::create("ApplicationController");
        auto* app = go->AddComponent<ApplicationData>();
        for (const auto& [model, price] : bikes) {
            CarData car;
            car.model = model;
            car.price = price;
            app->cars.push_back(car);
        }
        // Comes after the last push, so that each bike's index matches its position in the
        // finished list.
        app->numberCars();
        return app;
    }
    // A template holding one application object with the given component fields.
    engine::GameObject* loadApp(const std::string& fields) {
        // The fields are spliced in behind the type, with a comma only when there are some. For
        // example, "car": [] yields a component of the form {"type": "ApplicationData", "car":
        // []}, while an empty string leaves just the type.
        writeAsset("Test/App.json", R"({"template": {"name": "ApplicationController", "components": [)"
                                    R"({"type": "ApplicationData")" +
                                        (fields.empty() ? "" : ", " + fields) + "}]}}");
        // Each call rewrites the same path, so a cached template from an earlier call would hide
        // the new text.
        engine::Resources::clearCache();
        // Gives nullptr when the template has a load error, which the test of bad fields relies
        // on.
        return engine::Instantiate("Test/App");
    }
};

TEST_F(ApplicationDataTest, InstanceIsTheApplicationObjectOfTheLoadedScenes) {
    EXPECT_EQ(ApplicationData::instance(), nullptr);
    ApplicationData* app = makeApp({{"alpha", 0}});
    EXPECT_EQ(ApplicationData::instance(), app);
    // No frame is stepped before the next check, so the destroyed object must stop being the
    // instance at once.
    engine::Destroy(app->gameObject());
    EXPECT_EQ(ApplicationData::instance(), nullptr);
}

struct ModelCase {
    const char* model;
    // Position in the catalogue, where 0 stands both for a match on the first bike and for the
    // fallback.
    int expected;
};

TEST_F(ApplicationDataTest, GetCarWithModelFallsBackToTheFirstBike) {
    ApplicationData* app = makeApp({{"alpha", 0}, {"beta", 25000}, {"gamma", 40000}});
    // Matching is exact: "BETA" and "beta " miss the second bike because of case and a trailing
    // space, and end at position 0 just like an empty or unknown model.
    const ModelCase cases[] = {
        {"alpha", 0}, {"beta", 1}, {"gamma", 2}, {"BETA", 0}, {"beta ", 0}, {"", 0}, {"delta", 0},
    };
    for (const auto& c : cases) {
        CarData* car = ApplicationData::getCarWithModel(c.model);
        ASSERT_NE(car, nullptr) << c.model;
        // Compares addresses, so the lookup must return the catalogue's own record and not a copy;
        // changes made through it reach the catalogue.
        EXPECT_EQ(car, &app->cars[static_cast<size_t>(c.expected)]) << c.model;
    }
}

TEST_F(ApplicationDataTest, GetCarWithModelAnswersNothingWithoutACatalogue) {
    // There is no application object yet. This must give nullptr and a log line with the quoted
    // model, not a crash.
    EXPECT_EQ(ApplicationData::getCarWithModel("alpha"), nullptr);
    EXPECT_TRUE(engine::Debug::contains("'alpha'"));
    // Now the object exists but has no bikes, so there is no first bike to fall back to either.
    makeApp({});
    EXPECT_EQ(ApplicationData::getCarWithModel("alpha"), nullptr);
}

TEST_F(ApplicationDataTest, TheLastPurchasedCarIsTheLastOwnedInCatalogueOrder) {
    ApplicationData* app = makeApp({{"alpha", 0}, {"beta", 25000}, {"gamma", 40000}});
    // The free bike is owned without a purchase, so it is the answer before anything is bought.
    EXPECT_EQ(app->GetLastPurchasedCar(), "alpha");
    app->cars[2].setIsPurchased(true);
    EXPECT_EQ(app->GetLastPurchasedCar(), "gamma");
    app->cars[2].setIsPurchased(false);
    app->cars[1].setIsPurchased(true);
    // Owned now are alpha, for its price of 0, and beta by its flag. Beta stands later in the
    // catalogue and wins.
    EXPECT_EQ(app->GetLastPurchasedCar(), "beta");

    // With no bike owned at all, the first bike's model.
    ApplicationData* priced = makeApp({{"dear", 5000}, {"dearer", 9000}});
    // Both bikes have a price and no flag, so the search finds none owned and falls back to
    // position 0.
    EXPECT_EQ(priced->GetLastPurchasedCar(), "dear");
    // An empty catalogue has no first bike, so the answer is an empty string.
    EXPECT_EQ(makeApp({})->GetLastPurchasedCar(), "");
}

TEST_F(ApplicationDataTest, CountriesAreFoundByTheirExactCode) {
    ApplicationData* app = makeApp({});
    // The code JP appears twice on purpose: the first match wins, so "Japan again" must never be
    // the answer.
    app->countries = {{"Norway", "NO", "Flags/NO"}, {"Japan", "JP", "Flags/JP"}, {"Japan again", "JP", ""}};
    struct Case {
        const char* code;
        const char* name;  // nullptr: none
    };
    // Unlike the bike lookup there is no fallback: a code in lower case, an empty one and an
    // unknown one all give nullptr, and callers must check for it.
    const Case cases[] = {{"NO", "Norway"}, {"JP", "Japan"}, {"jp", nullptr}, {"", nullptr}, {"XX", nullptr}};
    for (const auto& c : cases) {
        const CountryData* country = app->getCountryFromCode(c.code);
        if (!c.name) {
            EXPECT_EQ(country, nullptr) << c.code;
        } else {
            ASSERT_NE(country, nullptr) << c.code;
            EXPECT_EQ(country->name, c.name);
        }
    }
}

TEST_F(ApplicationDataTest, NumberingCoversEveryBikeAndItsItems) {
    ApplicationData* app = makeApp({{"alpha", 0}, {"beta", 1}});
    // These decals are added after makeApp has numbered the bikes, so their indices are right only
    // if a second pass renumbers them.
    app->cars[1].availableDecals.resize(3);
    app->cars[1].availableDecals[2].index = 0;
    // A wrong number set by hand, to show that numbering overwrites what is there and does not
    // just fill gaps.
    app->cars[0].index = 5;
    app->numberCars();
    EXPECT_EQ(app->cars[0].index, 0);
    EXPECT_EQ(app->cars[1].index, 1);
    EXPECT_EQ(app->cars[1].availableDecals[2].index, 2);
}

TEST_F(ApplicationDataTest, SceneDataFillsTheCatalogueWithTheRecordsDefaults) {
    // Has to precede loadApp, which writes its template as an asset.
    useScratchAssets();
    engine::GameObject* go = loadApp(R"(
        "cars": [
            {"model": "alpha", "price": 0, "maxSpeed": 150, "rider": "Urbanman", "size": [0.8, 2.1],
             "availableColors": [{"price": 0}, {"price": 500, "mainColor": "#FF0000", "specColor": [0, 0, 1, 0.5],
                                  "reflection": 0.25}],
             "availableDecals": [{"folder": "0"}, {"price": 400, "folder": "flame", "color": "#101010"}],
             "availableTires": [{}]},
            {"model": "beta", "price": 25000, "hasExtraLife": true, "maxEngineGear": 6,
             "hoodCameraOffset": [0, 1.3, 0.4], "xRotationFactor": 25}
        ],
        "syncedData": {"skus": ["sc002"], "versionCode": 4, "countryCode": "NO"},
        "storedata": {"premiumCaseVipPoint": 10, "coinPacks": [{"sku": "sc002", "coins": 5000, "price": "$0.99"}],
                      "ticketPacks": [{"id": "sc007", "ticket": 5}]},
        "countries": [{"name": "Norway", "code": "NO", "flag": "Flags/NO"}])");
    // On failure the last log line is shown, since that is where a load error lands. The check for
    // an empty log is needed because back() on an empty list is undefined.
    ASSERT_NE(go, nullptr) << (engine::Debug::lines().empty() ? "" : engine::Debug::lines().back().text);
    auto* app = go->GetComponent<ApplicationData>();
    ASSERT_NE(app, nullptr);
    // Fatal on purpose, as the lines below index into the list.
    ASSERT_EQ(app->cars.size(), 2u);

    const CarData& alpha = app->cars[0];
    EXPECT_EQ(alpha.model, "alpha");
    EXPECT_EQ(alpha.rider, RiderType::Urbanman);
    EXPECT_EQ(alpha.maxSpeed, 150.0f);
    EXPECT_EQ(alpha.size, engine::Vector2(0.8f, 2.1f));
    // Alpha's JSON has no such field, so the record's default of 20 stays; beta sets 25 and is
    // checked further down.
    EXPECT_EQ(alpha.xRotationFactor, 20.0f);
    EXPECT_EQ(alpha.riderFoldFactor, 1.0f);
    ASSERT_EQ(alpha.availableColors.size(), 2u);
    // The first paint gives only a price, so its colour and reflection must be the defaults.
    EXPECT_EQ(alpha.availableColors[0].mainColor, engine::Color::black());
    EXPECT_EQ(alpha.availableColors[0].reflection, 1.0f);
    EXPECT_EQ(alpha.availableColors[1].price, 500);
    // A hex colour of six digits gets full alpha, while the four-number form below carries its own
    // alpha of 0.5.
    EXPECT_EQ(alpha.availableColors[1].mainColor, engine::Color(1, 0, 0, 1));
    EXPECT_EQ(alpha.availableColors[1].specColor, engine::Color(0, 0, 1, 0.5f));
    EXPECT_EQ(alpha.availableColors[1].reflection, 0.25f);
    ASSERT_EQ(alpha.availableDecals.size(), 2u);
    // The folder name "0" is the marker for no decal.
    EXPECT_TRUE(alpha.availableDecals[0].isNone());
    EXPECT_EQ(alpha.availableDecals[0].color, engine::Color::white());
    EXPECT_EQ(alpha.availableDecals[1].folder, "flame");
    ASSERT_EQ(alpha.availableTires.size(), 1u);
    // An empty JSON object still produces one tyre, with default values throughout.
    EXPECT_EQ(alpha.availableTires[0].specColor, engine::Color::white());

    const CarData& beta = app->cars[1];
    EXPECT_TRUE(beta.hasExtraLife);
    EXPECT_EQ(beta.maxEngineGear, 6);
    EXPECT_EQ(beta.xRotationFactor, 25.0f);
    EXPECT_EQ(beta.hoodCameraOffset, engine::Vector3(0, 1.3f, 0.4f));
    // A list missing from the JSON ends up empty and is not an error.
    EXPECT_TRUE(beta.availableColors.empty());

    EXPECT_EQ(app->syncedData.skus, std::vector<std::string>{"sc002"});
    EXPECT_EQ(app->syncedData.versionCode, 4);
    EXPECT_EQ(app->syncedData.watchAndEarnReward, 500);  // not in the scene: the record's own start value
    EXPECT_EQ(app->storedata.premiumCaseVipPoint, 10);
    ASSERT_NE(app->storedata.getCoinPackWithID("sc002"), nullptr);
    EXPECT_EQ(app->storedata.getCoinPackWithID("sc002")->coins, 5000);
    ASSERT_NE(app->storedata.getTicketPackWithID("sc007"), nullptr);
    ASSERT_NE(app->getCountryFromCode("NO"), nullptr);
    EXPECT_EQ(app->getCountryFromCode("NO")->flag, "Flags/NO");
}

// One faulty piece of component JSON and the word its error has to contain, so that whoever edits
// the scene can find the field.
struct BadSceneCase {
    const char* fields;
    const char* named;  // what the load error must name
};

TEST_F(ApplicationDataTest, AMisspeltOrMistypedFieldIsALoadError) {
    useScratchAssets();
    // The faults differ in kind: a misspelt key, where case counts, as in maxspeed for maxSpeed; a
    // value of the wrong type; an unknown rider name; three numbers for a two-number size. They
    // also sit at different depths, from the component itself down to an item within a bike's
    // list.
    const BadSceneCase cases[] = {
        {R"("cars": [{"model": "a", "maxspeed": 100}])", "maxspeed"},
        {R"("cars": [{"model": "a", "price": "free"}])", "price"},
        {R"("cars": [{"model": "a", "rider": "Pilot"}])", "rider"},
        {R"("cars": [{"model": "a", "availableColors": [{"mainColour": "#FF0000"}]}])", "mainColour"},
        {R"("cars": [{"model": "a", "availableDecals": [{"folder": 3}]}])", "folder"},
        {R"("cars": [{"model": "a", "size": [1, 2, 3]}])", "size"},
        {R"("syncedData": {"skus": "sc002"})", "skus"},
        {R"("syncedData": {"videoEnabled": true})", "videoEnabled"},
        {R"("storedata": {"coinPacks": [{"sku": "sc002", "coin": 5}]})", "coin"},
        {R"("countries": [{"name": "Norway", "cod": "NO"}])", "cod"},
        {R"("car": [])", "car"},
    };
    for (const auto& c : cases) {
        // The check below searches the whole log, so a message left by an earlier case could
        // satisfy it. A short word like "car" could even match inside "cars".
        engine::Debug::clear();
        EXPECT_EQ(loadApp(c.fields), nullptr) << c.fields;
        EXPECT_TRUE(engine::Debug::contains(c.named)) << c.fields;
    }
}

}  // namespace
