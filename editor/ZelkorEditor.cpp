#include "ZelkorEditor.h"

#include "QarnColours.h"
#include "Sprak.h"

ZelkorEditor::ZelkorEditor(ZelkorProcessor& p) : juce::AudioProcessorEditor(p), processorRef(p)
{
    setLookAndFeel(&lookAndFeel);

    sprak::lage() = sprak::lasVal();
    sprak::laddat() = true;

    byggPanel();
    languageButton.activeColour = QarnColours::sodium;
    languageButton.onClick = [this] { switchLanguage(); };
    addAndMakeVisible(languageButton);
    setSize(1180, 800);
}

ZelkorEditor::~ZelkorEditor()
{
    // Every child still uses the look-and-feel, so it goes first, before any of them is destroyed.
    setLookAndFeel(nullptr);
}

void ZelkorEditor::resized()
{
    if (panel != nullptr) panel->setBounds(getLocalBounds());
    languageButton.setTransform({});
    languageButton.setBounds(263, 14, 38, 14);
}

void ZelkorEditor::byggPanel()
{
    // The old panel and its attachments are gone before the new one binds the same parameters.
    panel.reset();
    panel = std::make_unique<ZelkorContent>(processorRef);
    sprak::oversattAllt(*panel);
    addAndMakeVisible(*panel);
    languageButton.toFront(false);
    languageButton.repaint();
    if (getWidth() > 0) resized();
}

void ZelkorEditor::switchLanguage()
{
    const bool english = !(sprak::laddat() && sprak::lage());
    sprak::lage() = english;
    sprak::laddat() = true;

    sprak::sparaVal(english);

    juce::MessageManager::callAsync(
        [safe = juce::Component::SafePointer<ZelkorEditor>(this)]
        {
            if (auto* editor = safe.getComponent()) editor->byggPanel();
        });
}

juce::AudioProcessorEditor* ZelkorProcessor::createEditor()
{
    return new ZelkorEditor(*this);
}
