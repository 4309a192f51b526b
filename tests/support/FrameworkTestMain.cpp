// Runs a framework-facing test program with the framework initialised, and turns every framework assertion
// into a test failure: the library logs its assertions, and this logger reports each one to GoogleTest.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#if JUCE_LINUX
#include <X11/Xlib.h>
#endif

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

#if JUCE_LINUX
// Outside its own standalone app the framework leaves Xlib's default error handler in place, which ends the
// process on the first error; a bare virtual display without a window manager lacks some of the atoms the
// framework sets on a new window. The framework's app ignores such errors, and so do the tests.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}
#endif
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
#if JUCE_LINUX
    XSetErrorHandler(ignoreXError);
#endif
    juce::ScopedJuceInitialiser_GUI framework;
    AssertionsFailTests logger;
    juce::Logger::setCurrentLogger(&logger);
    const int result = RUN_ALL_TESTS();
    juce::Logger::setCurrentLogger(nullptr);
    return result;
}
