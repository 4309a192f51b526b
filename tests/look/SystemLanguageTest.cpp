#include "GuiTestBench.h"
#include "Sprak.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct EnvironmentCase
{
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* language;
    const char* current;   // language code of the current locale
    const char* preferred; // first preferred language
    bool swedish;
};

const EnvironmentCase environments[] = {
    {nullptr, nullptr, "sv_SE.UTF-8", nullptr, "sv", "", true},
    {nullptr, nullptr, "sv", nullptr, "sv", "", true},
    {nullptr, nullptr, "SV_se", nullptr, "SV", "", true},
    {nullptr, nullptr, "sv_FI@euro", nullptr, "sv", "", true},
    {nullptr, nullptr, "en_US", nullptr, "en", "", false},
    {nullptr, nullptr, "de_DE@euro", nullptr, "de", "", false},
    {nullptr, nullptr, "en@quot", nullptr, "en", "", false},
    {nullptr, nullptr, "C", "sv_SE:en", "", "sv_SE", true},
    {nullptr, nullptr, "C.UTF-8", "sv", "", "sv", true},
    {nullptr, nullptr, "POSIX", "", "", "", false},
    {nullptr, nullptr, "C", "en:sv", "", "en", false},
    {nullptr, nullptr, "en_GB.UTF-8", "sv_SE", "en", "sv_SE", true},
    {"", "", "", "", "", "", false},
    {nullptr, nullptr, nullptr, nullptr, "", "", false},
    {"en_GB.UTF-8", nullptr, "sv_SE.UTF-8", nullptr, "en", "", false},
    {"", "sv_SE.UTF-8", "en_US.UTF-8", nullptr, "sv", "", true},
    {nullptr, "de_AT", "sv_SE.UTF-8", nullptr, "de", "", false},
};

const char* shown(const char* value)
{
    return value == nullptr ? "(unset)" : value;
}

TEST(SvenskDator, ReadsTheLocaleThenThePreferredLanguages)
{
    for (const auto& e : environments)
    {
        SCOPED_TRACE(testing::Message()
                     << "LC_ALL=" << shown(e.lcAll) << " LC_MESSAGES=" << shown(e.lcMessages)
                     << " LANG=" << shown(e.lang) << " LANGUAGE=" << shown(e.language));
        const auto locale = sprak::systemLocale(e.lcAll, e.lcMessages, e.lang, e.language);
        EXPECT_EQ(locale.current, e.current);
        EXPECT_EQ(locale.preferred, e.preferred);
        EXPECT_EQ(sprak::svenskDator(locale), e.swedish);
    }
}

TEST(SvenskDator, ReadsTheProcessEnvironment)
{
    for (const auto& e : environments)
    {
        SCOPED_TRACE(testing::Message()
                     << "LC_ALL=" << shown(e.lcAll) << " LC_MESSAGES=" << shown(e.lcMessages)
                     << " LANG=" << shown(e.lang) << " LANGUAGE=" << shown(e.language));
        const auto value = [](const char* v)
        { return v != nullptr ? std::optional<std::string>(v) : std::nullopt; };
        zktest::EnvironmentScope environment{{{"LC_ALL", value(e.lcAll)},
                                              {"LC_MESSAGES", value(e.lcMessages)},
                                              {"LANG", value(e.lang)},
                                              {"LANGUAGE", value(e.language)}}};
        EXPECT_EQ(sprak::svenskDator(), e.swedish);
    }
}

