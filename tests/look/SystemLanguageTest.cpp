#include "GuiTestBench.h"
#include "Sprak.h"
#include "XmlCheck.h"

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

// A home of its own with the settings folder made, on a system of the given language.
struct ScratchHome
{
    explicit ScratchHome(const char* lang = "sv_SE.UTF-8")
        : locale{{{"LC_ALL", std::nullopt},
                  {"LC_MESSAGES", std::nullopt},
                  {"LANG", lang},
                  {"LANGUAGE", std::nullopt}}}
    {
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
    }
    zktest::TemporaryHome home;
    zktest::EnvironmentScope locale;
    juce::File file = settingsFile(home);
};

// What lies at a path: its kind (0 for nothing), and the bytes of a regular file.
struct PathContent
{
    mode_t kind = 0;
    std::string bytes;
    bool operator==(const PathContent&) const = default;
};

PathContent contentOf(const juce::File& file)
{
    struct stat info
    {
    };
    if (::lstat(file.getFullPathName().toRawUTF8(), &info) != 0) return {};
    PathContent content{info.st_mode & S_IFMT, {}};
    if (S_ISREG(info.st_mode))
    {
        juce::MemoryBlock data;
        EXPECT_TRUE(file.loadFileAsData(data));
        content.bytes.assign(static_cast<const char*>(data.getData()), data.getSize());
    }
    return content;
}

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

