#pragma once

#include "Patch.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace zkui
{
// The rings' first four bars as a standard MIDI file, one track per smith that is on, and the place the
// drag hands it over from.
struct RingMidiFile
{
    static constexpr int ticksPerQuarter = 960;
    static constexpr double lengthBeats = 16.0; // four bars of four beats
    static constexpr const char* fileName = "ZELKOR-ringar.mid";

    // Pure and deterministic: the same snapshot always gives the same file.
    static juce::MidiFile build(const zk::SeqPatch& patch);
    // The file as the framework's writer lays it out in format 1.
    static juce::MemoryBlock bytes(const zk::SeqPatch& patch);

    // The system's temporary folder, where the export's private folder lives: the framework's, except that
    // an empty TMPDIR counts as unset rather than as the root of the file system.
    static juce::File temporaryRoot();
    // This user's own folder inside tempRoot: "ZELKOR-" and the user id, mode 0700. When that name is
    // taken by anything but a folder of this user's that nobody else may enter, a stand-in serves: such a
    // folder of this user's named "ZELKOR-<uid>-XXXXXX" from an earlier run, else a fresh one made by
    // mkdtemp. An invalid File when none can be had.
    static juce::File privateFolder(const juce::File& tempRoot);
    // Writes data as fileName in folder: under a temporary name first, renamed over fileName only once it
    // is completely written and flushed, so a failed write leaves the previous export as it was. The folder
    // is held open for the write and must then be this user's own that nobody else may enter, not a link.
    // Returns the written file, or an invalid File when writing failed or the folder was refused.
    static juce::File writeInto(const juce::File& folder, const juce::MemoryBlock& data);
    // The export of one drag: the patch's file written into this user's folder inside tempRoot.
    static juce::File exportTo(const juce::File& tempRoot, const zk::SeqPatch& patch);
};
} // namespace zkui
