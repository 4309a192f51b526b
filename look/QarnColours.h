#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's whole palette: every colour it draws with is one of these or derived from one.
namespace QarnColours
{
inline const juce::Colour ground{0xff120f0f};
inline const juce::Colour panel{0xff1b1716};
inline const juce::Colour raised{0xff26201e};
inline const juce::Colour line{0xff302825};
inline const juce::Colour line2{0xff3b312d};
inline const juce::Colour text{0xffe2d9d2};
inline const juce::Colour muted{0xff978b84};
inline const juce::Colour sodium{0xffe5482d};
inline const juce::Colour sodiumDk{0xffa8301d};
inline const juce::Colour cold{0xffffa53d};
inline const juce::Colour coldDk{0xffd9822a};
inline const juce::Colour concrete{0xffffe2a8};
inline const juce::Colour steel{0xff8fa3ad};

// The colour of smith i + 1; indices outside 0..3 take the nearest smith's.
juce::Colour lane(int i);
} // namespace QarnColours
