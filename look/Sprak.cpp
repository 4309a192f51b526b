#include "Sprak.h"

#include "XmlCheck.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace
{
// Settings are a few KB; 8 MB takes any value a program keeps there and bounds what one read holds.
constexpr size_t maxSettingsBytes = 8 * 1024 * 1024;
// The framework's parser and writer recurse per level, about 0.3 KB of stack each: 256 levels take ~80 KB.
constexpr int maxSettingsDepth = 256;

// The bytes of a regular file of at most maxBytes, none at all where no file is. Anything else at the path
// is not opened for reading: a FIFO would block the read for ever, and a device never ends.
std::optional<std::string> regularFileBytes(const juce::File& file, size_t maxBytes)
{
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
    std::optional<std::string> bytes;
    struct stat info
    {
    };
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) <= maxBytes)
    {
        // One byte more than fstat gave, to notice a file that grew since.
        std::string read(static_cast<size_t>(info.st_size) + 1, '\0');
        size_t got = 0;
        ssize_t n = 0;
        while (got < read.size())
        {
            n = ::read(fd, read.data() + got, read.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (n >= 0 && got < read.size())
        {
            read.resize(got);
            bytes = std::move(read);
        }
    }
    ::close(fd);
    return bytes;
}

// The settings file's XML when it can be read safely: from a regular file of sane size, up to a zero byte as
// the framework's reader would stop there, after a byte order mark as that reader skips it, with every byte
// that is not UTF-8 read as U+FFFD (so one bad byte costs at most the entry it falls in), and plain XML no
// deeper than the limit. No file, or an empty one, holds no keys; anything else unread gives nothing.
std::unique_ptr<juce::XmlElement> readSettings(const juce::File& file)
{
    const auto bytes = regularFileBytes(file, maxSettingsBytes);
    if (!bytes) return nullptr;
    if (bytes->empty()) return std::make_unique<juce::XmlElement>("PROPERTIES");
    auto raw = std::string_view(*bytes).substr(0, bytes->find('\0'));
    if (raw.starts_with("\xef\xbb\xbf")) raw.remove_prefix(3);
    const auto text = zk::withValidUtf8(raw);
    // The other programs' names beyond ASCII are read only as in a UTF-8 locale.
    const zk::Utf8CharacterClasses utf8;
    if (!zk::isPlainXml(text, maxSettingsDepth)) return nullptr;
    return juce::parseXMLIfTagMatches(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())),
                                      "PROPERTIES");
}

bool isChoice(const juce::XmlElement& entry)
{
    return entry.getStringAttribute("name") == "sprak";
}
} // namespace

// The file is read and written here, in the properties file's XML form, rather than through the framework's
// properties file: that one reads whatever lies at the path, and crashes on some XML values it writes itself.
bool lasVal()
{
    juce::String stored;
    if (const auto settings = readSettings(installningar().getDefaultFile()))
        for (const auto* entry : settings->getChildWithTagNameIterator("VALUE"))
            if (isChoice(*entry)) stored = entry->getStringAttribute("val");
    return stored.isNotEmpty() ? stored == "en" : !svenskDator();
}

void sparaVal(bool english)
{
    const auto file = installningar().getDefaultFile();
    // A file that cannot be read may hold the other programs' keys: it is left as it is, the choice unsaved.
    const auto settings = readSettings(file);
    if (settings == nullptr) return;

    // The other programs' keys stay as they were; the choice takes the place of the first entry it had.
    juce::XmlElement* choice = nullptr;
    for (auto* entry = settings->getFirstChildElement(); entry != nullptr;)
    {
        auto* next = entry->getNextElement();
        if (entry->hasTagName("VALUE") && isChoice(*entry))
        {
            if (choice == nullptr)
                choice = entry;
            else
                settings->removeChildElement(entry, true);
        }
        entry = next;
    }
    if (choice == nullptr)
    {
        choice = settings->createNewChildElement("VALUE");
        choice->setAttribute("name", "sprak");
    }
    choice->deleteAllChildElements();
    choice->setAttribute("val", english ? "en" : "sv");

    if (file.isDirectory() || !file.getParentDirectory().createDirectory()) return;
    settings->writeTo(file);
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
