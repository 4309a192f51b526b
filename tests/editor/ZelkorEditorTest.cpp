/*
 * Tests the editor's language handling and its window. Each test sets up an Environment, builds a
 * processor and an editor, and then checks three things: the sprak flags, the "sprak" value in the
 * settings file, and which language the panel was built in. A language click saves the choice and
 * flips sprak::lage at once. The panel is rebuilt only when zktest::runPendingMessages() runs the
 * message queue. PanelWatch sees each rebuilt panel as it joins the editor's children.
 */
#include "ZelkorEditor.h"
#include "EditorTestSupport.h"
#include "QarnColours.h"
#include "Sprak.h"

#include <gtest/gtest.h>

using namespace testing_zk;

namespace
{
// A home of its own, whose settings file starts absent, and a system language read from LANG alone.
struct Environment
{
    // Unsets the other locale variables so that LANG alone decides the system language.
    explicit Environment(const char* lang)
        : locale({{"LANG", lang},
                  {"LC_ALL", std::nullopt},
                  {"LC_MESSAGES", std::nullopt},
                  {"LANGUAGE", std::nullopt}})
    {
    }
    // Declared before the other scopes, so it is built first and torn down last, after the locale
    // and the flags are restored.
    zktest::TemporaryHome home;
    zktest::EnvironmentScope locale;
    // The flags come back as they were, whatever the editor set.
    zktest::LanguageScope language{false, false};
};

// Opens the settings file afresh on each call, so it sees whatever the editor last saved; a
// missing key reads as an empty string.
juce::String storedLanguage()
{
    juce::PropertiesFile settings(sprak::installningar());
    return settings.getValue("sprak");
}

// saveIfNeeded writes the file to disk, so a later PropertiesFile, or the editor, reads the value
// back.
void storeLanguage(const juce::String& value)
{
    juce::PropertiesFile settings(sprak::installningar());
    settings.setValue("sprak", value);
    settings.saveIfNeeded();
}

// Whether the panel was built in English: a text the panel sets once, at construction.
bool builtInEnglish(const ZelkorContent& panel)
{
    return panel.presetBox.getTextWhenNothingSelected() == "Custom";
}

// Counts the panels an editor puts up, marking each one the first time it shows among the editor's children.
struct PanelWatch : juce::ComponentListener
{
    explicit PanelWatch(ZelkorEditor& e) : editor(e)
    {
        editor.addComponentListener(this);
        mark(*editor.panel);
    }
    ~PanelWatch() override { editor.removeComponentListener(this); }
    // Tags the component through its properties, so only the first call for a given panel returns
    // true.
    static bool mark(juce::Component& panel)
    {
        const bool isNew = !panel.getProperties().contains("watched");
        panel.getProperties().set("watched", true);
        return isNew;
    }
    // Runs on every change to the editor's children; panels marked earlier are skipped, so each
    // rebuild adds exactly one entry.
    void componentChildrenChanged(juce::Component&) override
    {
        for (auto* child : editor.getChildren())
            if (auto* panel = dynamic_cast<ZelkorContent*>(child); panel != nullptr && mark(*panel))
                english.push_back(builtInEnglish(*panel));
    }
    ZelkorEditor& editor;
    std::vector<bool> english;
};

// Checks that a stored value wins over LANG: "sv" with en_US gives Swedish, and "en" with sv_SE
// gives English. With no file, LANG decides.
TEST(ZelkorEditorLanguage, LoadedWhenTheEditorOpens)
{
    struct Case
    {
        const char* stored; // nullptr: no settings file at all
        const char* lang;
        bool english;
    };
    const Case cases[] = {{nullptr, "sv_SE.UTF-8", false}, {nullptr, "en_GB.UTF-8", true},
                          {"sv", "en_US.UTF-8", false},    {"en", "sv_SE.UTF-8", true},
                          {"", "de_DE.UTF-8", true},       {"de", "de_DE.UTF-8", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.stored ? c.stored : "(none)") << " " << c.lang);
        Environment environment(c.lang);
        if (c.stored != nullptr) storeLanguage(c.stored);
        // Cleared before each editor is built, so that the expectation which follows proves the
        // constructor did the loading.
        sprak::laddat() = false;
        ZelkorProcessor processor;
        ZelkorEditor editor(processor);
        EXPECT_TRUE(sprak::laddat());
        EXPECT_EQ(sprak::lage(), c.english);
        EXPECT_EQ(builtInEnglish(*editor.panel), c.english);
        EXPECT_EQ(storedLanguage(), c.stored ? c.stored : "") << "opening writes nothing";
    }
}

