/*
 * Builds the material names, hammer names and material help texts once each as function-local
 * statics, decoding every entry from UTF-8, and hands out references to the same lists on every
 * call.
 */
#include "NameTables.h"

namespace zk
{

namespace
{
// Each entry goes through fromUTF8, so multi-byte characters become single characters instead of
// being taken byte by byte.
juce::StringArray fromUtf8(std::initializer_list<const char*> entries)
{
    juce::StringArray names;
    for (auto* entry : entries) names.add(juce::String::fromUTF8(entry));
    return names;
}
} // namespace

const juce::StringArray& materialNames()
{
    // Initialised once on the first call and shared afterwards; readPatch clamps material indices
    // to this range.
    static const juce::StringArray names =
        fromUtf8({"ST\xc3\x85L", "GJUTJ\xc3\x84RN", "PL\xc3\x85T", "R\xc3\x96R", "KEDJA", "ACKORD"});
    return names;
}

const juce::StringArray& hammerNames()
{
    static const juce::StringArray names = fromUtf8({"H\xc3\x85RD", "MJUK", "GNISTA", "B\xc3\x84LG"});
    return names;
}

const juce::StringArray& materialHelp()
{
    static const juce::StringArray help = fromUtf8(
        {"Klar klocka. Lång klang, glittrande toppar", "Mörkt och tungt. Ett städ som klonkar",
         "Skramlig plåt. Täta, ostämda toner, nästan gong", "Stämt rör. Ren grundton, bra till bas",
         "Sträng av stål. Knäpp som en stålsträng", "Ett helt ackord i städet. Varje slag blir en dub-stab"});
    return help;
}

} // namespace zk
