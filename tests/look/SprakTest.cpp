/*
 * Tests the sprak language layer: tr, which turns listed Swedish texts into English only when
 * English is chosen and loaded; the kOrdlista word list and the map karta() builds from it; the
 * About card's story runs, their joins and their fit on the card; and oversattAllt, which walks a
 * component tree translating texts, combo-box items and tooltips without sending change
 * notifications. zktest::LanguageScope sets the English and loaded flags for each check.
 */
#include "Sprak.h"
#include "GuiTestBench.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
juce::String utf8(const char* text)
{
    // Decodes the source literals as UTF-8, so letters such as Ä and ö reach juce::String intact.
    return juce::String::fromUTF8(text);
}

enum class Mode
{
    english,
    notLoaded, // English active but the choice not loaded yet
    swedish
};

struct TrCase
{
    const char* what;
    const char* in;
    const char* english; // what English shows; every other mode shows the text unchanged
};

// The lookup ignores surrounding spaces, tabs and line breaks and puts them back around the
// English text, but is exact about case, inner spacing and any extra character. A text with no
// entry, an empty text and an English text all come back unchanged.
const TrCase trCases[] = {
    {"exact entry", "SLÄCK", "QUENCH"},
    {"padded: the padding is kept", "  SLÄCK ", "  QUENCH "},
    {"tabs and line breaks are padding too", "\tSLÄCK\n", "\tQUENCH\n"},
    {"inner double space is part of the entry", "C0  SLÄCK", "C0  QUENCH"},
    {"arrow", "DRA MIDI ↓", "DRAG MIDI ↓"},
    {"no entry", "C#0 STORM", "C#0 STORM"},
    {"no entry", "Smed 1", "Smed 1"},
    {"a listed text among other characters is not translated", "SLÄCK!", "SLÄCK!"},
    {"case matters", "släck", "släck"},
    {"Swedish heading and lower-case step caption are different entries", "STEG", "STEPS"},
    {"Swedish heading and lower-case step caption are different entries", "Steg", "Steps"},
    {"empty", "", ""},
    {"whitespace only", "   ", "   "},
    {"an English text stays", "QUENCH", "QUENCH"},
    {"an English text stays", "Click to close", "Click to close"},
    {"first entry of the list", "Klicka för att stänga", "Click to close"},
    {"last entry of the list", "NY SLINGA", "NEW LOOP"},
};

class Tr : public testing::TestWithParam<Mode>
{
};

TEST_P(Tr, TranslatesListedTextsOnlyWhenEnglishIsLoaded)
{
    const Mode mode = GetParam();
    // Swedish runs as {false, true} and NotLoaded as {true, false}; only English has both flags
    // set.
    zktest::LanguageScope language{mode != Mode::swedish, mode != Mode::notLoaded};
    for (const auto& c : trCases)
    {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(c.in);
        const auto expected = mode == Mode::english ? utf8(c.english) : utf8(c.in);
        EXPECT_EQ(sprak::tr(utf8(c.in)), expected);
    }
}

// Gives each instantiation a readable name in the test output in place of the parameter's index.
INSTANTIATE_TEST_SUITE_P(Sprak, Tr, testing::Values(Mode::english, Mode::notLoaded, Mode::swedish),
                         [](const auto& info)
                         {
                             return info.param == Mode::english     ? std::string("English")
                                    : info.param == Mode::notLoaded ? std::string("NotLoaded")
                                                                    : std::string("Swedish");
                         });

