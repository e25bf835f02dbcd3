#include "bench/BenchHelpers.h"
#include "editor/SylvaretEditor.h"
#include "processor/ParameterIds.h"
#include "processor/SylvaretProcessor.h"
#include "tests/editor/RepaintRecorder.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <sys/resource.h>

// The editor as a user sees it while audio plays: the main page with eight bands and the
// resonance overlay, at the design size and at twice it, with noise or with music played through
// the processor in real time (one display frame's worth of samples per frame). Noise barely moves
// the smoothed traces; music moves them across much of the display every frame.
// A full frame paints the whole window; a frame tick is one display frame's work (analysis,
// readouts) plus painting what that frame asked to repaint; the analysis alone is the display's
// own tick without any painting. Needs a display (xvfb-run works).

namespace
{
constexpr double frameSeconds = 1.0 / 60.0;
constexpr int samplesPerFrame = 800; // 48 kHz at 60 frames per second

void setPlain (SylvaretProcessor& p, const juce::String& id, float plainValue)
{
    if (auto* param = p.parameters.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

enum class Signal
{
    noise,
    music
};

const char* signalName (Signal signal)
{
    return signal == Signal::music ? "music" : "noise";
}

struct EditorRig
{
    EditorRig (int width, Signal signalKind)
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

        // Eight seconds: the music's four chords twice over.
        constexpr int loopSamples = 8 * 48000;

        if (signalKind == Signal::music)
        {
            signal = makeMusic (loopSamples, 48000.0, 7);
        }
        else
        {
            signal.setSize (2, loopSamples);
            juce::Random random (7);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < loopSamples; ++i)
                    signal.setSample (ch, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
        }

        block.setSize (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), samplesPerFrame);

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

    // One frame of audio through the processor's callback, which fills the rings and the meters.
    void feed()
    {
        const auto start = (frame++ * samplesPerFrame) % (signal.getNumSamples() - samplesPerFrame + 1);
        block.clear();

        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, signal, ch, start, samplesPerFrame);

        processor.processBlock (block, midi);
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
    juce::AudioBuffer<float> signal, block;
    juce::MidiBuffer midi;
    int frame = 0;
};

std::unique_ptr<EditorRig> makeRig (benchmark::State& state)
{
    // Left alive to the end: the process exits without shutting JUCE's GUI down.
    static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (gui);
    usePrivateHome();
    const auto signalKind = (Signal)state.range (1);
    auto rig = std::make_unique<EditorRig> ((int)state.range (0), signalKind);
    state.SetLabel ((juce::String (rig->editor->getWidth()) + " x " + juce::String (rig->editor->getHeight()) + ", " + signalName (signalKind))
                        .toStdString());
    return rig;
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
}
BENCHMARK (BM_EditorFullFrame)->ArgsProduct ({{1180, 2360}, {(int)Signal::noise, (int)Signal::music}})->Unit (benchmark::kMillisecond)->MinTime (2.0);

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
BENCHMARK (BM_EditorFrameTick)->ArgsProduct ({{1180, 2360}, {(int)Signal::noise, (int)Signal::music}})->Unit (benchmark::kMillisecond)->MinTime (2.0);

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
BENCHMARK (BM_EditorAnalysis)->ArgsProduct ({{1180, 2360}, {(int)Signal::noise, (int)Signal::music}})->Unit (benchmark::kMillisecond)->MinTime (2.0);

namespace
{
// A transparent layer over the whole editor, painted whenever the window paints any part of it:
// the window's paint count without a hook in the editor.
struct PaintCounter final : public juce::Component
{
    PaintCounter()
    {
        setInterceptsMouseClicks (false, false);
        setOpaque (false);
    }

    void paint (juce::Graphics&) override { ++paints; }

    int paints = 0;
};

double cpuSeconds (int who)
{
    rusage usage{};
    getrusage (who, &usage);
    return (double)usage.ru_utime.tv_sec + (double)usage.ru_stime.tv_sec + 1.0e-6 * ((double)usage.ru_utime.tv_usec + (double)usage.ru_stime.tv_usec);
}

double threadCpuSeconds()
{
    return cpuSeconds (RUSAGE_THREAD);
}
double processCpuSeconds()
{
    return cpuSeconds (RUSAGE_SELF);
}
} // namespace

// (d) As a user runs it: the editor in a window on the display, its frames paced by the display's
// blanks, the signal played through the processor from an audio thread in real time (512-sample
// blocks at 48 kHz), for ten seconds. Reports the message thread's share of a core, the frames
// painted per second, the message thread's CPU per painted frame and the whole process's, the
// audio thread's excepted. The window needs a screen larger than it:
// xvfb-run -s "-screen 0 2560x1600x24" for the 2x size.
static void BM_EditorLive (benchmark::State& state)
{
    auto rig = makeRig (state);
    auto& editor = *rig->editor;

    // The window collects the repaints now.
    editor.setCachedComponentImage (nullptr);
    rig->recorder = nullptr;

    PaintCounter counter;
    editor.addAndMakeVisible (counter);
    counter.setBounds (editor.getLocalBounds());
    editor.addToDesktop (0);
    editor.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    for (auto _ : state)
    {
        std::atomic<bool> running{true};
        double audioCpu = 0.0;

        std::thread audio (
            [&]
            {
                constexpr int blockSize = 512;
                juce::AudioBuffer<float> buffer (rig->block.getNumChannels(), blockSize);
                juce::MidiBuffer midi;
                auto next = std::chrono::steady_clock::now();
                int position = 0;

                while (running)
                {
                    buffer.clear();

                    for (int ch = 0; ch < 2; ++ch)
                        buffer.copyFrom (ch, 0, rig->signal, ch, position, blockSize);

                    rig->processor.processBlock (buffer, midi);
                    position = (position + blockSize) % (rig->signal.getNumSamples() - blockSize);
                    next += std::chrono::microseconds ((long long)(1.0e6 * blockSize / 48000.0));
                    std::this_thread::sleep_until (next);
                }

                audioCpu = threadCpuSeconds();
            });

        constexpr int seconds = 10;
        const auto paintsBefore = counter.paints;
        const auto cpuBefore = threadCpuSeconds();
        const auto processBefore = processCpuSeconds();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (seconds * 1000);
        const auto cpu = threadCpuSeconds() - cpuBefore;
        const auto paints = counter.paints - paintsBefore;
        running = false;
        audio.join();
        // The audio thread's whole run: it began just before the window and ends just after it.
        const auto processCpu = processCpuSeconds() - processBefore;

        state.counters["message_thread_share"] = cpu / seconds;
        state.counters["frames_per_second"] = (double)paints / seconds;
        state.counters["cpu_per_frame_ms"] = paints > 0 ? 1000.0 * cpu / paints : 0.0;
        // Work moved off the message thread (a timer thread, a renderer's threads) still costs.
        state.counters["process_cpu_per_frame_ms"] = paints > 0 ? 1000.0 * (processCpu - audioCpu) / paints : 0.0;
    }

    editor.removeFromDesktop();
}
BENCHMARK (BM_EditorLive)
    ->ArgsProduct ({{1180, 2360}, {(int)Signal::noise, (int)Signal::music}})
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
