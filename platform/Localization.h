#pragma once
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Object.h"

namespace engine {

class FieldReader;

// Texts by term in every shipped language. The languages are listed in
// assets/Localization/languages.json ({"languages": ["en", ...]}, the first is the default);
// each has assets/Localization/<code>.json: {"language": code, "name": ..., "terms": {term: text}}.
// Files are read on first use and again after Engine::reset.
class Localization {
public:
    static std::vector<std::string> languages();
    // The language's own name for itself ("Deutsch"); empty for an unknown code.
    static std::string languageName(const std::string& code);
    static const std::string& current();
    // Unknown code: false and a log line. The current one again: true, and no notice. The choice
    // is kept in the preference store under "language" for the next launch.
    static bool setCurrent(const std::string& code);
    // The language kept by an earlier launch becomes current; none or one no longer shipped
    // leaves the current language.
    static void restoreSaved();
    // A term without a text answers the term itself, logged once per term and language.
    static std::string translate(const std::string& term);
    static std::string translate(const std::string& term, const std::string& code);
    // Raised with the new code after the current language changed.
    static Event<const std::string&>& changed();
};

// A text placed in scene data that shows its term in the current language: on enable and
// again whenever the language changes.
class LocalizedText : public Component {
public:
    std::string term;
    void onEnable() override;
    void onDisable() override;
    // Writes the term's text into the object's Text.
    void refresh();
    void readFields(FieldReader& r) override;

private:
    void languageChanged(const std::string& code);
};

}  // namespace engine
