#include "editor/SylvaretEditor.h"
#include "processor/ParameterIds.h"
#include "processor/SylvaretProcessor.h"
#include "tests/editor/RepaintRecorder.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

// The editor as a user sees it while audio plays: the main page with eight bands and the
// resonance overlay, the analyser rings fed with noise, at the design size and at twice it.
// A full frame paints the whole window; a frame tick is one display frame's work (analysis,
// readouts) plus painting what that frame asked to repaint; the analysis alone is the display's
// own tick without any painting. Needs a display (xvfb-run works).

namespace
{
constexpr double frameSeconds = 1.0 / 60.0;
constexpr int samplesPerFrame = 800; // 48 kHz at 60 frames per second

// The editor reads and writes the user's settings folder: keep the benchmark out of the real one.
void useScratchHome()
{
    static const auto home = []
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("sylvaret-bench-home", "", false);
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        return folder;
    }();
    juce::ignoreUnused (home);
}

void setPlain (SylvaretProcessor& p, const juce::String& id, float plainValue)
{
    if (auto* param = p.parameters.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

struct EditorRig
{
    explicit EditorRig (int width)
    {
        processor.prepareToPlay (48000.0, 512);

        struct Band
        {
            int type;
            float freq, gain, q;
        };

        static constexpr Band bands[] = {{3, 35.0f, 0.0f, 0.7f}, {1, 110.0f, 3.0f, 0.7f}, {0, 320.0f, -4.0f, 1.4f}, {0, 800.0f, 2.5f, 2.0f}, {0, 2200.0f, -3.0f, 3.0f}, {0, 4500.0f, 4.0f, 1.0f}, {2, 9000.0f, 2.0f, 0.7f}, {4, 18000.0f, 0.0f, 0.7f}};

        for (int b = 0; b < 8; ++b)
        {
            setPlain (processor, bandParameterId (b, "kind"), (float)kindEq);
            setPlain (processor, bandParameterId (b, "type"), (float)bands[b].type);
            setPlain (processor, bandParameterId (b, "freq"), bands[b].freq);
            setPlain (processor, bandParameterId (b, "gain"), bands[b].gain);
            setPlain (processor, bandParameterId (b, "q"), bands[b].q);
            setPlain (processor, bandParameterId (b, "on"), 1.0f);
            processor.engine.bandGainDb[b] = bands[b].gain;
            processor.engine.bandMotion[b] = 1.0f;
        }

        setPlain (processor, "resoOn", 1.0f);

        for (int k = 0; k < numResonanceBands; ++k)
        {
            const auto x = (float)k / (float)numResonanceBands;
            processor.engine.resonanceCut[k] = 3.0f * std::exp (-std::pow ((x - 0.62f) * 18.0f, 2.0f));
            processor.engine.resonanceSuppressor.liftDisplay[k] = 1.5f * std::exp (-std::pow ((x - 0.3f) * 14.0f, 2.0f));
        }

        juce::Random random (7);

        for (auto& block : noise)
        {
            block.resize (samplesPerFrame);

            for (auto& s : block)
                s = 0.3f * (2.0f * random.nextFloat() - 1.0f);
        }

        editor = std::make_unique<SylvaretEditor> (processor);
        editor->setSize (width, width * SylvaretEditor::designHeight / SylvaretEditor::designWidth);
        editor->mainView.setTab (0);

        // Hidden components drop their repaints; a window shows its editor.
        editor->setVisible (true);
        recorder = &editor_testing::RepaintRecorder::attachTo (*editor);
        image = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);

        // Fill the rings and let the analyser curves settle before measuring.
        for (int i = 0; i < 40; ++i)
        {
            feed();
            editor->mainView.tick (frameSeconds);
        }

        paintFullFrame();
        recorder->clear();
    }

    ~EditorRig()
    {
        editor.reset();
        processor.releaseResources();
    }

    // One frame of audio: what the processor's callback leaves in the rings and the meters.
    void feed()
    {
        const auto& block = noise[(size_t)frame++ % noise.size()];
        processor.preFifo.push (block.data(), samplesPerFrame);
        processor.postFifo.push (block.data(), samplesPerFrame);
        processor.inputPeak = 0.3f + 0.01f * (float)(frame % 7);
        processor.outputPeak = 0.28f + 0.01f * (float)(frame % 5);
    }

    void paintFullFrame()
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }

    SylvaretProcessor processor;
    std::unique_ptr<SylvaretEditor> editor;
    editor_testing::RepaintRecorder* recorder = nullptr;
    juce::Image image;
    std::array<std::vector<float>, 16> noise;
    int frame = 0;
};