TEST(WordList, HoldsEachSwedishTextOnceAndNoEnglishTextThatIsAlsoASwedishKey)
{
    // Checked at compile time, so any change to the number of list entries breaks the build until
    // this count is updated to match.
    static_assert(std::size(sprak::kOrdlista) == 148);
    std::set<std::string> swedish;
    for (const auto& ord : sprak::kOrdlista)
    {
        SCOPED_TRACE(ord.sv);
        ASSERT_NE(ord.sv, nullptr);
        ASSERT_NE(ord.en, nullptr);
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(ord.sv, 1 << 16));
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(ord.en, 1 << 16));
        EXPECT_FALSE(utf8(ord.sv).trim().isEmpty());
        EXPECT_FALSE(utf8(ord.en).trim().isEmpty());
        // set::insert returns false in .second for a key already present, which marks a duplicate
        // Swedish text.
        EXPECT_TRUE(swedish.insert(ord.sv).second) << "listed twice";
    }
    for (const auto& ord : sprak::kOrdlista)
        EXPECT_EQ(swedish.count(ord.en), 0u) << ord.en << " is also a Swedish text";

    const auto& map = sprak::karta();
    // Equal sizes mean no entry was dropped when building the map, and the loop below checks that
    // each key maps to its own English text.
    EXPECT_EQ(map.size(), std::size(sprak::kOrdlista));
    for (const auto& ord : sprak::kOrdlista) EXPECT_EQ(map.at(ord.sv), ord.en);
}

// The About card places the club's name and the product's name between its story runs, so each run must end
// or start where the name joins it, in both languages.
TEST(WordList, AboutStoryRunsJoinTheNamesBetweenThem)
{
    for (const bool english : {false, true})
    {
        SCOPED_TRACE(english ? "English" : "Swedish");
        const auto text = [english](int i)
        { return utf8(english ? sprak::kOrdlista[i].en : sprak::kOrdlista[i].sv); };
        const auto headline = text(sprak::kOmRubrik);
        EXPECT_FALSE(headline.containsChar('\n'));
        EXPECT_TRUE(headline.endsWithChar('.'));

        EXPECT_TRUE(text(sprak::kOmBorjan).endsWithChar(' ')) << "the club's name follows after a space";

        // A full stop closing the first paragraph, two more paragraphs, an empty line before the product's
        // name.
        const auto middle = text(sprak::kOmMitten);
        // For ".\n\nA\n\nB\n\n", substring(3) and trimEnd leave "A\n\nB", which splits on line
        // breaks into "A", "" and "B": three tokens with an empty middle one.
        EXPECT_TRUE(middle.startsWith(".\n\n"));
        EXPECT_TRUE(middle.endsWith("\n\n"));
        EXPECT_FALSE(middle.endsWith("\n\n\n"));
        const auto paragraphs = juce::StringArray::fromTokens(middle.substring(3).trimEnd(), "\n", {});
        EXPECT_EQ(paragraphs.size(), 3) << "two paragraphs around one empty line";
        EXPECT_TRUE(paragraphs[1].isEmpty());

        EXPECT_TRUE(text(sprak::kOmSlut).startsWithChar(' ')) << "continues the product's name";
        EXPECT_TRUE(text(sprak::kOmSlut).endsWithChar('.'));
    }
}

// The card gives the story 592 pixels of width and at most 318 of height at 14.5 points with 5 pixels between
// lines.
TEST(WordList, AboutStoryFitsTheCardInBothLanguages)
{
    for (const bool english : {false, true})
    {
        SCOPED_TRACE(english ? "English" : "Swedish");
        const auto text = [english](int i)
        { return utf8(english ? sprak::kOrdlista[i].en : sprak::kOrdlista[i].sv); };
        juce::AttributedString story;
        story.setLineSpacing(5.0f);
        story.setWordWrap(juce::AttributedString::byWord);
        const juce::Font plain{juce::FontOptions(14.5f, juce::Font::plain)};
        const juce::Font bold{juce::FontOptions(14.5f, juce::Font::bold)};
        story.append(text(sprak::kOmBorjan), plain);
        story.append("Brygghavn", bold);
        story.append(text(sprak::kOmMitten), plain);
        story.append("ZELKOR", bold);
        story.append(text(sprak::kOmSlut), plain);
        juce::TextLayout layout;
        layout.createLayout(story, 592.0f);
        EXPECT_LE(layout.getHeight(), 318.0f);

        juce::GlyphArrangement headline;
        headline.addLineOfText(juce::FontOptions(24.0f, juce::Font::bold), text(sprak::kOmRubrik), 0.0f,
                               0.0f);
        EXPECT_LE(headline.getBoundingBox(0, -1, true).getWidth(), 592.0f);
    }
}