TEST(Installningar, KeepsTheChoiceInTheProductFamilysXmlFileInTheUsersConfigFolder)
{
    zktest::TemporaryHome home;
    const auto options = sprak::installningar();
    EXPECT_EQ(options.applicationName, "BRUSKETORPET");
    EXPECT_EQ(options.filenameSuffix, ".settings");
    EXPECT_EQ(options.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE(options.commonToAllUsers);
    EXPECT_FALSE(options.ignoreCaseOfKeyNames);
    EXPECT_FALSE(options.doNotSave);
    EXPECT_EQ(options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ(options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ(options.processLock, nullptr);
    EXPECT_EQ(options.getDefaultFile(),
              home.folder().getChildFile(".config/Quellbrink/BRUSKETORPET.settings"));
}

juce::File settingsFile(const zktest::TemporaryHome& home)
{
    return home.folder().getChildFile(".config/Quellbrink/BRUSKETORPET.settings");
}

// What a user's file holds when this program or the same family's other programs wrote it.
void writeSettings(const juce::File& file, const juce::String& value)
{
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_TRUE(file.replaceWithText(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"sprak\" val=\"" + value +
        "\"/>\n</PROPERTIES>\n"));
}

TEST(Installningar, StoredChoiceDecidesAndNothingStoredLeavesItToTheSystem)
{
    const struct
    {
        const char* what;
        std::optional<const char*> stored; // nullopt: no file
        bool englishOnSwedishSystem, englishOnOtherSystem;
    } cases[] = {
        {"en", "en", true, true},           {"sv", "sv", false, false},
        {"empty", "", false, true},         {"German", "de", false, false},
        {"upper case", "EN", false, false}, {"no file", std::nullopt, false, true},
    };
    for (const auto& c : cases)
    {
        for (const bool swedishSystem : {true, false})
        {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(swedishSystem ? "Swedish system" : "other system");
            zktest::TemporaryHome home;
            zktest::EnvironmentScope environment{{{"LC_ALL", std::nullopt},
                                                  {"LC_MESSAGES", std::nullopt},
                                                  {"LANG", swedishSystem ? "sv_SE.UTF-8" : "en_US.UTF-8"},
                                                  {"LANGUAGE", std::nullopt}}};
            if (c.stored) writeSettings(settingsFile(home), *c.stored);
            EXPECT_EQ(sprak::lasVal(), swedishSystem ? c.englishOnSwedishSystem : c.englishOnOtherSystem);
        }
    }
}

// A home of its own with the settings folder made, on a Swedish system.
struct SwedishHome
{
    SwedishHome() { EXPECT_TRUE(file.getParentDirectory().createDirectory()); }
    zktest::TemporaryHome home;
    zktest::EnvironmentScope locale{{{"LC_ALL", std::nullopt},
                                     {"LC_MESSAGES", std::nullopt},
                                     {"LANG", "sv_SE.UTF-8"},
                                     {"LANGUAGE", std::nullopt}}};
    juce::File file = settingsFile(home);
};

// Runs `call` and returns its result, failing the test when it has not returned within a few seconds (it
// takes microseconds). Reads left blocked on a FIFO at `file` are then let go by opening the FIFO for
// writing.
template <typename Call>
auto returnsAtOnce(const juce::File& file, Call call)
{
    auto result = std::async(std::launch::async, call);
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
    {
        ADD_FAILURE() << "still waiting after 5 s";
        while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        {
            const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }
    return result.get();
}

std::string nestedSettings(int depth)
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"sprak\" val=\"en\"/>\n";
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text + "</PROPERTIES>\n";
}

// Whatever lies at the path, the read returns at once without a stored choice, and the next save puts a
// readable file in its place where the path can take one.
TEST(Installningar, UnreadableFileLeavesItToTheSystem)
{
    const struct
    {
        const char* what;
        std::function<void(const juce::File&)> spoil;
        bool saveable = true;
    } cases[] = {
        {"not XML", [](const juce::File& f) { f.replaceWithText("sprak=en\n"); }},
        {"another root", [](const juce::File& f)
         { f.replaceWithText("<SETTINGS><VALUE name=\"sprak\" val=\"en\"/></SETTINGS>"); }},
        {"a folder in its place", [](const juce::File& f) { f.createDirectory(); }, false},
        {"a FIFO in its place",
         [](const juce::File& f) { ASSERT_EQ(::mkfifo(f.getFullPathName().toRawUTF8(), 0600), 0); }},
        {"nested 30,000 deep", [](const juce::File& f) { f.replaceWithText(nestedSettings(30000)); }},
        {"nested 100,000 deep", [](const juce::File& f) { f.replaceWithText(nestedSettings(100000)); }},
        {"far larger than any settings file", [](const juce::File& f)
         { f.replaceWithText(nestedSettings(0).insert(40, std::string(100000, ' '))); }},
        {"a DOCTYPE", [](const juce::File& f)
         { f.replaceWithText("<!DOCTYPE PROPERTIES>" + nestedSettings(0).substr(39)); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SwedishHome home;
        const auto& file = home.file;
        c.spoil(file);
        EXPECT_FALSE(returnsAtOnce(file, sprak::lasVal));

        returnsAtOnce(file, [] { sprak::sparaVal(true); });
        EXPECT_EQ(sprak::lasVal(), c.saveable);
    }
}

// The file as the framework writes it, with another program's XML value beside the choice.
std::string familySettings(const char* otherValue = "<a>t<b><c/></b></a>", const char* choice = "en")
{
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"andra\">") +
           otherValue + "</VALUE>\n  <VALUE name=\"sprak\" val=\"" + choice + "\"/>\n</PROPERTIES>\n";
}

// That file with one byte put in before the first occurrence of `before`.
std::string withByteBefore(const std::string& before, char byte)
{
    auto text = familySettings();
    return text.insert(text.find(before), 1, byte);
}

// A bad byte is read as U+FFFD: it costs the choice only where it falls into the markup or the stored value
// itself. An XML value with text beside an element, on which the framework's own properties file crashes,
// is read and kept too.
TEST(Installningar, DamagedFileKeepsTheChoiceWhereItCanStillBeRead)
{
    const struct
    {
        const char* what;
        std::string text;
        bool english;
        bool readable; // the other program's entry survives the next save
    } cases[] = {
        {"as written", familySettings(), true, true},
        {"a bad byte in the declaration", withByteBefore("UTF-8", '\xcb'), true, true},
        {"a bad byte between the entries", withByteBefore("  <VALUE name=\"sprak", '\xff'), true, true},
        {"a bad byte in another entry's value", familySettings("<a>t\xc3<b><c/></b></a>"), true, true},
        {"a lead byte before a quote elsewhere", familySettings("<a x=\"\xe2\"/>"), true, true},
        {"a bad byte in the stored value", familySettings("<a/>", "e\xcbn"), false, true},
        {"a bad byte in a tag", withByteBefore("PERTIES>", '\xcb'), false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SwedishHome home;
        const auto& file = home.file;
        ASSERT_TRUE(file.replaceWithData(c.text.data(), c.text.size()));
        EXPECT_EQ(sprak::lasVal(), c.english);

        // Saving keeps the other program's entry wherever the file could be read.
        sprak::sparaVal(!c.english);
        EXPECT_EQ(sprak::lasVal(), !c.english);
        const auto saved = juce::parseXML(file);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->getChildByAttribute("name", "andra") != nullptr, c.readable);
    }
}

TEST(Installningar, SavedChoiceIsWrittenAtOnceAndReadBack)
{
    for (const bool english : {true, false, true})
    {
        SCOPED_TRACE(english ? "English" : "Swedish");
        zktest::TemporaryHome home;
        // The opposite system language, so only the file can give the answer.
        zktest::EnvironmentScope environment{{{"LC_ALL", std::nullopt},
                                              {"LC_MESSAGES", std::nullopt},
                                              {"LANG", english ? "sv_SE.UTF-8" : "en_US.UTF-8"},
                                              {"LANGUAGE", std::nullopt}}};
        sprak::sparaVal(english);

        const auto xml = juce::parseXML(settingsFile(home));
        ASSERT_NE(xml, nullptr);
        EXPECT_TRUE(xml->hasTagName("PROPERTIES"));
        const auto* value = xml->getChildByAttribute("name", "sprak");
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(value->hasTagName("VALUE"));
        EXPECT_EQ(value->getStringAttribute("val"), english ? "en" : "sv");

        EXPECT_EQ(sprak::lasVal(), english);
    }
}

TEST(Installningar, FailedSaveIsIgnored)
{
    zktest::TemporaryHome home;
    ASSERT_TRUE(settingsFile(home).createDirectory());
    sprak::sparaVal(true);
    EXPECT_TRUE(settingsFile(home).isDirectory());
}
} // namespace
