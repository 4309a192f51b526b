// Runs a framework-facing test program with the framework initialised, and turns every framework assertion into a test
// failure: the library logs its assertions, and this logger reports each one to GoogleTest.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

static_assert(JUCE_LOG_ASSERTIONS, "the framework-facing tests need the framework's assertions live");

namespace
{
class AssertionsFailTests : public juce::Logger
{
    void logMessage(const juce::String& message) override
    {
        if (message.startsWith("JUCE Assertion failure")) ADD_FAILURE() << message;
    }
};
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    AssertionsFailTests logger;
    juce::Logger::setCurrentLogger(&logger);
    const int result = RUN_ALL_TESTS();
    juce::Logger::setCurrentLogger(nullptr);
    return result;
}
