#include "Sprak.h"

#include <gtest/gtest.h>

TEST(Sprak, TranslatesOnlyOnceEnglishIsLoaded)
{
    auto& english = sprak::lage();
    auto& loaded = sprak::laddat();
    const bool wasEnglish = english, wasLoaded = loaded;
    const auto slack = juce::String::fromUTF8("SL\xc3\x84"
                                              "CK");

    english = true;
    loaded = false;
    EXPECT_EQ(sprak::tr(slack), slack);
    loaded = true;
    EXPECT_EQ(sprak::tr(slack), "QUENCH");
    english = false;
    EXPECT_EQ(sprak::tr(slack), slack);

    english = wasEnglish;
    loaded = wasLoaded;
}
