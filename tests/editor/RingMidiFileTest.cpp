#include "RingMidiFile.h"
#include "EngineHarness.h"
#include "GuiTestBench.h"
#include "MidiGoldens.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using zkui::RingMidiFile;
using zkui::test::Bytes;

namespace
{
Bytes toBytes(const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const std::uint8_t*>(block.getData());
    return Bytes(data, data + block.getSize());
}

// Hex with a line per 16 bytes, so a mismatch shows where the files part.
std::string hex(const Bytes& bytes)
{
    std::string text;
    static constexpr char digits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
        text += (i % 16 == 15) ? '\n' : ' ';
    }
    return text;
}

Bytes fileBytes(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return toBytes(block);
}

class RingMidiGolden : public testing::TestWithParam<zkui::test::GoldenMidi>
{
};

TEST_P(RingMidiGolden, IsTheHandWorkedFileByteForByte)
{
    EXPECT_EQ(hex(toBytes(RingMidiFile::bytes(GetParam().patch))), hex(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(Files, RingMidiGolden, testing::ValuesIn(zkui::test::goldenMidiFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

struct Note
{
    long long tick;
    int note;
    bool operator==(const Note&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Note& n)
{
    return out << n.note << "@" << n.tick;
}

// At 400 BPM and 6400 Hz one sample lasts exactly one tick of 1/960 beat, so the engine's hit samples are
// the file's ticks.
TEST(RingMidiFile, HoldsTheNotesAndStepsTheEngineStrikesInItsFirstFourBars)
{
    static constexpr int noteTicks[4] = {432, 216, 144, 108}; // 0.9 of a step at 1/8, 1/16, 1/16T, 1/32
    int notesSeen = 0;
    for (std::uint32_t seed = 1; seed <= 24; ++seed)
    {
        SCOPED_TRACE("random snapshot " + std::to_string(seed));
        const zk::SeqPatch patch = zkui::test::randomPatch(seed);

        auto engine = zk::test::preparedEngine(6400.0);
        zk::test::SampleRunner runner{*engine, patch, 400.0};
        std::vector<Note> struck[4];
        for (const auto& hit : runner.run(16 * 960))
            struck[hit.ring].push_back({hit.sample, std::clamp(hit.note, 0, 127)});

        const juce::MemoryBlock bytes = RingMidiFile::bytes(patch);
        EXPECT_EQ(bytes, RingMidiFile::bytes(patch)) << "two exports of one snapshot differ";

        juce::MidiFile file;
        juce::MemoryInputStream in(bytes, false);
        ASSERT_TRUE(file.readFrom(in));
        EXPECT_EQ(file.getTimeFormat(), 960);

        int track = 0;
        for (int r = 0; r < 4; ++r)
        {
            SCOPED_TRACE("smith " + std::to_string(r + 1));
            if (!patch.rings[r].on)
            {
                EXPECT_TRUE(struck[r].empty());
                continue;
            }
            ASSERT_LT(track, file.getNumTracks());
            const juce::MidiMessageSequence& sequence = *file.getTrack(track++);
            std::vector<Note> exported;
            for (const auto* event : sequence)
            {
                const auto& message = event->message;
                if (message.isTrackNameEvent())
                {
                    EXPECT_EQ(message.getTextFromTextMetaEvent(), "SMED " + juce::String(r + 1));
                }
                if (!message.isNoteOn()) continue;
                EXPECT_EQ(message.getChannel(), r + 1);
                const long long on = juce::roundToInt(message.getTimeStamp());
                exported.push_back({on, message.getNoteNumber()});
                ASSERT_NE(event->noteOffObject, nullptr);
                EXPECT_EQ(juce::roundToInt(event->noteOffObject->message.getTimeStamp()) - on,
                          noteTicks[patch.rings[r].takt]);
            }
            EXPECT_EQ(exported, struck[r]);
            notesSeen += static_cast<int>(exported.size());
        }
        EXPECT_EQ(track, file.getNumTracks());
    }
    EXPECT_GT(notesSeen, 500) << "the random snapshots should strike plenty";
}

// A temporary folder of the test's own, standing in for the system's.
class ExportFolder : public testing::Test
{
protected:
    std::unique_ptr<zkui::test::ScratchFolder> scratch;
    juce::File root, privateName;
    zk::SeqPatch patch = zkui::test::goldenMidiFiles().front().patch;

    void SetUp() override { fresh(); }

    // An empty temporary folder for the next case.
    void fresh()
    {
        scratch = std::make_unique<zkui::test::ScratchFolder>("zelkor-export-test");
        root = scratch->folder;
        ASSERT_NE(root, juce::File());
        privateName = root.getChildFile("ZELKOR-" + juce::String(static_cast<juce::int64>(geteuid())));
    }

    static struct stat statOf(const juce::File& f)
    {
        struct stat info
        {
        };
        EXPECT_EQ(lstat(f.getFullPathName().toRawUTF8(), &info), 0) << f.getFullPathName();
        return info;
    }

    static void expectPrivateFolder(const juce::File& folder)
    {
        const struct stat info = statOf(folder);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(info.st_uid, geteuid());
    }

    // Everything in the folder, hidden names included.
    static juce::StringArray namesIn(const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& entry :
             juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
            names.add(entry.getFile().getFileName());
        names.sort(false);
        return names;
    }
};

TEST_F(ExportFolder, IsThisUsersOwnFolderThatNobodyElseMayEnter)
{
    const juce::File written = RingMidiFile::exportTo(root, patch);
    ASSERT_NE(written, juce::File());
    EXPECT_EQ(written, privateName.getChildFile("ZELKOR-ringar.mid"));
    expectPrivateFolder(privateName);
    EXPECT_EQ(fileBytes(written), toBytes(RingMidiFile::bytes(patch)));
    EXPECT_EQ(namesIn(privateName), juce::StringArray("ZELKOR-ringar.mid"))
        << "no temporary file left behind";

    // The next export replaces the file in the same folder.
    patch.rings[0].vrid = 5;
    EXPECT_EQ(RingMidiFile::exportTo(root, patch), written);
    EXPECT_EQ(fileBytes(written), toBytes(RingMidiFile::bytes(patch)));
    EXPECT_EQ(namesIn(privateName), juce::StringArray("ZELKOR-ringar.mid"));
}

// Whatever holds the private name, unless it is this user's closed folder, is left alone: the export goes
// to a fresh private folder, the same one on every export.
TEST_F(ExportFolder, TakenPrivateNameIsNeverFollowedOrUsed)
{
    juce::File elsewhere; // inside each case's own temporary folder
    struct Occupant
    {
        const char* what;
        std::function<void()> occupy;
    };
    std::vector<Occupant> occupants = {
        {"a symlink to a folder",
         [&]
         {
             ASSERT_TRUE(elsewhere.createDirectory());
             ASSERT_EQ(chmod(elsewhere.getFullPathName().toRawUTF8(), 0700), 0);
             ASSERT_EQ(
                 symlink(elsewhere.getFullPathName().toRawUTF8(), privateName.getFullPathName().toRawUTF8()),
                 0);
         }},
        {"a plain file", [&] { ASSERT_TRUE(privateName.replaceWithText("theirs")); }},
        {"a folder others may enter",
         [&]
         {
             ASSERT_TRUE(privateName.createDirectory());
             ASSERT_EQ(chmod(privateName.getFullPathName().toRawUTF8(), 0755), 0);
         }},
    };
    // Only root can hand a folder to another user; the tests run as root on the build machines.
    if (geteuid() == 0)
        occupants.push_back({"a closed folder of another user", [&]
                             {
                                 ASSERT_TRUE(privateName.createDirectory());
                                 ASSERT_EQ(chmod(privateName.getFullPathName().toRawUTF8(), 0700), 0);
                                 ASSERT_EQ(chown(privateName.getFullPathName().toRawUTF8(), 12345, 12345), 0);
                             }});
    for (const auto& occupant : occupants)
    {
        SCOPED_TRACE(occupant.what);
        fresh();
        elsewhere = root.getChildFile("elsewhere");
        occupant.occupy();
        const struct stat before = statOf(privateName);

        const juce::File written = RingMidiFile::exportTo(root, patch);
        ASSERT_NE(written, juce::File());
        const juce::File folder = written.getParentDirectory();
        EXPECT_NE(folder, privateName);
        EXPECT_EQ(folder.getParentDirectory(), root);
        EXPECT_TRUE(folder.getFileName().startsWith(privateName.getFileName() + "-"));
        EXPECT_EQ(written.getFileName(), "ZELKOR-ringar.mid");
        expectPrivateFolder(folder);
        EXPECT_EQ(fileBytes(written), toBytes(RingMidiFile::bytes(patch)));

        const struct stat after = statOf(privateName);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_FALSE(privateName.getChildFile("ZELKOR-ringar.mid").exists());
        EXPECT_FALSE(elsewhere.getChildFile("ZELKOR-ringar.mid").exists());
        EXPECT_EQ(RingMidiFile::exportTo(root, patch), written) << "one stand-in folder, not one per export";
    }
}

// A stand-in of this user's from an earlier run serves again, checked as the private folder is; one that is
// not this user's closed folder is left alone, and only then is a new one made, once.
TEST_F(ExportFolder, StandInOfAnEarlierRunIsReusedWhenItIsThisUsersOwn)
{
    for (const bool earlierRun : {true, false})
    {
        SCOPED_TRACE(earlierRun ? "a stand-in from an earlier run"
                                : "only stand-ins that are not this user's");
        fresh();
        ASSERT_TRUE(privateName.replaceWithText("theirs"));
        const auto standIn = [&](const char* suffix)
        { return root.getChildFile(privateName.getFileName() + suffix); };

        const juce::File open = standIn("-open01"), link = standIn("-link01"), file = standIn("-file01");
        const juce::File elsewhere = root.getChildFile("elsewhere");
        ASSERT_TRUE(open.createDirectory());
        ASSERT_EQ(chmod(open.getFullPathName().toRawUTF8(), 0755), 0);
        ASSERT_TRUE(elsewhere.createDirectory());
        ASSERT_EQ(chmod(elsewhere.getFullPathName().toRawUTF8(), 0700), 0);
        ASSERT_EQ(symlink(elsewhere.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
        ASSERT_TRUE(file.replaceWithText("theirs"));
        juce::StringArray decoys{"-open01", "-link01", "-file01"};
        // Only root can hand a folder to another user; the tests run as root on the build machines.
        if (geteuid() == 0)
        {
            const juce::File other = standIn("-other1");
            ASSERT_TRUE(other.createDirectory());
            ASSERT_EQ(chmod(other.getFullPathName().toRawUTF8(), 0700), 0);
            ASSERT_EQ(chown(other.getFullPathName().toRawUTF8(), 12345, 12345), 0);
            decoys.add("-other1");
        }
        const juce::File earlier = standIn("-Ab3xYz");
        if (earlierRun)
        {
            ASSERT_TRUE(earlier.createDirectory());
            ASSERT_EQ(chmod(earlier.getFullPathName().toRawUTF8(), 0700), 0);
        }
        const auto before = namesIn(root);

        const juce::File folder = RingMidiFile::exportTo(root, patch).getParentDirectory();
        if (earlierRun)
        {
            EXPECT_EQ(folder, earlier);
            EXPECT_EQ(namesIn(root), before) << "no new folder";
        }
        else
        {
            EXPECT_EQ(namesIn(root).size(), before.size() + 1);
            EXPECT_FALSE(before.contains(folder.getFileName()));
        }
        expectPrivateFolder(folder);
        for (const auto& decoy : decoys)
            EXPECT_FALSE(standIn(decoy.toRawUTF8()).getChildFile("ZELKOR-ringar.mid").exists()) << decoy;
        EXPECT_FALSE(elsewhere.getChildFile("ZELKOR-ringar.mid").exists());

        const auto after = namesIn(root);
        EXPECT_EQ(RingMidiFile::exportTo(root, patch).getParentDirectory(), folder) << "the next run";
        EXPECT_EQ(namesIn(root), after);
    }
}

// An empty TMPDIR is taken as unset, not as the root of the file system.
TEST(TemporaryRoot, IsTheSystemsTemporaryFolderWithAnEmptyTmpdirTakenAsUnset)
{
    const zkui::test::ScratchFolder scratch("zelkor-tmpdir-test");
    const struct
    {
        const char* what;
        std::optional<std::string> tmpdir;
        juce::File root;
    } cases[] = {
        {"unset", std::nullopt, juce::File("/tmp")},
        {"empty", "", juce::File("/tmp")},
        {"a folder", scratch.folder.getFullPathName().toStdString(), scratch.folder},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const zktest::EnvironmentScope environment{{{"TMPDIR", c.tmpdir}}};
        EXPECT_EQ(RingMidiFile::temporaryRoot(), c.root);
    }
}

// The name the file once had in the shared folder itself may be anybody's: it is neither written through
// nor handed over.
TEST_F(ExportFolder, OldSharedPathIsNeverWrittenOrHandedOver)
{
    const struct
    {
        const char* what;
        bool link;
    } occupants[] = {{"a symlink to someone's file", true}, {"someone's own file", false}};
    for (const auto& occupant : occupants)
    {
        SCOPED_TRACE(occupant.what);
        fresh();
        const juce::File old = root.getChildFile("ZELKOR-ringar.mid");
        const juce::File victim = root.getChildFile("victim.txt");
        ASSERT_TRUE(victim.replaceWithText("keep me"));
        if (occupant.link)
            ASSERT_EQ(symlink(victim.getFullPathName().toRawUTF8(), old.getFullPathName().toRawUTF8()), 0);
        else
            ASSERT_TRUE(old.replaceWithText("theirs"));

        const juce::File written = RingMidiFile::exportTo(root, patch);
        ASSERT_NE(written, juce::File());
        EXPECT_NE(written, old);
        EXPECT_EQ(written.getParentDirectory(), privateName);
        EXPECT_EQ(victim.loadFileAsString(), "keep me");
        EXPECT_EQ(old.isSymbolicLink(), occupant.link);
        if (!occupant.link)
        {
            EXPECT_EQ(old.loadFileAsString(), "theirs");
        }
    }
}

// Holds the process's file size limit low while a write runs, with the signal that would end the process
// ignored, so that the write fails part way as it would on a full disk.
struct FileSizeLimit
{
    rlimit saved{};
    void (*savedHandler)(int) = nullptr;

    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit low = saved;
        low.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &low);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
    }
};

// A write that fails hands nothing over, leaves the previous export as it was and no temporary file.
TEST_F(ExportFolder, FailedWriteReportsNothingWrittenAndKeepsThePreviousExport)
{
    const juce::File previous = RingMidiFile::exportTo(root, patch);
    ASSERT_NE(previous, juce::File());
    const Bytes previousBytes = fileBytes(previous);

    zk::SeqPatch changed = patch;
    changed.rings[1].on = true;
    const juce::MemoryBlock data = RingMidiFile::bytes(changed);

    const struct
    {
        const char* what;
        std::function<juce::File()> attempt;
    } failures[] = {
        {"the disk fills part way",
         [&]
         {
             FileSizeLimit limit(20);
             return RingMidiFile::writeInto(privateName, data);
         }},
        {"the finished file cannot take the name",
         [&]
         {
             const juce::File blocked = root.getChildFile("blocked");
             EXPECT_TRUE(blocked.getChildFile("ZELKOR-ringar.mid").createDirectory());
             const juce::File written = RingMidiFile::writeInto(blocked, data);
             EXPECT_EQ(namesIn(blocked), juce::StringArray("ZELKOR-ringar.mid"));
             return written;
         }},
        {"no folder can be made",
         [&] { return RingMidiFile::exportTo(root.getChildFile("missing/deeper"), changed); }},
    };
    for (const auto& failure : failures)
    {
        SCOPED_TRACE(failure.what);
        EXPECT_EQ(failure.attempt(), juce::File());
        EXPECT_EQ(fileBytes(previous), previousBytes);
        EXPECT_EQ(namesIn(privateName), juce::StringArray("ZELKOR-ringar.mid"));
    }
}
} // namespace