std::unique_ptr<EditorRig> makeRig (benchmark::State& state)
{
    // Left alive to the end: the process exits without shutting JUCE's GUI down.
    static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (gui);
    useScratchHome();
    return std::make_unique<EditorRig> ((int)state.range (0));
}

double msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// Frames are judged by their spread, not only their mean: a display stutters on its slow ones.
void reportSpread (benchmark::State& state, std::vector<double> frameMs)
{
    if (frameMs.empty())
        return;

    std::sort (frameMs.begin(), frameMs.end());
    const auto at = [&frameMs] (double q)
    { return frameMs[std::min (frameMs.size() - 1, (size_t)(q * (double)frameMs.size()))]; };

    state.counters["min_ms"] = frameMs.front();
    state.counters["median_ms"] = at (0.5);
    state.counters["p99_ms"] = at (0.99);
}
} // namespace

// (a) The whole window painted once.
static void BM_EditorFullFrame (benchmark::State& state)
{
    auto rig = makeRig (state);

    std::vector<double> frameMs;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        rig->paintFullFrame();
        frameMs.push_back (msSince (start));
        benchmark::ClobberMemory();
    }

    reportSpread (state, std::move (frameMs));

    state.SetLabel ((juce::String (rig->editor->getWidth()) + " x " + juce::String (rig->editor->getHeight())).toStdString());
}
BENCHMARK (BM_EditorFullFrame)->Arg (1180)->Arg (2360)->Unit (benchmark::kMillisecond)->MinTime (2.0);

// (b) One steady frame: the main view's tick (analysis, reference update and readouts at their
// own rates) and the painting of the region it asked to repaint. The counters split the two and
// give the share of the window repainted.
static void BM_EditorFrameTick (benchmark::State& state)
{
    auto rig = makeRig (state);
    double tickMs = 0.0, paintMs = 0.0, area = 0.0;
    std::vector<double> frameMs;
    const auto windowArea = (double)rig->editor->getWidth() * (double)rig->editor->getHeight();

    for (auto _ : state)
    {
        rig->feed();

        const auto start = std::chrono::steady_clock::now();
        rig->editor->mainView.tick (frameSeconds);
        const auto work = msSince (start);
        tickMs += work;

        for (const auto& r : rig->recorder->region())
            area += (double)r.getWidth() * (double)r.getHeight();

        const auto painted = std::chrono::steady_clock::now();
        rig->recorder->paintRequested (rig->image);
        const auto paint = msSince (painted);
        paintMs += paint;
        frameMs.push_back (work + paint);
        benchmark::ClobberMemory();
    }

    reportSpread (state, std::move (frameMs));

    const auto n = (double)state.iterations();
    state.counters["tick_ms"] = tickMs / n;
    state.counters["paint_ms"] = paintMs / n;
    state.counters["paint_per_tick"] = tickMs > 0.0 ? paintMs / tickMs : 0.0;
    state.counters["repainted"] = area / (n * windowArea);
}
BENCHMARK (BM_EditorFrameTick)->Arg (1180)->Arg (2360)->Unit (benchmark::kMillisecond)->MinTime (2.0);

// (c) The display's analysis alone: its tick with the repaint request thrown away.
static void BM_EditorAnalysis (benchmark::State& state)
{
    auto rig = makeRig (state);

    for (auto _ : state)
    {
        rig->feed();
        rig->editor->mainView.spectrum.tick (frameSeconds);
        rig->recorder->clear();
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_EditorAnalysis)->Arg (1180)->Arg (2360)->Unit (benchmark::kMillisecond)->MinTime (2.0);