// A small panel: a button, a label inside a nested component, a slider and a custom component with tooltips,
// and a scale box with Swedish section headings bound to a choice parameter.
struct Panel : juce::Component
{
    // Has no widget behaviour of its own, only a settable tooltip, so the test shows that any such
    // tooltip client is reached.
    struct Tipped : juce::Component, juce::SettableTooltipClient
    {
    };

    juce::TextButton button{utf8("SLÄCK")};
    juce::Component group;
    juce::Label label{{}, "Rum"};
    juce::Slider slider;
    Tipped tipped;
    juce::ComboBox scale, empty;
    juce::AudioParameterChoice parameter{
        juce::ParameterID{"skala", 1}, "Skala", {"Moll", "Frygisk", "Dorisk"}, 0};
    std::unique_ptr<juce::ComboBoxParameterAttachment> attachment;

    Panel()
    {
        button.setTooltip(utf8("Smedens volym"));
        label.setTooltip("Volym");
        slider.setTooltip(utf8("Hur fort smeden slår"));
        tipped.setTooltip(utf8("Vänster eller höger"));
        scale.addSectionHeading("SMEDJAN");
        scale.addItem("Moll", 1);
        scale.addItem("Frygisk", 2);
        scale.addSeparator();
        scale.addSectionHeading("Skala");
        scale.addItem("Dorisk", 3);
        scale.setTextWhenNothingSelected(utf8("Eget läge"));
        scale.setTooltip(utf8("Skalan alla smeder spelar i. Tonerna kan aldrig hamna fel"));
        empty.setTextWhenNothingSelected(utf8("Eget läge"));
        empty.setTextWhenNoChoicesAvailable("AV");
        // A normalised 0.5 over three choices selects the middle one, index 1.
        parameter.setValueNotifyingHost(0.5f); // Frygisk
        // Made after the items are added; the attachment then selects the item for index 1, which
        // has id 2.
        attachment = std::make_unique<juce::ComboBoxParameterAttachment>(parameter, scale);

        group.addAndMakeVisible(label);
        for (auto* c :
             std::initializer_list<juce::Component*>{&button, &group, &slider, &tipped, &scale, &empty})
            addAndMakeVisible(c);
    }
};

// Counts every notification from the box, the label and the parameter, so the test can show that
// translating sends none.
struct ChangeCounter : juce::ComboBox::Listener,
                       juce::Label::Listener,
                       juce::AudioProcessorParameter::Listener
{
    int boxChanges = 0, labelChanges = 0, parameterChanges = 0, gestures = 0;
    void comboBoxChanged(juce::ComboBox*) override { ++boxChanges; }
    void labelTextChanged(juce::Label*) override { ++labelChanges; }
    void parameterValueChanged(int, float) override { ++parameterChanges; }
    void parameterGestureChanged(int, bool) override { ++gestures; }
};

juce::StringArray headings(juce::ComboBox& box)
{
    juce::StringArray found;
    // The true argument makes the iterator walk submenus as well; only section headers are
    // collected.
    for (juce::PopupMenu::MenuItemIterator it{*box.getRootMenu(), true}; it.next();)
        if (it.getItem().isSectionHeader) found.add(it.getItem().text);
    return found;
}

