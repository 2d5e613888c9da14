/*
 * Checks Localization in two ways. The first half writes small language files into a scratch asset
 * folder and follows language lists, lookups, switching, the saved choice and LocalizedText
 * components through them, often by counting lines in the Debug log. The second half reads the
 * shipped assets: every language must carry the same terms as English, and scenes and templates
 * may only use terms that exist and labels that get translated. Language files are read again
 * after Engine::reset, so tests that stand for a new launch go through it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/Localization.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class LocalizationTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        useScratchAssets();
        // The order of this list matters: its first entry is the language in use until another is
        // chosen.
        writeAsset("Localization/languages.json", R"({"languages": ["en", "de"]})");
        writeAsset("Localization/en.json",
                   R"({"language": "en", "name": "English", "terms": {"paused": "Paused", "go": "GO!"}})");
        // German leaves out "go" on purpose of the tests below, which need a term that one
        // language has and the other lacks.
        writeAsset("Localization/de.json",
                   R"({"language": "de", "name": "Deutsch", "terms": {"paused": "Pausiert"}})");
    }
};

TEST_F(LocalizationTest, ListsTheLanguagesAndStartsWithTheFirst) {
    EXPECT_EQ(Localization::languages(), (std::vector<std::string>{"en", "de"}));
    EXPECT_EQ(Localization::current(), "en");
    EXPECT_EQ(Localization::languageName("de"), "Deutsch");
    // An unknown code gives an empty name and no failure.
    EXPECT_EQ(Localization::languageName("fr"), "");
    EXPECT_EQ(Localization::translate("paused"), "Paused");
    EXPECT_EQ(Localization::translate("paused", "de"), "Pausiert");
}

TEST_F(LocalizationTest, AMissingTermAnswersItsKeyAndIsLoggedOncePerLanguage) {
    for (int i = 0; i < 3; ++i) {
        // There is no fallback to English: "go" has the English text "GO!", yet German answers the
        // key itself.
        EXPECT_EQ(Localization::translate("go", "de"), "go");
        EXPECT_EQ(Localization::translate("nosuchterm"), "nosuchterm");
    }
    EXPECT_EQ(Localization::translate("nosuchterm", "de"), "nosuchterm");
    // Three lookups left one line. The log is kept per pair of term and language, so "nosuchterm"
    // gets one line for English and one for German.
    EXPECT_EQ(Debug::count("Localization: no text for 'go' in 'de'"), 1u);
    EXPECT_EQ(Debug::count("Localization: no text for 'nosuchterm' in 'en'"), 1u);
    EXPECT_EQ(Debug::count("Localization: no text for 'nosuchterm' in 'de'"), 1u);
}

TEST_F(LocalizationTest, SwitchingRaisesTheNoticeOnlyForARealChange) {
    std::vector<std::string> notices;
    // Each notice carries the new code, so the list shows both how many were raised and for what.
    Localization::changed().add([&](const std::string& code) { notices.push_back(code); });

    EXPECT_FALSE(Localization::setCurrent("fr"));
    EXPECT_TRUE(Debug::contains("Localization: unknown language 'fr'"));
    EXPECT_EQ(Localization::current(), "en");
    // Choosing the language already in use succeeds but raises nothing; the return value says
    // "known", not "changed".
    EXPECT_TRUE(Localization::setCurrent("en"));
    EXPECT_TRUE(notices.empty());

    EXPECT_TRUE(Localization::setCurrent("de"));
    EXPECT_EQ(Localization::current(), "de");
    EXPECT_EQ(Localization::translate("paused"), "Pausiert");
    EXPECT_EQ(notices, (std::vector<std::string>{"de"}));
}

TEST_F(LocalizationTest, TheChosenLanguageComesBackAtTheNextLaunch) {
    Localization::restoreSaved();
    EXPECT_EQ(Localization::current(), "en") << "nothing saved yet";
    ASSERT_TRUE(Localization::setCurrent("de"));
    Engine::reset();  // a new launch over the same data folder
    // A reset alone goes back to the first listed language. The saved choice counts only once
    // restoreSaved is called.
    EXPECT_EQ(Localization::current(), "en");
    Localization::restoreSaved();
    EXPECT_EQ(Localization::current(), "de");
    EXPECT_EQ(Localization::translate("paused"), "Pausiert");

    // A language that is no longer shipped is left alone.
    PlayerPrefs::store().setString("language", "fr");
    Engine::reset();
    Localization::restoreSaved();
    EXPECT_EQ(Localization::current(), "en");
    EXPECT_TRUE(Debug::contains("Localization: the saved language 'fr' is not shipped; keeping 'en'"));
}

TEST_F(LocalizationTest, ResetReadsTheFilesAgainAndStartsOver) {
    ASSERT_TRUE(Localization::setCurrent("de"));
    // The file changes while the engine runs; the new text must show after the reset, together
    // with the return to English.
    writeAsset("Localization/en.json", R"({"language": "en", "name": "English", "terms": {"paused": "On hold"}})");
    Engine::reset();
    EXPECT_EQ(Localization::current(), "en");
    EXPECT_EQ(Localization::translate("paused"), "On hold");
}

TEST_F(LocalizationTest, LocalizedTextFollowsTheLanguage) {
    // The title starts with a text of its own, "x", which LocalizedText must replace. The second
    // object starts inactive, so its LocalizedText has not yet had its turn.
    writeAsset("scenes/menu.json", R"({"objects": [
        {"name": "title", "components": [{"type": "Text", "text": "x"}, {"type": "LocalizedText", "term": "paused"}]},
        {"name": "hidden", "active": false,
         "components": [{"type": "Text"}, {"type": "LocalizedText", "term": "paused"}]}]})");
    ASSERT_TRUE(SceneManager::loadSceneNow("menu"));
    Text* title = GameObject::Find("title")->GetComponent<Text>();
    EXPECT_EQ(title->text, "Paused");

    ASSERT_TRUE(Localization::setCurrent("de"));
    EXPECT_EQ(title->text, "Pausiert");

    GameObject* hidden = nullptr;
    // GameObject::Find passes over inactive objects, so the search goes by type with inactive ones
    // included.
    for (Text* t : FindObjectsOfType<Text>(true))
        if (t->name() == "hidden") hidden = t->gameObject();
    ASSERT_NE(hidden, nullptr);
    // The language has changed by now, but an object that was never active still has its empty
    // text.
    EXPECT_EQ(hidden->GetComponent<Text>()->text, "");
    hidden->SetActive(true);
    // On waking it takes the language of the moment, not the one in use when the scene was loaded.
    EXPECT_EQ(hidden->GetComponent<Text>()->text, "Pausiert");

    // Switched off, it leaves the text alone until it is on again.
    title->gameObject()->SetActive(false);
    // The change happens while the title is off, so it hears nothing; switching it on must bring
    // the text up to date.
    ASSERT_TRUE(Localization::setCurrent("en"));
    EXPECT_EQ(title->text, "Pausiert");
    title->gameObject()->SetActive(true);
    EXPECT_EQ(title->text, "Paused");
}

TEST_F(LocalizationTest, ALocalizedTextNeedsItsTerm) {
    writeAsset("scenes/bad.json",
               R"({"objects": [{"name": "t", "components": [{"type": "Text"}, {"type": "LocalizedText"}]}]})");
    // One component without its required field makes the whole scene load fail, not just that
    // component.
    EXPECT_FALSE(SceneManager::loadSceneNow("bad"));
    EXPECT_TRUE(Debug::contains("term: required field is missing"));
}

// A broken language file is refused whole; the others stay.
struct BadFileCase {
    const char* name;
    const char* deJson;
    const char* reason;
    // GoogleTest prints a failing parameter through this operator, so the report shows the case
    // name.
    friend std::ostream& operator<<(std::ostream& os, const BadFileCase& c) { return os << c.name; }
};

// The fixture is not a parameterized one itself, so WithParamInterface adds GetParam beside it and
// SetUp still writes the good files.
class LocalizationBadFile : public LocalizationTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(LocalizationBadFile, IsRefusedWithOneLine) {
    // Replaces the good German file from SetUp before this test makes its first Localization call.
    writeAsset("Localization/de.json", GetParam().deJson);
    EXPECT_EQ(Localization::languages(), (std::vector<std::string>{"en"}));
    // The text stops after "rejected: " so that it matches whatever the reason; the reason is
    // looked for separately.
    EXPECT_EQ(Debug::count("Localization: Localization/de.json rejected: "), 1u);
    EXPECT_TRUE(Debug::contains(GetParam().reason)) << GetParam().reason;
    EXPECT_FALSE(Localization::setCurrent("de"));
    EXPECT_EQ(Localization::translate("paused"), "Paused");
}

// The first text is cut off in the middle. Each of the others is complete but for one fault, so
// the reason can only come from that fault. The "language" field has to repeat the code in the
// file's name, which is why "fr" inside de.json is refused.
INSTANTIATE_TEST_SUITE_P(
    Files, LocalizationBadFile,
    ::testing::Values(
        BadFileCase{"NotJson", R"({"language": )", "not valid JSON"},
        BadFileCase{"WrongCode", R"({"language": "fr", "name": "Deutsch", "terms": {}})", "\"language\" must be \"de\""},
        BadFileCase{"NoName", R"({"language": "de", "terms": {}})", "\"name\" must be a text"},
        BadFileCase{"TermNotText", R"({"language": "de", "name": "Deutsch", "terms": {"go": 3}})",
                    "term 'go' is not a text"},
        BadFileCase{"UnknownField", R"({"language": "de", "name": "Deutsch", "terms": {}, "extra": 1})",
                    "unknown field 'extra'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalizationTest, BadCodesInTheListAreSkipped) {
    // A code becomes part of a file name, so one that holds a path is skipped. The repeated "en"
    // and the number 4 are dropped as well, leaving one language.
    writeAsset("Localization/languages.json", R"({"languages": ["en", "../secret", "en", 4]})");
    EXPECT_EQ(Localization::languages(), (std::vector<std::string>{"en"}));
    EXPECT_TRUE(Debug::contains("Localization: languages.json lists a bad code \"../secret\""));
    EXPECT_TRUE(Debug::contains("Localization: languages.json lists 'en' twice"));
}

TEST_F(LocalizationTest, WithoutAListEveryTermAnswersItsKey) {
    // SetUp wrote the list, so it has to be removed again before the first lookup.
    std::filesystem::remove(scratchAssets() + "/Localization/languages.json");
    EXPECT_TRUE(Localization::languages().empty());
    EXPECT_EQ(Localization::translate("paused"), "paused");
    EXPECT_TRUE(Debug::contains("Localization: cannot read Localization/languages.json"));
}

// The shipped texts.
class LocalizationContent : public testsupport::EngineFixture {
protected:
    // Parsing without exceptions gives a discarded value for bad or empty text. That value is no
    // object, so callers that test is_object() pass over it.
    static Json readJson(const std::filesystem::path& p) {
        std::ifstream in(p);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return Json::parse(text, nullptr, false);
    }
    // Descends into every value, whatever its key, so a LocalizedText is found at any depth. The
    // set keeps one copy of a term used in many places.
    static void collectTerms(const Json& j, std::set<std::string>& out) {
        if (j.is_object()) {
            if (j.contains("type") && j["type"] == "LocalizedText" && j.contains("term") && j["term"].is_string())
                out.insert(j["term"].get<std::string>());
            for (auto& v : j) collectTerms(v, out);
        } else if (j.is_array()) {
            for (auto& v : j) collectTerms(v, out);
        }
    }
};

TEST_F(LocalizationContent, EveryLanguageHasExactlyEnglishsTermsAndNoEmptyText) {
    std::vector<std::string> codes = Localization::languages();
    ASSERT_GE(codes.size(), 2u);
    // The comparisons below take English as the measure, and it must also be the language a new
    // player starts with.
    ASSERT_EQ(codes.front(), "en");
    Json en = readJson(std::string(VANTORIA_ASSET_DIR) + "/Localization/en.json");
    std::set<std::string> english;
    for (auto it = en["terms"].begin(); it != en["terms"].end(); ++it) english.insert(it.key());
    for (const std::string& code : codes) {
        Json doc = readJson(std::string(VANTORIA_ASSET_DIR) + "/Localization/" + code + ".json");
        std::set<std::string> keys;
        for (auto it = doc["terms"].begin(); it != doc["terms"].end(); ++it) {
            keys.insert(it.key());
            EXPECT_FALSE(it->get<std::string>().empty()) << code << ": '" << it.key() << "' is empty";
        }
        // Both directions are checked: the first loop finds missing terms, the second finds terms
        // left over or misspelt.
        for (const std::string& k : english) EXPECT_TRUE(keys.count(k)) << code << " lacks '" << k << "'";
        for (const std::string& k : keys) EXPECT_TRUE(english.count(k)) << code << " has '" << k << "' that English lacks";
    }
    // A refused file drops out of languages(), so the loop above would never look at it. The log
    // is the only place where it still shows.
    EXPECT_FALSE(Debug::contains("Localization:")) << "a shipped language file was refused";
}

TEST_F(LocalizationContent, EveryTermPlacedInScenesAndTemplatesHasAnEnglishText) {
    std::set<std::string> used;
    for (auto& e : std::filesystem::recursive_directory_iterator(VANTORIA_ASSET_DIR)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        Json doc = readJson(e.path());
        // Only scenes, which have "objects", and templates are searched; other JSON, the language
        // files included, is left out.
        if (doc.is_object() && (doc.contains("objects") || doc.contains("template"))) collectTerms(doc, used);
    }
    for (const std::string& term : used) {
        // The answer is ignored. The call is made for the log line it leaves when the term has no
        // text.
        Localization::translate(term, "en");
        EXPECT_FALSE(Debug::contains("Localization: no text for '" + term + "' in 'en'")) << term;
    }
}

// A label placed with a term as its text shows the key unless a LocalizedText writes the term's
// text into it. Only labels that code fills every time the screen shows them may hold a bare key.
TEST_F(LocalizationContent, EveryShippedTextHoldingATermGoesThroughLocalizedText) {
    // Keys are the file's path below the asset folder, a colon, and the object names from the root
    // down joined by slashes. The value is there for the reader and is not printed.
    const std::map<std::string, std::string> setByCode = {
        {"UI/GameOver.json:GameOver/container/buttons/buy/price",
         "the results write the translated \"buy\" and the store price into it when they start and on every price "
         "change; a LocalizedText would overwrite the price"},
    };
    Json en = readJson(std::string(VANTORIA_ASSET_DIR) + "/Localization/en.json");
    ASSERT_TRUE(en.is_object() && en.contains("terms"));
    const std::filesystem::path root(VANTORIA_ASSET_DIR);
    // Collects the listed labels that were really met, for the check against stale entries at the
    // end.
    std::set<std::string> excused;
    size_t scanned = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        Json doc = readJson(e.path());
        if (!doc.is_object() || !(doc.contains("objects") || doc.contains("template"))) continue;
        ++scanned;
        const std::string file = std::filesystem::relative(e.path(), root).generic_string();
        // A std::function rather than auto, because the lambda has to call itself through its
        // captured name.
        std::function<void(const Json&, const std::string&)> visit = [&](const Json& node, const std::string& path) {
            if (node.is_array()) {
                // A list adds nothing to the path, so siblings share their parent's.
                for (const Json& v : node) visit(v, path);
                return;
            }
            if (!node.is_object()) return;
            // A node without a name keeps the path it was given. With names, "GameOver" and its
            // child "container" become "GameOver/container".
            std::string here = path;
            if (node.contains("name") && node["name"].is_string())
                here = path.empty() ? node["name"].get<std::string>() : path + "/" + node["name"].get<std::string>();
            if (node.contains("components") && node["components"].is_array()) {
                // Found in a pass of its own, so it does not matter whether the LocalizedText
                // stands before or after the label.
                bool localized = false;
                for (const Json& c : node["components"])
                    if (c.is_object() && c.value("type", "") == "LocalizedText") localized = true;
                for (const Json& c : node["components"]) {
                    if (!c.is_object() || (c.value("type", "") != "Text" && c.value("type", "") != "TextMesh")) continue;
                    if (!c.contains("text") || !c["text"].is_string()) continue;
                    const std::string key = c["text"].get<std::string>();
                    // A text that is no term key is an ordinary literal and may stay; a key is
                    // fine when a LocalizedText sits on the same object.
                    if (!en["terms"].contains(key) || localized) continue;
                    const std::string where = file + ":" + here;
                    if (setByCode.count(where)) {
                        // Reached only while the label still shows a bare key, so an entry whose
                        // label has since been fixed is not marked as met.
                        excused.insert(where);
                        continue;
                    }
                    ADD_FAILURE() << where << " shows the term key '" << key << "' without a LocalizedText";
                }
            }
            // Only the keys that hold further objects are followed, so the path stays a path of
            // object names and component fields are not mistaken for nodes.
            for (auto it = node.begin(); it != node.end(); ++it)
                if (it.key() == "children" || it.key() == "objects" || it.key() == "template") visit(*it, here);
        };
        visit(doc, "");
    }
    // Without this, a wrong folder or a changed file layout would let the test pass with nothing
    // examined.
    EXPECT_GT(scanned, 10u);
    // An excuse for a label that is gone or fixed is stale and goes too.
    for (const auto& [where, why] : setByCode) EXPECT_TRUE(excused.count(where)) << where << " is listed but not found";
}

}  // namespace
