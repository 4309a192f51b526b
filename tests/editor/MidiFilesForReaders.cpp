// Writes every hand-worked export and a set of random ones into a folder, and prints, as JSON, what the
// framework's own reader sees in each: so that an independent reader can be held against it.
#include "MidiGoldens.h"
#include "RingMidiFile.h"

#include <iostream>

namespace
{
// Keeps only note-ons and note-offs, each as [on/off, tick rounded to an int, channel, note,
// velocity]; a track name event is written back into name, so the last one in the track wins.
juce::var eventsOf(const juce::MidiMessageSequence& sequence, juce::String& name)
{
    juce::Array<juce::var> events;
    for (const auto* event : sequence)
    {
        const auto& m = event->message;
        if (m.isTrackNameEvent()) name = m.getTextFromTextMetaEvent();
        if (!m.isNoteOnOrOff()) continue;
        events.add(juce::Array<juce::var>{m.isNoteOn() ? "on" : "off", juce::roundToInt(m.getTimeStamp()),
                                          m.getChannel(), m.getNoteNumber(),
                                          static_cast<int>(m.getVelocity())});
    }
    return events;
}

// Returns a void var when the framework cannot read the bytes, which main treats as a failure.
juce::var describe(const juce::String& fileName, const juce::MemoryBlock& bytes)
{
    juce::MidiFile file;
    juce::MemoryInputStream in(bytes, false);
    // No conversion to seconds is asked for, so the event times stay in the file's ticks.
    if (!file.readFrom(in)) return {};
    juce::Array<juce::var> tracks;
    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        auto* track = new juce::DynamicObject();
        juce::String name;
        track->setProperty("events", eventsOf(*file.getTrack(t), name));
        track->setProperty("name", name);
        tracks.add(juce::var(track));
    }
    auto* description = new juce::DynamicObject();
    description->setProperty("file", fileName);
    description->setProperty("ticksPerQuarter", file.getTimeFormat());
    description->setProperty("tracks", tracks);
    return juce::var(description);
}
} // namespace

// Exits with 2 on wrong arguments, 1 on any write or read failure, and 0 only after printing the
// JSON array.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <folder>\n";
        return 2;
    }
    // A relative argument is taken from the working directory.
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    if (!folder.createDirectory()) return 1;

    std::vector<std::pair<juce::String, zk::SeqPatch>> patches;
    for (const auto& golden : zkui::test::goldenMidiFiles()) patches.emplace_back(golden.name, golden.patch);
    // The 24 random snapshots use the same seeds as the export test, so the reader sees the files
    // that test checks.
    for (std::uint32_t seed = 1; seed <= 24; ++seed)
        patches.emplace_back("random_" + juce::String(seed), zkui::test::randomPatch(seed));

    juce::Array<juce::var> files;
    for (const auto& [name, patch] : patches)
    {
        // The same bytes go both to disk and to describe, so the printed JSON matches the written
        // file.
        const juce::MemoryBlock bytes = zkui::RingMidiFile::bytes(patch);
        const juce::String fileName = name + ".mid";
        if (!folder.getChildFile(fileName).replaceWithData(bytes.getData(), bytes.getSize())) return 1;
        const juce::var description = describe(fileName, bytes);
        if (description.isVoid()) return 1;
        files.add(description);
    }
    std::cout << juce::JSON::toString(files, true) << std::endl;
    return 0;
}
