/*
 * Turns the audio captured by the processor into analyser curves and draws them together with the
 * grid, the band responses, the resonance curve and the nodes. resized fixes the plot area and a
 * row of log-spaced frequencies, and curve arrays hold one value for each of those points. tick
 * then analyses the FIFOs, smooths the curves and hands the strips a description of the frame.
 * paint builds the frame's shapes once and lets the strips call paintFrame, which draws from back
 * to front. Band curves, stroked shapes and whole layers are cached, keyed by filter design,
 * signature or backdrop key, so whatever changes their look has to reach the matching key.
 */
#include "editor/SpectrumView.h"

#include "editor/EditorHelpers.h"
#include "editor/Look.h"
#include "editor/PathColumn.h"
#include "editor/RowBandFill.h"
#include "processor/ParameterIds.h"
#include "processor/SylvaretProcessor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui
{
namespace
{
    constexpr float minDisplayHz = 20.0f;
    // A ratio and not a count of decades: 20 Hz times 1000 is 20 kHz. The frequency mapping
    // divides by its logarithm.
    constexpr float displayDecades = 1000.0f; // 20 Hz .. 20 kHz
    constexpr float analyserTopDb = 6.0f;
    constexpr float analyserSpanDb = 102.0f; // +6 dB .. -96 dB
    // Lies below the -96 dB at the bottom of the plot, so a silent curve rests out of the visible
    // range.
    constexpr float curveFloorDb = -120.0f;

    const juce::Colour gridColour (0xff19202a);
    const juce::Colour labelColour (0xff5b667a);
    const juce::Colour resonanceColour (0xffa58cff);
    const juce::Colour liftColour (0xff93dc6c);
    const juce::Colour brightText (palette::brightText);
    const juce::Colour inputFillColour = juce::Colour (0xff3c4b60).withAlpha (0.55f);
} // namespace

// The gain of these types does not shape their curve: bandFilter passes 0 dB for them, and
// nodePosition takes the node's height from the filter's response instead.
bool SpectrumView::isCutType (int type)
{
    return type >= 3 && type <= 6; // Low Cut, High Cut, Notch, Band Pass
}

SpectrumView::SpectrumView (SylvaretProcessor& p, Look& l)
    : nodePanel (p, l)
    , motionPanel (p, l)
    , processor (p)
    , look (l)
    , analysisFrame ((size_t)analyser.size, 0.0f)
    , frameSignature (p)
{
    // Added without being made visible, so both cards stay hidden until something shows them.
    addChildComponent (nodePanel);
    addChildComponent (motionPanel);

    // cardBand is read when the button is pressed, so the callback acts on the band shown then and
    // needs no new set-up for each selection.
    nodePanel.onDelete = [this]
    { deleteBand (cardBand); };
    nodePanel.onClose = [this]
    { selectBand (-1); };
    motionPanel.onClose = [this]
    { selectBand (-1); };

    setWantsKeyboardFocus (false);
    // JUCE paints nothing behind an opaque component, so the backdrop has to cover the whole of
    // it, including the label row below the plot.
    setOpaque (true);
}

SpectrumView::~SpectrumView() = default;

//==============================================================================
float SpectrumView::param (int band, const char* suffix) const
{
    return bandValue (processor, band, suffix);
}

float SpectrumView::param (const char* id) const
{
    return processor.getParameterValue (id);
}

juce::var SpectrumView::stateProperty (const juce::Identifier& name, const juce::var& fallback) const
{
    return processor.parameters.state.getProperty (name, fallback);
}

// Equal frequency ratios take equal widths: 20 Hz is the left edge, 200 Hz lies a third across and
// 20 kHz is the right edge. The lower limit of 1 Hz keeps the logarithm finite at zero; the result
// itself is not limited to the plot.
float SpectrumView::frequencyToX (float hz) const
{
    return plotArea.getX() + plotArea.getWidth() * std::log (std::max (hz, 1.0f) / minDisplayHz) / std::log (displayDecades);
}

// Inverse of frequencyToX: half-way across gives 20 * sqrt(1000), about 632 Hz. The plot needs a
// width above zero.
float SpectrumView::xToFrequency (float x) const
{
    return minDisplayHz * std::pow (displayDecades, (x - plotArea.getX()) / plotArea.getWidth());
}

float SpectrumView::displayRange() const
{
    // Read for every point of every curve: a prepared name spares a string-pool lookup each time.
    static const juce::Identifier rangeProperty ("anaRange");
    static constexpr float ranges[] = {6.0f, 12.0f, 18.0f, 30.0f};
    // The state holds an index and not decibels. A missing property means index 1, the 12 dB
    // range, and the limit keeps a stray index inside the array.
    return ranges[juce::jlimit (0, 3, (int)stateProperty (rangeProperty, 1))];
}

// 0 dB lies in the middle and the full range takes 44 percent of the height either way. In a plot
// 500 high with the 12 dB range, +12 dB is 220 units above the centre, 30 below the top edge.
// yToGain is the inverse and has to change with it.
float SpectrumView::gainToY (float db) const
{
    return plotArea.getY() + plotArea.getHeight() / 2.0f - db / displayRange() * plotArea.getHeight() * 0.44f;
}

float SpectrumView::yToGain (float y) const
{
    return displayRange() * (plotArea.getY() + plotArea.getHeight() / 2.0f - y) / (plotArea.getHeight() * 0.44f);
}

// The analyser has its own fixed scale, independent of the gain range: +6 dB is the top edge and
// -96 dB the bottom one. In a plot 510 high each decibel takes 5 units, so 0 dB lies 30 below the
// top.
float SpectrumView::analyserDbToY (float db) const
{
    return plotArea.getY() + (analyserTopDb - db) * plotArea.getHeight() / analyserSpanDb;
}

//==============================================================================
int SpectrumView::bandKind (int band) const
{
    return (int)param (band, "kind");
}

bool SpectrumView::isBandBypassed (int band) const
{
    return param (band, "byp") > 0.5f;
}

// Such a band is drawn by bandCurve as a set of dips at multiples of its frequency and not as one
// filter at the frequency itself. Gains from -0.05 dB up do not count as a cut.
bool SpectrumView::isHarmonicCut (int band) const
{
    const auto kind = bandKind (band);
    return (kind == kindHarmonics || kind == kindSaturation) && param (band, "gain") < -0.05f;
}

bool SpectrumView::isBandShown (int band) const
{
    // The range check comes first because "no band" is passed around as -1, for instance as the
    // hovered band.
    if (band < 0 || band >= numBands || param (band, "on") < 0.5f)
        return false;

    if (mode == 8)
        return true;

    // Mode 8 has shown every active band above; here a page shows only bands of its own kind, and
    // mode 7 shows none.
    return mode >= 0 && mode <= 6 && bandKind (band) == mode;
}

// The engine's frequency is used only while the band tracks and a pitch has been found. Until then
// a tracking band stays at its stored frequency.
float SpectrumView::bandFrequency (int band, bool live) const
{
    if (live && (int)param (band, "track") != 0 && processor.engine.pitchHz.load() > 0.0f)
        return processor.engine.bandFreqHz[band].load();

    return param (band, "freq");
}

// The one place that turns a band's parameters into the filter that is drawn. The static variant
// uses the stored settings alone, the live one adds what the engine reports, and comparing both
// shows how far a band is being moved.
FilterDesign SpectrumView::bandFilter (int band, bool live) const
{
    const auto freq = bandFrequency (band, live);
    const auto gain = param (band, "gain");
    const auto q = param (band, "q");
    const auto storedType = (int)param (band, "type");
    const auto kind = bandKind (band);
    auto& engine = processor.engine;

    if (kind == kindEq)
    {
        auto eqGain = gain;

        // The engine's gain is taken only when dynamics, a target or motion can move it. Any other
        // EQ band is drawn from its parameter directly.
        if (live && (param (band, "dyn") != 0.0f || (int)param (band, "target") != 0 || param (band, "mot") > 0.0f))
            eqGain = engine.bandGainDb[band].load();

        // Follows the live gain on purpose, so that a cut type ends at 0 dB whichever source the
        // gain came from.
        if (isCutType (storedType))
            eqGain = 0.0f;

        return designFilter (storedType, freq, eqGain, q, (int)param (band, "slope"), processor.sampleRate.load());
    }

    // The other kinds know only types 1 and 2; whatever else is stored is drawn as type 0.
    const auto type = (storedType == 1 || storedType == 2) ? storedType : 0;
    auto kindGain = gain;

    if (live)
        kindGain = kind == kindTransient ? engine.bandGainDb[band].load() : engine.bandMotion[band].load() * gain;

    return designFilter (type, freq, kindGain, q > 0.3f ? q : 0.3f, 3, processor.sampleRate.load());
}

void SpectrumView::updateWarpedFrequencies()
{
    // Computes tan(pi * f / fs) once per display point, the frequency warping of the bilinear
    // transform, so the curves need no tangent per band and point.
    const auto fs = processor.sampleRate.load();

    if (fs == warpedSampleRate && (int)warpedFrequencies.size() == numPoints)
        return;

    warpedSampleRate = fs;
    warpedFrequencies.resize ((size_t)numPoints);

    for (int i = 0; i < numPoints; ++i)
    {
        // The tangent grows without bound at half the sample rate, so points above are held just
        // below it: at 32 kHz the 20 kHz point is evaluated at 15996.8 Hz.
        const auto f = juce::jlimit (1.0, 0.4999 * fs, (double)displayFrequencies[(size_t)i]);
        warpedFrequencies[(size_t)i] = (float)std::tan (juce::MathConstants<double>::pi * f / fs);
    }

    // Cached curves are keyed by their design alone. They were computed from the old warped
    // frequencies, so they have to be dropped here.
    for (auto& row : curveCache)
        row.valid = false;
}

// Gives the band's response in dB at each display point. The reference points into shared storage:
// harmonic cuts of different bands reuse the same two buffers, one live and one static, so a
// caller has to use the values before it asks for the next band.
const std::vector<float>& SpectrumView::bandCurve (int band, bool live)
{
    updateWarpedFrequencies();

    if (isHarmonicCut (band))
    {
        auto& curve = harmonicCutCurves[live ? 0 : 1];
        curve.assign ((size_t)numPoints, 0.0f);

        const auto fs = processor.sampleRate.load();
        const auto kind = bandKind (band);
        const auto f = bandFrequency (band, live);
        auto g = param (band, "gain");

        if (live)
            g *= processor.engine.bandMotion[band].load();

        const auto weights = harmonicWeights (kind, (int)param (band, "hmode"), (int)param (band, "char"));
        // The dips are four times as narrow as the band's own q, within limits: q 1 gives 4, and
        // anything from q 4 up gives 16.
        const auto q = juce::jlimit (2.0f, 16.0f, 4.0f * param (band, "q"));
        g *= 0.6f;

        for (int n = 2; n <= 6; ++n)
        {
            const auto weight = weights[(size_t)(n - 2)];

            // Harmonics above 45 percent of the sample rate are left out: a 5 kHz band at 48 kHz
            // draws the 4th at 20 kHz but not the 5th at 25 kHz, as the limit is 21.6 kHz. Very
            // small weights are skipped to save a pass over the points.
            if ((double)n * f > 0.45 * fs || weight < 0.01f)
                continue;

            // With a gain of -10 dB, the factor 0.6 leaves -6 dB, and a weight of 0.5 makes this
            // harmonic's dip -3 dB. Dips add up in decibels because filters in series multiply.
            const auto design = designFilter (0, (float)n * f, g * weight, q, 0, fs);

            for (int i = 0; i < numPoints; ++i)
                curve[(size_t)i] += filterChainMagnitudeDb (design, warpedFrequencies[(size_t)i]);
        }

        return curve;
    }

    const auto design = bandFilter (band, live);
    // The first numBands rows hold the static curves and the next numBands the live ones, so that
    // a moving band does not push its static curve out of the cache.
    auto& row = curveCache[live ? numBands + band : band];

    // The complete design is the key: any parameter that changes the filter changes the key, and a
    // band at rest costs one comparison.
    if (row.valid && (int)row.curve.size() == numPoints && filterDesignEqual (row.key, design))
        return row.curve;

    row.curve.resize ((size_t)numPoints);

    for (int i = 0; i < numPoints; ++i)
        row.curve[(size_t)i] = filterChainMagnitudeDb (design, warpedFrequencies[(size_t)i]);

    row.key = design;
    row.valid = true;
    return row.curve;
}

// Where the band's node is drawn, at its live frequency. The height is the stored gain, except for
// cut types, which have no gain to show.
juce::Point<float> SpectrumView::nodePosition (int band) const
{
    const auto f = bandFrequency (band, true);
    auto value = param (band, "gain");

    if (bandKind (band) == kindEq && isCutType ((int)param (band, "type")))
    {
        const auto range = displayRange();
        // Puts the node on the filter's static response at the shown frequency. A deep cut can lie
        // far below the display, hence the limit to the visible range.
        value = juce::jlimit (-range, range, filterMagnitudeDb (bandFilter (band, false), f, processor.sampleRate.load()));
    }

    // Nine units of margin keep the node reachable when its gain exceeds the chosen range.
    const auto y = juce::jlimit (plotArea.getY() + 9.0f, plotArea.getBottom() - 9.0f, gainToY (value));
    return {frequencyToX (f), y};
}

// Follows the node 16 units to its right, but takes its height from the sustain parameter, so the
// two move apart vertically.
juce::Point<float> SpectrumView::sustainHandlePosition (int band) const
{
    const auto node = nodePosition (band);
    return {node.x + 16.0f, juce::jlimit (plotArea.getY() + 7.0f, plotArea.getBottom() - 7.0f, gainToY (param (band, "sus")))};
}

juce::Rectangle<float> SpectrumView::hoverCardBounds (int band) const
{
    // The last line lists up to three values; the card widens until all of them can be read.
    // Texts stand 21 units inside the card's left edge and 10 inside its right one.
    const auto detailWidth = juce::Font (hoverCardDetailFontHeight).getStringWidthFloat (hoverCardLines (band)[3]);
    // 32 is the 21 and 10 units of margin plus one spare. Rounding up to steps of 4 keeps small
    // changes of the text from altering the width: a text 130 wide gives 162 / 4 = 40.5, so 41 * 4
    // = 164.
    const auto w = std::max (156.0f, 4.0f * std::ceil ((detailWidth + 32.0f) / 4.0f));

    const auto node = nodePosition (band);
    const auto x = juce::jlimit (plotArea.getX() + 4.0f, plotArea.getRight() - w - 4.0f, node.x - w / 2.0f);
    // The card is 74 high, so 94 above leaves a gap of 20 to the node. Without room there it goes
    // 20 below the node instead.
    const auto y = node.y - 94.0f > plotArea.getY() + 4.0f ? node.y - 94.0f : node.y + 20.0f;
    return {x, y, w, 74.0f};
}

//==============================================================================
void SpectrumView::resized()
{
    // Lays out the plot and everything sized by the number of points. The rest of the class relies
    // on these arrays agreeing in length, so they are resized together here.
    const auto bounds = getLocalBounds().toFloat();
    // The lowest 18 units are kept for the frequency labels.
    plotArea = bounds.withHeight (std::max (0.0f, bounds.getHeight() - 18.0f));
    // One point for every two units of width, and at least 64: a view 1000 wide gets 500 points.
    numPoints = std::max (64, (int)((float)getWidth() * 0.5f));

    displayFrequencies.resize ((size_t)numPoints);

    // Points are spaced evenly in log frequency, so point i lies at i * step across the plot,
    // which is how the path builders place it. Dividing by numPoints - 1 puts the last one on 20
    // kHz exactly.
    for (int i = 0; i < numPoints; ++i)
        displayFrequencies[(size_t)i] = minDisplayHz * std::pow (displayDecades, (float)i / (float)(numPoints - 1));

    warpedFrequencies.resize ((size_t)numPoints);
    // Forces updateWarpedFrequencies to run on the next curve. The array already has its new size,
    // so only a differing rate tells it that the contents are out of date.
    warpedSampleRate = 0.0;

    for (auto* curve : {&inputCurve, &outputCurve, &sidechainCurve, &layerCurve, &frozenCurve})
    {
        // The curves restart from the floor, since values computed for another number of points
        // belong to other frequencies.
        curve->display.assign ((size_t)numPoints, curveFloorDb);
        curve->raw.assign ((size_t)numPoints, curveFloorDb);
    }

    const juce::Rectangle<int> cardBounds ((getWidth() - 820) / 2, (int)plotArea.getBottom() - 137, 820, 138);
    nodePanel.setBounds (cardBounds);
    motionPanel.setBounds (cardBounds);
}

//==============================================================================
void SpectrumView::tick (double dtSeconds)
{
    // A property missing from the state counts as switched on. A source that is off only has its
    // curve marked invalid, which is what the drawing code tests.
    const auto sourceOn = [this] (const char* name)
    { return (bool)stateProperty (name, true); };

    if (sourceOn ("anaPre"))
        analyse (processor.preFifo, inputCurve, dtSeconds);
    else
        inputCurve.valid = false;

    if (sourceOn ("anaPost"))
        analyse (processor.postFifo, outputCurve, dtSeconds);
    else
        outputCurve.valid = false;

    // The switch alone is not enough here: without an active sidechain the curve is hidden, and
    // the layer curve below likewise needs a level above its threshold.
    if (sourceOn ("anaSc") && processor.sidechainActive.load())
        analyse (processor.sidechainFifo, sidechainCurve, dtSeconds);
    else
        sidechainCurve.valid = false;

    if (sourceOn ("anaLayer") && processor.engine.layerLevel.load() > 1.0e-6f)
        analyse (processor.layerFifo, layerCurve, dtSeconds);
    else
        layerCurve.valid = false;

    // A host or a preset can switch a band off while its card is open; the card is then closed
    // with the selection.
    if (cardBand >= 0 && param (cardBand, "on") < 0.5f)
        selectBand (-1);

    if (freeze)
    {
        // The copy is taken once, on the first tick with a valid output curve. Leaving freeze
        // marks it invalid, so that the next freeze takes a new one.
        if (!frozenCurve.valid)
            frozenCurve = outputCurve;
    }
    else
    {
        frozenCurve.valid = false;
    }

    TraceStrips::Frame frame;
    frame.signature = frameSignature.of (*this);
    // The frame points at the curves' own values, so it is filled in after the analysis above. A
    // null pointer stands for a curve that is not shown.
    frame.traces = {inputCurve.valid ? &inputCurve.display : nullptr, outputCurve.valid ? &outputCurve.display : nullptr,
                    layerCurve.valid ? &layerCurve.display : nullptr};
    frame.resonance = resonanceDrawn() ? resonanceValues() : std::vector<float>();
    // The sidechain curve moves on its own, with masking zones the strips do not follow.
    frame.wholeAnyway = sidechainCurve.valid;

    TraceStrips::Layout layout;
    layout.plotArea = plotArea;
    layout.numPoints = numPoints;
    // These use the same limits as buildAnalyserPath and responsePath. They have to stay in step,
    // because the strips work out from them where the drawn lines have moved.
    layout.traceY = [this] (float db)
    { return juce::jlimit (plotArea.getY(), plotArea.getBottom() + 2.0f, analyserDbToY (db)); };
    layout.resonanceY = [this] (float db)
    { return juce::jlimit (plotArea.getY(), plotArea.getBottom(), gainToY (db)); };

    strips.frameTicked (std::move (frame), layout);
}

bool SpectrumView::resonanceDrawn() const
{
    // The resonance page shows its curve even while the suppressor is off; resonanceValues then
    // gives zeros, a flat line.
    return mode == 7 || param ("resoOn") > 0.5f;
}

// Turns the latest samples of one FIFO into a curve in three steps: a power spectrum, a tilted
// level in dB for each display point in raw, and a version smoothed over frequency and time in
// display.
void SpectrumView::analyse (const AnalyserFifo& ring, AnalyserCurve& curve, double dt)
{
    if (ring.totalWritten.load() == 0)
    {
        curve.valid = false;
        return;
    }

    const auto size = analyser.size;
    const auto half = size / 2;
    ring.readLatest (analysisFrame.data(), size);
    const auto& power = analyser.powerSpectrum (analysisFrame.data());

    const auto binWidth = processor.sampleRate.load() / (double)size;
    const auto tilt = (double)stateProperty ("anaTilt", 4.5);
    const auto speed = (int)stateProperty ("anaSpeed", 1);
    const auto fallRate = speed == 0 ? 16.0 : (speed == 1 ? 34.0 : 80.0);
    // Decibels a falling curve may drop in this tick: medium speed at 60 ticks a second gives 34 /
    // 60, about 0.57 dB. Using the elapsed time keeps the fall equally fast at any refresh rate.
    const auto fallStep = (float)(dt * fallRate);
    // The part of the gap that remains after this tick, not the part covered. At 60 ticks a second
    // it is about 0.25, so a rising curve closes three quarters of the distance.
    const auto rise = (float)std::exp (-dt / 0.012);

    if ((int)curve.display.size() != numPoints || (int)curve.raw.size() != numPoints)
    {
        curve.display.assign ((size_t)numPoints, curveFloorDb);
        curve.raw.assign ((size_t)numPoints, curveFloorDb);
    }

    for (int i = 0; i < numPoints; ++i)
    {
        const auto f = (double)displayFrequencies[(size_t)i];
        // Each point covers a window about 6 percent wide around its frequency, given here in
        // bins. It holds more and more bins towards the treble.
        const auto upper = f * 1.0293 / binWidth;
        const auto lower = f * 0.9715 / binWidth;
        double binPower = 0.0;

        // A window narrower than two bins is interpolated between neighbours, or the bass would
        // show steps. With bins 6 Hz wide this applies below about 208 Hz. The limit half - 1
        // keeps k + 1 within the spectrum.
        if (upper - lower < 2.0)
        {
            const auto k = juce::jlimit (0, half - 1, (int)(f / binWidth));
            const auto t = f / binWidth - k;
            binPower = (1.0 - t) * power[(size_t)k] + t * power[(size_t)k + 1];
        }
        else
        {
            // Wider windows take the mean power of their bins. A sum would make the curve climb
            // towards the treble merely because more bins fall into each window.
            const auto first = juce::jlimit (0, half, (int)lower);
            const auto last = juce::jlimit (0, half, (int)upper);
            const auto count = last - first + 1;
            double sum = 0.0;

            for (int k = first; k <= last; ++k)
                sum += power[(size_t)k];

            binPower = sum / (count < 2 ? 1.0 : (double)count);
        }

        // The small constant keeps the logarithm finite in silence. The tilt turns around 1 kHz:
        // at 4.5 dB per octave, 2 kHz is raised by 4.5 dB and 250 Hz lowered by 9 dB.
        curve.raw[(size_t)i] = (float)std::max ((double)curveFloorDb,
                                                10.0 * std::log10 (binPower + 1.0e-14) + tilt * std::log2 (f / 1000.0));
    }

    for (int i = 0; i < numPoints; ++i)
    {
        // A second loop, because each point needs its right neighbour's raw value. Reading raw and
        // not display keeps the smoothing from building up from tick to tick; the end points count
        // themselves in place of the missing neighbour.
        const auto target = 0.25f * curve.raw[(size_t)std::max (i - 1, 0)] + 0.5f * curve.raw[(size_t)i] + 0.25f * curve.raw[(size_t)std::min (i + 1, numPoints - 1)];
        auto& shown = curve.display[(size_t)i];

        // Rises quickly in proportion to the gap, falls at a constant rate, and settles on the
        // target once it is closer than one fall step, so it does not drop below it.
        if (shown < target)
            shown += (target - shown) * (1.0f - rise);
        else if (shown - fallStep > target)
            shown -= fallStep;
        else
            shown = target;
    }

    curve.valid = true;
}

//==============================================================================
juce::Path SpectrumView::analyserPath (const AnalyserCurve& curve, bool closed) const
{
    juce::Path path;
    buildAnalyserPath (path, curve, closed);
    return path;
}

void SpectrumView::buildAnalyserPath (juce::Path& path, const AnalyserCurve& curve, bool closed) const
{
    // Cleared before the checks, so a curve that cannot be drawn leaves an empty path and not the
    // one from the last frame. Clearing keeps the storage for reuse.
    path.clear();

    if (numPoints < 2 || (int)curve.display.size() < numPoints)
        return;

    path.preallocateSpace (3 * numPoints + 16);
    // Two units below the plot, so that a curve at the floor and the closing edge of the fill do
    // not show as a line along the bottom.
    const auto bottom = plotArea.getBottom() + 2.0f;
    const auto step = plotArea.getWidth() / (float)(numPoints - 1);

    for (int i = 0; i < numPoints; ++i)
    {
        const auto x = plotArea.getX() + (float)i * step;
        const auto y = juce::jlimit (plotArea.getY(), bottom, analyserDbToY (curve.display[(size_t)i]));

        if (i == 0)
        {
            if (closed)
            {
                // A closed path starts at the bottom and climbs to the first point; the end of the
                // method brings it back down on the right.
                path.startNewSubPath (x, bottom);
                path.lineTo (x, y);
            }
            else
            {
                path.startNewSubPath (x, y);
            }
        }
        else
        {
            path.lineTo (x, y);
        }
    }

    if (closed)
    {
        path.lineTo (plotArea.getRight(), bottom);
        path.closeSubPath();
    }
}

// Finds a rectangle over the given columns that lies wholly within the curve's fill, or an empty
// one if there is none. paintFrame hands it to the backdrop as the area the input fill is going to
// cover.
juce::Rectangle<int> SpectrumView::analyserFillInterior (const AnalyserCurve& curve, juce::Rectangle<int> columns) const
{
    if (numPoints < 2 || (int)curve.display.size() < numPoints || columns.isEmpty())
        return {};

    // The segments over the columns join the points from the one left of them to the one right
    // of them; a straight segment lies no lower than its lower end.
    const auto step = plotArea.getWidth() / (float)(numPoints - 1);
    const auto first = juce::jlimit (0, numPoints - 1, (int)std::floor (((float)columns.getX() - plotArea.getX()) / step));
    const auto last = juce::jlimit (0, numPoints - 1, (int)std::ceil (((float)columns.getRight() - plotArea.getX()) / step));
    const auto bottom = plotArea.getBottom() + 2.0f;
    auto lowest = plotArea.getY();

    // Screen y grows downwards, so the lowest part of the curve is the greatest y. From there down
    // the fill is unbroken across these columns.
    for (int i = first; i <= last; ++i)
        lowest = std::max (lowest, juce::jlimit (plotArea.getY(), bottom, analyserDbToY (curve.display[(size_t)i])));

    // A whole unit of room either side keeps the edges' antialiased pixels out at any density.
    const auto top = (int)std::ceil (lowest) + 1;
    const auto end = (int)std::floor (bottom) - 1;

    // For example, a lowest point at 120.3 and a bottom at 502 give rows 122 to 501. A curve close
    // to the floor leaves no room between the two.
    if (end <= top)
        return {};

    return juce::Rectangle<int>::leftTopRightBottom (columns.getX(), top, columns.getRight(), end)
        .getIntersection (plotArea.getSmallestIntegerContainer());
}

void SpectrumView::drawAnalyserCurve (juce::Graphics& g, const AnalyserCurve& curve, juce::Colour stroke,
                                      juce::Colour fill, float thickness) const
{
    // Callers ask for a fill or a line alone by passing a transparent colour or a thickness of
    // zero; each part is built only if it will show.
    if (!fill.isTransparent())
    {
        setAnalyserFill (g, fill);
        g.fillPath (analyserPath (curve, true));
    }

    if (thickness > 0.0f && !stroke.isTransparent())
    {
        g.setColour (stroke);
        g.strokePath (analyserPath (curve, false),
                      juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void SpectrumView::setAnalyserFill (juce::Graphics& g, juce::Colour fill) const
{
    g.setGradientFill (analyserFill (fill));
}

juce::ColourGradient SpectrumView::analyserFill (juce::Colour fill) const
{
    // Full colour down to a quarter of the plot, then fading out at the bottom edge. The colour
    // depends on the height alone and not on the curve, so one painted layer fits any shape, and
    // the points' shared x lets RowBandFill use its bands.
    return juce::ColourGradient (fill, 0.0f, plotArea.getY() + plotArea.getHeight() / 4.0f,
                                 fill.withAlpha (0.0f), 0.0f, plotArea.getBottom(), false);
}

// Builds a line of decibel values on the gain scale. The closed form runs along the 0 dB line, so
// boosts enclose an area above it and cuts one below, which the resonance drawing separates by
// clipping.
juce::Path SpectrumView::responsePath (const std::vector<float>& values, bool closed) const
{
    juce::Path path;

    if (numPoints < 2 || (int)values.size() < numPoints)
        return path;

    const auto zeroY = gainToY (0.0f);
    const auto step = plotArea.getWidth() / (float)(numPoints - 1);

    if (closed)
        path.startNewSubPath (plotArea.getX(), zeroY);

    for (int i = 0; i < numPoints; ++i)
    {
        const auto x = plotArea.getX() + (float)i * step;
        const auto y = juce::jlimit (plotArea.getY(), plotArea.getBottom(), gainToY (values[(size_t)i]));

        if (i == 0 && !closed)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }

    if (closed)
    {
        path.lineTo (plotArea.getRight(), zeroY);
        path.closeSubPath();
    }

    return path;
}

std::vector<float> SpectrumView::resonanceValues() const
{
    // Spreads the suppressor's bands over the display points. With the suppressor off the values
    // stay zero but keep their full length, as callers index by point.
    std::vector<float> values ((size_t)numPoints, 0.0f);

    if (param ("resoOn") <= 0.5f)
        return values;

    const auto& engine = processor.engine;
    const auto& lift = engine.resonanceSuppressor.liftDisplay;
    const auto bands = (float)numResonanceBands;

    for (int i = 0; i < numPoints; ++i)
    {
        const auto f = displayFrequencies[(size_t)i];
        // Band values belong to the middle of each band, hence the half. At p = 3.25 the point
        // takes 75 percent of band 3 and 25 percent of band 4; left of the first centre and right
        // of the last, the outer band holds its value.
        const auto p = std::log (f / minDisplayHz) / std::log (displayDecades) * bands - 0.5f;
        const auto k = juce::jlimit (0, numResonanceBands - 1, (int)std::floor (p));
        const auto t = juce::jlimit (0.0f, 1.0f, p - (float)k);
        const auto k2 = std::min (k + 1, numResonanceBands - 1);
        const auto liftDb = (1.0f - t) * lift[k].load() + t * lift[k2].load();
        const auto cutDb = (1.0f - t) * engine.resonanceCut[k].load() + t * engine.resonanceCut[k2].load();
        // Positive where lifting outweighs the cut, negative where the cut outweighs the lift.
        values[(size_t)i] = liftDb - cutDb;
    }

    return values;
}

//==============================================================================
void SpectrumView::paint (juce::Graphics& g)
{
    // Kept from frame to frame, so its paths and lists reuse their storage.
    auto& frame = frameShapes;
    frame.signature = frameSignature.of (*this);
    // The resonance curve as the frame's tick saw it: the repaint it asked for covers the move
    // to those values, not to any the audio thread has published since.
    const auto& shownResonance = strips.shownResonance();
    // The lengths differ when the view was resized after the last tick; the values are then
    // computed anew, because the path builder needs one for each point.
    frame.resonance = shownResonance.size() == (size_t)numPoints ? shownResonance : resonanceValues();
    frame.nodes.clear();

    for (int b = 0; b < numBands; ++b)
    {
        if (isBandShown (b))
        {
            const auto kind = bandKind (b);
            // The flag marks kinds whose markers spread along the spectrum, so that they are drawn
            // even when the node itself lies outside the clip.
            frame.nodes.push_back ({b, nodePosition (b).x, kind == kindHarmonics || kind == kindSaturation});
        }
    }

    auto& inputFill = frame.inputFill.rebuild();
    auto& outputFill = frame.outputFill.rebuild();
    auto& outputOutline = frame.outputOutline.rebuild();
    // Emptied even when a curve is invalid, or paintFrame would draw the shape left from an
    // earlier frame.
    inputFill.clear();
    outputFill.clear();
    outputOutline.clear();

    if (numPoints > 0)
    {
        if (inputCurve.valid)
            buildAnalyserPath (inputFill, inputCurve, true);

        if (outputCurve.valid)
        {
            buildAnalyserPath (outputFill, outputCurve, true);
            buildAnalyserPath (frame.outputLine, outputCurve, false);
            // The stroke is turned into an outline once per frame, at the physical scale so that
            // curves stay smooth. Each strip then only fills its part of it.
            juce::PathStrokeType (outputStrokeThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath (outputOutline, frame.outputLine, {},
                                    g.getInternalContext().getPhysicalPixelScaleFactor());
        }
    }

    // The callback can run for one strip at a time, so shapes needed by several strips are
    // prepared above and not inside paintFrame.
    strips.paint (g, [this, &frame] (juce::Graphics& context)
                  { paintFrame (context, frame); });
}

void SpectrumView::paintFrame (juce::Graphics& g, FrameShapes& frame)
{
    // The backdrop's look depends on the mode and the range index. The index is 0 to 3, so four
    // times the mode leaves each pair its own key: mode 2 with index 1 gives 9.
    const auto backdropKey = (juce::int64)mode * 4 + juce::jlimit (0, 3, (int)stateProperty ("anaRange", 1));
    const auto inputInterior = numPoints > 0 && inputCurve.valid ? analyserFillInterior (inputCurve, g.getClipBounds())
                                                                 : juce::Rectangle<int>();
    layers.drawBackdrop (g, getLocalBounds(), backdropKey, inputInterior, [this] (juce::Graphics& layer)
                         { paintBackdrop (layer); });

    if (numPoints > 0 && inputCurve.valid)
    {
        // The layer holds the backdrop with the input fill already over its whole area, and the
        // path selects where it shows. The last callback draws the same fill straight onto the
        // context, without a layer.
        layers.drawInputFill (
            g, getLocalBounds(), backdropKey, frame.inputFill.within (strips.currentStrip()),
            [this] (juce::Graphics& layer)
            {
                paintBackdrop (layer);
                setAnalyserFill (layer, inputFillColour);
                layer.fillAll();
            },
            [this] (juce::Graphics& direct)
            { drawAnalyserCurve (direct, inputCurve, juce::Colours::transparentBlack, inputFillColour, 0.0f); });
    }

    // Before the first layout there are no points, and the drawing below divides by their number
    // less one and indexes by point.
    if (numPoints == 0)
    {
        paintBorder (g);
        return;
    }

    paintAnalyser (g, frame);

    // Single-kind pages get the combined response of the other kinds as a faint line, drawn here
    // so that the page's own curves lie on top.
    if (mode >= 1 && mode <= 7)
        paintOtherKindSum (g);

    const auto& resonance = frame.resonance;
    const auto signature = frame.signature;

    if (mode != 7)
    {
        if (param ("resoOn") > 0.5f)
            paintResonanceOverlay (g, resonance, signature);
    }
    else
    {
        paintResonancePage (g, resonance);
    }

    // Curves, nodes and texts on top are keyed by the signature, so whatever paintTopLayers reads
    // has to be reflected there.
    layers.drawTopLayers (g, getLocalBounds(), signature, strips.currentStrip().has_value(), [this, &frame] (juce::Graphics& layer)
                          { paintTopLayers (layer, frame); });
}

void SpectrumView::paintTopLayers (juce::Graphics& g, const FrameShapes& frame)
{
    if (mode != 7)
        paintBandCurves (g, frame.signature);

    if (mode == 1)
        paintPitchFollow (g);

    // A node's drawing stays within nodeReach of it, except the harmonic markers some kinds
    // spread along the spectrum.
    const auto clip = g.getClipBounds();

    // Only the nodes near the clip are drawn, which saves most of the work when a narrow strip is
    // painted.
    for (const auto& node : frame.nodes)
        if (node.spreads || (node.x + nodeReach >= (float)clip.getX() && node.x - nodeReach <= (float)clip.getRight()))
            paintNode (g, node.band);

    if (mode != 8 && isBandShown (hoverCardBand))
        drawHoverCard (g, hoverCardBand);

    paintMarquee (g);
    paintEmptyPageHints (g);
    paintBorder (g);
}

void SpectrumView::paintBackdrop (juce::Graphics& g) const
{
    // What is painted here ends up in layers kept under paintFrame's backdrop key and the view's
    // bounds. Anything else it came to depend on would have to be added to that key.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0d1118), 0.0f, 0.0f,
                                             juce::Colour (0xff080a0e), 0.0f, (float)getHeight(), false));
    g.fillAll();

    g.setGradientFill (juce::ColourGradient (kindColour (mode).withAlpha (0.05f), plotArea.getCentreX(), plotArea.getBottom(),
                                             juce::Colours::transparentBlack, plotArea.getCentreX(), plotArea.getY(), true));
    g.fillRect (plotArea);

    paintGrid (g);
}

void SpectrumView::paintGrid (juce::Graphics& g) const
{
    const auto top = plotArea.getY();
    const auto bottom = plotArea.getBottom();

    for (float decade = 10.0f; decade <= 10000.0f; decade *= 10.0f)
    {
        for (int m = 1; m <= 9; ++m)
        {
            const auto f = decade * (float)m;

            // The decades run from 10 Hz to 90 kHz in nine steps each; this keeps 20 Hz to 20 kHz,
            // so the last decade gives only 10 and 20 kHz.
            if (f < minDisplayHz || (decade == 10000.0f && m > 2))
                continue;

            const auto strong = m == 1 && f >= 100.0f;
            g.setColour (gridColour.withAlpha (strong ? 1.0f : 0.55f));
            // Rounding x to a whole unit keeps the thin line from being blurred over two columns.
            g.fillRect (juce::Rectangle<float> ((float)juce::roundToInt (frequencyToX (f)), top, 1.0f, bottom - top));
        }
    }

    g.setFont (juce::Font (10.5f));
    g.setColour (labelColour);

    for (const auto f : {50, 100, 200, 500, 1000, 2000, 5000, 10000})
    {
        const auto x = frequencyToX ((float)f);
        const auto text = f >= 1000 ? juce::String (f / 1000) + "k" : juce::String (f);
        g.drawText (text, juce::Rectangle<float> (x - 20.0f, bottom + 2.0f, 40.0f, 14.0f), juce::Justification::centred, false);
    }

    const auto range = displayRange();
    // The spacing gives 7 lines for the 6 dB range, 9 for 12 dB, 7 for 18 dB and 11 for 30 dB.
    const auto step = range == 6.0f ? 2.0f : (range == 12.0f ? 3.0f : 6.0f);
    const auto modeColour = kindColour (mode);

    for (auto gain = -range; gain <= range + 0.01f; gain += step)
    {
        const auto y = (float)juce::roundToInt (gainToY (gain));
        const auto isZero = std::abs (gain) < 0.001f;

        g.setColour (isZero ? juce::Colour (0xff2a3443) : gridColour.withAlpha (0.7f));
        g.fillRect (juce::Rectangle<float> (plotArea.getX(), y, plotArea.getWidth(), 1.0f));

        const auto whole = juce::roundToInt (gain);
        g.setColour (isZero ? modeColour.withAlpha (0.7f) : labelColour);
        // Negative numbers bring their own sign, so only the plus is added; zero gets none.
        g.drawText ((whole > 0 ? "+" : "") + juce::String (whole),
                    juce::Rectangle<float> (plotArea.getRight() - 34.0f, y - 7.0f, 30.0f, 14.0f),
                    juce::Justification::centredRight, false);
    }
}

void SpectrumView::paintAnalyser (juce::Graphics& g, FrameShapes& frame)
{
    const auto none = juce::Colours::transparentBlack;

    // The input curve's fill came with the backdrop.

    if (sidechainCurve.valid)
    {
        if (inputCurve.valid)
        {
            const auto step = plotArea.getWidth() / (float)(numPoints - 1);

            for (int i = 0; i < numPoints; i += 2)
            {
                const auto a = inputCurve.display[(size_t)i];
                const auto b = sidechainCurve.display[(size_t)i];
                const auto d = std::abs (a - b);

                // Marks where input and sidechain compete: both above -72 dB and less than 9 dB
                // apart. The closer they are, the stronger the tint: equal levels give an opacity
                // of 0.2, a difference of 4.5 dB gives 0.15.
                if (a > -72.0f && b > -72.0f && d < 9.0f)
                {
                    const auto x = plotArea.getX() + (float)i * step;
                    const auto y = analyserDbToY (std::min (a, b));
                    g.setColour (juce::Colour (palette::meterStart).withAlpha ((1.0f - d / 9.0f) * 0.1f + 0.1f));
                    // Points lie about 2 units apart and every second one is used, so columns 4.2
                    // wide join without gaps. They start at the quieter of the two curves.
                    g.fillRect (juce::Rectangle<float> (x - 2.0f, y, 4.2f, plotArea.getBottom() - y));
                }
            }
        }

        drawAnalyserCurve (g, sidechainCurve, juce::Colour (palette::meterStart).withAlpha (0.85f), none, 1.2f);
    }

    if (layerCurve.valid)
    {
        const auto layer = juce::Colour (mode == kindSaturation ? 0xffec5a86 : 0xff4fd6c2);
        drawAnalyserCurve (g, layerCurve, layer.withAlpha (0.8f), layer.withAlpha (0.14f), 1.1f);
    }

    if (freeze && frozenCurve.valid)
    {
        juce::Path dashed;
        const float dashes[] = {4.0f, 4.0f};
        // The dashes are cut from the open path, so they follow the curve and do not run along the
        // bottom edge.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, analyserPath (frozenCurve, false), dashes, 2);
        g.setColour (brightText.withAlpha (0.45f));
        g.fillPath (dashed);
    }

    if (outputCurve.valid)
    {
        // The fill is limited to the strip being painted, and the gradient has a shared x, as
        // RowBandFill needs for its solid bands.
        RowBandFill::fillPath (g, frame.outputFill.within (strips.currentStrip()), analyserFill (brightText.withAlpha (0.06f)));
        g.setColour (brightText.withAlpha (0.78f));
        g.fillPath (frame.outputOutline.within (strips.currentStrip()));
    }
}

void SpectrumView::paintOtherKindSum (juce::Graphics& g)
{
    // Adds the live responses in decibels, as filters in series multiply. Only EQ, transient and
    // harmonic cut bands count here, because the remaining ones add sound that a response curve
    // does not describe.
    std::vector<float> sum ((size_t)numPoints, 0.0f);
    auto added = false;

    for (int b = 0; b < numBands; ++b)
    {
        if (param (b, "on") < 0.5f || isBandBypassed (b))
            continue;

        const auto kind = bandKind (b);

        if (kind == mode || !(kind == kindEq || kind == kindTransient || isHarmonicCut (b)))
            continue;

        const auto& curve = bandCurve (b, true);

        for (int i = 0; i < numPoints; ++i)
            sum[(size_t)i] += curve[(size_t)i];

        added = true;
    }

    // A flag and not a test of the sum: a contributing band at 0 dB still draws its flat line,
    // while no band at all draws nothing.
    if (!added)
        return;

    g.setColour (brightText.withAlpha (0.22f));
    g.strokePath (responsePath (sum, false), juce::PathStrokeType (1.2f));
}

void SpectrumView::paintResonanceOverlay (juce::Graphics& g, const std::vector<float>& values, juce::uint64 signature)
{
    const auto visible = std::any_of (values.begin(), values.end(), [] (float v)
                                      { return std::abs (v) > 0.05f; });

    if (!visible)
        return;

    // The suppressor's curve often holds still between frames while the analyser moves.
    resonanceShapes.update (signature, values, g.getInternalContext().getPhysicalPixelScaleFactor(),
                            [this, &values] (KeptShapes& shapes)
                            {
                                shapes.add ({}, responsePath (values, true));
                                shapes.addStroke ({}, responsePath (values, false), juce::PathStrokeType (1.0f));
                            });

    const auto zeroY = gainToY (0.0f);
    const auto& strip = strips.currentStrip();
    const auto closed = resonanceShapes[0].path.within (strip);
    const auto plot = plotArea.getSmallestIntegerContainer();

    {
        // The same closed path is filled twice, clipped at the 0 dB line: this half below it shows
        // the cuts, the next one above it the lifts. The saved state takes each clip away again
        // before the next drawing.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (plot.withTop ((int)zeroY));
        g.setColour (resonanceColour.withAlpha (0.3f));
        g.fillPath (closed);
    }

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (plot.withBottom ((int)zeroY));
        g.setColour (liftColour.withAlpha (0.3f));
        g.fillPath (closed);
    }

    g.setColour (resonanceColour.brighter (0.3f).withAlpha (0.8f));
    g.fillPath (resonanceShapes[1].path.within (strip));

    // Laying the label's glyphs out costs more than most strips' fills: only where it shows.
    const juce::Rectangle<float> label (plotArea.getX() + 8.0f, zeroY + 4.0f, 90.0f, 11.0f);

    // The two extra units allow for glyph edges that reach slightly outside the label's box.
    if (g.clipRegionIntersects (label.getSmallestIntegerContainer().expanded (2)))
    {
        g.setColour (resonanceColour.withAlpha (0.9f));
        g.setFont (look.font (7.5f));
        g.drawText ("RESONANCE", label, juce::Justification::centredLeft, false);
    }
}

void SpectrumView::paintResonancePage (juce::Graphics& g, const std::vector<float>& values) const
{
    const auto modeColour = kindColour (mode);
    const auto range = displayRange();
    const auto zeroY = gainToY (0.0f);
    const auto on = param ("resoOn") > 0.5f;
    const auto closed = responsePath (values, true);
    const auto plot = plotArea.getSmallestIntegerContainer();

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (plot.withBottom ((int)zeroY));
        // The colour is strongest half-way up the range and fades towards the 0 dB line: with the
        // 12 dB range it is full at +6 dB. The cuts below reach full strength at 60 percent of the
        // range, here -7.2 dB.
        g.setGradientFill (juce::ColourGradient (liftColour.withAlpha (0.5f), 0.0f, gainToY (range / 2.0f),
                                                 liftColour.withAlpha (0.1f), 0.0f, zeroY, false));
        g.fillPath (closed);
    }

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (plot.withTop ((int)zeroY));
        g.setGradientFill (juce::ColourGradient (modeColour.withAlpha (0.12f), 0.0f, zeroY,
                                                 modeColour.withAlpha (0.55f), 0.0f, gainToY (-0.6f * range), false));
        g.fillPath (closed);
    }

    g.setColour (brightText.withAlpha (on ? 0.9f : 0.3f));
    g.strokePath (responsePath (values, false), juce::PathStrokeType (1.6f));

    // Both ends of the focus range get a dashed line and a tag at their stored frequency.
    for (const auto* id : {"resoLo", "resoHi"})
    {
        const auto x = frequencyToX (param (id));

        juce::Path line, dashed;
        line.startNewSubPath (x, plotArea.getY() + 4.0f);
        line.lineTo (x, plotArea.getBottom());
        const float dashes[] = {3.0f, 4.0f};
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, line, dashes, 2);
        g.setColour (modeColour.withAlpha (0.6f));
        g.fillPath (dashed);

        const juce::Rectangle<float> box (x - 22.0f, plotArea.getBottom() - 22.0f, 44.0f, 16.0f);
        g.setColour (juce::Colour (palette::tooltip));
        g.fillRoundedRectangle (box, 8.0f);
        g.setColour (modeColour);
        g.drawRoundedRectangle (box, 8.0f, 1.0f);
        g.setFont (juce::Font (9.5f, juce::Font::bold));
        g.drawText ("FOCUS", box, juce::Justification::centred, false);
    }

    const auto hint = on ? juce::String ("down = ringing frequencies turned down    |    up = weak partials lifted (LIFT)    |    drag FOCUS to set the range")
                         : "RESONANCE is off - switch it on in the card below (adds " + juce::String (processor.suppressorFftSize.load()) + " samples latency)";
    g.setFont (juce::Font (11.5f));
    g.setColour (juce::Colour (palette::dimText));
    g.drawText (hint,
                juce::Rectangle<float> (plotArea.getX(), plotArea.getY() + 8.0f, plotArea.getWidth(),
                                        std::min (18.0f, plotArea.getHeight() - 8.0f))
                    .toNearestInt(),
                juce::Justification::centred, false);
}

