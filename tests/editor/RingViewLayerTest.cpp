// The layers under the rings are kept between frames: drawn again when what they show changes, and only
// then. A view given its backdrop paints every pixel itself, as the see-through view does over that colour.
#include "EditorTestSupport.h"
#include "GuiTestBench.h"
#include "QarnColours.h"
#include "RingView.h"

#include <gtest/gtest.h>

#include <functional>

using zkui::RingView;

namespace
{
struct LayerFixture : testing::Test
{
    ZelkorProcessor processor;
    RingView view{processor};

    LayerFixture()
    {
        view.setSize(552, 552);
        view.setBackdrop(QarnColours::panel);
        processor.engine.isPlaying.store(true);
    }

    void set(const juce::String& id, float value) { testing_zk::setPlain(processor, id, value); }
    juce::Image paint() { return zktest::paintComponent(view); }
};

using RingViewLayer = LayerFixture;
} // namespace

TEST_F(RingViewLayer, DrawnAgainOnlyWhenWhatItShowsChanges)
{
    const struct
    {
        const char* what;
        std::function<void(LayerFixture&)> change;
        bool drawnAgain;
    } cases[] = {
        {"nothing changes", [](LayerFixture&) {}, false},
        {"the transport moves on", [](LayerFixture& f) { f.processor.engine.beatPosition.store(7.25); },
         false},
        {"a flash and sparks",
         [](LayerFixture& f)
         {
             f.view.flash[0] = 1.0f;
             f.view.sparks.push_back({100.0f, 100.0f, 0.0f, 0.0f, 0.8f, 0.1f});
         },
         false},
        {"an inner ring's steps and hits",
         [](LayerFixture& f)
         {
             f.set(zk::rid(2, "steg"), 9);
             f.set(zk::rid(2, "slag"), 4);
         },
         false},
        {"an inner ring selected", [](LayerFixture& f) { f.view.selectedRing = 2; }, false},
        {"an inner ring switched off", [](LayerFixture& f) { f.set(zk::rid(3, "on"), 0); }, false},
        {"GLÖD", [](LayerFixture& f) { f.set("glod", 0.9f); }, true},
        {"the view's size", [](LayerFixture& f) { f.view.setSize(400, 552); }, true},
        {"the outer ring selected", [](LayerFixture& f) { f.view.selectedRing = 0; }, true},
        {"the outer ring switched off", [](LayerFixture& f) { f.set(zk::rid(0, "on"), 0); }, true},
        {"the backdrop", [](LayerFixture& f) { f.view.setBackdrop(QarnColours::raised); }, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        view.selectedRing = 1;
        set(zk::rid(0, "on"), 1);
        paint();
        const int before = view.staticLayerBuilds();
        c.change(*this);
        paint();
        EXPECT_EQ(view.staticLayerBuilds() - before, c.drawnAgain ? 1 : 0);
        paint();
        EXPECT_EQ(view.staticLayerBuilds() - before, c.drawnAgain ? 1 : 0) << "a second frame draws it again";
    }
}

// The kept layer shows the new values, not the old: GLÖD brightens the disc at the centre, and the outer
// ring's outline dims to half its alpha when the ring goes off.
TEST_F(RingViewLayer, ShowsTheValuesItWasDrawnAgainFor)
{
    // Four rings at 16 steps, no hits: nothing but the layer and the badge lies on these two points.
    for (int r = 0; r < 4; ++r)
    {
        set(zk::rid(r, "steg"), 16);
        set(zk::rid(r, "slag"), 0);
    }
    view.selectedRing = 1;
    const juce::Point<int> glowPoint{276 + 130, 276}; // between rings 3 and 2, off every outline
    const juce::Point<int> outlinePoint{276, 26};     // the outer ring at twelve o'clock

    set("glod", 0.0f);
    set(zk::rid(0, "on"), 1);
    const auto dim = paint();
    set("glod", 1.0f);
    set(zk::rid(0, "on"), 0);
    const auto bright = paint();

    RingView seeThrough{processor};
    seeThrough.setSize(552, 552);
    seeThrough.selectedRing = 1;
    const auto expected = zktest::paintComponent(seeThrough, QarnColours::panel);

    EXPECT_GT(bright.getPixelAt(glowPoint.x, glowPoint.y).getBrightness(),
              dim.getPixelAt(glowPoint.x, glowPoint.y).getBrightness());
    for (const auto p : {glowPoint, outlinePoint})
    {
        SCOPED_TRACE(p.toString());
        EXPECT_EQ(testing_zk::pixel(bright, p.x, p.y), testing_zk::pixel(expected, p.x, p.y));
    }
    EXPECT_NE(testing_zk::pixel(bright, outlinePoint.x, outlinePoint.y),
              testing_zk::pixel(dim, outlinePoint.x, outlinePoint.y));
}

// With its backdrop the view is opaque and covers its bounds: the corners, where nothing else is drawn, are
// the backdrop's colour, and points on the glow, an outline, a dot and the badge read as the see-through view
// painted over the same colour.
TEST_F(RingViewLayer, OpaqueAndTheSameAsSeeThroughOverItsBackdrop)
{
    for (int r = 0; r < 4; ++r)
    {
        set(zk::rid(r, "on"), 1);
        set(zk::rid(r, "steg"), 16);
        set(zk::rid(r, "slag"), 4);
        set(zk::rid(r, "vrid"), 0);
    }
    set("glod", 0.6f);
    processor.engine.beatPosition.store(1.0);
    view.selectedRing = 0;
    view.flash[1] = 0.5f;

    RingView seeThrough{processor};
    seeThrough.setSize(552, 552);
    seeThrough.selectedRing = 0;
    seeThrough.flash[1] = 0.5f;

    EXPECT_TRUE(view.isOpaque());
    EXPECT_FALSE(seeThrough.isOpaque());
    const auto own = paint();
    const auto over = zktest::paintComponent(seeThrough, QarnColours::panel);
    const auto transparent = zktest::paintComponent(seeThrough);

    for (const auto p : {juce::Point<int>{0, 0}, {551, 0}, {0, 551}, {551, 551}})
        EXPECT_EQ(testing_zk::pixel(own, p.x, p.y), testing_zk::hex(QarnColours::panel));
    EXPECT_EQ(transparent.getPixelAt(0, 0).getAlpha(), 0) << "the see-through view leaves its corners alone";

    const struct
    {
        const char* what;
        juce::Point<int> p;
    } points[] = {
        {"glow", {276 + 120, 276 + 10}},
        {"outer outline", {276, 26}},
        {"dot of ring 2 at step 0", {276, 276 - 197}},
        {"badge", {276, 276 + 30}},
        {"centre", {276, 276}},
    };
    for (const auto& point : points)
    {
        SCOPED_TRACE(point.what);
        EXPECT_EQ(testing_zk::pixel(own, point.p.x, point.p.y),
                  testing_zk::pixel(over, point.p.x, point.p.y));
    }
}

// Only a solid colour can stand in for the panel behind: any other leaves the view see-through, its corners
// untouched, as a view never given a backdrop.
TEST_F(RingViewLayer, OnlyASolidBackdropMakesTheViewOpaque)
{
    const struct
    {
        const char* what;
        juce::Colour backdrop;
        bool opaque;
    } cases[] = {
        {"the ring panel's colour", QarnColours::panel, true},
        {"half see-through", QarnColours::panel.withAlpha(static_cast<juce::uint8>(0x80)), false},
        {"transparent, after a solid one", juce::Colours::transparentBlack, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        view.setBackdrop(c.backdrop);
        EXPECT_EQ(view.isOpaque(), c.opaque);
        const auto corner = paint().getPixelAt(1, 1);
        if (c.opaque)
            EXPECT_EQ(testing_zk::hex(corner), testing_zk::hex(c.backdrop));
        else
            EXPECT_EQ(corner.getAlpha(), 0);
    }
}
