/*
 * Draws the four smiths' rings as concentric circles of step dots, with a cached glow disc, a
 * figure joining the played hits, sparks and a central badge, and turns the mouse into parameter
 * changes. A press on a ring selects it, dragging around turns its "vrid" rotation, and the wheel
 * changes its "slag" hits. Each paint reads a patch snapshot and the engine's atomics; the raw
 * parameter pointers are looked up once in the constructor. Drag and wheel each keep at most one
 * host gesture open, and a press, a release, finishWheelGesture and the destructor close them. The
 * free functions hold the geometry, step clock and label arithmetic without touching the view.
 */
#include "RingView.h"

#include "NameTables.h"
#include "Pattern.h"
#include "QarnColours.h"
#include "Sprak.h"
#include "Tables.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace zkui
{
namespace
{
// Radii as fractions of RingGeometry::base, outer ring 0 first; rings are 0.21 of base apart.
constexpr double ringRadius[4] = {1.0, 0.79, 0.58, 0.37};
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
// A wheel without notches (a trackpad) turns this much wheel travel into one hit.
constexpr float smoothWheelPerHit = 0.2f;
// Each wheel event restarts wheelRelease with this delay.
constexpr int wheelReleaseMs = 300;

// The top of the rotation parameter's range, as the layout declares it.
constexpr int maxRotation = []
{
    // The lambda runs at compile time, scanning the ring parameter specs for "vrid"; 0 if no such
    // key is listed.
    for (const auto& spec : zk::ringParams)
        if (std::string_view(spec.key) == "vrid") return static_cast<int>(spec.end);
    return 0;
}();

juce::Colour withAlphaFraction(juce::Colour colour, float alpha)
{
    // Callers compute alphas such as 0.12 * flash + 0.06 that can leave 0..1, so they are clamped
    // here.
    return colour.withAlpha(std::clamp(alpha, 0.0f, 1.0f));
}

juce::Font bold(float height)
{
    return juce::Font(juce::FontOptions(height, juce::Font::bold));
}

juce::Font plain(float height)
{
    return juce::Font(juce::FontOptions(height, juce::Font::plain));
}

juce::Rectangle<float> circle(juce::Point<float> centre, float diameter)
{
    return {centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter};
}

// Dots and sparks are a few pixels wide: clipped to their own bounds first, the renderer sizes its work to
// the dot instead of sweeping every row of the view for each one. What is drawn stays the same.
void fillDot(juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    const auto area = circle(centre, diameter);
    juce::Graphics::ScopedSaveState state{g};
    g.reduceClipRegion(area.getSmallestIntegerContainer());
    g.fillEllipse(area);
}

void outlineDot(juce::Graphics& g, juce::Point<float> centre, float diameter, float thickness)
{
    const auto area = circle(centre, diameter);
    juce::Graphics::ScopedSaveState state{g};
    // The stroke reaches beyond the ellipse by half its thickness, so the clip grows by the
    // thickness to keep all of it.
    g.reduceClipRegion(area.expanded(thickness).getSmallestIntegerContainer());
    g.drawEllipse(area, thickness);
}

long long floorToLong(double x)
{
    return static_cast<long long>(std::floor(x));
}

long long positiveModulo(long long a, long long n)
{
    // C++ % keeps the sign of a, so -3 % 16 is -3; adding n turns it into 13.
    const long long m = a % n;
    return m < 0 ? m + n : m;
}

int wholeValue(const std::atomic<float>* raw)
{
    // Parameters hold floats; rounding to nearest makes 3.9999 count as 4 rather than 3.
    return static_cast<int>(std::lround(raw->load(std::memory_order_relaxed)));
}
} // namespace

juce::Colour heatColour(float x)
{
    const juce::Colour ramp[5] = {juce::Colour(0xff4a2620), QarnColours::sodiumDk, QarnColours::sodium,
                                  QarnColours::cold, QarnColours::concrete};
    // t runs 0..4 across the five colours; j is capped at 3 so x = 1 gives the full last colour. x
    // = 0.6 gives t = 2.4, j = 2, 40% of the way from sodium to cold.
    const float t = 4.0f * std::clamp(x, 0.0f, 1.0f);
    const int j = std::min(static_cast<int>(std::floor(t)), 3);
    return ramp[j].interpolatedWith(ramp[j + 1], t - static_cast<float>(j));
}

RingGeometry RingGeometry::of(int width, int height)
{
    // base is half the shorter side less a 26 pixel margin: a 400 by 300 view has centre (200,
    // 150) and base 124.
    return {{static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f},
            static_cast<float>(std::min(width, height)) * 0.5f - 26.0f};
}

float RingGeometry::radius(int ring) const
{
    return static_cast<float>(base * ringRadius[std::clamp(ring, 0, 3)]);
}

NearestRing nearestRing(const RingGeometry& geometry, float distance)
{
    // Only a strictly smaller gap replaces the best, so a tie keeps the outer ring.
    NearestRing best{0, std::abs(distance - geometry.radius(0))};
    for (int i = 1; i < 4; ++i)
    {
        const float gap = std::abs(distance - geometry.radius(i));
        if (gap < best.gap) best = {i, gap};
    }
    return best;
}

int ringAt(const RingGeometry& geometry, juce::Point<float> p)
{
    const auto best = nearestRing(geometry, p.getDistanceFrom(geometry.centre));
    // A point counts as on a ring within 10% of base of its circle, 12.4 pixels when base is 124;
    // with rings 0.21 of base apart the windows never overlap.
    return best.gap < 0.1f * geometry.base ? best.ring : -1;
}

double turnFraction(const RingGeometry& geometry, juce::Point<float> p)
{
    const double angle = std::atan2(static_cast<double>(p.y - geometry.centre.y),
                                    static_cast<double>(p.x - geometry.centre.x));
    // atan2 is zero at three o'clock; adding a quarter turn puts zero at twelve, growing clockwise
    // since screen y points down, matching stepPoint.
    const double turn = (angle + juce::MathConstants<double>::halfPi) / twoPi;
    const double fraction = turn - std::floor(turn);
    // For a turn a hair below zero, turn - floor(turn) can round to exactly 1.0; that case is
    // folded back to 0 so the result stays in [0, 1).
    return fraction < 1.0 ? fraction : 0.0;
}

DisplayStep displayStep(double beatPosition, int ettanBars, int takt, int steps, bool doubleSpeed)
{
    // The small nudge lets a position a rounding error short of a step boundary count as that
    // step.
    const auto clock =
        zk::rings::clockAt(beatPosition + 1e-7, zk::rings::stepLength(takt, doubleSpeed), ettanBars);
    // steps is kept at least 1 so the modulo has no zero divisor. Step 21 of a 16-step ring gives
    // index 5 and lapStart 16.
    const long long index = positiveModulo(clock.step, std::max(steps, 1));
    return {clock.cycle, clock.step - index, static_cast<int>(index)};
}

int draggedRotation(int startRotation, double turned, int steps)
{
    const int n = std::max(steps, 1);
    // turned lies in (-1, 1); taking off the nearest whole turn maps it to [-0.5, 0.5], so
    // crossing twelve o'clock is a small move, not a full lap. From 0.95 to 0.05 turned is -0.9,
    // shortWay 0.1, and on 16 steps that is +2.
    const double shortWay = turned - std::round(turned);
    // Whole laps of n are then added or taken away to bring the value into 0..maxRotation, leaving
    // the same step in front.
    int rotation = startRotation + static_cast<int>(std::lround(shortWay * n));
    while (rotation < 0) rotation += n;
    while (rotation > maxRotation) rotation -= n;
    return rotation;
}

juce::String keyLine(int grund, int keyTranspose, int skala)
{
    // Pitch class 0..11: grund 9 with keyTranspose 5 gives 26, which is 2.
    const auto key = static_cast<int>(positiveModulo(grund + keyTranspose + 12, 12));
    // Only the first six letters of the scale name fit the badge.
    return zk::noteNames()[key] + " " + zk::scaleNames()[skala].substring(0, 6).toUpperCase();
}

juce::String tempoLine(double bpm)
{
    return juce::String(std::lround(bpm)) + " BPM";
}

CycleLine cycleLine(double beatPosition, int ettanBars)
{
    // No cycle length means no line, and paintBadge skips it.
    if (ettanBars <= 0) return {};
    // Four beats to the bar. With ettanBars 4, beat 13 is bar 3, one bar left, "ETTAN NU"; beat 4
    // is bar 1, giving "ETTAN OM 3".
    const long long bar = floorToLong(beatPosition * 0.25 + 1e-9);
    const long long barsLeft = ettanBars - positiveModulo(bar, ettanBars);
    if (barsLeft == 1) return {"ETTAN NU", QarnColours::sodium};
    return {"ETTAN OM " + juce::String(barsLeft), QarnColours::muted};
}

juce::String modeLabel(int controlKey, bool harda)
{
    switch (controlKey)
    {
        case zk::Engine::keySlack:
            return juce::String::fromUTF8("SLÄCK");
        case zk::Engine::keyStorm:
            return "STORM";
        case zk::Engine::keyAssjan:
            return juce::String::fromUTF8("ÄSSJAN");
        case zk::Engine::keyHardning:
            return juce::String::fromUTF8("HÄRDNING");
        default:
            // With no control key held the badge shows HÄRDAD only for a hardened patch, and an
            // empty label draws no badge.
            return harda ? juce::String::fromUTF8("HÄRDAD") : juce::String();
    }
}

juce::String transportHint(bool isPlaying)
{
    return isPlaying ? juce::String() : juce::String::fromUTF8("Starta transporten så börjar smederna slå");
}

RingView::RingView(ZelkorProcessor& p) : processor(p)
{
    sparks.reserve(maxSparks);
    for (int i = 0; i < 4; ++i)
    {
        // Pointers are cached once; paint and the mouse handlers load them relaxed each time they
        // need a value.
        stegRaw[i] = processor.apvts.getRawParameterValue(zk::rid(i, "steg"));
        slagRaw[i] = processor.apvts.getRawParameterValue(zk::rid(i, "slag"));
        vridRaw[i] = processor.apvts.getRawParameterValue(zk::rid(i, "vrid"));
    }
    glodRaw = processor.apvts.getRawParameterValue("glod");
    setTooltip(sprak::tr(juce::String::fromUTF8(
        "Klicka på en ring för att välja smed. Dra runt för att vrida, rulla för fler eller färre slag")));
}

RingView::~RingView()
{
    // A host must never be left inside a gesture the view can no longer end.
    endDragGesture();
    // The drag gesture is closed first, then the wheel's timer, leftover and gesture.
    finishWheelGesture();
}

RingGeometry RingView::geometry() const
{
    return RingGeometry::of(getWidth(), getHeight());
}

int RingView::stepCount(int ring) const
{
    // At least 1 so stepPoint never divides by zero.
    return std::max(wholeValue(stegRaw[std::clamp(ring, 0, 3)]), 1);
}

juce::Point<float> RingView::stepPoint(int ring, int step) const
{
    const auto geo = geometry();
    // Step 0 sits at twelve o'clock and steps go clockwise: step 2 of 8 lands at three o'clock.
    const double a =
        static_cast<double>(step) / stepCount(ring) * twoPi - juce::MathConstants<double>::halfPi;
    const double r = geo.radius(ring);
    return {geo.centre.x + static_cast<float>(r * std::cos(a)),
            geo.centre.y + static_cast<float>(r * std::sin(a))};
}

void RingView::setWhole(juce::RangedAudioParameter& parameter, int value)
{
    // The whole value is mapped into the parameter's 0..1 range and the host is told of the
    // change.
    parameter.setValueNotifyingHost(parameter.convertTo0to1(static_cast<float>(value)));
}

void RingView::mouseDown(const juce::MouseEvent& e)
{
    const auto geo = geometry();
    const int ring = ringAt(geo, e.position);
    dragStartAngle = turnFraction(geo, e.position);
    dragRing = ring;
    // The host sees one gesture at a time: a press ends whatever the wheel or an unfinished drag had open.
    endDragGesture();
    finishWheelGesture();
    if (ring < 0) return;

    selectedRing = ring;
    if (onSelect) onSelect(ring);
    // The rotation at the press is kept so the drag moves relative to it rather than jumping to
    // the pointer's angle.
    dragStartRotation = wholeValue(vridRaw[ring]);
    dragParameter = processor.apvts.getParameter(zk::rid(ring, "vrid"));
    // This gesture stays open until mouseUp, the next press or the destructor calls
    // endDragGesture.
    if (dragParameter != nullptr) dragParameter->beginChangeGesture();
}

void RingView::mouseDrag(const juce::MouseEvent& e)
{
    if (dragRing < 0 || dragParameter == nullptr) return;
    const double turned = turnFraction(geometry(), e.position) - dragStartAngle;
    const int rotation = draggedRotation(dragStartRotation, turned, stepCount(dragRing));
    // The parameter is written only when the whole value changes, sparing the host a stream of
    // repeats.
    if (rotation != wholeValue(vridRaw[dragRing])) setWhole(*dragParameter, rotation);
}

void RingView::mouseUp(const juce::MouseEvent&)
{
    endDragGesture();
    dragRing = -1;
}

void RingView::endDragGesture()
{
    if (dragParameter != nullptr) dragParameter->endChangeGesture();
    dragParameter = nullptr;
}

void RingView::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (dragParameter != nullptr) return; // the wheel rests while a ring is being turned

    // Like the framework's sliders: a mostly sideways wheel counts leftwards as up.
    float amount = std::abs(wheel.deltaX) > std::abs(wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    // A reversed wheel flips the direction so the gesture still feels the same to the user.
    if (wheel.isReversed) amount = -amount;
    if (juce::exactlyEqual(amount, 0.0f)) return;

    // A notched wheel moves one hit per event, whatever the size of its delta.
    int notches = amount > 0.0f ? 1 : -1;
    if (wheel.isSmooth)
    {
        smoothWheel += amount;
        // Smooth travel is summed and whole hits are taken out, truncating toward zero: 0.15 then
        // 0.15 gives one hit with 0.1 left over, and -0.25 gives -1 with -0.05 left.
        notches = static_cast<int>(smoothWheel / smoothWheelPerHit);
        smoothWheel -= static_cast<float>(notches) * smoothWheelPerHit;
    }

    if (notches == 0)
    {
        // Travel too small for a hit still keeps an open gesture alive.
        if (wheelGestureOpen()) wheelRelease.startTimer(wheelReleaseMs);
        return;
    }

    int ring = ringAt(geometry(), e.position);
    // Off any ring the wheel works on the selected ring.
    if (ring < 0) ring = std::clamp(selectedRing, 0, 3);
    auto* parameter = processor.apvts.getParameter(zk::rid(ring, "slag"));
    if (parameter == nullptr) return;
    // Moving to another ring's parameter closes the old gesture before opening the new one.
    if (parameter != wheelParameter)
    {
        endWheelGesture();
        wheelParameter = parameter;
        wheelParameter->beginChangeGesture();
    }
    wheelRelease.startTimer(wheelReleaseMs);

    const int steps = stepCount(ring);
    // The stored hits may exceed the steps; both ends are clamped, so with 8 steps and 8 hits
    // another notch up writes nothing.
    const int hits = std::clamp(wholeValue(slagRaw[ring]), 0, steps);
    const int wanted = std::clamp(hits + notches, 0, steps);
    if (wanted != hits) setWhole(*parameter, wanted);
}

void RingView::endWheelGesture()
{
    if (wheelParameter != nullptr) wheelParameter->endChangeGesture();
    wheelParameter = nullptr;
}

void RingView::finishWheelGesture()
{
    // Stops the release timer and drops leftover smooth travel, so the next wheel movement starts
    // from zero.
    wheelRelease.stopTimer();
    smoothWheel = 0.0f;
    endWheelGesture();
}

void RingView::setBackdrop(juce::Colour colour)
{
    // Only a solid colour can stand in for what lies behind; anything else leaves the view see-through.
    backdrop = colour.isOpaque() ? colour : juce::Colours::transparentBlack;
    setOpaque(backdrop.isOpaque());
    repaint();
}

bool RingView::StaticLayerKey::operator==(const StaticLayerKey& other) const
{
    // Floats are compared exactly: any change of GLÖD or pixel scale rebuilds the layer.
    return width == other.width && height == other.height && juce::exactlyEqual(scale, other.scale) &&
           juce::exactlyEqual(glod, other.glod) && backdrop == other.backdrop &&
           outerSelected == other.outerSelected && outerOn == other.outerOn;
}

void RingView::paint(juce::Graphics& g)
{
    const auto patch = processor.readPatch();
    const auto& engine = processor.engine;
    const double beat = engine.beatPosition.load(std::memory_order_relaxed);
    const bool doubleSpeed = engine.doubleSpeed.load(std::memory_order_relaxed);
    const float glod = glodRaw->load(std::memory_order_relaxed);
    const auto geo = geometry();

    // On an opaque view the layer brings the backdrop and the outer ring's outline with the glow.
    paintStaticLayer(g, geo, glod, patch.rings[0].on);

    // The outer ring skips its outline only when the opaque static layer already drew it.
    for (int i = 0; i < 4; ++i) paintRing(g, geo, patch, i, beat, doubleSpeed, i == 0 && isOpaque());

    for (const auto& s : sparks)
    {
        // u runs 0 to 1 over a spark's life: it fades from hot to dark and shrinks from 2.6 to
        // 1.04 pixels.
        const float u = s.age / s.life;
        const float v = 1.0f - u;
        g.setColour(withAlphaFraction(heatColour(v), v));
        fillDot(g, {s.x, s.y}, 2.6f * (1.0f - 0.6f * u));
    }

    paintBadge(g, geo.centre, patch, beat);

    const auto hint = transportHint(engine.isPlaying.load(std::memory_order_relaxed));
    if (hint.isNotEmpty())
    {
        // The hint's strip is at most 16 pixels tall, along the bottom edge.
        const float strip = std::min(static_cast<float>(getHeight()), 16.0f);
        g.setColour(QarnColours::muted);
        g.setFont(plain(10.5f));
        g.drawText(sprak::tr(hint),
                   juce::Rectangle<float>(0.0f, static_cast<float>(getHeight()) - strip,
                                          static_cast<float>(getWidth()), strip),
                   juce::Justification::centred, true);
    }
}

void RingView::paintStaticLayer(juce::Graphics& g, const RingGeometry& geo, float glod, bool outerRingOn)
{
    // The glow disc is a radial gradient, the dearest thing the view draws, and it only changes with GLÖD and
    // the view's size; so it is drawn once at the screen's pixel scale and laid down from there. On an opaque
    // view the backdrop and the outer ring's outline, which is drawn straight after the disc, come with it,
    // and the layer is laid down as a plain copy.
    const bool opaque = isOpaque();
    // On a screen at scale 2 the layer is built at twice the view's size so the glow stays sharp.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const StaticLayerKey key{juce::roundToInt(static_cast<float>(getWidth()) * scale),
                             juce::roundToInt(static_cast<float>(getHeight()) * scale),
                             scale,
                             glod,
                             backdrop,
                             opaque && selectedRing == 0,
                             opaque && outerRingOn};
    if (staticLayer.isNull() || !(key == staticKey))
    {
        // The glow image starts cleared to transparent so the gradient's fading edge blends with
        // what lies under it.
        juce::Image glow(juce::Image::ARGB, key.width, key.height, true, juce::SoftwareImageType());
        {
            juce::Graphics disc{glow};
            disc.addTransform(juce::AffineTransform::scale(scale));
            const auto c = geo.centre;
            const float R = geo.base;
            const auto colour = withAlphaFraction(heatColour(0.35f + 0.5f * glod), 0.16f + 0.14f * glod);
            // The gradient fades to transparent at 1.1 of base, inside the disc's radius of 1.15
            // base, so the disc's edge is invisible.
            disc.setGradientFill(juce::ColourGradient(colour, c, QarnColours::ground.withAlpha(0.0f),
                                                      {c.x + 1.1f * R, c.y}, true));
            disc.fillEllipse(circle(c, 2.3f * R));
        }
        if (opaque)
        {
            // Laid down in the order the frame would lay them, so every pixel comes out as it would.
            juce::Image layer(juce::Image::ARGB, key.width, key.height, false, juce::SoftwareImageType());
            {
                juce::Graphics lg{layer};
                lg.fillAll(backdrop);
                lg.drawImageAt(glow, 0, 0);
                lg.addTransform(juce::AffineTransform::scale(scale));
                paintOutline(lg, geo, 0, key.outerSelected, key.outerOn);
            }
            // The opaque layer carries no alpha, so it is stored as RGB and laid down as a plain
            // copy.
            staticLayer = layer.convertedToFormat(juce::Image::RGB);
        }
        else
        {
            staticLayer = glow;
        }
        staticKey = key;
        // Counts rebuilds of the layer.
        ++layerBuilds;
    }
    // At a scale that puts the view's edge inside a screen pixel, the layer stops short of that pixel; the
    // backdrop under it keeps the view opaque there.
    const bool wholePixels =
        juce::approximatelyEqual(static_cast<float>(key.width), static_cast<float>(getWidth()) * scale) &&
        juce::approximatelyEqual(static_cast<float>(key.height), static_cast<float>(getHeight()) * scale);
    if (opaque && !wholePixels) g.fillAll(backdrop);
    // Drawn at 1 / scale so each layer pixel meets one screen pixel.
    g.drawImageTransformed(staticLayer, juce::AffineTransform::scale(1.0f / scale));
}

