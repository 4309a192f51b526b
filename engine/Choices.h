#pragma once

// The choices the engine branches on, by the index their parameters store, and the sizes of its tables.
// The processor's name tables list the same choices in the same order.

namespace zk
{

inline constexpr int numSmiths = 4;

namespace material
{
inline constexpr int stal = 0;
inline constexpr int gjutjarn = 1;
inline constexpr int plat = 2;
inline constexpr int ror = 3;
inline constexpr int kedja = 4;
inline constexpr int ackord = 5; // sounds a chord, or KEDJA without one
} // namespace material
inline constexpr int numMaterials = 6;

namespace hammer
{
inline constexpr int hard = 0;
inline constexpr int mjuk = 1;
inline constexpr int gnista = 2;
inline constexpr int balg = 3;
} // namespace hammer
inline constexpr int numHammers = 4;

// What keyboard notes from 36 up do ("keys").
namespace keysMode
{
inline constexpr int transponera = 0; // move the root, and hold a chord for ACKORD
inline constexpr int spela = 1;       // play the chosen smith's sound
inline constexpr int av = 2;          // ignored
} // namespace keysMode
inline constexpr int numKeysModes = 3;

inline constexpr int numScales = 9;
inline constexpr int numChords = 8;
inline constexpr int numRates = 4;
inline constexpr int numEkoTimes = 5;

} // namespace zk
