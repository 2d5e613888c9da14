/*
 * Checks how nodes are looked up by path or by name, and how an object is copied under a parent.
 * The fixture builds one small tree, storePanel with a row that holds price and buy, and the
 * lookup tests read it. Debug output is their second result: a missing node gives null and one log
 * line, while a node that lacks the widget gives null and no line. The copying test loads its own
 * scratch scene instead.
 */
#include <gtest/gtest.h>

#include "core/GetChild.h"
#include "core/Utilities.h"
#include "platform/Scene.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {
class GetChildTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        panel = GameObject::create("storePanel");
        auto* row = GameObject::create("row", panel);
        auto* label = GameObject::create("price", row);
        label->AddComponent<engine::Text>()->text = "0.99";
        GameObject::create("buy", row)->AddComponent<engine::Button>();
    }
    GameObject* panel = nullptr;
};

TEST_F(GetChildTest, FindsWidgetsByPathAndChildName) {
    EXPECT_EQ(GetChild::Text(panel, "row/price")->text, "0.99");
    EXPECT_EQ(GetChild::Text(panel, "row", "price")->text, "0.99");
    EXPECT_NE(GetChild::Button(panel, "row", "buy"), nullptr);
    EXPECT_EQ(GetChild::Object(panel, "row")->name, "row");
    EXPECT_TRUE(Debug::lines().empty());
}

TEST_F(GetChildTest, MissingNodeLogsParentAndFirstName) {
    struct Case {
        std::string name, child, expected;
    };
    // The message names the first name given and never the child. In the last case "row" exists
    // and only "missing" does not, yet the line still says 'row'.
    const Case cases[] = {
        {"nothing", "", "'storePanel' altında 'nothing' <Text> bulunamadı !"},
        {"nothing", "price", "'storePanel' altında 'nothing' <Text> bulunamadı !"},
        {"row", "missing", "'storePanel' altında 'row' <Text> bulunamadı !"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the single line counted below belongs to this call alone.
        Debug::clear();
        EXPECT_EQ(GetChild::Text(panel, c.name, c.child), nullptr);
        ASSERT_EQ(Debug::lines().size(), 1u);
        EXPECT_EQ(Debug::lines()[0].text, c.expected);
    }
    Debug::clear();
    // Both calls log before anything is read, so the two lines also show the order of the log.
    GetChild::Slider(panel, "x");
    GetChild::Object(panel, "x");
    EXPECT_EQ(Debug::lines()[0].text, "'storePanel' altında 'x' <Slider> bulunamadı !");
    EXPECT_EQ(Debug::lines()[1].text, "'storePanel' altında 'x' <GameObject> bulunamadı !");
}

TEST_F(GetChildTest, NodeWithoutTheWidgetAnswersNothingQuietly) {
    EXPECT_EQ(GetChild::Image(panel, "row/price"), nullptr);
    EXPECT_TRUE(Debug::lines().empty());
}

TEST_F(GetChildTest, AddChildPlacesACopyUnderTheParent) {
    useScratchAssets();
    // Position, scale and layer are set to unusual values so that a copy which merely kept the
    // template's own would be noticed.
    writeAsset("scenes/list.json", R"({"objects":[
        {"name":"List","layer":5},
        {"name":"RowTemplate","position":[3,4,5],"scale":[2,2,2],"children":[{"name":"label"}]}]})");
    ASSERT_TRUE(SceneManager::loadSceneNow("list"));
    GameObject* list = GameObject::Find("List");
    GameObject* rowTemplate = GameObject::Find("RowTemplate");
    GameObject* copy = Utilities::AddChild(list, rowTemplate);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent(), list);
    EXPECT_EQ(copy->transform().localPosition(), Vector3::zero());
    EXPECT_EQ(copy->transform().localScale(), Vector3::one());
    EXPECT_EQ(copy->layer, 5);
    EXPECT_NE(copy->transform().Find("label"), nullptr);
    GameObject* loose = Utilities::AddChild(nullptr, rowTemplate);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->transform().localPosition(), Vector3(3, 4, 5));  // no parent: the copy keeps its place
}
}  // namespace
