#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <unordered_map>
#include <utility>

// The editor's Swedish texts are written as UTF-8 literals and read with juce::String::fromUTF8.
static_assert(sizeof("Å") == 3, "the editor's texts need a UTF-8 execution character set");

// The language layer: every text is written in Swedish, and shown in English through the word list when
// English is active and the user's choice has been loaded.
namespace sprak
{
// English active. Starts as "not a Swedish system"; the editor sets it from the settings file.
bool& lage();
// The language setting has been loaded; until then nothing is translated and SV is lit.
bool& laddat();

// What the process environment says of the system language, as POSIX programs read it.
struct SystemLocale
{
    juce::String current;   // the language code of the current locale; empty for none
    juce::String preferred; // the first of the user's preferred languages; empty for none
};
SystemLocale systemLocale(const char* lcAll, const char* lcMessages, const char* lang, const char* language);
bool svenskDator(const SystemLocale& locale);
bool svenskDator();

// Where the user's language choice is kept (key "sprak": "en" or "sv").
juce::PropertiesFile::Options installningar();
// The stored choice: English for "en", Swedish for any other stored value; with nothing stored, or no
// readable file, the system language decides.
bool lasVal();
// Stores the choice as "en" or "sv" and writes the file at once; a failed write is ignored, and a file that
// cannot be read is left as it is, without the choice.
void sparaVal(bool english);

struct Ord
{
    const char* sv;
    const char* en;
};
extern const Ord kOrdlista[148];
// The About card's own texts in the word list: its headline, then the story before the club's name, between
// the club's and the product's names, and after the product's name.
inline constexpr int kOmRubrik = 1, kOmBorjan = 2, kOmMitten = 3, kOmSlut = 4;

const std::unordered_map<std::string, std::string>& karta();

juce::String tr(const juce::String& s);
void oversattAllt(juce::Component& c);
} // namespace sprak