TEST(OversattAllt, TranslatesTextsItemsAndTooltipsOfTheWholeTreeOnce)
{
    zktest::LanguageScope language{true, true};
    Panel panel;
    ChangeCounter counter;
    panel.scale.addListener(&counter);
    panel.label.addListener(&counter);
    panel.parameter.addListener(&counter);
    int onChangeCalls = 0;
    panel.scale.onChange = [&onChangeCalls] { ++onChangeCalls; };
    ASSERT_EQ(panel.scale.getSelectedId(), 2);

    sprak::oversattAllt(panel);
    // Combo-box change messages can arrive later, through the message loop, so pending messages
    // are run before the counts are read.
    zktest::runPendingMessages(); // a notification would arrive here at the latest

    EXPECT_EQ(panel.button.getButtonText(), "QUENCH");
    EXPECT_EQ(panel.button.getTooltip(), "The smith's volume");
    EXPECT_EQ(panel.label.getText(), "Room");
    EXPECT_EQ(panel.label.getTooltip(), "Volume");
    EXPECT_EQ(panel.slider.getTooltip(), "How fast the smith hits");
    EXPECT_EQ(panel.tipped.getTooltip(), "Left or right");

    EXPECT_EQ(panel.scale.getNumItems(), 3);
    EXPECT_EQ(panel.scale.getItemText(0), "Minor");
    EXPECT_EQ(panel.scale.getItemText(1), "Phrygian");
    EXPECT_EQ(panel.scale.getItemText(2), "Dorian");
    // Section headings are left in Swedish while the items around them are translated.
    EXPECT_EQ(headings(panel.scale), juce::StringArray({"SMEDJAN", "Skala"})) << "headings stay Swedish";
    // The selection id stays the same, and the shown text follows the translated item.
    EXPECT_EQ(panel.scale.getSelectedId(), 2);
    EXPECT_EQ(panel.scale.getText(), "Phrygian");
    EXPECT_EQ(panel.scale.getTextWhenNothingSelected(), "Custom");
    EXPECT_EQ(panel.scale.getTooltip(), "The scale all smiths play in. The notes can never land wrong");

    EXPECT_EQ(panel.empty.getTextWhenNothingSelected(), "Custom");
    EXPECT_EQ(panel.empty.getTextWhenNoChoicesAvailable(), "OFF");
    EXPECT_EQ(panel.empty.getSelectedId(), 0);
    // The empty box shows nothing selected; only its two placeholder texts are translated.
    EXPECT_EQ(panel.empty.getText(), "");

    EXPECT_EQ(counter.boxChanges, 0);
    EXPECT_EQ(counter.labelChanges, 0);
    EXPECT_EQ(onChangeCalls, 0);
    EXPECT_EQ(counter.parameterChanges, 0);
    EXPECT_EQ(counter.gestures, 0);
    // The parameter keeps its index, so translating the items did not write back through the
    // attachment.
    EXPECT_EQ(panel.parameter.getIndex(), 1);

    // Texts set afterwards are shown as set.
    panel.button.setTooltip(utf8("Smedens volym"));
    EXPECT_EQ(panel.button.getTooltip(), utf8("Smedens volym"));

    panel.scale.removeListener(&counter);
    panel.label.removeListener(&counter);
    panel.parameter.removeListener(&counter);
}

// Any case other than English chosen and loaded leaves every text, item and tooltip as it was
// built.
TEST(OversattAllt, ChangesNothingUntilEnglishIsLoaded)
{
    for (const auto& [english, loaded] :
         {std::pair{true, false}, std::pair{false, true}, std::pair{false, false}})
    {
        SCOPED_TRACE(testing::Message() << "English " << english << ", loaded " << loaded);
        zktest::LanguageScope language{english, loaded};
        Panel panel;
        sprak::oversattAllt(panel);
        EXPECT_EQ(panel.button.getButtonText(), utf8("SLÄCK"));
        EXPECT_EQ(panel.button.getTooltip(), utf8("Smedens volym"));
        EXPECT_EQ(panel.label.getText(), "Rum");
        EXPECT_EQ(panel.tipped.getTooltip(), utf8("Vänster eller höger"));
        EXPECT_EQ(panel.scale.getItemText(0), "Moll");
        EXPECT_EQ(panel.scale.getText(), "Frygisk");
        EXPECT_EQ(panel.empty.getTextWhenNoChoicesAvailable(), "AV");
    }
}
} // namespace
