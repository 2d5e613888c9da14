/*
 * Checks the item lists under the garage's tabs on the first bike: how cells show price and
 * ownership, and how a tap either commits an owned item at once or previews a priced one until it
 * is bought or put back. The tests open a tab, tap its cells and compare the places that have to
 * agree: the material on the bike, the mark in the list and the pick saved in the data controller.
 * Prices are changed in the catalogue where a case needs a free or a costly item.
 */
#include <string>
#include <vector>

#include "core/GetChild.h"
#include "economy/GarageFixture.h"
#include "online/MultiplayerConnection.h"

namespace {

// bike01 on show; its paints cost 0, 500, 1000 and 1500, its decals 0, 400, 800, 1200.
class GarageItemsTest : public GarageFixture {
protected:
    // A name other than "decals" or "tires" means the colors list. An index past the end gives
    // null, but the tab's container must already hold its list.
    engine::GameObject* cell(const char* tab, size_t i) const {
        engine::GameObject* list = garage->colorsTab.container->children().front().get();
        if (std::string(tab) == "decals") list = garage->decalsTab.container->children().front().get();
        if (std::string(tab) == "tires") list = garage->tiresTab.container->children().front().get();
        return i < list->children().size() ? list->children()[i].get() : nullptr;
    }
    bool tapCell(const char* tab, size_t i) { return testsupport::ScreenDriver(cell(tab, i)).tap(""); }
    // Finds the paint by its main color alone, so the first entry with that color wins; "none"
    // means the material matches no paint of this bike.
    std::string paintOnBike() const {
        const engine::Color c = garage->currentCar->bodyColorMat.color();
        for (size_t i = 0; i < car(0).availableColors.size(); ++i)
            if (car(0).availableColors[i].mainColor == c) return "paint " + std::to_string(i);
        return "none";
    }
    bool marked(const char* tab, size_t i) const { return GetChild::Object(cell(tab, i), "selected")->activeSelf(); }
};

TEST_F(GarageItemsTest, ListsAreBuiltOncePerBikeWithPricesForWhatIsNotOwned) {
    open();
    ASSERT_TRUE(tap("tabs/colors/button"));
    engine::GameObject* list = garage->colorsTab.container->children().front().get();
    ASSERT_EQ(list->children().size(), 4u);
    EXPECT_EQ(garage->colorDragScrollView->content->anchoredPosition, (engine::Vector2{1500, -51}));
    EXPECT_EQ(GetChild::Text(cell("colors", 0), "price")->text, "");
    // The image is 92 high on an owned cell and 56 on one for sale, so buying an item has to
    // resize it as well.
    EXPECT_EQ(GetChild::RectTransform(cell("colors", 0), "image")->sizeDelta, (engine::Vector2{146, 92}));
    EXPECT_FALSE(GetChild::Object(cell("colors", 0), "purchase")->activeSelf());
    EXPECT_EQ(GetChild::Text(cell("colors", 3), "price")->text, "1,500\u00a9");
    EXPECT_EQ(GetChild::RectTransform(cell("colors", 3), "image")->sizeDelta, (engine::Vector2{146, 56}));
    EXPECT_TRUE(GetChild::Object(cell("colors", 3), "purchase")->activeSelf());
    EXPECT_EQ(GetChild::Image(cell("colors", 1), "image")->color, car(0).availableColors[1].mainColor);
    // The strength of the reflection is carried by the alpha of its image.
    EXPECT_EQ(GetChild::Image(cell("colors", 1), "image/reflection")->color.a, car(0).availableColors[1].reflection);
    EXPECT_TRUE(marked("colors", 0));
    EXPECT_FALSE(marked("colors", 1));

    ASSERT_TRUE(tap("tabs/decals/button"));
    EXPECT_EQ(GetChild::Image(cell("decals", 1), "image/decal")->sprite.path, car(0).availableDecals[1].iconPath());
    EXPECT_EQ(GetChild::Image(cell("decals", 0), "image/decal")->sprite.path, "");  // folder "0": no decal

    // Reopening keeps the cells; another bike empties the lists.
    ASSERT_TRUE(tap("tabs/colors/button"));
    EXPECT_EQ(list->children().size(), 4u);
    // Going forward and back ends on the same bike, so the empty list shows that the change itself
    // clears the cells.
    ASSERT_TRUE(tap("next"));
    ASSERT_TRUE(tap("previous"));
    step();
    EXPECT_TRUE(list->children().empty());
}

TEST_F(GarageItemsTest, APricedItemIsPreviewedUntilTheBarClosesAndThenPutBack) {
    // The ways to close are plain function pointers, so the lambdas capture nothing and get the
    // test as an argument.
    struct Closer {
        const char* name;
        void (*close)(GarageItemsTest&);
    };
    const Closer closers[] = {
        {"another tab", [](GarageItemsTest& t) { ASSERT_TRUE(t.tap("tabs/decals/button")); }},
        {"cancel", [](GarageItemsTest& t) { t.garage->buttonCancelClicked(); }},
        {"closing the garage", [](GarageItemsTest& t) { t.garage->hide(); }},
    };
    for (const Closer& c : closers) {
        SCOPED_TRACE(c.name);
        open();
        ASSERT_TRUE(tap("tabs/colors/button"));
        ASSERT_TRUE(tapCell("colors", 2));
        EXPECT_EQ(paintOnBike(), "paint 2");
        EXPECT_TRUE(marked("colors", 2));
        EXPECT_TRUE(shown("purchase/buy"));
        EXPECT_FALSE(shown("purchase/price"));  // an item's price is on its cell
        // Compared by address: the garage hands out the catalogue's own entry, not a copy.
        EXPECT_EQ(garage->currentGarageItem(), &car(0).availableColors[2]);
        EXPECT_EQ(heard("spray"), 1u);
        c.close(*this);
        EXPECT_EQ(paintOnBike(), "paint 0");
        EXPECT_EQ(garage->currentGarageItem(), nullptr);
        EXPECT_FALSE(shown("purchase/buy"));
        // A preview changes the bike's material but never the saved pick, which is what the bike
        // goes back to.
        EXPECT_EQ(dc().getLastSelectedColorForCar("bike01"), 0);
        // Removed at once, so the next round opens its garage without the old one in the scene.
        engine::DestroyImmediate(root);
    }
}

TEST_F(GarageItemsTest, TappingTheCommittedOrThePreviewedItemDoesNothing) {
    open();
    ASSERT_TRUE(tap("tabs/colors/button"));
    ASSERT_TRUE(tapCell("colors", 0));
    EXPECT_EQ(heard("spray"), 0u);
    EXPECT_FALSE(shown("purchase/buy"));
    ASSERT_TRUE(tapCell("colors", 1));
    // Clears the spray of the first tap and lets the repeat interval pass, so a second spray would
    // be heard.
    quiet();
    ASSERT_TRUE(tapCell("colors", 1));
    EXPECT_EQ(heard("spray"), 0u);
    // Another priced paint replaces the preview.
    ASSERT_TRUE(tapCell("colors", 3));
    EXPECT_EQ(garage->currentGarageItem(), &car(0).availableColors[3]);
    EXPECT_EQ(paintOnBike(), "paint 3");
}

TEST_F(GarageItemsTest, BuyingAPreviewedPaintKeepsItOnTheBikeAndOwnsItForThisBikeOnly) {
    open();
    const int32_t coins = dc().coins();
    ASSERT_TRUE(tap("tabs/colors/button"));
    ASSERT_TRUE(tapCell("colors", 2));
    // quiet leaves the kit's log alone, so it is cleared here for the comparison with
    // "car_spraying".
    engine::PublisherKit::clearCalls();
    ASSERT_TRUE(tap("purchase/buy"));
    EXPECT_EQ(dc().coins(), coins - 1000);
    EXPECT_EQ(lastCoinTransaction()["transactionType"], static_cast<int>(CoinTransactionType::GARAGEITEM));
    EXPECT_EQ(paintOnBike(), "paint 2");
    EXPECT_EQ(dc().getLastSelectedColorForCar("bike01"), 2);
    // The purchase must also reach the static multiplayer data, not just the saved pick.
    EXPECT_EQ(MultiplayerConnection::CarData.ColorID, 2);
    EXPECT_EQ(GetChild::RectTransform(cell("colors", 2), "image")->sizeDelta, (engine::Vector2{146, 92}));
    EXPECT_FALSE(GetChild::Object(cell("colors", 2), "purchase")->activeSelf());
    EXPECT_FALSE(shown("purchase/buy"));
    EXPECT_EQ(kitLogs(), std::vector<std::string>{"car_spraying"});
    EXPECT_EQ(heard("purchase"), 1u);

    // Ownership is kept by bike and by kind of item: index 2 stays unowned on the next bike and
    // among this bike's tires.
    EXPECT_TRUE(garage->isOwned(car(0), car(0).availableColors[2]));
    EXPECT_FALSE(garage->isOwned(car(1), car(1).availableColors[2]));
    EXPECT_FALSE(garage->isOwned(car(0), car(0).availableTires[2]));
    // Owned now: tapping another paint and back commits without the bar.
    ASSERT_TRUE(tapCell("colors", 0));
    ASSERT_TRUE(tapCell("colors", 2));
    EXPECT_FALSE(shown("purchase/buy"));
    EXPECT_EQ(dc().getLastSelectedColorForCar("bike01"), 2);
}

TEST_F(GarageItemsTest, EntryZeroIsOwnedEvenWithAPrice) {
    // Entry 0 costs 700 here and entry 1 nothing, so a check that went by price alone would ask
    // for coins for entry 0.
    car(0).availableTires[0].price = 700;
    car(0).availableTires[1].price = 0;
    // Starting from entry 1 makes the tap on entry 0 a real change, as tapping the committed item
    // does nothing.
    dc().setLastSelectedTiresForCar("bike01", 1);
    open();
    EXPECT_TRUE(garage->isOwned(car(0), car(0).availableTires[0]));
    ASSERT_TRUE(tap("tabs/tires/button"));
    EXPECT_EQ(GetChild::Text(cell("tires", 0), "price")->text, "");
    ASSERT_TRUE(tapCell("tires", 0));
    EXPECT_FALSE(shown("purchase/buy"));
    EXPECT_EQ(dc().getLastSelectedTiresForCar("bike01"), 0);
    EXPECT_EQ(heard("wrench"), 1u);
    EXPECT_TRUE(marked("tires", 0));
    EXPECT_FALSE(marked("tires", 1));
}

TEST_F(GarageItemsTest, CommittingAFreePaintWhileADecalIsPreviewedPutsTheCommittedDecalBack) {
    open();
    ASSERT_TRUE(tap("tabs/decals/button"));
    ASSERT_TRUE(tapCell("decals", 2));
    EXPECT_EQ(garage->currentCar->bodyColorMat.GetTexture("_DecalTex"), car(0).availableDecals[2].decalPath());
    EXPECT_EQ(heard("sticker"), 1u);
    // Paint 1 normally costs 500 and would only be previewed. Its handler is called directly
    // because the decals tab is the open one.
    car(0).availableColors[1].price = 0;
    garage->buttonColorClicked(&car(0).availableColors[1]);
    EXPECT_EQ(garage->currentGarageItem(), nullptr);
    EXPECT_EQ(dc().getLastSelectedColorForCar("bike01"), 1);
    EXPECT_EQ(dc().getLastSelectedDecalForCar("bike01"), 0);
    // The committed decal is entry 0, which means no decal, so the material has to return to the
    // bike's own body shader.
    EXPECT_EQ(garage->currentCar->bodyColorMat.shader()->name(), garage->currentCar->bodyShader);
    EXPECT_TRUE(marked("decals", 0));
    EXPECT_FALSE(marked("decals", 2));
}

TEST_F(GarageItemsTest, TheLookupsFindTheItemOfACell) {
    open();
    ASSERT_TRUE(tap("tabs/colors/button"));
    EXPECT_EQ(garage->getColorWithGameObject(cell("colors", 3)), &car(0).availableColors[3]);
    // A cell is found only among the items of its own kind, so a paint's cell gives no decal.
    EXPECT_EQ(garage->getDecalWithGameObject(cell("colors", 3)), nullptr);
    EXPECT_EQ(garage->getTireWithGameObject(nullptr), nullptr);
}

}  // namespace
