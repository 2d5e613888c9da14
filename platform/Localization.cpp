/*
 * Serves texts by term from language tables that are read from JSON resources the first time one
 * is needed and then kept in a single function-local state. Lookups and language changes all run
 * load() first, directly or through find(), so callers need no start-up step. A change of language
 * updates the state and then raises the changed event, on which each enabled LocalizedText asks
 * for its term again and rewrites its Text. An engine reset empties both the tables and the
 * subscriber list, and the next lookup reads the files afresh.
 */
#include "platform/Localization.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/FastJson.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace engine {

VANTORIA_REGISTER_COMPONENT(LocalizedText);

namespace {
constexpr const char* kSavedLanguageKey = "language";

struct Language {
    std::string code;
    std::string name;
    std::unordered_map<std::string, std::string> terms;
};

// `current` is the code of an entry in `languages`, or empty when no language could be loaded.
struct State {
    bool loaded = false;
    std::vector<Language> languages;
    std::string current;
    std::set<std::pair<std::string, std::string>> reported;  // (code, term) already logged
};
State& state() {
    static State s;
    return s;
}
Event<const std::string&>& changedEvent() {
    static Event<const std::string&> e;
    return e;
}

// Initialising this constant is what registers the hook; the bool only gives the lambda something
// to initialise. Replacing the state also clears `loaded`, which is what makes the next load()
// read again.
const bool kResetHooked = [] {
    Engine::beforeReset().add([] {
        state() = State{};
        changedEvent().clear();
    });
    return true;
}();

// Codes name files, so they stay plain.
bool validCode(const std::string& code) {
    // One to 16 characters: "en-US" passes, while "../en" fails on its dots and slash and so
    // cannot lead out of the Localization folder.
    if (code.empty() || code.size() > 16) return false;
    return std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// Checks a language file whole; an empty reason means it was taken.
std::string readLanguage(const std::string& code, const std::string& text, Language& out) {
    Json doc = parseJsonOrDiscarded(text);
    if (doc.is_discarded()) return "not valid JSON";
    if (!doc.is_object()) return "expected an object";
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "language" && it.key() != "name" && it.key() != "terms") return "unknown field '" + it.key() + "'";
    // The code inside must match the file's name, so a de.json copied from en.json and still
    // saying "en" is refused.
    if (!doc.contains("language") || !doc["language"].is_string() || doc["language"].get<std::string>() != code)
        return "\"language\" must be \"" + code + "\"";
    if (!doc.contains("name") || !doc["name"].is_string() || doc["name"].get<std::string>().empty())
        return "\"name\" must be a text";
    if (!doc.contains("terms") || !doc["terms"].is_object()) return "\"terms\" must be an object";
    // Built aside and moved out at the end, so a bad term leaves `out` untouched.
    Language lang;
    lang.code = code;
    lang.name = doc["name"].get<std::string>();
    for (auto it = doc["terms"].begin(); it != doc["terms"].end(); ++it) {
        if (!it->is_string()) return "term '" + it.key() + "' is not a text";
        lang.terms.emplace(it.key(), it->get<std::string>());
    }
    out = std::move(lang);
    return {};
}

void load() {
    State& s = state();
    if (s.loaded) return;
    // Set before reading, so a missing or malformed list is logged once and not retried on every
    // lookup.
    s.loaded = true;
    auto list = Resources::loadText("Localization/languages.json");
    if (!list) {
        Debug::LogError("Localization: cannot read Localization/languages.json");
        return;
    }
    Json doc = parseJsonOrDiscarded(*list);
    if (doc.is_discarded() || !doc.is_object() || doc.size() != 1 || !doc.contains("languages") ||
        !doc["languages"].is_array()) {
        Debug::LogError("Localization: Localization/languages.json must be {\"languages\": [codes]}");
        return;
    }
    for (const Json& c : doc["languages"]) {
        // An entry that is not a string becomes empty text, which validCode refuses, so one check
        // covers both cases.
        std::string code = c.is_string() ? c.get<std::string>() : std::string();
        if (!validCode(code)) {
            Debug::LogError("Localization: languages.json lists a bad code " + c.dump());
            continue;
        }
        // Only accepted languages are compared: a repeated code whose first file was rejected is
        // tried again.
        if (std::any_of(s.languages.begin(), s.languages.end(), [&](const Language& l) { return l.code == code; })) {
            Debug::LogError("Localization: languages.json lists '" + code + "' twice");
            continue;
        }
        std::string file = "Localization/" + code + ".json";
        auto text = Resources::loadText(file);
        if (!text) {
            Debug::LogError("Localization: cannot read " + file);
            continue;
        }
        // A rejected file costs only its own language; the loop goes on with the rest.
        Language lang;
        std::string reason = readLanguage(code, *text, lang);
        if (!reason.empty()) {
            Debug::LogError("Localization: " + file + " rejected: " + reason);
            continue;
        }
        s.languages.push_back(std::move(lang));
    }
    // The default is the first language that loaded, not the first listed: with ["en", "de"] and
    // en.json rejected, it is "de".
    if (!s.languages.empty()) s.current = s.languages.front().code;
}

// The pointer leads into the state's vector, which load() fills only once, so it holds until the
// next engine reset.
const Language* find(const std::string& code) {
    load();
    for (const Language& l : state().languages)
        if (l.code == code) return &l;
    return nullptr;
}
}  // namespace

