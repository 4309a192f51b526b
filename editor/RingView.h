#pragma once

#include "ZelkorProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zkui
{

// One flying spark of the ring view: position in view pixels, velocity in pixels per second (y grows
// downwards), how long it lives and how long it has lived, in seconds.
struct SparkParticle
{
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    float life = 0.0f;
    float age = 0.0f;
};

// The heat ramp from dull ember through sodium and amber to white-hot, for x in 0..1 (clamped).
juce::Colour heatColour(float x);

// Where the rings lie in a view of w x h pixels: ring 0 (smith 1) outermost.
struct RingGeometry
{
    juce::Point<float> centre;
    float base = 0.0f; // the outer ring's radius

    static RingGeometry of(int width, int height);
    float radius(int ring) const;
};

// The ring nearest to a distance from the centre, and how far off it that distance lies; a tie goes to
// the outer ring.
struct NearestRing
{
    int ring = 0;
    float gap = 0.0f;
};
NearestRing nearestRing(const RingGeometry& geometry, float distance);

// The ring a press or the wheel at p catches, or -1 when it lies in no ring's catch zone.
int ringAt(const RingGeometry& geometry, juce::Point<float> p);

// Where p lies around the centre as a fraction of a turn: 0 at twelve o'clock, growing clockwise, in [0, 1).
double turnFraction(const RingGeometry& geometry, juce::Point<float> p);

// The step the display shows on one ring at a published beat position, by the engine's own clock.
struct DisplayStep
{
    long long cycle = 0;
    long long lapStart = 0; // step number of the lap's first step, counted from the cycle's origin
    int index = 0;          // position within the lap, 0 .. steps - 1
};
DisplayStep displayStep(double beatPosition, int ettanBars, int takt, int steps, bool doubleSpeed);

// A drag around a ring turns it by whole steps: the part of a turn moved since the press (taken the short
// way round), times the ring's step count, rounded and added to the rotation at the press. A result outside
// the parameter's 0..15 is brought back by whole laps of the ring, so the ring shows the turn it was given.
int draggedRotation(int startRotation, double turned, int steps);

// The centre badge's texts. None goes through the translator except the mode label, which paint translates.
juce::String keyLine(int grund, int keyTranspose, int skala);
juce::String tempoLine(double bpm);

struct CycleLine
{
    juce::String text; // empty when the forge has no cycle
    juce::Colour colour;
};
CycleLine cycleLine(double beatPosition, int ettanBars);

// The active performance key's name, else HÄRDAD while HÄRDA is on, else empty (no badge).
juce::String modeLabel(int controlKey, bool harda);

// The hint under the rings, in Swedish; empty while the transport plays.
juce::String transportHint(bool isPlaying);

// The four turning rings with their figures, step dots, sparks and centre badge. A press on a ring selects
// its smith; dragging around it turns the ring, the wheel adds or removes hits. It otherwise only reads:
// the parameters, one patch snapshot per paint and the engine's published values.
class RingView : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int maxSparks = 400;

    explicit RingView(ZelkorProcessor& processor);
    ~RingView() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;

    // The solid colour of the surface the view lies on. Once given, the view lays it down itself and is
    // opaque, so the panel behind it is not painted again on every frame.
    void setBackdrop(juce::Colour colour);

    // How often the layers under the rings have been drawn afresh; they are kept between frames and drawn
    // again only when what they show changes.
    int staticLayerBuilds() const { return layerBuilds; }

    // The centre of step `step` on ring `ring`, step 0 at twelve o'clock and the steps running clockwise.
    juce::Point<float> stepPoint(int ring, int step) const;

    // The wheel's gesture stays open while the wheel turns; a timer ends it once the wheel has rested a
    // moment.
    void finishWheelGesture();
    bool wheelGestureOpen() const { return wheelParameter != nullptr; }
    bool wheelReleaseArmed() const { return wheelRelease.isTimerRunning(); }

    std::function<void(int)> onSelect;
    int selectedRing = 0;
    ZelkorProcessor& processor;

    // The animation state, written by the panel's tick (see AnimationTick.h) and drawn here; currentStep
    // is written by every paint.
    int seenHitCount[4] = {0, 0, 0, 0};
    int currentStep[4] = {0, 0, 0, 0};
    float flash[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<SparkParticle> sparks;

    int dragRing = -1;
    int dragStartRotation = 0;
    double dragStartAngle = 0.0;

private:
    int stepCount(int ring) const;
    RingGeometry geometry() const;
    void paintStaticLayer(juce::Graphics& g, const RingGeometry& geo, float glod, bool outerRingOn);
    static void paintOutline(juce::Graphics& g, const RingGeometry& geo, int ring, bool selected, bool on);
    void paintRing(juce::Graphics& g, const RingGeometry& geo, const zk::SeqPatch& patch, int ring,
                   double beat, bool doubleSpeed, bool outlineDrawn);
    void paintBadge(juce::Graphics& g, juce::Point<float> c, const zk::SeqPatch& patch, double beat);
    void endDragGesture();
    void endWheelGesture();
    static void setWhole(juce::RangedAudioParameter& parameter, int value);

    const std::atomic<float>* stegRaw[4] = {};
    const std::atomic<float>* slagRaw[4] = {};
    const std::atomic<float>* vridRaw[4] = {};
    const std::atomic<float>* glodRaw = nullptr;

    // What the layer image was drawn for; a paint that finds anything else draws it again.
    struct StaticLayerKey
    {
        int width = -1, height = -1;
        float scale = 0.0f;
        float glod = 0.0f;
        juce::Colour backdrop;
        bool outerSelected = false;
        bool outerOn = false;
        bool operator==(const StaticLayerKey& other) const;
    };

    juce::Colour backdrop; // transparent: the view is see-through and the panel shows under it
    juce::Image staticLayer;
    StaticLayerKey staticKey;
    int layerBuilds = 0;

    juce::RangedAudioParameter* dragParameter = nullptr;
    juce::RangedAudioParameter* wheelParameter = nullptr;
    float smoothWheel = 0.0f;
    juce::TimedCallback wheelRelease{[this] { finishWheelGesture(); }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RingView)
};

} // namespace zkui
