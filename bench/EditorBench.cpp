// The editor's painting, framed as the 25 ms tick asks for it: each iteration paints one frame into a
// software image. The ring view repaints 40 times a second, so 2 ms a frame is 8 % of one core.
#include "QarnColours.h"
#include "RingView.h"
#include "ZelkorEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
void setPlain(ZelkorProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.apvts.getParameter(id);
    p->setValueNotifyingHost(p->convertTo0to1(value));
}

// Every flash lit and 400 sparks of every age strewn over a 552 x 552 view.
void lightUp(zkui::RingView& view)
{
    for (float& f : view.flash) f = 1.0f;
    for (int i = 0; i < zkui::RingView::maxSparks; ++i)
    {
        const float a = 0.37f * static_cast<float>(i);
        const float d = 40.0f + 0.6f * static_cast<float>(i);
        view.sparks.push_back({276.0f + d * std::cos(a), 276.0f + d * std::sin(a), 0.0f, 0.0f, 0.85f,
                               0.85f * static_cast<float>(i % 40) / 40.0f});
    }
}

// All four rings at 16 steps with figures of 5 to 11 corners, every flash lit, 400 sparks of every age
// strewn over the view, a performance key held and the transport playing mid-bar.
void ringViewPaint(benchmark::State& state, bool onItsBackdrop)
{
    ZelkorProcessor processor;
    const int hits[4] = {5, 7, 9, 11};
    for (int r = 0; r < 4; ++r)
    {
        setPlain(processor, zk::rid(r, "on"), 1.0f);
        setPlain(processor, zk::rid(r, "steg"), 16.0f);
        setPlain(processor, zk::rid(r, "slag"), static_cast<float>(hits[r]));
    }
    processor.engine.isPlaying.store(true);
    processor.engine.beatPosition.store(5.3);
    processor.engine.controlKey.store(zk::Engine::keyHardning);

    zkui::RingView view{processor};
    view.setSize(552, 552);
    // As the panel has it: the view lays the panel's colour down itself and keeps its lower layers.
    if (onItsBackdrop) view.setBackdrop(QarnColours::panel);
    lightUp(view);

    // The ring panel the view lies on. Painting over the same image again costs what painting over a fresh
    // one would: the renderer blends every pixel whatever it holds.
    juce::Image image{juce::Image::ARGB, 552, 552, true, juce::SoftwareImageType()};
    juce::Graphics{image}.fillAll(QarnColours::panel);
    for (auto _ : state)
    {
        juce::Graphics g{image};
        view.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelAt(276, 26));
    }
    state.SetLabel(onItsBackdrop ? "552 x 552 on its backdrop, 4 x 16 steps, flashes lit, 400 sparks"
                                 : "552 x 552, 4 x 16 steps, flashes lit, 400 sparks");
}

// The whole window at preset 0 as the host shows it, the transport playing mid-bar and the timer stopped,
// so only the benchmark paints.
struct Window
{
    Window()
    {
        processor.engine.isPlaying.store(true);
        processor.engine.beatPosition.store(5.3);
        editor.panel->stopTimer();
    }

    // Paints the editor, or the part of it within `area`, into the image.
    void paint(juce::Rectangle<int> area)
    {
        juce::Graphics g{image};
        g.reduceClipRegion(area);
        editor.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelAt(area.getCentreX(), area.getCentreY()));
    }

    ZelkorProcessor processor;
    ZelkorEditor editor{processor};
    juce::Image image{juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true,
                      juce::SoftwareImageType()};
};

// Every child and the language button, the rings at their busiest as above. Target 8 ms a frame.
void editorFramePaint(benchmark::State& state)
{
    Window window;
    lightUp(window.editor.panel->ringView);
    for (auto _ : state) window.paint(window.editor.getLocalBounds());
    state.SetLabel("1180 x 800, preset 0, flashes lit, 400 sparks");
}

// What one tick of the panel's timer repaints: the ring view's area, through every component that covers it.
void editorTickPaint(benchmark::State& state)
{
    Window window;
    const auto area = window.editor.panel->ringView.getBounds();
    for (auto _ : state) window.paint(area);
    state.SetLabel("552 x 552 of the window, preset 0");
}

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::RegisterBenchmark("RingView/paint", ringViewPaint, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RingView/paintOnBackdrop", ringViewPaint, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Editor/frame", editorFramePaint)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Editor/tick", editorTickPaint)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