// Checks that the panel fills the 1180 by 800 window, that the toggle is the second child so it is
// drawn over the panel, and that both share the editor's look and feel.
TEST(ZelkorEditorWindow, SizeChildrenAndLook)
{
    Environment environment("sv_SE.UTF-8");
    ZelkorProcessor processor;
    ZelkorEditor editor(processor);
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 1180, 800));
    EXPECT_EQ(editor.panel->getBounds(), juce::Rectangle<int>(0, 0, 1180, 800));
    EXPECT_EQ(editor.languageButton.getBounds(), juce::Rectangle<int>(263, 14, 38, 14));
    ASSERT_EQ(editor.getNumChildComponents(), 2);
    EXPECT_EQ(editor.getChildComponent(0), editor.panel.get());
    EXPECT_EQ(editor.getChildComponent(1), &editor.languageButton) << "the toggle in front of the panel";
    EXPECT_TRUE(editor.languageButton.isVisible());
    EXPECT_EQ(editor.languageButton.activeColour, QarnColours::sodium);
    EXPECT_EQ(&editor.panel->getLookAndFeel(), &editor.lookAndFeel);
    EXPECT_EQ(&editor.panel->presetBox.getLookAndFeel(), &editor.lookAndFeel);
    EXPECT_NE(dynamic_cast<ZelkorEditor*>(processor.createEditor()), nullptr);
}

// Checks that a switch keeps the processor's parameter values and its preset, 11, while the new
// panel starts again with smith 0 selected.
TEST(ZelkorEditorSwitch, SavesAtOnceAndRebuildsOnTheNextMessage)
{
    Environment environment("sv_SE.UTF-8");
    ZelkorProcessor processor;
    processor.applyPreset(11);
    setPlain(processor, "volym", -7.5f);
    setPlain(processor, "keys", 1.0f);
    auto editor = std::make_unique<ZelkorEditor>(processor);
    editor->panel->selectSmith(2);
    // SafePointer turns null once the old panel is deleted, which shows the rebuild really
    // replaced it.
    const juce::Component::SafePointer<ZelkorContent> oldPanel(editor->panel.get());
    const auto values = plainValues(processor);

    editor->languageButton.onClick();
    EXPECT_TRUE(sprak::lage());
    EXPECT_EQ(storedLanguage(), "en") << "saved before the rebuild";
    EXPECT_EQ(oldPanel.getComponent(), editor->panel.get()) << "the rebuild waits for the message loop";

    zktest::runPendingMessages();
    EXPECT_EQ(oldPanel.getComponent(), nullptr);
    ASSERT_NE(editor->panel, nullptr);
    EXPECT_TRUE(builtInEnglish(*editor->panel));
    EXPECT_EQ(editor->panel->getBounds(), juce::Rectangle<int>(0, 0, 1180, 800));
    EXPECT_EQ(editor->getChildComponent(1), &editor->languageButton);
    EXPECT_EQ(editor->panel->selectedSmith, 0);
    EXPECT_EQ(editor->panel->smedEditor.selectedSmith, 0);
    EXPECT_TRUE(editor->panel->rows[0]->selected);
    EXPECT_EQ(plainValues(processor), values);
    EXPECT_EQ(processor.currentPreset.load(), 11);

    editor->languageButton.onClick();
    zktest::runPendingMessages();
    EXPECT_FALSE(sprak::lage());
    EXPECT_EQ(storedLanguage(), "sv");
    EXPECT_FALSE(builtInEnglish(*editor->panel));
    editor.reset();
}

// Two clicks go to Swedish and back. Both queued rebuilds still run, and each reads the language
// current when it runs, so both panels come out English.
TEST(ZelkorEditorSwitch, TwoQuickClicksRebuildTwiceInTheLastLanguage)
{
    Environment environment("en_US.UTF-8");
    ZelkorProcessor processor;
    ZelkorEditor editor(processor);
    ASSERT_TRUE(sprak::lage());
    PanelWatch watch(editor);
    editor.languageButton.onClick();
    editor.languageButton.onClick();
    EXPECT_TRUE(watch.english.empty());
    zktest::runPendingMessages();
    EXPECT_EQ(watch.english, (std::vector<bool>{true, true}));
    EXPECT_TRUE(sprak::lage());
    EXPECT_EQ(storedLanguage(), "en");
}

// The editor is gone before the queue runs, so its rebuild must not touch it. The saved choice
// still reaches the next editor.
TEST(ZelkorEditorSwitch, AClosedEditorDropsItsRebuild)
{
    Environment environment("sv_SE.UTF-8");
    ZelkorProcessor processor;
    {
        ZelkorEditor editor(processor);
        editor.languageButton.onClick();
    }
    zktest::runPendingMessages();
    EXPECT_EQ(storedLanguage(), "en");

    // Forced to Swedish so that only the load at construction can make the next editor English.
    sprak::lage() = false;
    ZelkorEditor next(processor);
    EXPECT_TRUE(sprak::lage()) << "the next editor opens in the saved language";
    EXPECT_TRUE(builtInEnglish(*next.panel));
}

// Even with the setting marked unloaded and lage already true, a switch ends in English, marks the
// setting loaded and saves "en".
TEST(ZelkorEditorSwitch, BeforeTheSettingIsLoadedAClickChoosesEnglish)
{
    Environment environment("sv_SE.UTF-8");
    ZelkorProcessor processor;
    ZelkorEditor editor(processor);
    sprak::laddat() = false;
    sprak::lage() = true;
    editor.switchLanguage();
    EXPECT_TRUE(sprak::lage());
    EXPECT_TRUE(sprak::laddat());
    EXPECT_EQ(storedLanguage(), "en");
    // Runs what the switch queued while the editor still exists.
    zktest::runPendingMessages();
}

} // namespace
