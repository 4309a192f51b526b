#include "Presets.h"

#include <iterator>

namespace zk
{

namespace
{
// Every preset carries the same values for a smith it leaves off, so switching it on starts from them.
constexpr PresetRing off{false, 16, 0, 0, 1, 0, 0, 4, 5, 0, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0.7f};

// clang-format off
// category, name, then smiths 1-4 (on, steg, slag, vrid, takt, mat, ham, toner, omf, okt, klang, ljus, studs,
//   kedja, lag, glid, pan, niva), then
//   skala, grund, ackord, ettan, seed, dejavu, kaos,
//   sympati, gnistor, hardning, rost, sub, hammare, glod, eko, ekotid, rum
constexpr Preset table[] = {
    // Dub stabs over a tube bass, the start-up sound.
    {"DUBSTABS", "Valvdubben", {
            {true, 16, 5, 0, 1, 3, 1, 3, 3, 0, 0.35f, 0.3f, 0, 0, 0, 0, 0, 0.8f},
            off,
            {true, 16, 3, 2, 1, 5, 2, 2, 2, 0, 0.75f, 0.45f, 0, 0, 0, 0, 0.1f, 0.75f},
            {true, 7, 2, 1, 1, 2, 0, 4, 6, 1, 0.3f, 0.7f, 0, 0, 0, 0, 0.4f, 0.35f}},
        0, 5, 2, 3, 101, 0.9f, 0.15f, 0.35f, 0.1f, 0.0f, 0.15f, 0.3f, 0.45f, 0.45f, 0.55f, 1, 0.35f},
    // Sparse Moll9 stabs fed into a long dotted-quarter echo.
    {"DUBSTABS", "Ekokammaren", {
            {true, 16, 3, 0, 1, 3, 1, 3, 2, 0, 0.4f, 0.3f, 0, 0, 0, 0, 0, 0.71f},
            off,
            {true, 16, 2, 4, 1, 5, 1, 2, 3, 0, 0.7f, 0.5f, 0, 0, 0, 0, -0.2f, 0.67f},
            {true, 8, 1, 3, 0, 4, 0, 3, 5, 0, 0.45f, 0.65f, 0, 0, 0, 0, 0.45f, 0.64f}},
        2, 2, 1, 3, 202, 0.85f, 0.1f, 0.3f, 0.05f, 0.0f, 0.0f, 0.25f, 0.45f, 0.4f, 0.75f, 3, 0.45f},
    // A Moll11 stab under heavy rust: shorter, detuned partials.
    {"DUBSTABS", "Rostig stab", {
            {true, 16, 4, 0, 1, 3, 1, 3, 3, 0, 0.35f, 0.3f, 0, 0, 0, 0, 0, 0.89f},
            off,
            {true, 16, 3, 3, 1, 5, 0, 3, 3, 0, 0.6f, 0.55f, 0, 0, 0, 0, 0.15f, 0.84f},
            off},
        4, 9, 7, 2, 303, 0.85f, 0.15f, 0.3f, 0.15f, 0.0f, 0.65f, 0.3f, 0.5f, 0.5f, 0.5f, 4, 0.3f},
    // Stacked-fourth stabs under a pentatonic steel line an octave up, over a lighter bass.
    {"DUBSTABS", "Kvartsmedja", {
            {true, 16, 5, 0, 1, 1, 1, 3, 3, 0, 0.3f, 0.3f, 0, 0, 0, 0, 0, 0.7f},
            {true, 16, 4, 2, 1, 0, 0, 5, 6, 1, 0.5f, 0.75f, 0, 0, 0, 0, -0.45f, 0.72f},
            {true, 16, 3, 6, 1, 5, 2, 2, 3, 0, 0.65f, 0.5f, 0, 0, 0, 0, 0.35f, 0.7f},
            off},
        3, 4, 3, 3, 404, 0.9f, 0.15f, 0.35f, 0.15f, 0.0f, 0.0f, 0.2f, 0.5f, 0.5f, 0.5f, 1, 0.35f},
    // A sus chord over a plate that rolls on every other step.
    {"DUBSTABS", "Sus i valsverket", {
            {true, 16, 4, 0, 1, 1, 0, 2, 3, 0, 0.3f, 0.35f, 0, 0, 0, 0, 0, 0.82f},
            off,
            {true, 16, 3, 2, 1, 5, 1, 2, 2, 0, 0.6f, 0.45f, 0, 0, 0, 0, -0.15f, 0.82f},
            {true, 16, 11, 0, 1, 2, 0, 3, 4, 0, 0.15f, 0.55f, 0, 0, 0, 0, 0.4f, 0.49f}},
        7, 7, 4, 3, 505, 0.9f, 0.1f, 0.3f, 0.15f, 0.0f, 0.1f, 0.25f, 0.5f, 0.5f, 0.45f, 0, 0.3f},
    // A bellows-blown Kvint chord that swells and rings into a long echo; eight-bar cycle.
    {"DUBSTABS", "L\xc3\xa5nga skuggan", {
            {true, 16, 2, 0, 1, 3, 1, 2, 2, 0, 0.6f, 0.25f, 0, 0, 0, 0, 0, 0.73f},
            off,
            {true, 16, 1, 4, 1, 5, 3, 2, 3, 0, 0.9f, 0.4f, 0, 0, 0, 0, -0.2f, 0.64f},
            {true, 16, 2, 10, 0, 0, 1, 3, 5, 0, 0.85f, 0.5f, 0, 0, 0, 0, 0.45f, 0.43f}},
        0, 0, 5, 4, 606, 0.95f, 0.05f, 0.4f, 0.05f, 0.0f, 0.0f, 0.3f, 0.45f, 0.4f, 0.6f, 3, 0.6f},

    // Tube bass, 5 hits in 16, with an offbeat plate tick.
    {"BASG\xc3\x85NGAR", "R\xc3\xb6rbas 5 i 16", {
            {true, 16, 5, 0, 1, 3, 1, 5, 5, 0, 0.4f, 0.35f, 0, 0, 0, 0, 0, 0.79f},
            {true, 16, 4, 2, 1, 2, 0, 2, 2, 0, 0.1f, 0.6f, 0, 0, 0, 0, 0.25f, 0.66f},
            off, off},
        0, 7, 0, 3, 707, 0.9f, 0.1f, 0.25f, 0.15f, 0.0f, 0.0f, 0.45f, 0.5f, 0.5f, 0.3f, 1, 0.2f},
    // A hard-struck steel line that glides from note to note over a quieter tube bass.
    {"BASG\xc3\x85NGAR", "Glidande st\xc3\xa5l", {
            {true, 16, 7, 0, 1, 0, 0, 6, 7, 0, 0.4f, 0.65f, 0, 0, 0, 0.6f, 0, 0.9f},
            {true, 16, 3, 4, 1, 3, 0, 3, 4, -1, 0.3f, 0.5f, 0, 0, 0, 0.3f, -0.3f, 0.58f},
            off, off},
        2, 9, 0, 3, 808, 0.85f, 0.1f, 0.3f, 0.1f, 0.0f, 0.0f, 0.28f, 0.5f, 0.5f, 0.3f, 2, 0.25f},
    // A bright, gliding cast-iron line, 9 hits in 16, driven hot, with a string two octaves up and sparks.
    {"BASG\xc3\x85NGAR", "Acid i j\xc3\xa4rn", {
            {true, 16, 9, 0, 1, 1, 0, 8, 10, 0, 0.3f, 0.85f, 0, 0, 0, 0.35f, 0, 0.8f},
            {true, 16, 4, 2, 1, 4, 0, 1, 1, 2, 0.15f, 0.9f, 0, 0, 0, 0, 0.3f, 0.68f},
            off, off},
        0, 9, 0, 3, 909, 0.9f, 0.15f, 0.2f, 0.45f, 0.0f, 0.0f, 0.35f, 0.65f, 0.8f, 0.3f, 4, 0.2f},
    // Two smiths of one team on the same ring take turns, tick and tock, an octave apart; restarts every bar.
    {"BASG\xc3\x85NGAR", "Pendeln", {
            {true, 16, 8, 0, 1, 3, 1, 2, 2, 0, 0.35f, 0.35f, 0, 0, 2, 0, -0.35f, 0.93f},
            {true, 16, 8, 0, 1, 1, 1, 2, 2, -2, 0.35f, 0.4f, 0, 0, 2, 0, 0.35f, 0.87f},
            off, off},
        6, 4, 0, 1, 1010, 0.9f, 0.1f, 0.3f, 0.05f, 0.0f, 0.0f, 0.35f, 0.5f, 0.5f, 0.25f, 1, 0.25f},
    // Heavy sub bass under sparse anvil strokes.
    {"BASG\xc3\x85NGAR", "Sub under st\xc3\xa4" "det", {
            {true, 16, 3, 0, 1, 1, 0, 2, 2, 0, 0.3f, 0.35f, 0, 0, 0, 0, 0, 0.7f},
            {true, 8, 2, 1, 0, 1, 0, 3, 4, 0, 0.3f, 0.5f, 0, 0, 0, 0, 0.2f, 0.72f},
            off, off},
        3, 3, 0, 3, 1111, 0.9f, 0.1f, 0.2f, 0.25f, 0.0f, 0.0f, 0.85f, 0.55f, 0.5f, 0.2f, 1, 0.2f},
    // A string bass whose hammer bounces.
    {"BASG\xc3\x85NGAR", "Studsande bas", {
            {true, 16, 4, 0, 1, 4, 1, 4, 5, 0, 0.35f, 0.35f, 0.7f, 0, 0, 0, 0, 0.97f},
            {true, 16, 3, 3, 1, 0, 0, 3, 4, 0, 0.3f, 0.55f, 0.4f, 0, 0, 0, 0.3f, 0.67f},
            off, off},
        2, 0, 0, 3, 1212, 0.9f, 0.1f, 0.25f, 0.15f, 0.0f, 0.0f, 0.35f, 0.5f, 0.5f, 0.3f, 1, 0.25f},

    // Three cast-iron bells struck hard and bright, with long rings.
    {"KLOCKOR", "Gjutklockan", {
            {true, 16, 2, 0, 0, 1, 0, 2, 2, 0, 0.8f, 0.6f, 0, 0, 0, 0, 0, 0.76f},
            {true, 16, 3, 5, 1, 1, 0, 4, 6, 1, 0.9f, 0.9f, 0, 0, 0, 0, -0.3f, 0.56f},
            {true, 16, 2, 10, 1, 1, 0, 3, 5, 1, 0.85f, 0.9f, 0, 0, 0, 0, 0.35f, 0.5f},
            off},
        0, 2, 0, 3, 1313, 0.9f, 0.1f, 0.4f, 0.35f, 0.0f, 0.0f, 0.13f, 0.65f, 0.5f, 0.25f, 2, 0.45f},
    // Steel rings of 5 and 7 steps against each other, never restarting, so they keep shifting.
    {"KLOCKOR", "Ton-euklid 5 mot 7", {
            {true, 16, 2, 0, 1, 3, 1, 2, 2, 0, 0.5f, 0.3f, 0, 0, 0, 0, 0, 0.79f},
            {true, 5, 2, 0, 1, 0, 0, 5, 5, 0, 0.65f, 0.6f, 0, 0, 0, 0, -0.4f, 0.58f},
            {true, 7, 3, 0, 1, 0, 0, 7, 5, 1, 0.6f, 0.6f, 0, 0, 0, 0, 0.4f, 0.53f},
            off},
        3, 0, 0, 0, 1414, 0.9f, 0.1f, 0.35f, 0.1f, 0.0f, 0.0f, 0.2f, 0.5f, 0.5f, 0.25f, 1, 0.35f},
    // Major bells pealing and a Dur7 chord, struck hard an octave up so they shine over a bellows foghorn, in
    // eighths, in a big room.
    {"KLOCKOR", "Kyrkan i hamnen", {
            {true, 16, 1, 0, 0, 3, 3, 2, 2, 0, 0.8f, 0.2f, 0, 0, 0, 0, 0, 0.54f},
            {true, 16, 5, 0, 0, 0, 0, 4, 5, 1, 0.9f, 0.85f, 0, 0, 0, 0, -0.6f, 0.59f},
            {true, 16, 2, 6, 0, 5, 0, 2, 3, 1, 0.85f, 0.7f, 0, 0, 0, 0, 0.55f, 0.52f},
            off},
        7, 2, 6, 3, 1515, 0.95f, 0.05f, 0.45f, 0.5f, 0.0f, 0.0f, 0.18f, 0.45f, 0.5f, 0.35f, 2, 0.65f},
    // Two smiths of one team taking turns.
    {"KLOCKOR", "Lag A mot lag B", {
            {true, 16, 6, 0, 1, 3, 1, 3, 3, 0, 0.3f, 0.3f, 0, 0, 0, 0, 0, 0.75f},
            {true, 16, 8, 0, 1, 0, 0, 4, 6, 0, 0.5f, 0.6f, 0, 0, 1, 0, -0.4f, 0.6f},
            {true, 16, 8, 1, 1, 4, 0, 5, 6, 1, 0.45f, 0.6f, 0, 0, 1, 0, 0.4f, 0.55f},
            off},
        0, 7, 0, 3, 1616, 0.85f, 0.15f, 0.3f, 0.15f, 0.0f, 0.0f, 0.25f, 0.5f, 0.5f, 0.3f, 1, 0.3f},
    // Four sparse bells; every hit chains on to the next smith.
    {"KLOCKOR", "Kedjereaktionen", {
            {true, 16, 2, 0, 1, 0, 1, 3, 3, 0, 0.6f, 0.35f, 0, 0.6f, 0, 0, 0, 0.81f},
            {true, 16, 1, 3, 1, 0, 0, 4, 5, 0, 0.7f, 0.55f, 0, 0.7f, 0, 0, -0.35f, 0.58f},
            {true, 16, 1, 9, 1, 4, 0, 4, 5, 0, 0.6f, 0.55f, 0, 0.7f, 0, 0, 0.35f, 0.58f},
            {true, 16, 1, 13, 1, 0, 0, 4, 6, 1, 0.6f, 0.65f, 0, 0.5f, 0, 0, 0.1f, 0.66f}},
        0, 11, 0, 3, 1717, 0.9f, 0.1f, 0.35f, 0.1f, 0.0f, 0.0f, 0.2f, 0.5f, 0.5f, 0.3f, 1, 0.4f},
    // High steel with a glitter of string two octaves up in 1/32 and sparks, spread wide, with nothing below.
    {"KLOCKOR", "Glas och st\xc3\xa5l", {
            {true, 16, 3, 0, 1, 0, 0, 3, 4, 2, 0.55f, 0.7f, 0, 0, 0, 0, 0, 0.87f},
            {true, 16, 5, 1, 3, 4, 0, 6, 7, 2, 0.5f, 0.9f, 0, 0, 0, 0, -0.65f, 0.45f},
            {true, 16, 4, 2, 1, 0, 0, 5, 6, 1, 0.7f, 0.9f, 0, 0, 0, 0, 0.6f, 0.52f},
            off},
        2, 4, 6, 3, 1818, 0.9f, 0.1f, 0.4f, 0.3f, 0.0f, 0.0f, 0.0f, 0.65f, 0.55f, 0.3f, 4, 0.4f},

    // Three sheet-metal parts spread wide, one of them in triplets, with no bass under them.
    {"INDUSTRI", "Pl\xc3\xa5tslagaren", {
            {true, 16, 5, 0, 1, 2, 0, 3, 3, 1, 0.35f, 0.4f, 0, 0, 0, 0, 0, 0.9f},
            {true, 16, 7, 2, 1, 2, 0, 4, 5, 0, 0.25f, 0.6f, 0, 0, 0, 0, -0.6f, 0.66f},
            {true, 12, 5, 1, 2, 2, 2, 3, 4, 0, 0.3f, 0.7f, 0, 0, 0, 0, 0.6f, 0.59f},
            off},
        0, 0, 0, 3, 1919, 0.85f, 0.2f, 0.25f, 0.35f, 0.1f, 0.1f, 0.1f, 0.55f, 0.55f, 0.2f, 0, 0.3f},
    // Long-ringing metal quenched by hardening, in a big hall.
    {"INDUSTRI", "H\xc3\xa4rdverket", {
            {true, 16, 4, 0, 1, 1, 0, 2, 2, 0, 0.6f, 0.35f, 0, 0, 0, 0, 0, 0.62f},
            {true, 16, 6, 2, 1, 0, 0, 4, 5, 0, 0.8f, 0.6f, 0, 0, 0, 0, -0.6f, 0.43f},
            {true, 16, 3, 5, 1, 2, 0, 3, 4, 0, 0.75f, 0.6f, 0, 0, 0, 0, 0.6f, 0.44f},
            off},
        4, 7, 0, 3, 2020, 0.85f, 0.15f, 0.3f, 0.2f, 0.6f, 0.0f, 0.2f, 0.55f, 0.55f, 0.25f, 1, 0.7f},
    // Four odd rings of heavy scrap scattered across the yard, rusted and chromatic.
    {"INDUSTRI", "Skrotg\xc3\xa5rden", {
            {true, 13, 5, 0, 1, 1, 0, 3, 4, 0, 0.3f, 0.4f, 0.2f, 0, 0, 0, 0, 0.91f},
            {true, 11, 4, 2, 1, 2, 0, 4, 6, 0, 0.35f, 0.45f, 0, 0, 0, 0, -0.7f, 0.56f},
            {true, 9, 4, 1, 1, 4, 2, 3, 5, 0, 0.4f, 0.45f, 0, 0.3f, 0, 0, 0.7f, 0.53f},
            {true, 16, 5, 3, 1, 3, 0, 3, 4, 1, 0.3f, 0.5f, 0, 0, 0, 0, -0.3f, 0.58f}},
        8, 2, 0, 2, 2121, 0.7f, 0.35f, 0.25f, 0.15f, 0.1f, 0.65f, 0.29f, 0.55f, 0.55f, 0.25f, 4, 0.5f},
    // Cast-iron beat under the steam hiss of a bellows on plate.
    {"INDUSTRI", "\xc3\x85ngvalsen", {
            {true, 16, 4, 0, 1, 1, 0, 1, 1, 0, 0.4f, 0.3f, 0, 0, 0, 0, 0, 0.89f},
            {true, 8, 4, 1, 0, 2, 3, 2, 2, 0, 0.3f, 0.45f, 0, 0, 0, 0, -0.25f, 0.62f},
            {true, 16, 3, 3, 1, 2, 0, 3, 3, -1, 0.35f, 0.5f, 0, 0, 0, 0, 0.3f, 0.68f},
            off},
        0, 4, 0, 3, 2222, 0.9f, 0.1f, 0.2f, 0.15f, 0.15f, 0.15f, 0.5f, 0.5f, 0.6f, 0.2f, 1, 0.25f},
    // A spark hammer ticking on every step with sparks near full, over a light cast-iron beat.
    {"INDUSTRI", "Gnisturet", {
            {true, 16, 4, 0, 1, 1, 0, 1, 1, 0, 0.3f, 0.4f, 0, 0, 0, 0, 0, 0.87f},
            {true, 16, 16, 0, 1, 4, 2, 2, 2, 1, 0.15f, 0.7f, 0, 0, 0, 0, -0.2f, 0.6f},
            {true, 16, 2, 4, 1, 0, 2, 3, 4, 0, 0.55f, 0.6f, 0, 0, 0, 0, 0.35f, 0.81f},
            off},
        0, 5, 0, 3, 2323, 0.9f, 0.1f, 0.25f, 0.85f, 0.0f, 0.0f, 0.13f, 0.6f, 0.55f, 0.2f, 1, 0.25f},
    // Hardening near full and the glow turned down: cold, bright steel, clipped short and dry.
    {"INDUSTRI", "Kall h\xc3\xa4rdning", {
            {true, 16, 3, 0, 1, 0, 0, 2, 2, 0, 0.7f, 0.8f, 0, 0, 0, 0, 0, 0.89f},
            {true, 16, 5, 2, 1, 0, 0, 4, 5, 1, 0.8f, 0.95f, 0, 0, 0, 0, -0.35f, 0.61f},
            {true, 16, 3, 7, 1, 4, 0, 3, 4, 1, 0.75f, 0.95f, 0, 0, 0, 0, 0.35f, 0.56f},
            off},
        0, 11, 0, 3, 2424, 0.9f, 0.1f, 0.3f, 0.3f, 0.95f, 0.0f, 0.1f, 0.75f, 0.2f, 0.15f, 2, 0.15f},

    // Slow, dark cast-iron loops in eighths that hold their notes for eight bars.
    {"HYPNOS", "Gjutgubben", {
            {true, 16, 3, 0, 0, 1, 1, 4, 3, 0, 0.5f, 0.3f, 0, 0, 0, 0, 0, 0.98f},
            {true, 16, 5, 3, 0, 1, 0, 8, 5, 0, 0.6f, 0.35f, 0, 0, 0, 0, -0.3f, 0.61f},
            off,
            {true, 16, 3, 6, 0, 1, 2, 6, 6, 0, 0.7f, 0.4f, 0, 0, 0, 0, 0.35f, 0.56f}},
        3, 2, 0, 4, 2525, 0.95f, 0.05f, 0.35f, 0.1f, 0.0f, 0.0f, 0.45f, 0.5f, 0.5f, 0.35f, 2, 0.4f},
    // Rings of 16, 15, 14 and 13 steps with full DÉJÀ VU and no restart: one endless loop, ringing long into
    // its echo and the strings.
    {"HYPNOS", "O\xc3\xa4ndlig slinga", {
            {true, 16, 5, 0, 1, 3, 1, 16, 3, 0, 0.6f, 0.3f, 0, 0, 0, 0, 0, 0.65f},
            {true, 15, 4, 0, 1, 0, 0, 13, 6, 0, 0.8f, 0.5f, 0, 0, 0, 0, -0.6f, 0.41f},
            {true, 14, 3, 2, 1, 4, 1, 11, 5, 0, 0.8f, 0.45f, 0, 0, 0, 0, 0.6f, 0.46f},
            {true, 13, 3, 0, 1, 2, 0, 9, 6, 1, 0.7f, 0.55f, 0, 0, 0, 0, 0.1f, 0.45f}},
        2, 9, 0, 0, 2626, 1.0f, 0.05f, 0.55f, 0.1f, 0.0f, 0.0f, 0.17f, 0.5f, 0.5f, 0.5f, 1, 0.35f},
    // Every smith in 1/16T, the glow high.
    {"HYPNOS", "Triol i \xc3\xa4ssjan", {
            {true, 12, 4, 0, 2, 3, 1, 3, 3, 0, 0.4f, 0.35f, 0, 0, 0, 0, 0, 0.6f},
            {true, 12, 5, 2, 2, 0, 0, 6, 5, 0, 0.55f, 0.6f, 0, 0, 0, 0, -0.3f, 0.37f},
            {true, 12, 3, 1, 2, 5, 2, 2, 2, 0, 0.6f, 0.5f, 0, 0, 0, 0, 0.3f, 0.45f},
            off},
        0, 0, 1, 3, 2727, 0.9f, 0.1f, 0.3f, 0.25f, 0.0f, 0.0f, 0.25f, 0.55f, 0.85f, 0.3f, 4, 0.3f},
    // Four materials in one team on one ring, striking in turn from four sides, in the middle register.
    {"HYPNOS", "Fyra smeder", {
            {true, 16, 12, 0, 1, 1, 0, 4, 4, 1, 0.45f, 0.4f, 0, 0, 1, 0, -0.7f, 0.92f},
            {true, 16, 12, 0, 1, 0, 0, 4, 5, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0.7f, 0.63f},
            {true, 16, 12, 0, 1, 2, 0, 4, 5, 0, 0.4f, 0.55f, 0, 0, 1, 0, -0.25f, 0.57f},
            {true, 16, 12, 0, 1, 3, 0, 4, 5, 0, 0.4f, 0.5f, 0, 0, 1, 0, 0.25f, 0.63f}},
        2, 7, 0, 3, 2828, 0.9f, 0.1f, 0.3f, 0.15f, 0.0f, 0.0f, 0.12f, 0.5f, 0.5f, 0.25f, 1, 0.3f},
    // Fifths only, in a long and foggy room.
    {"HYPNOS", "Kvinter i dimman", {
            {true, 16, 3, 0, 0, 3, 3, 3, 2, 0, 0.6f, 0.25f, 0, 0, 0, 0, 0, 0.6f},
            {true, 16, 4, 3, 1, 0, 1, 5, 4, 0, 0.85f, 0.45f, 0, 0, 0, 0, -0.35f, 0.38f},
            {true, 16, 2, 6, 1, 4, 1, 4, 4, 0, 0.8f, 0.4f, 0, 0, 0, 0, 0.35f, 0.38f},
            off},
        5, 2, 5, 4, 2929, 0.95f, 0.05f, 0.5f, 0.05f, 0.0f, 0.0f, 0.2f, 0.45f, 0.45f, 0.45f, 3, 0.8f},
    // A workshop groove in the Phrygian mode.
    {"HYPNOS", "Frygiska verkstaden", {
            {true, 16, 5, 0, 1, 3, 1, 5, 3, 0, 0.35f, 0.3f, 0, 0, 0, 0, 0, 0.9f},
            {true, 16, 6, 2, 1, 0, 0, 7, 6, 0, 0.5f, 0.55f, 0, 0, 0, 0, -0.3f, 0.56f},
            {true, 16, 4, 1, 1, 2, 0, 4, 4, 0, 0.4f, 0.6f, 0, 0, 0, 0, 0.35f, 0.63f},
            off},
        1, 4, 0, 4, 3030, 0.95f, 0.1f, 0.3f, 0.15f, 0.0f, 0.0f, 0.25f, 0.5f, 0.5f, 0.3f, 1, 0.3f},

    // All four smiths, mixed rates, bounces and chains.
    {"KAOS", "Smedjan brinner", {
            {true, 16, 7, 0, 1, 1, 0, 4, 4, 0, 0.35f, 0.4f, 0.3f, 0, 0, 0, 0, 0.8f},
            {true, 13, 6, 0, 3, 0, 2, 6, 8, 0, 0.4f, 0.7f, 0, 0.4f, 0, 0, -0.35f, 0.5f},
            {true, 11, 5, 2, 1, 2, 0, 5, 7, 1, 0.4f, 0.7f, 0.5f, 0.4f, 0, 0, 0.35f, 0.45f},
            {true, 7, 4, 0, 2, 4, 0, 4, 6, 1, 0.3f, 0.7f, 0, 0.3f, 0, 0, 0, 0.35f}},
        8, 5, 0, 2, 3131, 0.4f, 0.6f, 0.35f, 0.7f, 0.3f, 0.3f, 0.25f, 0.72f, 0.72f, 0.3f, 4, 0.3f},
    // Chromatic bells, odd rings and high KAOS.
    {"KAOS", "Trasig klocka", {
            {true, 16, 3, 0, 1, 0, 0, 3, 4, 0, 0.7f, 0.4f, 0, 0, 0, 0, 0, 0.75f},
            {true, 13, 5, 2, 1, 0, 0, 5, 8, 0, 0.75f, 0.6f, 0.2f, 0, 0, 0, -0.35f, 0.5f},
            {true, 10, 3, 0, 2, 0, 2, 4, 7, 1, 0.65f, 0.6f, 0, 0.3f, 0, 0, 0.35f, 0.45f},
            off},
        8, 6, 0, 2, 3232, 0.3f, 0.7f, 0.35f, 0.2f, 0.0f, 0.35f, 0.15f, 0.55f, 0.55f, 0.3f, 0, 0.35f},
    // Every hammer bounces, from side to side.
    {"KAOS", "Studsgalen", {
            {true, 16, 4, 0, 1, 1, 0, 3, 4, 0, 0.35f, 0.4f, 0.9f, 0, 0, 0, 0, 0.84f},
            {true, 11, 3, 0, 1, 0, 0, 4, 6, 0, 0.4f, 0.6f, 1.0f, 0, 0, 0, -0.75f, 0.59f},
            {true, 9, 3, 2, 1, 2, 0, 3, 5, 1, 0.35f, 0.6f, 0.8f, 0, 0, 0, 0.75f, 0.64f},
            off},
        3, 4, 0, 2, 3333, 0.5f, 0.6f, 0.25f, 0.3f, 0.0f, 0.1f, 0.19f, 0.6f, 0.55f, 0.2f, 0, 0.25f},
    // DÉJÀ VU almost off: a thin, rusting melody redrawn every cycle, slipping between notes into its echo.
    {"KAOS", "Minnet sviker", {
            {true, 16, 5, 0, 1, 3, 1, 6, 5, 0, 0.4f, 0.35f, 0, 0, 0, 0, 0, 0.76f},
            {true, 16, 6, 3, 1, 0, 0, 8, 8, 0, 0.55f, 0.6f, 0, 0, 0, 0.3f, -0.35f, 0.67f},
            {true, 16, 4, 5, 1, 4, 0, 6, 7, 1, 0.5f, 0.55f, 0, 0, 0, 0, 0.35f, 0.74f},
            off},
        0, 8, 0, 3, 3434, 0.05f, 0.6f, 0.3f, 0.2f, 0.0f, 0.4f, 0.16f, 0.5f, 0.5f, 0.5f, 2, 0.3f},
    // All four smiths chain into each other under high KAOS.
    {"KAOS", "Hela kedjan", {
            {true, 16, 5, 0, 1, 1, 0, 4, 4, 0, 0.35f, 0.4f, 0, 0.85f, 0, 0, 0, 0.79f},
            {true, 13, 4, 1, 1, 4, 0, 5, 6, 0, 0.4f, 0.6f, 0, 0.85f, 0, 0, -0.35f, 0.52f},
            {true, 11, 4, 3, 1, 4, 2, 4, 6, 0, 0.4f, 0.6f, 0, 0.85f, 0, 0, 0.35f, 0.52f},
            {true, 7, 3, 0, 1, 2, 0, 4, 6, 1, 0.3f, 0.6f, 0, 0.85f, 0, 0, 0.1f, 0.58f}},
        4, 10, 0, 2, 3535, 0.5f, 0.55f, 0.3f, 0.3f, 0.1f, 0.15f, 0.25f, 0.6f, 0.6f, 0.25f, 4, 0.3f},
    // Rust near full on dull tube, steel and plate, the plate in eighths, fading into room and echo.
    {"KAOS", "Rost och \xc3\xa4rg", {
            {true, 16, 5, 0, 1, 3, 0, 4, 4, 0, 0.4f, 0.35f, 0.2f, 0, 0, 0, 0, 0.96f},
            {true, 14, 5, 2, 1, 0, 0, 5, 7, 0, 0.55f, 0.35f, 0, 0.3f, 0, 0, -0.35f, 0.64f},
            {true, 12, 4, 1, 0, 2, 0, 4, 6, 0, 0.45f, 0.35f, 0, 0, 0, 0, 0.35f, 0.58f},
            off},
        1, 6, 0, 2, 3636, 0.45f, 0.55f, 0.3f, 0.1f, 0.0f, 0.9f, 0.25f, 0.55f, 0.55f, 0.45f, 1, 0.5f},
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