void RingView::paintOutline(juce::Graphics& g, const RingGeometry& geo, int ring, bool selected, bool on)
{
    // The selected ring's outline is brighter and thicker; a ring that is off is drawn at half
    // alpha.
    const auto outline = selected ? QarnColours::line2.brighter(0.35f) : QarnColours::line2;
    g.setColour(withAlphaFraction(outline, on ? 1.0f : 0.5f));
    g.drawEllipse(circle(geo.centre, 2.0f * geo.radius(ring)), selected ? 1.6f : 1.0f);
}

void RingView::paintRing(juce::Graphics& g, const RingGeometry& geo, const zk::SeqPatch& patch, int i,
                         double beat, bool doubleSpeed, bool outlineDrawn)
{
    const auto& ring = patch.rings[i];
    const bool on = ring.on;
    const bool selected = i == selectedRing;
    const float f = flash[i];
    const auto lane = QarnColours::lane(i);

    if (!outlineDrawn) paintOutline(g, geo, i, selected, on);

    const auto clock = displayStep(beat, patch.ettanBars, ring.takt, ring.steg, doubleSpeed);
    // The ring's current position in its lap is recorded in currentStep for this ring.
    currentStep[i] = clock.index;

    // One answer per step serves the figure and the dots alike.
    zk::RingInfo infos[16];
    // At most 16 steps are drawn, the size of the fixed arrays.
    const int steps = std::clamp(ring.steg, 1, 16);
    juce::Point<float> points[16];
    for (int k = 0; k < steps; ++k)
    {
        // Each step is asked about by its absolute number in this lap, lapStart + k, with the
        // current cycle.
        infos[k] = zk::rings::info(i, clock.lapStart + k, clock.cycle, patch);
        points[k] = stepPoint(i, k);
    }

    juce::Path figure;
    int corners = 0;
    for (int k = 0; k < steps; ++k)
    {
        // The figure's corners are the steps that both hit and play, joined in step order.
        if (!(infos[k].hit && infos[k].play)) continue;
        if (corners++ == 0)
            figure.startNewSubPath(points[k]);
        else
            figure.lineTo(points[k]);
    }
    // Three corners make an area to fill; two make only a line, which is stroked but not filled.
    if (corners >= 3)
    {
        figure.closeSubPath();
        g.setColour(withAlphaFraction(lane, 0.12f * f + (on ? 0.06f : 0.02f)));
        g.fillPath(figure);
    }
    if (corners >= 2)
    {
        g.setColour(withAlphaFraction(lane, on ? 0.45f + 0.4f * f : 0.15f));
        g.strokePath(figure, juce::PathStrokeType(1.2f + 1.2f * f, juce::PathStrokeType::mitered,
                                                  juce::PathStrokeType::butt));
    }

    for (int k = 0; k < steps; ++k)
    {
        const auto& info = infos[k];
        const auto p = points[k];
        const bool current = on && k == clock.index;
        // The current dot swells with the ring's flash.
        const float diameter = current ? 9.0f + 5.0f * f : 9.0f;
        // Four kinds of dot: a played hit is filled, a silent hit is outlined, an empty current
        // step gets a small white dot, and any other step a faint one.
        if (info.hit && info.play && on)
        {
            if (current)
            {
                g.setColour(withAlphaFraction(heatColour(0.7f + 0.3f * f), 0.35f * f));
                // A glow 3.2 times the dot's size sits under the current hit, its alpha following
                // the flash.
                fillDot(g, p, 3.2f * diameter);
                g.setColour(heatColour(0.75f + 0.25f * f));
            }
            else
            {
                g.setColour(lane);
            }
            fillDot(g, p, diameter);
        }
        else if (info.hit)
        {
            g.setColour(lane.withAlpha(static_cast<juce::uint8>(on ? 0x99 : 0x40)));
            outlineDot(g, p, diameter, 1.2f);
        }
        else if (current)
        {
            g.setColour(QarnColours::text.withAlpha(static_cast<juce::uint8>(0xcc)));
            fillDot(g, p, 5.0f);
        }
        else
        {
            g.setColour(withAlphaFraction(QarnColours::line2.brighter(0.2f), on ? 1.0f : 0.4f));
            fillDot(g, p, 3.0f);
        }
    }
}

