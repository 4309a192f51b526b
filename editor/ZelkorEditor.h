#pragma once

#include "QarnLnF.h"
#include "SprakKnapp.h"
#include "ZelkorContent.h"
#include "ZelkorProcessor.h"

#include <memory>

// The instrument's own window: the forge look, the main panel and the language toggle in front of it.
class ZelkorEditor : public juce::AudioProcessorEditor, public juce::DragAndDropContainer
{
public:
    explicit ZelkorEditor(ZelkorProcessor& processor);
    ~ZelkorEditor() override;

    void resized() override;

    // Builds a fresh main panel in place of the old one, in the active language.
    void byggPanel();

    // The language toggle's click: flips the language, saves the choice at once and rebuilds the panel on
    // the next pass of the message loop (dropped if the editor is gone by then).
    void switchLanguage();

    ZelkorProcessor& processorRef;
    QarnLnF lookAndFeel;
    std::unique_ptr<ZelkorContent> panel;
    sprak::Knapp languageButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelkorEditor)
};
