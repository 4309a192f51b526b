#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The About card: a veil over the whole main panel with the family's card on it; any click closes it.
class AboutOverlay : public juce::Component
{
public:
    AboutOverlay(const juce::String& title, const juce::String& subtitle);

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    // Where the card and its texts go in an overlay of w x h: the card centred, cut off by the overlay's
    // edges when the overlay is smaller than the card. The story's height follows its layout.
    struct Layout
    {
        juce::Rectangle<int> card, heading, maker, headline, story, footer;
    };
    static Layout layout(int w, int h);

    // The story's five runs (opening, club, middle, product, closing), each in the active language.
    static juce::AttributedString story();
    // The story laid out at the story's width, every run in the colour of the text it shows.
    static juce::TextLayout storyLayout();

    // The footer's left text: the title, a middle dot and the subtitle.
    juce::String footerText() const;

    static constexpr int storyWidth = 592;
    // The story's box is as high as its layout, within what the card leaves above the footer.
    static constexpr int storyMaxHeight = 318;

private:
    juce::String title;
    juce::String subtitle;
    // Laid out once: the panel, and this card with it, is rebuilt when the language changes, and the ring
    // view's ticks repaint the card over it forty times a second while it is open.
    juce::TextLayout storyText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutOverlay)
};
