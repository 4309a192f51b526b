#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// The framework compiled into the library must assert, and an assertion must fail the test that hit it.
// A non-ASCII char* is something the library's own String code asserts on.
TEST(FrameworkAssertions, FailTheTestThatTriggersThem)
{
    EXPECT_NONFATAL_FAILURE((void)juce::String("GJUTJ\xc3\x84RN"), "JUCE Assertion failure");
}
