#include "Presets.h"

#include <iterator>

namespace zk
{

namespace
{
// Every preset carries the same values for a smith it leaves off, so switching it on starts from them.
constexpr PresetRing off{false, 16, 0, 0, 1, 0, 0, 4, 5, 0, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0.7f};

// Stand-in smiths for the presets still waiting for their own sound: Valvdubben's smiths 1, 3 and 4, and
// for smith 2 the layout's smith 2.
constexpr PresetRing valv1{true, 16, 5, 0, 1, 3, 1, 3, 3, 0, 0.35f, 0.3f, 0, 0, 0, 0, 0, 0.8f};
constexpr PresetRing valv2{true, 7, 3, 0, 1, 0, 0, 5, 6, 0, 0.55f, 0.6f, 0, 0, 0, 0, -0.3f, 0.75f};
constexpr PresetRing valv3{true, 16, 3, 2, 1, 5, 2, 2, 2, 0, 0.75f, 0.45f, 0, 0, 0, 0, 0.1f, 0.75f};
constexpr PresetRing valv4{true, 7, 2, 1, 1, 2, 0, 4, 6, 1, 0.3f, 0.7f, 0, 0, 0, 0, 0.4f, 0.35f};

// clang-format off
// category, name, smiths 1-4,
//   skala, grund, ackord, ettan, seed, dejavu, kaos,
//   sympati, gnistor, hardning, rost, sub, hammare, glod, eko, ekotid, rum
constexpr Preset table[] = {
    {"DUBSTABS", "Valvdubben", {valv1, off, valv3, valv4},
        0, 5, 2, 3, 101, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"DUBSTABS", "Ekokammaren", {valv1, off, valv3, valv4},
        0, 5, 2, 3, 202, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"DUBSTABS", "Rostig stab", {valv1, off, valv3, off},
        0, 5, 2, 3, 303, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"DUBSTABS", "Kvartsmedja", {valv1, valv2, valv3, off},
        0, 5, 2, 3, 404, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"DUBSTABS", "Sus i valsverket", {valv1, off, valv3, valv4},
        0, 5, 2, 3, 505, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"DUBSTABS", "L\xc3\xa5nga skuggan", {valv1, off, valv3, valv4},
        0, 5, 2, 3, 606, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},

    {"BASG\xc3\x85NGAR", "R\xc3\xb6rbas 5 i 16", {valv1, valv2, off, off},
        0, 5, 2, 3, 707, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"BASG\xc3\x85NGAR", "Glidande st\xc3\xa5l", {valv1, valv2, off, off},
        0, 5, 2, 3, 808, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"BASG\xc3\x85NGAR", "Acid i j\xc3\xa4rn", {valv1, valv2, off, off},
        0, 5, 2, 3, 909, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"BASG\xc3\x85NGAR", "Pendeln", {valv1, valv2, off, off},
        0, 5, 2, 3, 1010, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"BASG\xc3\x85NGAR", "Sub under st\xc3\xa4" "det", {valv1, valv2, off, off},
        0, 5, 2, 3, 1111, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"BASG\xc3\x85NGAR", "Studsande bas", {valv1, valv2, off, off},
        0, 5, 2, 3, 1212, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},

    {"KLOCKOR", "Gjutklockan", {valv1, valv2, valv3, off},
        0, 5, 2, 3, 1313, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"KLOCKOR", "Ton-euklid 5 mot 7", {valv1, valv2, valv3, off},
        0, 5, 2, 3, 1414, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"KLOCKOR", "Kyrkan i hamnen", {valv1, valv2, valv3, off},
        0, 5, 2, 3, 1515, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"KLOCKOR", "Lag A mot lag B", {
            {true, 16, 6, 0, 1, 3, 1, 3, 3, 0, 0.3f, 0.3f, 0, 0, 0, 0, 0, 0.75f},
            {true, 16, 8, 0, 1, 0, 0, 4, 6, 0, 0.5f, 0.6f, 0, 0, 1, 0, -0.4f, 0.6f},
            {true, 16, 8, 1, 1, 4, 0, 5, 6, 1, 0.45f, 0.6f, 0, 0, 1, 0, 0.4f, 0.55f},
            off},
        0, 7, 0, 3, 1616, 0.85f, 0.15f, 0.3f, 0.15f, 0.0f, 0.0f, 0.25f, 0.5f, 0.5f, 0.3f, 1, 0.3f},
    {"KLOCKOR", "Kedjereaktionen", {valv1, valv2, valv3, valv4},
        0, 5, 2, 3, 1717, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"KLOCKOR", "Glas och st\xc3\xa5l", {valv1, valv2, valv3, off},
        0, 5, 2, 3, 1818, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},

    {"INDUSTRI", "Pl\xc3\xa5tslagaren", {valv1, valv2, valv3, off},
        0, 5, 2, 3, 1919, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"INDUSTRI", "H\xc3\xa4rdverket", {valv1, valv2, valv3, off},
        0, 5, 2, 3, 2020, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"INDUSTRI", "Skrotg\xc3\xa5rden", {valv1, valv2, valv3, valv4},
        0, 5, 2, 3, 2121, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"INDUSTRI", "\xc3\x85ngvalsen", {valv1, valv2, valv3, off},
        0, 5, 2, 3, 2222, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"INDUSTRI", "Gnisturet", {valv1, valv2, valv3, off},
        0, 5, 2, 3, 2323, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"INDUSTRI", "Kall h\xc3\xa4rdning", {valv1, valv2, valv3, off},
        0, 5, 2, 3, 2424, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},

    {"HYPNOS", "Gjutgubben", {valv1, valv2, off, valv4},
        0, 5, 2, 3, 2525, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"HYPNOS", "O\xc3\xa4ndlig slinga", {valv1, valv2, valv3, valv4},
        0, 5, 2, 3, 2626, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"HYPNOS", "Triol i \xc3\xa4ssjan", {valv1, valv2, valv3, off},
        0, 5, 2, 3, 2727, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"HYPNOS", "Fyra smeder", {valv1, valv2, valv3, valv4},
        0, 5, 2, 3, 2828, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"HYPNOS", "Kvinter i dimman", {valv1, valv2, valv3, off},
        0, 5, 2, 3, 2929, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"HYPNOS", "Frygiska verkstaden", {valv1, valv2, valv3, off},
        0, 5, 2, 3, 3030, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},

    {"KAOS", "Smedjan brinner", {
            {true, 16, 7, 0, 1, 1, 0, 4, 4, 0, 0.35f, 0.4f, 0.3f, 0, 0, 0, 0, 0.8f},
            {true, 13, 6, 0, 3, 0, 2, 6, 8, 0, 0.4f, 0.7f, 0, 0.4f, 0, 0, -0.35f, 0.5f},
            {true, 11, 5, 2, 1, 2, 0, 5, 7, 1, 0.4f, 0.7f, 0.5f, 0.4f, 0, 0, 0.35f, 0.45f},
            {true, 7, 4, 0, 2, 4, 0, 4, 6, 1, 0.3f, 0.7f, 0, 0.3f, 0, 0, 0, 0.35f}},
        8, 5, 0, 2, 3131, 0.4f, 0.6f, 0.35f, 0.7f, 0.3f, 0.3f, 0.25f, 0.72f, 0.72f, 0.3f, 4, 0.3f},
    {"KAOS", "Trasig klocka", {valv1, valv2, valv3, off},
        0, 5, 2, 3, 3232, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"KAOS", "Studsgalen", {valv1, valv2, valv3, off},
        0, 5, 2, 3, 3333, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"KAOS", "Minnet sviker", {valv1, valv2, valv3, off},
        0, 5, 2, 3, 3434, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"KAOS", "Hela kedjan", {valv1, valv2, valv3, valv4},
        0, 5, 2, 3, 3535, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    {"KAOS", "Rost och \xc3\xa4rg", {valv1, valv2, valv3, off},
        0, 5, 2, 3, 3636, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
};
// clang-format on
} // namespace

const std::vector<Preset>& presets()
{
    static const std::vector<Preset> all(std::begin(table), std::end(table));
    return all;
}

const juce::StringArray& presetCats()
{
    static const juce::StringArray names{
        "DUBSTABS", juce::String::fromUTF8("BASG\xc3\x85NGAR"), "KLOCKOR", "INDUSTRI", "HYPNOS", "KAOS"};
    return names;
}

} // namespace zk