void RingView::paintBadge(juce::Graphics& g, juce::Point<float> c, const zk::SeqPatch& patch, double beat)
{
    const auto& engine = processor.engine;
    g.setColour(QarnColours::ground.withAlpha(static_cast<juce::uint8>(0xcc)));
    // A translucent plate of 138 by 84 pixels, centred, keeps the text readable over the rings.
    g.fillRoundedRectangle(c.x - 69.0f, c.y - 42.0f, 138.0f, 84.0f, 8.0f);

    g.setColour(QarnColours::text);
    g.setFont(bold(30.0f).withHorizontalScale(0.9f));
    g.drawText(keyLine(patch.grund, engine.keyTranspose.load(std::memory_order_relaxed), patch.skala),
               juce::Rectangle<float>(c.x - 75.0f, c.y - 46.0f, 150.0f, 52.0f),
               juce::Justification::centredBottom, true);

    g.setColour(QarnColours::muted);
    g.setFont(bold(10.5f));
    g.drawText(tempoLine(engine.tempoBpm.load(std::memory_order_relaxed)),
               juce::Rectangle<float>(c.x - 75.0f, c.y + 6.0f, 150.0f, 14.0f), juce::Justification::centred,
               true);

    const auto cycle = cycleLine(beat, patch.ettanBars);
    if (cycle.text.isNotEmpty())
    {
        g.setColour(cycle.colour);
        g.drawText(cycle.text, juce::Rectangle<float>(c.x - 75.0f, c.y + 22.0f, 150.0f, 14.0f),
                   juce::Justification::centred, true);
    }

    const auto label = modeLabel(engine.controlKey.load(std::memory_order_relaxed), patch.harda);
    if (label.isNotEmpty())
    {
        // The mode badge sits just above the plate's top edge.
        const juce::Rectangle<float> badge(c.x - 46.0f, c.y - 65.0f, 92.0f, 18.0f);
        g.setColour(QarnColours::sodium);
        g.fillRoundedRectangle(badge, 4.0f);
        g.setColour(QarnColours::ground);
        g.setFont(bold(11.0f));
        g.drawText(sprak::tr(label), badge, juce::Justification::centred, true);
    }
}

} // namespace zkui
