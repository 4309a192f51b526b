"""Reads every exported MIDI file with mido, a reader that shares nothing with the framework, and checks that
it sees the tracks, names, channels, notes and ticks the framework's reader saw.

Usage: check_with_mido.py <program that writes the files> <scratch folder>
"""
import json
import subprocess
import sys
from pathlib import Path

import mido


def read_with_mido(path):
    midi = mido.MidiFile(path)
    tracks = []
    for track in midi.tracks:
        tick = 0
        name = ""
        events = []
        ended = False
        for message in track:
            tick += message.time
            if message.is_meta and message.type == "track_name":
                name = message.name
            elif message.is_meta and message.type == "end_of_track":
                ended = True
            elif message.type in ("note_on", "note_off"):
                # A note-on of velocity 0 would be a note-off to mido; the export never writes one.
                kind = "on" if message.type == "note_on" and message.velocity > 0 else "off"
                events.append([kind, tick, message.channel + 1, message.note, message.velocity])
            else:
                raise AssertionError(f"{path.name}: unexpected {message}")
        if not ended:
            raise AssertionError(f"{path.name}: a track without its end")
        tracks.append({"name": name, "events": events})
    return midi.type, midi.ticks_per_beat, tracks


def main():
    program, scratch = sys.argv[1], Path(sys.argv[2])
    expected = json.loads(subprocess.run([program, str(scratch)], check=True, capture_output=True, text=True).stdout)
    failures = 0
    for description in expected:
        path = scratch / description["file"]
        kind, ticks, tracks = read_with_mido(path)
        problems = []
        if kind != 1:
            problems.append(f"format {kind}")
        if ticks != description["ticksPerQuarter"] or ticks != 960:
            problems.append(f"{ticks} ticks per quarter note")
        if len(tracks) != len(description["tracks"]):
            problems.append(f"{len(tracks)} tracks, the framework saw {len(description['tracks'])}")
        for number, (seen, framework) in enumerate(zip(tracks, description["tracks"]), start=1):
            if seen["name"] != framework["name"]:
                problems.append(f"track {number} named {seen['name']!r}, not {framework['name']!r}")
            if seen["events"] != framework["events"]:
                problems.append(f"track {number}: notes differ from the framework's reading")
        notes = sum(len(t["events"]) for t in tracks) // 2
        print(f"{description['file']}: {len(tracks)} tracks, {notes} notes" + (": " + "; ".join(problems) if problems else ""))
        failures += bool(problems)
    print(f"{len(expected) - failures} files read alike, {failures} differ")
    return 1 if failures or not expected else 0


if __name__ == "__main__":
    sys.exit(main())
