/*
 * Paints the About card over a translucent veil and hides itself on any click. The story paragraph
 * is built as five attributed runs, laid out once in the constructor at storyWidth and kept in
 * storyText, so each paint only draws it. Every other box comes from layout() on each paint,
 * centred in the current size. The other texts are translated while painting, but the story keeps
 * the language it was built in.
 */
#include "AboutOverlay.h"

#include "QarnColours.h"
#include "Sprak.h"

namespace
{
constexpr int cardWidth = 680;
constexpr int cardHeight = 520;

// One of the card's texts from the word list, in the active language.
juce::String omText(int index)
{
    // index must name an entry of kOrdlista; its Swedish text is read as UTF-8 so that its
    // non-ASCII letters survive before tr translates it.
    return sprak::tr(juce::String::fromUTF8(sprak::kOrdlista[index].sv));
}

juce::Font font(float height, bool bold)
{
    return juce::Font(juce::FontOptions(height, bold ? juce::Font::bold : juce::Font::plain));
}
} // namespace

AboutOverlay::AboutOverlay(const juce::String& titleText, const juce::String& subtitleText)
    : title(titleText), subtitle(subtitleText), storyText(storyLayout())
{
}

void AboutOverlay::mouseDown(const juce::MouseEvent&)
{
    // The overlay is only hidden, not destroyed, so it can be shown again; any button and any
    // position closes it.
    setVisible(false);
}

AboutOverlay::Layout AboutOverlay::layout(int w, int h)
{
    // For an 800 x 600 overlay the card starts at (60, 40); in an overlay narrower than 680 x0
    // goes negative and the card overhangs the left and right edges by the same amount.
    const int x0 = (w - cardWidth) / 2;
    const int y0 = (h - cardHeight) / 2;
    // A 44 px margin: 44 + 592 + 44 fills the 680 px card.
    const int left = x0 + 44;
    // Top to bottom: heading 48 high at 38, maker 16 at 86, headline 30 at 128, footer 18 at 480;
    // the story's box starts at 170 with no height, which paint sets from the layout.
    return {{x0, y0, cardWidth, cardHeight}, {left, y0 + 38, storyWidth, 48},
            {left, y0 + 86, storyWidth, 16}, {left, y0 + 128, storyWidth, 30},
            {left, y0 + 170, storyWidth, 0}, {left, y0 + 480, storyWidth, 18}};
}

juce::AttributedString AboutOverlay::story()
{
    juce::AttributedString s;
    s.setLineSpacing(5.0f);
    s.setJustification(juce::Justification::left);
    s.setWordWrap(juce::AttributedString::byWord);
    const auto plain = font(14.5f, false);
    const auto bold = font(14.5f, true);
    // The runs alternate: plain text colour for the prose, bold sodium for the two names.
    s.append(omText(sprak::kOmBorjan), plain, QarnColours::text);
    s.append(sprak::tr("Brygghavn"), bold, QarnColours::sodium);
    s.append(omText(sprak::kOmMitten), plain, QarnColours::text);
    s.append(sprak::tr("ZELKOR"), bold, QarnColours::sodium);
    s.append(omText(sprak::kOmSlut), plain, QarnColours::text);
    return s;
}

juce::TextLayout AboutOverlay::storyLayout()
{
    const auto text = story();
    juce::TextLayout layout;
    // The width matches the story's box, so drawing it there keeps these line breaks.
    layout.createLayout(text, static_cast<float>(storyWidth));
    // The framework's layout can hand a run the colour of the text one glyph further on, which paints the
    // club's and the product's first letters in the text colour; each run takes the colour of its own
    // first character instead.
    for (int l = 0; l < layout.getNumLines(); ++l)
        for (auto* run : layout.getLine(l).runs)
            for (int a = 0; a < text.getNumAttributes(); ++a)
                if (text.getAttribute(a).range.contains(run->stringRange.getStart()))
                    run->colour = text.getAttribute(a).colour;
    return layout;
}

juce::String AboutOverlay::footerText() const
{
    // The separator goes through tr like every painted text, and is read as UTF-8 for its middle
    // dot.
    return title + sprak::tr(juce::String::fromUTF8("  ·  ")) + subtitle;
}

void AboutOverlay::paint(juce::Graphics& g)
{
    // Alpha 0xe6 of 0xff: the veil is nearly opaque, with the panel showing faintly through.
    g.fillAll(QarnColours::ground.withAlpha(static_cast<juce::uint8>(0xe6)));

    const auto boxes = layout(getWidth(), getHeight());
    const auto card = boxes.card.toFloat();
    g.setColour(QarnColours::panel);
    g.fillRoundedRectangle(card, 8.0f);
    g.setColour(QarnColours::sodium);
    // The half-pixel offset and the 679 x 519 size keep the 1.2 px border inside the card's 680 x
    // 520.
    g.drawRoundedRectangle(card.getX() + 0.5f, card.getY() + 0.5f, 679.0f, 519.0f, 8.0f, 1.2f);

    // Hazard tape along the top edge: stripes 10 wide every 20, leaning right.
    {
        juce::Graphics::ScopedSaveState state(g);
        const int x0 = boxes.card.getX();
        const int y0 = boxes.card.getY();
        // The clip is a 10 px strip inset one pixel at each side, which trims the stripes that
        // start before the card or run past its end.
        g.reduceClipRegion(x0 + 1, y0, 678, 10);
        const auto top = static_cast<float>(y0);
        // The first stripe starts 19 px left of the card so its top edge already covers the first
        // pixels; with the card at x 0 the stripes start at -19, 1, 21 and so on, up to 661.
        for (int s = x0 - 19; s < x0 + 679; s += 20)
        {
            const auto x = static_cast<float>(s);
            juce::Path stripe;
            // Each stripe is a parallelogram, its bottom from x to x+10 and its top from x+10 to
            // x+20, leaving 10 px of panel between stripes.
            stripe.startNewSubPath(x, top + 10.0f);
            stripe.lineTo(x + 10.0f, top);
            stripe.lineTo(x + 20.0f, top);
            stripe.lineTo(x + 10.0f, top + 10.0f);
            stripe.closeSubPath();
            g.fillPath(stripe);
        }
    }

    // Still in sodium: the save state above restored the colour that was set for the border.
    g.setFont(juce::Font(juce::FontOptions(46.0f, juce::Font::bold).withHorizontalScale(0.8f)));
    g.drawText(sprak::tr("BRUSKETORPET"), boxes.heading, juce::Justification::centredLeft);

    g.setColour(QarnColours::muted);
    g.setFont(font(10.5f, false));
    g.drawText(sprak::tr("QUELLBRINK AUDIO"), boxes.maker, juce::Justification::centredLeft);

    g.setColour(QarnColours::text);
    g.setFont(font(24.0f, true));
    g.drawText(omText(sprak::kOmRubrik), boxes.headline, juce::Justification::centredLeft);

    // The layout's height capped at storyMaxHeight, plus 4 px; a layout 250.6 high gets a 254 px
    // box, one 400 high gets 322.
    const int storyHeight = juce::jmin(static_cast<int>(storyText.getHeight()), storyMaxHeight) + 4;
    storyText.draw(g, boxes.story.withHeight(storyHeight).toFloat());

    g.setColour(QarnColours::muted);
    g.setFont(font(10.5f, false));
    // The footer's left and right texts share one box, told apart only by their justification.
    g.drawText(footerText(), boxes.footer, juce::Justification::centredLeft);
    g.drawText(sprak::tr(juce::String::fromUTF8("Klicka för att stänga")), boxes.footer,
               juce::Justification::centredRight);
}
