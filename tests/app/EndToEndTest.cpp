// The built standalone app on a real X display: it opens the instrument's own window, a click on the language
// toggle is saved and rebuilds the panel, and the app quits cleanly. Every wait polls for what it waits for.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

// Polls `done` every 100 ms until it holds or `seconds` have passed.
bool waitFor(const std::function<bool()>& done, double seconds)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end)
    {
        if (done()) return true;
        juce::Thread::sleep(100);
    }
    return done();
}

juce::String run(const juce::StringArray& command, int* exitCode = nullptr)
{
    juce::ChildProcess process;
    if (!process.start(command)) return {};
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(30000);
    if (exitCode != nullptr) *exitCode = static_cast<int>(process.getExitCode());
    return output;
}

// The app, started with a home of its own and a Swedish system language, so its first window is Swedish.
class App
{
public:
    App(const juce::File& home, const juce::File& out) : log(out.getChildFile("app.log"))
    {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry(*e);
            const auto name = entry.substr(0, entry.find('='));
            if (name != "HOME" && name != "LANG" && name != "LANGUAGE" && name != "LC_ALL" &&
                name != "LC_MESSAGES")
                env.push_back(entry);
        }
        env.push_back("HOME=" + home.getFullPathName().toStdString());
        env.push_back("LANG=sv_SE.UTF-8");
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.getFullPathName().toRawUTF8(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::string path = ZELKOR_APP_PATH;
        char* argv[] = {path.data(), nullptr};
        started = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~App()
    {
        if (started && !finished) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    }

    // Asks the app to quit as a terminal's Ctrl-C would, and waits for it to exit; true for a clean exit.
    bool quit(double seconds)
    {
        kill(pid, SIGINT);
        int status = 0;
        const bool exited = waitFor(
            [&]
            {
                finished = waitpid(pid, &status, WNOHANG) == pid;
                return finished;
            },
            seconds);
        return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    bool started = false;
    bool finished = false;
    pid_t pid = 0;
    juce::File log;
};

// The app's window on the display, and the editor inside it.
struct Window
{
    juce::String id;
    int width = 0, height = 0;

    // The editor fills the window's content: below the title bar, inside an even border.
    juce::Point<int> editorOrigin() const
    {
        const int border = (width - 1180) / 2;
        return {border, height - border - 800};
    }

    juce::Image screenshot(const juce::File& file) const
    {
        file.deleteFile();
        run({"import", "-silent", "-window", id, "png:" + file.getFullPathName()});
        return juce::ImageFileFormat::loadFrom(file);
    }

    void click(juce::Point<int> inEditor) const
    {
        const auto p = editorOrigin() + inEditor;
        run({"xdotool", "mousemove", "--sync", "--window", id, juce::String(p.x), juce::String(p.y), "click",
             "1"});
    }
};

int count(const juce::Image& image, juce::Point<int> origin, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    const auto a = area + origin;
    for (int y = a.getY(); y < a.getBottom(); ++y)
        for (int x = a.getX(); x < a.getRight(); ++x) n += image.getPixelAt(x, y).withAlpha(1.0f) == colour;
    return n;
}

juce::Colour at(const juce::Image& image, juce::Point<int> origin, int x, int y)
{
    return image.getPixelAt(origin.x + x, origin.y + y).withAlpha(1.0f);
}

const juce::Colour ground{0xff120f0f}, panel{0xff1b1716}, raised{0xff26201e}, sodium{0xffe5482d},
    concrete{0xffffe2a8};

// Where the panel shows what the test looks for, in editor pixels.
const juce::Rectangle<int> titleBox{18, 8, 150, 44};
const juce::Rectangle<int> smithTitleBox{604, 70, 90, 24};
const juce::Rectangle<int> englishHalf{283, 15, 17, 12};

TEST(EndToEnd, AppOpensItsOwnWindowSwitchesLanguageAndQuits)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display (scripts/test starts one)";

    const auto work =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("zelkor-e2e", "");
    ASSERT_TRUE(work.createDirectory());
    const auto home = work.getChildFile("home");
    ASSERT_TRUE(home.createDirectory());

    App app(home, work);
    ASSERT_TRUE(app.started);

    Window window;
    int status = -1;
    window.id =
        // This app's own window: another ZELKOR may be open on the same display.
        run({"timeout", "60", "xdotool", "search", "--sync", "--onlyvisible", "--pid", juce::String(app.pid),
             "--name", "^ZELKOR$"},
            &status)
            .trim()
            .upToFirstOccurrenceOf("\n", false, false);
    ASSERT_EQ(status, 0) << app.log.loadFileAsString();
    juce::StringPairArray geometry;
    for (const auto& line :
         juce::StringArray::fromLines(run({"xdotool", "getwindowgeometry", "--shell", window.id})))
        geometry.set(line.upToFirstOccurrenceOf("=", false, false),
                     line.fromFirstOccurrenceOf("=", false, false));
    window.width = geometry["WIDTH"].getIntValue();
    window.height = geometry["HEIGHT"].getIntValue();
    ASSERT_GE(window.width, 1180);
    ASSERT_GE(window.height, 800);
    const auto origin = window.editorOrigin();

    // The first paint may come a moment after the window maps.
    const auto shot = work.getChildFile("window.png");
    juce::Image image;
    ASSERT_TRUE(waitFor(
        [&]
        {
            image = window.screenshot(shot);
            return image.isValid() && count(image, origin, titleBox, sodium) > 150;
        },
        30))
        << "no ZELKOR title in the window";
    shot.copyFileTo(work.getChildFile("first.png"));

    EXPECT_EQ(at(image, origin, 8, 795), ground) << "the panel's ground below the body";
    EXPECT_EQ(at(image, origin, 18, 300), panel) << "the ring panel";
    EXPECT_EQ(at(image, origin, 1147, 714), raised) << "the MIDI legend";
    EXPECT_EQ(at(image, origin, 27, 638), sodium)
        << "smith 1's toggle lit in its colour (preset 0 has it on)";
    EXPECT_GT(count(image, origin, smithTitleBox, sodium), 20) << "SMED 1 in the smith editor";
    EXPECT_EQ(count(image, origin, englishHalf, sodium), 0) << "SV lit, not EN";

    // Smith 3 from its row, so the rebuild's return to smith 1 shows.
    window.click({450, 728});
    EXPECT_TRUE(
        waitFor([&] { return count(window.screenshot(shot), origin, smithTitleBox, concrete) > 20; }, 20))
        << "smith 3 not selected";

    window.click({282, 21});
    const auto settings = home.getChildFile(".config/Quellbrink/BRUSKETORPET.settings");
    EXPECT_TRUE(waitFor(
        [&]
        {
            const auto xml = juce::parseXML(settings);
            if (xml == nullptr) return false;
            for (auto* value : xml->getChildWithTagNameIterator("VALUE"))
                if (value->getStringAttribute("name") == "sprak")
                    return value->getStringAttribute("val") == "en";
            return false;
        },
        20))
        << settings.loadFileAsString();

    EXPECT_TRUE(waitFor(
        [&]
        {
            image = window.screenshot(shot);
            return count(image, origin, englishHalf, sodium) > 5 &&
                   count(image, origin, smithTitleBox, sodium) > 20 &&
                   count(image, origin, smithTitleBox, concrete) == 0;
        },
        20))
        << "the panel was not rebuilt in English with smith 1 selected";
    shot.copyFileTo(work.getChildFile("english.png"));

    EXPECT_TRUE(app.quit(20)) << app.log.loadFileAsString();
    EXPECT_TRUE(home.getChildFile(".config/ZELKOR.settings").existsAsFile())
        << "the host saved its settings on quit";
    work.deleteRecursively();
}
} // namespace