void SpectrumView::paintBandCurves (juce::Graphics& g, juce::uint64 signature)
{
    // The empty list takes the place of the values the resonance shapes are compared by: band
    // curves are rebuilt on a new signature or scale alone.
    bandShapes.update (signature, {}, g.getInternalContext().getPhysicalPixelScaleFactor(), [this] (KeptShapes& shapes)
                       { buildBandShapes (shapes); });
    bandShapes.fillAll (g);
}

// Collects the shapes of the shown bands from back to front: each band's area and line first, then
// the sums over them. One pass both adds up the sums and builds the single curves, so no band's
// curve is asked for twice per variant.
void SpectrumView::buildBandShapes (KeptShapes& shapes)
{
    const auto add = [&shapes] (juce::Colour colour, juce::Path path)
    { shapes.add (colour, std::move (path)); };

    const auto stroke = [&shapes] (juce::Colour colour, const juce::Path& path, const juce::PathStrokeType& type)
    { shapes.addStroke (colour, path, type); };

    const auto modeColour = kindColour (mode);
    const auto motionPage = mode == 8;
    const auto n = (size_t)numPoints;

    std::vector<float> liveSum (n, 0.0f), staticSum (n, 0.0f);
    auto anyShown = false;
    auto sumsDiffer = false;

    const juce::PathStrokeType thin (1.0f);

    for (int b = 0; b < numBands; ++b)
    {
        if (!isBandShown (b))
            continue;

        anyShown = true;
        const auto colour = kindColour (bandKind (b));
        const auto selected = b == cardBand || selection.contains (b);
        const auto drawn = selected || motionPage;

        // A bypassed band appears as a dashed static curve when selected or on the motion page,
        // and is kept out of both sums because it does not act on the sound.
        if (isBandBypassed (b))
        {
            if (drawn)
            {
                juce::Path dashed;
                const float dashes[] = {3.0f, 4.0f};
                thin.createDashedStroke (dashed, responsePath (bandCurve (b, false), false), dashes, 2);
                add (colour.withAlpha (0.5f), std::move (dashed));
            }

            continue;
        }

        {
            const auto& staticCurve = bandCurve (b, false);

            for (size_t i = 0; i < n; ++i)
                staticSum[i] += staticCurve[i];
        }

        // Lives in another buffer than the static curve, so asking for it does not disturb the
        // values added above.
        const auto& liveCurve = bandCurve (b, true);

        for (size_t i = 0; i < n; ++i)
        {
            liveSum[i] += liveCurve[i];
            // Once set, the flag stays set; differences up to 0.05 dB are ignored, so a second
            // line does not appear almost on top of the first.
            sumsDiffer = sumsDiffer || std::abs (liveSum[i] - staticSum[i]) > 0.05f;
        }

        if (drawn)
        {
            add (colour.withAlpha (selected ? 0.2f : 0.07f), responsePath (liveCurve, true));
            stroke (colour.withAlpha (selected ? 0.65f : 0.3f), responsePath (liveCurve, false), thin);
        }
    }

    // The motion page mixes bands of different kinds, so it shows the single curves without a sum.
    if (!anyShown || motionPage)
        return;

    if (sumsDiffer)
    {
        stroke (modeColour.withAlpha (0.35f), responsePath (staticSum, false), juce::PathStrokeType (1.1f));
    }

    const auto live = responsePath (liveSum, false);
    // The live sum is stroked twice: a wide faint line as a glow, then the narrow bright one on
    // top.
    stroke (modeColour.withAlpha (0.2f), live, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    stroke (mode == kindEq ? brightText : modeColour.brighter (0.25f), live,
            juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void SpectrumView::paintPitchFollow (juce::Graphics& g) const
{
    const auto& engine = processor.engine;
    const auto pitch = engine.pitchHz.load();

    // Written as a negated comparison, the pitch test also rejects a value that is not a number.
    // Low confidence hides the marker, so it does not jump about on unpitched sound.
    if (param ("pfOn") <= 0.5f || param ("layerOn") <= 0.5f || !(pitch > 0.0f) || engine.pitchConfidence.load() <= 0.3f)
        return;

    const auto bottom = plotArea.getBottom();
    const auto x = frequencyToX (pitch);

    g.setColour (brightText.withAlpha (0.6f));
    g.drawLine (x, bottom - 26.0f, x, bottom);
    g.setFont (look.font (8.5f));
    g.drawText (noteName (pitch, false), juce::Rectangle<float> (x - 20.0f, bottom - 40.0f, 40.0f, 12.0f),
                juce::Justification::centred, false);

    static const char* const harmonicIds[] = {"pfH2", "pfH3", "pfH4", "pfH5", "pfH6"};
    const auto amount = param ("pfAmount");
    const auto modeColour = kindColour (mode);

    for (int n = 2; n <= 6; ++n)
    {
        const auto hx = frequencyToX (pitch * (float)n);

        // Harmonics rise with n, so once one lies right of the plot the remaining ones do too.
        if (hx > plotArea.getRight())
            break;

        // The overall amount scales each harmonic's own level. A product of 0.5 gives a bar 29
        // high with an opacity of 0.65; at zero a stub of 6 units still marks the place.
        const auto a = amount * param (harmonicIds[n - 2]);
        const auto h = 46.0f * a + 6.0f;
        g.setColour (modeColour.withAlpha (0.6f * a + 0.35f));
        g.fillRoundedRectangle (hx - 1.5f, bottom - h, 3.0f, h, 1.5f);
    }
}
} // namespace ui
