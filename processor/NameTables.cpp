#include "NameTables.h"

namespace zk
{

namespace
{
juce::StringArray fromUtf8(std::initializer_list<const char*> entries)
{
    juce::StringArray names;
    for (auto* entry : entries) names.add(juce::String::fromUTF8(entry));
    return names;
}
} // namespace

const juce::StringArray& materialNames()
{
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
    static const juce::StringArray help =
        fromUtf8({"Klar klocka. L\xc3\xa5ng klang, glittrande toppar",
                  "M\xc3\xb6rkt och tungt. Ett st\xc3\xa4"
                  "d som klonkar",
                  "Skramlig pl\xc3\xa5t. T\xc3\xa4ta, ost\xc3\xa4mda toner, n\xc3\xa4stan gong",
                  "St\xc3\xa4mt r\xc3\xb6r. Ren grundton, bra till bas",
                  "Str\xc3\xa4ng av st\xc3\xa5l. Kn\xc3\xa4pp som en st\xc3\xa5lstr\xc3\xa4ng",
                  "Ett helt ackord i st\xc3\xa4"
                  "det. Varje slag blir en dub-stab"});
    return help;
}

} // namespace zk
