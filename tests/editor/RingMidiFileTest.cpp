#include "RingMidiFile.h"
#include "EngineHarness.h"
#include "GuiTestBench.h"
#include "MidiGoldens.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
             // Closed like the private folder, so that it is the rename that fails.
             EXPECT_EQ(chmod(blocked.getFullPathName().toRawUTF8(), 0700), 0);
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

constexpr uid_t otherUser = 65534; // "nobody"

// The folder is judged as it is opened for the write, not by its name: anything but this user's own folder
// that nobody else may enter is refused, and nothing is written into it or into what a link points to.
TEST_F(ExportFolder, WriteGoesOnlyIntoThisUsersClosedFolder)
{
    const juce::MemoryBlock data = RingMidiFile::bytes(patch);
    struct Target
    {
        const char* what;
        const char* name;
        mode_t mode;
        uid_t owner;
        bool throughLink;
    };
    std::vector<Target> targets = {
        {"a link to this user's closed folder", "closed", 0700, geteuid(), true},
        {"a folder others may enter", "open", 0755, geteuid(), false},
        {"a folder anybody may change", "shared", 01777, geteuid(), false},
    };
    // Only root can hand a folder to another user; the tests run as root on the build machines.
    if (geteuid() == 0)
        targets.push_back({"a closed folder of another user", "other", 0700, otherUser, false});
    for (const auto& target : targets)
    {
        SCOPED_TRACE(target.what);
        fresh();
        const juce::File folder = root.getChildFile(target.name);
        ASSERT_TRUE(folder.createDirectory());
        ASSERT_EQ(chmod(folder.getFullPathName().toRawUTF8(), target.mode), 0);
        ASSERT_EQ(chown(folder.getFullPathName().toRawUTF8(), target.owner, target.owner), 0);
        juce::File given = folder;
        if (target.throughLink)
        {
            given = root.getChildFile("link");
            ASSERT_EQ(symlink(folder.getFullPathName().toRawUTF8(), given.getFullPathName().toRawUTF8()), 0);
        }

        EXPECT_EQ(RingMidiFile::writeInto(given, data), juce::File());
        EXPECT_TRUE(namesIn(folder).isEmpty()) << namesIn(folder).joinIntoString(", ").toStdString();
    }
}

// Another user, played by a forked child that drops to `otherUser` and swaps two names in a folder it may
// rename entries of, as fast as it can, until it is stopped. Its swaps are counted in memory shared with the
// test, so a test can tell that the race really ran.
class NameSwapper
{
public:
    NameSwapper(const juce::File& first, const juce::File& second)
    {
        void* shared =
            mmap(nullptr, sizeof(Counter), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) return;
        swaps = new (shared) Counter(0);
        static_assert(Counter::is_always_lock_free);

        // Made before the fork: the child only makes system calls.
        const std::string a = first.getFullPathName().toStdString(),
                          b = second.getFullPathName().toStdString();
        pid = fork();
        if (pid != 0) return;
        alarm(60); // never outlives a test that lost track of it
        if (setgroups(0, nullptr) != 0 || setgid(otherUser) != 0 || setuid(otherUser) != 0) _exit(1);
        for (;;)
        {
            if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
                swaps->fetch_add(1, std::memory_order_relaxed);
            else if (errno != ENOENT)
                _exit(2);
        }
    }
    ~NameSwapper()
    {
        stop();
        if (swaps != nullptr) munmap(swaps, sizeof(Counter));
    }
    NameSwapper(const NameSwapper&) = delete;
    NameSwapper& operator=(const NameSwapper&) = delete;

    long count() const { return swaps != nullptr ? swaps->load(std::memory_order_relaxed) : 0; }

    // Ends the child; true when it was still swapping, not stopped early by a failed call.
    bool stop()
    {
        if (pid <= 0) return false;
        kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        pid = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    using Counter = std::atomic<long>;
    Counter* swaps = nullptr;
    pid_t pid = -1;
};

// The export's file and its temporary files anywhere under folder (links not followed) that do not lie in
// this user's own closed folder.
juce::StringArray strayFilesUnder(const juce::File& folder)
{
    juce::StringArray stray;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles,
                                                           juce::File::FollowSymlinks::no))
    {
        const juce::File file = entry.getFile();
        const juce::String name = file.getFileName();
        if (name != RingMidiFile::fileName &&
            !name.startsWith(juce::String(".") + RingMidiFile::fileName + "."))
            continue;
        struct stat parent
        {
        };
        const bool privateParent =
            lstat(file.getParentDirectory().getFullPathName().toRawUTF8(), &parent) == 0 &&
            S_ISDIR(parent.st_mode) && parent.st_uid == geteuid() && (parent.st_mode & 077) == 0;
        if (!privateParent || name != RingMidiFile::fileName) stray.add(file.getFullPathName());
    }
    return stray;
}

// TMPDIR is a folder in which another user may rename entries. While this user exports, that user swaps
// the private folder's name with a link to a folder of their own: whatever the timing, nothing of the export
// may land in their folder, nor anywhere but this user's own closed folder, and no temporary file is left.
TEST_F(ExportFolder, FolderSwappedByAnotherUserNeverReceivesTheFile)
{
    if (geteuid() != 0) GTEST_SKIP() << "playing another user needs root, to drop to that user in a child";
    const struct
    {
        const char* what;
        uid_t owner;
        mode_t mode;
    } folders[] = {
        {"another user's folder anybody may change", otherUser, 0777},
        {"another user's folder with the sticky bit", otherUser, 01777},
        {"root's folder anybody may change, without the sticky bit", 0, 0777},
    };
    for (const auto& tmpdir : folders)
    {
        SCOPED_TRACE(tmpdir.what);
        fresh();
        ASSERT_EQ(chown(root.getFullPathName().toRawUTF8(), tmpdir.owner, tmpdir.owner), 0);
        ASSERT_EQ(chmod(root.getFullPathName().toRawUTF8(), tmpdir.mode), 0);
        const juce::File theirs = root.getChildFile("theirs"), link = root.getChildFile("theirs-link");
        ASSERT_TRUE(theirs.createDirectory());
        ASSERT_EQ(chown(theirs.getFullPathName().toRawUTF8(), otherUser, otherUser), 0);
        ASSERT_EQ(symlink(theirs.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ(lchown(link.getFullPathName().toRawUTF8(), otherUser, otherUser), 0);

        const zktest::EnvironmentScope environment{{{"TMPDIR", root.getFullPathName().toStdString()}}};
        ASSERT_EQ(RingMidiFile::temporaryRoot(), root);
        ASSERT_EQ(RingMidiFile::exportTo(RingMidiFile::temporaryRoot(), patch).getParentDirectory(),
                  privateName);

        NameSwapper swapper(privateName, link);
        for (int i = 0; i < 1000; ++i) RingMidiFile::exportTo(RingMidiFile::temporaryRoot(), patch);
        const long swaps = swapper.count();
        EXPECT_TRUE(swapper.stop()) << "the other user's child stopped early";
        EXPECT_GT(swaps, 1000) << "the names were hardly swapped";

        const juce::StringArray stray = strayFilesUnder(root);
        EXPECT_TRUE(stray.isEmpty()) << stray.size() << " stray files, " << namesIn(theirs).size()
                                     << " in the other user's folder:\n"
                                     << stray.joinIntoString("\n").toStdString();
    }
}
} // namespace
