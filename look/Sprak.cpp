#include "Sprak.h"

#include <cstdlib>

namespace sprak
{
bool& lage()
{
    static bool english = !svenskDator();
    return english;
}

bool& laddat()
{
    static bool loaded = false;
    return loaded;
}

namespace
{
bool active()
{
    return laddat() && lage();
}

// The language of a POSIX locale name such as "sv_SE.UTF-8@euro"; the C locale names none.
juce::String languageOf(const juce::String& localeName)
{
    const auto code = localeName.initialSectionNotContaining("_.@");
    return code == "C" || code == "POSIX" ? juce::String() : code;
}

bool isSwedish(const juce::String& code)
{
    return code.startsWithIgnoreCase("sv");
}
} // namespace

SystemLocale systemLocale(const char* lcAll, const char* lcMessages, const char* lang, const char* language)
{
    SystemLocale locale;
    for (const char* name : {lcAll, lcMessages, lang})
    {
        if (name != nullptr && *name != '\0')
        {
            locale.current = languageOf(juce::String::fromUTF8(name));
            break;
        }
    }
    if (language != nullptr)
        locale.preferred = juce::String::fromUTF8(language).upToFirstOccurrenceOf(":", false, false);
    return locale;
}

bool svenskDator(const SystemLocale& locale)
{
    return isSwedish(locale.current) || isSwedish(locale.preferred);
}

bool svenskDator()
{
    return svenskDator(systemLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"),
                                    std::getenv("LANGUAGE")));
}

juce::PropertiesFile::Options installningar()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "BRUSKETORPET";
    options.filenameSuffix = ".settings";
#if JUCE_LINUX || JUCE_BSD
    // Beside the standalone host's own settings rather than loose in the home folder.
    options.folderName = ".config/Quellbrink";
#else
    options.folderName = "Quellbrink";
#endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

bool lasVal()
{
    const juce::PropertiesFile file{installningar()};
    const auto stored = file.getValue("sprak", {});
    return stored.isNotEmpty() ? stored == "en" : !svenskDator();
}

void sparaVal(bool english)
{
    juce::PropertiesFile file{installningar()};
    file.setValue("sprak", english ? "en" : "sv");
    file.saveIfNeeded();
}

const std::unordered_map<std::string, std::string>& karta()
{
    static const auto map = []
    {
        std::unordered_map<std::string, std::string> m;
        m.reserve(std::size(kOrdlista));
        for (const auto& ord : kOrdlista)
            m.emplace(ord.sv, ord.en); // emplace keeps the first pair of a repeated Swedish text
        return m;
    }();
    return map;
}

juce::String tr(const juce::String& s)
{
    if (!active() || s.isEmpty()) return s;

    const auto& map = karta();
    if (const auto exact = map.find(s.toStdString()); exact != map.end())
        return juce::String::fromUTF8(exact->second.c_str());

    const auto t = s.trim();
    if (t.isEmpty() || t == s) return s;
    const auto trimmed = map.find(t.toStdString());
    if (trimmed == map.end()) return s;

    const int i = s.indexOf(t);
    return s.substring(0, i) + juce::String::fromUTF8(trimmed->second.c_str()) + s.substring(i + t.length());
}

void oversattAllt(juce::Component& c)
{
    if (!active()) return;

    if (auto* button = dynamic_cast<juce::Button*>(&c)) button->setButtonText(tr(button->getButtonText()));

    if (auto* label = dynamic_cast<juce::Label*>(&c))
        label->setText(tr(label->getText()), juce::dontSendNotification);

    if (auto* box = dynamic_cast<juce::ComboBox*>(&c))
    {
        for (int i = 0; i < box->getNumItems(); ++i)
            box->changeItemText(box->getItemId(i), tr(box->getItemText(i)));
        box->setTextWhenNothingSelected(tr(box->getTextWhenNothingSelected()));
        box->setTextWhenNoChoicesAvailable(tr(box->getTextWhenNoChoicesAvailable()));
        // Setting the shown text, now translated, selects the item that carries it: the same item as before.
        box->setText(tr(box->getText()), juce::dontSendNotification);
    }

    if (auto* tooltip = dynamic_cast<juce::SettableTooltipClient*>(&c))
        tooltip->setTooltip(tr(tooltip->getTooltip()));

    for (auto* child : c.getChildren()) oversattAllt(*child);
}
} // namespace sprak
