#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/JsonFields.h"

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where each literal term key the game's code looks up is used: the first literal argument of
// the translating calls and of the calls that translate their first argument (popup titles,
// button labels), every literal of the race's popup requests, and the named term constants. A
// literal followed by "+" is the prefix of a family of keys.
struct CodeTerms {
    std::map<std::string, std::set<std::string>> keys;
    std::map<std::string, std::set<std::string>> prefixes;
    size_t files = 0;
};

CodeTerms scanCode() {
    static const std::regex firstArgument(
        R"re(\b(?:term|translate|tr|notice|askForCoins|showPopup|addPopupButton|popupButton)\(\s*"([^"]*)"\s*([+,)]))re");
    static const std::regex racePopup(R"re(RaceHooks::show(?:Confirm)?Popup\(((?:\s*"[^"]*"\s*,)+))re");
    static const std::regex literal(R"re("([^"]*)")re");
    static const std::regex namedTerm(R"re(\bk\w*Term\s*=\s*"([^"]*)")re");
    CodeTerms out;
    const fs::path root = fs::path(VANTORIA_ASSET_DIR).parent_path();
    for (const char* folder : {"core", "services", "online", "race", "race_ui", "menus", "economy", "online_ui",
                               "devtools", "shell"}) {
        if (!fs::exists(root / folder)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            ++out.files;
            const std::string where = fs::relative(e.path(), root).string();
            const std::string src = readText(e.path());
            for (std::sregex_iterator m(src.begin(), src.end(), firstArgument), end; m != end; ++m)
                ((*m)[2] == "+" ? out.prefixes : out.keys)[(*m)[1]].insert(where);
            for (std::sregex_iterator m(src.begin(), src.end(), racePopup), end; m != end; ++m) {
                const std::string args = (*m)[1];
                for (std::sregex_iterator l(args.begin(), args.end(), literal); l != end; ++l)
                    out.keys[(*l)[1]].insert(where);
            }
            for (std::sregex_iterator m(src.begin(), src.end(), namedTerm), end; m != end; ++m)
                out.keys[(*m)[1]].insert(where);
        }
    }
    return out;
}

std::set<std::string> englishTerms() {
    const engine::Json en = engine::Json::parse(readText(fs::path(VANTORIA_ASSET_DIR) / "Localization" / "en.json"), nullptr, false);
    std::set<std::string> terms;
    if (en.is_object() && en.contains("terms"))
        for (auto it = en["terms"].begin(); it != en["terms"].end(); ++it) terms.insert(it.key());
    return terms;
}

std::string places(const std::set<std::string>& files) {
    std::string s;
    for (const std::string& f : files) s += (s.empty() ? "" : ", ") + f;
    return s;
}

// Every other language has exactly English's terms (a content test checks that), so English
// stands for all of them here.
TEST(CodeTerms, EveryTermTheCodeLooksUpHasAnEnglishText) {
    const CodeTerms code = scanCode();
    const std::set<std::string> english = englishTerms();
    ASSERT_GT(code.files, 50u) << "the game's sources were not found";
    ASSERT_GT(english.size(), 100u);
    // The scan sees the usual shapes of a lookup.
    for (const char* known : {"ok", "warning", "notenoughcoinsforroom", "congratulations", "multiplayer_servererror"})
        EXPECT_TRUE(code.keys.count(known)) << known;
    EXPECT_TRUE(code.prefixes.count("race_opt_"));

    for (const auto& [key, files] : code.keys)
        EXPECT_TRUE(english.count(key)) << "'" << key << "' (" << places(files) << ") has no English text";
    for (const auto& [prefix, files] : code.prefixes) {
        auto it = english.lower_bound(prefix);
        EXPECT_TRUE(it != english.end() && it->rfind(prefix, 0) == 0)
            << "no English term starts with '" << prefix << "' (" << places(files) << ")";
    }
}

}  // namespace