// Whatever lies at the path, the read returns at once without a stored choice, and the next save leaves it as
// it was: it may hold other programs' keys that this reader cannot see.
TEST(Installningar, UnreadableFileLeavesItToTheSystem)
{
    const struct
    {
        const char* what;
        std::function<void(const juce::File&)> spoil;
    } cases[] = {
        {"not XML", [](const juce::File& f) { f.replaceWithText("sprak=en\n"); }},
        {"another root", [](const juce::File& f)
         { f.replaceWithText("<SETTINGS><VALUE name=\"sprak\" val=\"en\"/></SETTINGS>"); }},
        {"a folder in its place", [](const juce::File& f) { f.createDirectory(); }},
        {"a FIFO in its place",
         [](const juce::File& f) { ASSERT_EQ(::mkfifo(f.getFullPathName().toRawUTF8(), 0600), 0); }},
        {"nested 30,000 deep", [](const juce::File& f) { f.replaceWithText(nestedSettings(30000)); }},
        {"nested 100,000 deep", [](const juce::File& f) { f.replaceWithText(nestedSettings(100000)); }},
        {"far larger than any settings file", [](const juce::File& f)
         { f.replaceWithText(nestedSettings(0).insert(39, std::string(20 << 20, ' '))); }},
        {"a DOCTYPE", [](const juce::File& f)
         { f.replaceWithText("<!DOCTYPE PROPERTIES>" + nestedSettings(0).substr(39)); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ScratchHome home;
        const auto& file = home.file;
        c.spoil(file);
        const auto before = contentOf(file);
        EXPECT_FALSE(returnsAtOnce(file, sprak::lasVal));

        returnsAtOnce(file, [] { sprak::sparaVal(true); });
        EXPECT_TRUE(contentOf(file) == before) << "the save changed what lies at the path";
        EXPECT_FALSE(sprak::lasVal());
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
        bool readable; // the save keeps the other program's entry; else it leaves the file as it was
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
        const ScratchHome home;
        const auto& file = home.file;
        ASSERT_TRUE(file.replaceWithData(c.text.data(), c.text.size()));
        EXPECT_EQ(sprak::lasVal(), c.english);

        sprak::sparaVal(!c.english);
        if (!c.readable)
        {
            EXPECT_EQ(contentOf(file).bytes, c.text);
            EXPECT_EQ(sprak::lasVal(), c.english);
            continue;
        }
        EXPECT_EQ(sprak::lasVal(), !c.english);
        const auto saved = juce::parseXML(file);
        ASSERT_NE(saved, nullptr);
        EXPECT_NE(saved->getChildByAttribute("name", "andra"), nullptr);
    }
}

// The family's other programs keep their keys in the file through the framework's properties file; an
// editor of theirs may have saved it again with a byte order mark first.
struct SharedFile
{
    const char* what;
    std::function<void(juce::PropertiesFile&)> keep;
    bool byteOrderMark = false;
    bool readable = true; // within the size and depth this reader takes
};

// An XML value `depth` elements deep, as a program might keep a tree of its own.
std::function<void(juce::PropertiesFile&)> treeOfDepth(int depth)
{
    return [depth](juce::PropertiesFile& properties)
    {
        juce::XmlElement root{"TREE"};
        root.setAttribute("name", juce::String::fromUTF8("Grön & \"röd\" <ljus>"));
        auto* level = &root;
        for (int i = 1; i < depth; ++i)
        {
            level = level->createNewChildElement("NODE");
            level->setAttribute("level", i);
        }
        level->addTextElement("leaf");
        properties.setValue("tree", &root);
        properties.setValue("after", "1");
    };
}

std::function<void(juce::PropertiesFile&)> valueOfBytes(int bytes)
{
    return [bytes](juce::PropertiesFile& properties)
    { properties.setValue("blob", juce::String::repeatedString("0123456789abcdef", bytes / 16)); };
}

// A tree whose element and attribute names hold letters beyond ASCII, as XML allows names to.
void namesBeyondAscii(juce::PropertiesFile& properties)
{
    juce::XmlElement root{juce::String::fromUTF8("\xc3\x85TERST\xc3\x85")};
    root.setAttribute(juce::Identifier(juce::String::fromUTF8("niv\xc3\xa5")), 3);
    root.createNewChildElement(juce::String::fromUTF8("\xc3\x96"))->addTextElement("leaf");
    properties.setValue("tree", &root);
    properties.setValue("after", "1");
}

void plainKeys(juce::PropertiesFile& properties)
{
    properties.setValue("volume", 0.8);
    properties.setValue("recent", juce::String::fromUTF8("/home/å/\"ö\" & <x>.wav\n2"));
}

const SharedFile sharedFiles[] = {
    {"plain keys", plainKeys},
    {"plain keys after a byte order mark", plainKeys, true},
    {"an XML value 3 deep", treeOfDepth(3)},
    {"an XML value 9 deep", treeOfDepth(9)},
    {"an XML value 9 deep after a byte order mark", treeOfDepth(9), true},
    {"an XML value 60 deep", treeOfDepth(60)},
    {"an XML value 250 deep", treeOfDepth(250)},
    {"an XML value with names beyond ASCII", namesBeyondAscii},
    {"a 70 KB value", valueOfBytes(70 << 10)},
    {"a 3 MB value", valueOfBytes(3 << 20)},
    {"an XML value 1,000 deep", treeOfDepth(1000), false, false},
    {"a 20 MB value", valueOfBytes(20 << 20), false, false},
};

// The file as the framework's properties file writes it with the choice "sv" among the other program's
// keys, in a program whose locale knows letters beyond ASCII: only there does it store a tree with such
// names as XML rather than as text.
void writeShared(const juce::File& file, const SharedFile& shared)
{
    {
        const zk::Utf8CharacterClasses utf8;
        juce::PropertiesFile properties{file, sprak::installningar()};
        properties.setValue("sprak", "sv");
        shared.keep(properties);
        ASSERT_TRUE(properties.saveIfNeeded());
    }
    if (shared.byteOrderMark)
    {
        const auto text = "\xef\xbb\xbf" + contentOf(file).bytes;
        ASSERT_TRUE(file.replaceWithData(text.data(), text.size()));
    }
}

// The keys other than the choice, as the framework's properties file reads them where the locale knows
// letters beyond ASCII, as it must to read such names.
juce::StringPairArray otherKeys(const juce::File& file)
{
    const zk::Utf8CharacterClasses utf8;
    juce::PropertiesFile properties{file, sprak::installningar()};
    auto keys = properties.getAllProperties();
    keys.remove("sprak");
    return keys;
}

// A file with "sv" in it that cannot be read, on an English system: the system decides, and a save of
// Swedish leaves the file as it was.
void expectLeftAsItWas(const juce::File& file)
{
    const auto before = contentOf(file);
    EXPECT_TRUE(sprak::lasVal());
    sprak::sparaVal(false);
    EXPECT_TRUE(contentOf(file) == before) << "the save changed a file it could not read";
    EXPECT_TRUE(sprak::lasVal());
}

TEST(Installningar, SharedFileKeepsTheChoiceAndTheOtherProgramsKeys)
{
    for (const auto& shared : sharedFiles)
    {
        SCOPED_TRACE(shared.what);
        // An English system, so that only the stored "sv" gives Swedish.
        const ScratchHome home{"en_US.UTF-8"};
        writeShared(home.file, shared);
        const auto keys = otherKeys(home.file);
        ASSERT_GE(keys.size(), 1);

        if (shared.readable)
        {
            EXPECT_FALSE(sprak::lasVal());
            sprak::sparaVal(true);
            EXPECT_TRUE(sprak::lasVal());
            EXPECT_TRUE(otherKeys(home.file) == keys) << "the save changed the other program's keys";
            const zk::Utf8CharacterClasses utf8;
            EXPECT_EQ(juce::PropertiesFile(home.file, sprak::installningar()).getValue("sprak"), "en");
        }
        else
            expectLeftAsItWas(home.file);
    }
}

// Each of those files cut off half way, as by a write that stopped: none can be read, so the choice is left
// to the system and a save leaves the file as it was.
TEST(Installningar, SharedFileCutShortIsLeftAsItWas)
{
    for (const auto& shared : sharedFiles)
    {
        SCOPED_TRACE(shared.what);
        const ScratchHome home{"en_US.UTF-8"};
        writeShared(home.file, shared);
        const auto whole = contentOf(home.file).bytes;
        ASSERT_TRUE(home.file.replaceWithData(whole.data(), whole.size() / 2));
        expectLeftAsItWas(home.file);
    }
}

// An empty file holds nothing to keep: a save writes the choice in it.
TEST(Installningar, EmptyFileTakesTheChoice)
{
    const ScratchHome home;
    ASSERT_TRUE(home.file.create());
    EXPECT_FALSE(sprak::lasVal());
    sprak::sparaVal(true);
    EXPECT_TRUE(sprak::lasVal());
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
