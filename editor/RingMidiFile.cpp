#include "RingMidiFile.h"

#include "Pattern.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zkui
{
namespace
{
// One smith's four bars: the engine's step clock run over beats 0 to 16 of a transport of its own, so the
// file always starts at the top of the pattern, whatever the host is doing.
juce::MidiMessageSequence smithTrack(int r, const zk::SeqPatch& patch)
{
    const zk::RingPatch& ring = patch.rings[r];
    const int channel = r + 1;
    const double stepBeats = zk::rings::stepLength(ring.takt, false);
    constexpr double ticks = RingMidiFile::ticksPerQuarter;

    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::textMetaEvent(3, "SMED " + juce::String(r + 1)), 0.0);

    for (double t = 0.0; t < RingMidiFile::lengthBeats - 1e-9; t += stepBeats)
    {
        const auto clock = zk::rings::clockAt(t + 1e-7, stepBeats, patch.ettanBars);
        const zk::RingInfo info = zk::rings::info(r, clock.step, clock.cycle, patch);
        if (!info.hit || !info.play) continue;

        const int key = std::clamp(zk::rings::note(r, info.degree, patch) + (info.octaveUp ? 12 : 0), 0, 127);
        const auto velocity =
            static_cast<juce::uint8>(std::clamp(std::lround(info.velocity * 127.0f), 0L, 127L));

        track.addEvent(juce::MidiMessage::noteOn(channel, key, velocity), t * ticks);
        track.addEvent(juce::MidiMessage::noteOff(channel, key, static_cast<juce::uint8>(0)),
                       (t + 0.9 * stepBeats) * ticks);
    }
    track.updateMatchedPairs();
    return track;
}

// This user's own folder, which nobody else may enter.
bool isPrivate(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool isPrivateFolder(const juce::File& folder)
{
    struct stat info
    {
    };
    // lstat: a symlink is never taken for the folder it points to.
    return lstat(folder.getFullPathName().toRawUTF8(), &info) == 0 && isPrivate(info);
}

bool writeAll(int fd, const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const char*>(data.getData());
    size_t left = data.getSize();
    while (left > 0)
    {
        const ssize_t written = ::write(fd, bytes, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// writeInto's work on the folder it holds open: every name is taken relative to that descriptor, so nothing
// done to the folder's path since it was opened can redirect the write, the rename or the clean-up.
bool writeThrough(int folder, const juce::MemoryBlock& data)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    juce::Random random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string temporary = std::string(".") + RingMidiFile::fileName + ".";
        for (int i = 0; i < 6; ++i)
            temporary += letters[random.nextInt(static_cast<int>(sizeof(letters)) - 1)];
        const int fd = ::openat(folder, temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return false;

        bool complete = writeAll(fd, data) && ::fsync(fd) == 0;
        complete = ::close(fd) == 0 && complete;
        if (complete && ::renameat(folder, temporary.c_str(), folder, RingMidiFile::fileName) == 0)
            return true;
        ::unlinkat(folder, temporary.c_str(), 0);
        return false;
    }
    return false;
}
} // namespace

juce::MidiFile RingMidiFile::build(const zk::SeqPatch& patch)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote(ticksPerQuarter);
    for (int r = 0; r < 4; ++r)
        if (patch.rings[r].on) file.addTrack(smithTrack(r, patch));
    return file;
}

juce::MemoryBlock RingMidiFile::bytes(const zk::SeqPatch& patch)
{
    juce::MemoryOutputStream out;
    build(patch).writeTo(out, 1);
    return out.getMemoryBlock();
}

juce::File RingMidiFile::temporaryRoot()
{
    const auto root = juce::File::getSpecialLocation(juce::File::tempDirectory);
    return root == juce::File() ? juce::File("/tmp") : root;
}

juce::File RingMidiFile::privateFolder(const juce::File& tempRoot)
{
    const juce::String prefix = "ZELKOR-" + juce::String(static_cast<juce::int64>(geteuid()));
    const juce::File own = tempRoot.getChildFile(prefix);
    // Fails harmlessly when the name exists; whatever is there is judged next, without following it.
    ::mkdir(own.getFullPathName().toRawUTF8(), S_IRWXU);
    if (isPrivateFolder(own)) return own;

    // The name is taken: the stand-in of an earlier run or export serves again, so that runs do not leave one
    // folder each behind; only when there is none is a fresh one made.
    for (const auto& entry :
         juce::RangedDirectoryIterator(tempRoot, false, prefix + "-??????", juce::File::findDirectories))
        if (isPrivateFolder(entry.getFile())) return entry.getFile();
    std::string pattern = tempRoot.getChildFile(prefix + "-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return juce::File(juce::String::fromUTF8(pattern.c_str()));
}

juce::File RingMidiFile::writeInto(const juce::File& folder, const juce::MemoryBlock& data)
{
    if (folder == juce::File()) return {};
    // Judged as opened, not by name: whoever may rename entries beside the folder could otherwise swap a
    // link to a folder of theirs in between the check and the write.
    const int held =
        ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (held < 0) return {};
    struct stat info
    {
    };
    const bool written = ::fstat(held, &info) == 0 && isPrivate(info) && writeThrough(held, data);
    ::close(held);
    return written ? folder.getChildFile(fileName) : juce::File();
}

juce::File RingMidiFile::exportTo(const juce::File& tempRoot, const zk::SeqPatch& patch)
{
    return writeInto(privateFolder(tempRoot), bytes(patch));
}
} // namespace zkui
