/*
 * Checks the search for tagged objects below a given one. build() makes a small tree whose tags,
 * inactive object and destroyed object each probe one rule, and names() turns the hits into a list
 * that keeps their order. The walk goes depth first, finishing an object's children before its
 * next sibling.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Object.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class TagsTest : public testsupport::EngineFixture {
protected:
    // root
    //   a (Slot)      / a1 (Slot, inactive)
    //   b             / b1 (Slot) / b2 (Slot)
    //   c (Slot, destroyed)
    GameObject* build() {
        GameObject* root = GameObject::create("root");
        // The root carries the tag too, so a search that wrongly included its starting object
        // would show up.
        root->tag = "Slot";
        GameObject* a = GameObject::create("a", root);
        a->tag = "Slot";
        GameObject* a1 = GameObject::create("a1", a);
        a1->tag = "Slot";
        a1->SetActive(false);
        GameObject* b = GameObject::create("b", root);
        for (const char* n : {"b1", "b2"}) GameObject::create(n, b)->tag = "Slot";
        GameObject* c = GameObject::create("c", root);
        c->tag = "Slot";
        // No frame is stepped before the searches, so they must leave c out from the moment it is
        // destroyed.
        Destroy(c);
        return root;
    }
    static std::vector<std::string> names(const std::vector<GameObject*>& objs) {
        std::vector<std::string> out;
        for (GameObject* g : objs) out.push_back(g->name);
        return out;
    }
};

TEST_F(TagsTest, WalksBelowInSiblingOrderWithInactiveOnesAndWithoutItself) {
    GameObject* root = build();
    EXPECT_EQ(names(root->findChildrenWithTag("Slot")), (std::vector<std::string>{"a", "a1", "b1", "b2"}));
    EXPECT_EQ(root->findChildWithTag("Slot")->name, "a");
}

TEST_F(TagsTest, SiblingOrderChangesTheOrderFound) {
    GameObject* root = build();
    // b now comes before a, so its children lead the result although a was created first.
    root->transform().Find("b")->SetAsFirstSibling();
    EXPECT_EQ(root->findChildWithTag("Slot")->name, "b1");
    EXPECT_EQ(names(root->findChildrenWithTag("Slot")), (std::vector<std::string>{"b1", "b2", "a", "a1"}));
}

TEST_F(TagsTest, NothingTaggedAnswersNothing) {
    GameObject* root = build();
    EXPECT_EQ(root->findChildWithTag("Coin"), nullptr);
    EXPECT_TRUE(root->findChildrenWithTag("Coin").empty());
    // a1 has the tag but no children, so searching from it finds nothing.
    EXPECT_EQ(root->transform().Find("a/a1")->gameObject()->findChildWithTag("Slot"), nullptr);
}

}  // namespace
