#include "Engine.h"

#include <algorithm>

namespace zk
{
namespace
{

constexpr int maxHeldIntervals = 5;

void playKey(Engine& e, int note, float velocity, const SeqPatch& patch)
{
    const int s = std::clamp(patch.spel, 0, numSmiths - 1);
    const Strike strike =
        e.strikeFor(s, patch, static_cast<float>(note), std::clamp(velocity, 0.3f, 1.0f), 0.25f);

    // Strict rotation: a ninth note takes the first voice again even while it still rings.
    auto& voice = e.voices[Engine::firstKeyVoice + e.nextKeyVoice];
    e.nextKeyVoice = (e.nextKeyVoice + 1) % Engine::numKeyVoices;
    e.strikeVoice(voice, s, strike, false);
}

void updateTransposition(Engine& e, const SeqPatch& patch)
{
    int lowest = -1;
    int held = 0;
    for (int k = Engine::lowestKeyboardKey; k < 128; ++k)
    {
        if (!e.keyDown[k]) continue;
        if (lowest < 0) lowest = k;
        ++held;
    }

    e.heldIntervals.clear();
    if (lowest < 0)
    {
        e.transposition = 0;
        return;
    }

    // Move the root to the lowest key's pitch class by the shorter way; a tritone goes up.
    const int t = (((lowest % 12 - patch.grund) % 12) + 12) % 12;
    e.transposition = t < 7 ? t : t - 12;

    // The capacity reserved in prepare covers the five entries, so this never allocates.
    if (held < 2) return;
    for (int j = 0; lowest + j <= 127 && static_cast<int>(e.heldIntervals.size()) < maxHeldIntervals; ++j)
        if (e.keyDown[lowest + j]) e.heldIntervals.push_back(j);
}

} // namespace

void Engine::applyMidi(const MidiEv& event, const SeqPatch& patch)
{
    const int n = event.note;
    if (n < 0 || n > 127) return;
    keyDown[n] = event.noteOn;

    if (n == Engine::keyHardning && event.noteOn)
    {
        // Quench everything that sounds, keyboard voices included; the damping starts on the next sample.
        for (auto& voice : voices)
            if (voice.active) voice.quench();
        return;
    }
    if (n < Engine::lowestKeyboardKey) return;

    if (patch.keys == keysMode::spela)
    {
        if (event.noteOn) playKey(*this, n, event.velocity, patch);
    }
    else if (patch.keys == keysMode::transponera)
        updateTransposition(*this, patch);
}

} // namespace zk