std::vector<std::string> Localization::languages() {
    load();
    std::vector<std::string> out;
    for (const Language& l : state().languages) out.push_back(l.code);
    return out;
}

std::string Localization::languageName(const std::string& code) {
    const Language* l = find(code);
    return l ? l->name : std::string();
}

// Returns a reference to the live state, so a caller that keeps it sees later changes; copy it to
// remember the old code.
const std::string& Localization::current() {
    load();
    return state().current;
}

bool Localization::setCurrent(const std::string& code) {
    if (!find(code)) {
        Debug::LogError("Localization: unknown language '" + code + "'");
        return false;
    }
    // Stored before the comparison below, so choosing the language that is already the default
    // still saves it as the player's choice.
    PlayerPrefs::store().setString(kSavedLanguageKey, code);
    if (state().current == code) return true;
    // Updated before the event is raised, because subscribers translate with current() while
    // handling it.
    state().current = code;
    changedEvent().raise(code);
    return true;
}

void Localization::restoreSaved() {
    // Nothing is written back here, so a saved code that is not shipped stays in the preferences.
    const std::string code = PlayerPrefs::store().getString(kSavedLanguageKey);
    if (code.empty() || code == current()) return;
    if (!find(code)) {
        Debug::LogWarning("Localization: the saved language '" + code + "' is not shipped; keeping '" + current() + "'");
        return;
    }
    state().current = code;
    changedEvent().raise(code);
}

std::string Localization::translate(const std::string& term) { return translate(term, current()); }

std::string Localization::translate(const std::string& term, const std::string& code) {
    if (const Language* l = find(code)) {
        auto it = l->terms.find(term);
        if (it != l->terms.end()) return it->second;
    }
    // Reached for an unknown language as well as for a missing term. The insert succeeds only for
    // a new pair, so a term asked for on every frame warns once per language.
    if (state().reported.emplace(code, term).second)
        Debug::LogWarning("Localization: no text for '" + term + "' in '" + code + "'");
    return term;
}

Event<const std::string&>& Localization::changed() { return changedEvent(); }

void LocalizedText::readFields(FieldReader& r) { r.require("term", term); }

// The refresh after subscribing catches up with a language change that came while the component
// was disabled.
void LocalizedText::onEnable() {
    Localization::changed().add(this, &LocalizedText::languageChanged);
    refresh();
}

void LocalizedText::onDisable() { Localization::changed().removeAll(this); }

void LocalizedText::languageChanged(const std::string&) { refresh(); }

// The Text is looked up on each call, not kept, so one added after enabling is found at the next
// language change.
void LocalizedText::refresh() {
    Text* text = GetComponent<Text>();
    if (!text) {
        Debug::LogWarning("LocalizedText on '" + name() + "' has no Text to write '" + term + "' into");
        return;
    }
    text->text = Localization::translate(term);
}

}  // namespace engine
