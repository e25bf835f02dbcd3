#include "processor/MatchReference.h"

#include "engine/FilterDesign.h"
#include "processor/ParameterLayout.h"
#include "processor/ReferenceSpectrum.h"
#include "processor/SafeXml.h"
#include "processor/SettingsFile.h"
#include "processor/StoredFile.h"
#include "processor/SylvaretProcessor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace
{
const juce::Identifier matchRefProperty{"matchRef"};
const juce::Identifier matchRefNameProperty{"matchRefName"};

// The fit designs its bands at this rate whatever the host runs at: the curve is a shape on
// the grid, not a response at the host's rate.
constexpr double fitSampleRate = 48000.0;
constexpr int fitSlope = 3;
constexpr float minimumFitGainDb = 0.6f;
constexpr float maximumCurveDb = 12.0f;
constexpr float shelfQ = 0.7f;

const float gridOctaves = std::log2 (1000.0f);

bool allFinite (const float* values, size_t count) noexcept
{
    return std::all_of (values, values + count, [] (float v)
                        { return std::isfinite (v); });
}

LogSpectrum saneSpectrum (const LogSpectrum& values) noexcept
{
    LogSpectrum sane;
    std::transform (values.begin(), values.end(), sane.begin(), [] (float v)
                    { return saneSpectrumLevel (v); });
    return sane;
}

void useAsReference (SylvaretProcessor& processor, const LogSpectrum& values, const juce::String& name)
{
    {
        const juce::ScopedLock lock (processor.stateLock);

        processor.matchReference = saneSpectrum (values);
        processor.hasMatchReference = true;
        processor.parameters.state.setProperty (matchRefNameProperty, name, nullptr);
        processor.parameters.state.setProperty (matchRefProperty, formatSpectrum (processor.matchReference), nullptr);
    }

    processor.markStateChanged();
}

void setPlainValue (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float plainValue)
{
    if (auto* param = parameters.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

// Stops when the pool asks it to (the processor is going away) or a newer file was dropped:
// the newest file is the one wanted, and it does not wait behind an older one.
class ReferenceFileJob final : public juce::ThreadPoolJob
{
public:
    ReferenceFileJob (SylvaretProcessor& p, const juce::File& f, int r)
        : juce::ThreadPoolJob ("Reference file analysis")
        , processor (p)
        , file (f)
        , request (r)
    {
    }

    JobStatus runJob() override
    {
        analyseReferenceFile (processor, file, [this]
                              { return shouldExit() || processor.referenceRequest.load() != request; });
        return jobHasFinished;
    }

private:
    SylvaretProcessor& processor;
    const juce::File file;
    const int request;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReferenceFileJob)
};

// The average spectrum of the file's first 600 s, mixed to mono, into points; or why there is
// none.
ReferenceProblem analyseReferenceAudio (const juce::File& file, const std::function<bool()>& shouldStop, LogSpectrum& points)
{
    ReferenceFileReader reader (file, shouldStop);

    if (reader.getProblem() != ReferenceProblem::none)
        return reader.getProblem();

    SpectrumAnalyser analyser (analyserFftOrder);
    const auto n = analyser.size;
    const auto hop = n / 2;

    const auto length = std::min (reader.getLengthInSamples(), (juce::int64) (reader.getSampleRate() * maximumReferenceSeconds));
    const auto channels = reader.getNumChannels();

    if (length < n)
        return ReferenceProblem::tooShort;

    juce::AudioBuffer<float> buffer (channels, n);
    std::vector<float> mono ((size_t)n);
    std::vector<double> sum ((size_t)(n / 2 + 1), 0.0);
    auto frames = 0;

    // The reader ends it early where the file's data or the analysis's time ends: what was
    // analysed by then makes the reference.
    for (juce::int64 start = 0; start + n <= length && !shouldStop() && reader.read (buffer, start); start += hop)
    {
        const auto* left = buffer.getReadPointer (0);

        if (channels == 2)
        {
            const auto* right = buffer.getReadPointer (1);

            for (int i = 0; i < n; ++i)
                mono[(size_t)i] = (left[i] + right[i]) * 0.5f;
        }
        else
        {
            std::copy (left, left + n, mono.begin());
        }

        // A NaN or an infinity in the file, or samples so large that their power overflows,
        // would make every point of the reference NaN or infinite: such a frame is left out.
        if (!allFinite (mono.data(), mono.size()))
            continue;

        const auto& power = analyser.powerSpectrum (mono.data());

        if (!allFinite (power.data(), sum.size()))
            continue;

        for (size_t k = 0; k < sum.size(); ++k)
            sum[k] += power[k];

        ++frames;
    }

    if (frames == 0)
        return ReferenceProblem::unreadable;

    std::vector<float> average (sum.size());

    for (size_t k = 0; k < sum.size(); ++k)
        average[k] = (float)(sum[k] / frames);

    spectrumToLogBins (average, reader.getSampleRate(), n, points);

    // Silence throughout is what a reader gives for audio it could not decode (a truncated or
    // damaged file behind a valid header): no reference to match, as no capture counts it.
    // Frames whose powers add up beyond the float range give no spectrum either.
    if (!allFinite (points.data(), points.size()) || *std::max_element (points.begin(), points.end()) <= captureSilenceDb)
        return ReferenceProblem::unreadable;

    return ReferenceProblem::none;
}
} // namespace

float referencePointFrequency (int point) noexcept
{
    return 20.0f * std::pow (1000.0f, (float)point / (float)(numReferencePoints - 1));
}

void spectrumToLogBins (const std::vector<float>& power, double sampleRate, int fftSize, LogSpectrum& points) noexcept
{
    const auto bins = fftSize / 2 + 1;
    jassert ((int)power.size() >= bins);

    const auto binWidth = (float)(sampleRate / fftSize);

    for (int i = 0; i < numReferencePoints; ++i)
    {
        const auto f = referencePointFrequency (i);
        const auto hi = f * 1.0293f / binWidth;
        const auto lo = f * 0.9715f / binWidth;
        auto value = 0.0f;

        if (hi - lo < 2.0f)
        {
            const auto x = f / binWidth;
            const auto k = juce::jlimit (0, bins - 2, (int)x);
            const auto frac = x - (float)k;
            value = (1.0f - frac) * power[(size_t)k] + frac * power[(size_t)k + 1];
        }
        else
        {
            const auto a = juce::jlimit (0, bins - 1, (int)lo);
            const auto b = juce::jlimit (0, bins - 1, (int)hi);

            if (b >= a)
            {
                auto sum = 0.0f;

                for (int k = a; k <= b; ++k)
                    sum += power[(size_t)k];

                value = sum / (float)(b - a + 1);
            }
        }

        points[(size_t)i] = 10.0f * std::log10 (value + 1.0e-14f);
    }
}

void accumulatePower (PowerAccumulator& accumulator, const LogSpectrum& points) noexcept
{
    for (size_t i = 0; i < points.size(); ++i)
        accumulator.sums[i] += std::pow (10.0, (double)points[i] / 10.0);

    accumulator.count += 1.0;
}

void averageToDb (const PowerAccumulator& accumulator, LogSpectrum& points) noexcept
{
    const auto count = std::max (accumulator.count, 1.0);

    for (size_t i = 0; i < points.size(); ++i)
        points[i] = (float)(10.0 * std::log10 (accumulator.sums[i] / count + 1.0e-14));
}

LogSpectrum matchDifferenceCurve (const LogSpectrum& captured, const LogSpectrum& reference, float widthOctaves)
{
    LogSpectrum difference;

    // Whatever the spectra hold, the curve and every band fitted to it stay finite.
    for (size_t i = 0; i < difference.size(); ++i)
        difference[i] = saneSpectrumLevel (reference[i]) - saneSpectrumLevel (captured[i]);

    auto sum = 0.0;
    auto n = 0;

    for (int i = 0; i < numReferencePoints; ++i)
    {
        const auto f = referencePointFrequency (i);

        if (f >= 100.0f && f <= 10000.0f)
        {
            sum += difference[(size_t)i];
            ++n;
        }
    }

    const auto offset = n > 0 ? (float)(sum / n) : 0.0f;

    auto halfWidth = (int)(widthOctaves * 0.5f / (gridOctaves / (float)(numReferencePoints - 1)));

    if (halfWidth < 2)
        halfWidth = 1;

    LogSpectrum curve;

    for (int p = 0; p < numReferencePoints; ++p)
    {
        const auto first = std::max (0, p - halfWidth);
        const auto last = std::min (numReferencePoints - 1, p + halfWidth);
        auto mean = 0.0f;

        for (int k = first; k <= last; ++k)
            mean += difference[(size_t)k];

        mean /= (float)(last - first + 1);

        const auto f = referencePointFrequency (p);
        auto weight = 1.0f;

        if (f < 30.0f)
            weight = juce::jlimit (0.0f, 1.0f, (f - 20.0f) / 10.0f);
        else if (f > 16000.0f)
            weight = juce::jlimit (0.0f, 1.0f, (20000.0f - f) / 4000.0f);

        curve[(size_t)p] = juce::jlimit (-maximumCurveDb, maximumCurveDb, (mean - offset) * weight);
    }

    return curve;
}

std::vector<MatchBand> fitMatchBands (LogSpectrum curve, int maxBands, float amount)
{
    // An amount that is no number matches nothing rather than everything.
    if (!std::isfinite (amount))
        amount = 0.0f;

    for (auto& v : curve)
        v = std::isfinite (v) ? v * amount : 0.0f;

    std::vector<MatchBand> bands;

    for (int n = 0; n < maxBands; ++n)
    {
        auto centre = -1;
        auto largest = 0.0f;

        for (int i = 0; i < numReferencePoints; ++i)
        {
            const auto f = referencePointFrequency (i);

            if (f < 30.0f || f > 16000.0f)
                continue;

            if (centre < 0 || std::abs (curve[(size_t)i]) > largest)
            {
                centre = i;
                largest = std::abs (curve[(size_t)i]);
            }
        }

        if (centre < 0 || largest < minimumFitGainDb)
            break;

        const auto v = curve[(size_t)centre];
        const auto belongs = [v, half = std::abs (v) * 0.5f] (float x)
        { return (x > 0.0f) == (v > 0.0f) && std::abs (x) > half; };

        auto low = centre;
        while (low > 0 && belongs (curve[(size_t)low - 1]))
            --low;

        auto high = centre;
        while (high < numReferencePoints - 1 && belongs (curve[(size_t)high + 1]))
            ++high;

        const auto octaves = std::max (0.15f, (float)(high - low + 1) * gridOctaves / (float)(numReferencePoints - 1));
        const auto t = std::pow (2.0f, octaves);
        auto q = juce::jlimit (0.3f, 8.0f, std::sqrt (t) / (t - 1.0f));

        const auto f = referencePointFrequency (centre);
        auto type = (int)filterBell;

        if (f < 60.0f && low == 0)
        {
            type = filterLowShelf;
            q = shelfQ;
        }
        else if (f > 10000.0f && high == numReferencePoints - 1)
        {
            type = filterHighShelf;
            q = shelfQ;
        }

        const auto design = designFilter (type, f, v, q, fitSlope, fitSampleRate);

        for (int m = 0; m < numReferencePoints; ++m)
            curve[(size_t)m] -= filterMagnitudeDb (design, referencePointFrequency (m), fitSampleRate);

        bands.push_back ({type, f, v, q});
    }

    return bands;
}

void analyseReferenceFile (SylvaretProcessor& processor, const juce::File& file, const std::function<bool()>& shouldStop)
{
    LogSpectrum points;
    auto problem = ReferenceProblem::unreadable;

    // A header no check foresaw may still ask a format's reader for more memory than there is.
    try
    {
        problem = analyseReferenceAudio (file, shouldStop, points);
    }
    catch (const std::exception&)
    {
        problem = ReferenceProblem::unreadable;
    }

    const juce::ScopedLock lock (processor.referenceLock);

    // Stopped for a newer file, whose analysis now owns the hand-over and the loading flag, or
    // because the processor is going away.
    if (shouldStop())
        return;

    if (problem != ReferenceProblem::none)
    {
        processor.pendingProblem = problem;
        processor.referenceLoading = false;
        return;
    }

    processor.pendingReference = points;
    processor.pendingName = file.getFileName();
    processor.pendingReady = true;
}

void SylvaretProcessor::loadReferenceFile (const juce::File& file)
{
    auto request = 0;

    {
        const juce::ScopedLock lock (referenceLock);
        request = ++referenceRequest;
        pendingReady = false;
        pendingProblem = ReferenceProblem::none;
        referenceLoading = true;
    }

    // An older file still queued is dropped, and one being read stops at its next read: neither
    // holds this one up.
    workerPool.removeAllJobs (true, 0);
    workerPool.addJob (new ReferenceFileJob (*this, file, request), true);
}

ReferenceProblem SylvaretProcessor::takeReferenceProblem()
{
    const juce::ScopedLock lock (referenceLock);
    return std::exchange (pendingProblem, ReferenceProblem::none);
}

void SylvaretProcessor::updateReferenceAndCapture()
{
    if (pendingReady.exchange (false))
    {
        LogSpectrum reference;
        juce::String name;

        {
            const juce::ScopedLock lock (referenceLock);
            reference = pendingReference;
            name = pendingName;
        }

        useAsReference (*this, reference, name);
        referenceLoading = false;
    }

    const auto n = analyser.size;

    // The samples new since the ring was last read when the newest frame was loud enough to
    // count, else -1.
    const auto captureFrom = [this, n] (const AnalyserFifo& fifo, std::int64_t& lastTotal, LogSpectrum& frame, PowerAccumulator& accumulator) -> std::int64_t
    {
        const auto total = fifo.totalWritten.load();

        if (total == lastTotal || (int)analysisFrame.size() < n)
            return -1;

        const auto fresh = total - lastTotal;
        lastTotal = total;

        fifo.readLatest (analysisFrame.data(), n);
        spectrumToLogBins (analyser.powerSpectrum (analysisFrame.data()), sampleRate, n, frame);

        // A frame whose power overflowed would hold the average at infinity for good.
        if (!allFinite (frame.data(), frame.size()) || *std::max_element (frame.begin(), frame.end()) <= captureSilenceDb)
            return -1;

        accumulatePower (accumulator, frame);
        return fresh;
    };

    const auto fresh = captureFrom (preFifo, lastPreTotal, captureSpectra[0], capture);

    if (fresh > 0)
    {
        // One frame covers at most its own length of audio: while nobody read the ring (the
        // editor was closed) the audio went by uncaptured.
        capturedSeconds += (double)std::min (fresh, (std::int64_t)n) / sampleRate;
    }

    if (capture.count >= minimumCaptureFrames)
        averageToDb (capture, capturedSpectrum);

    captureFrom (sidechainFifo, lastSidechainTotal, captureSpectra[1], sidechainCapture);
}

bool SylvaretProcessor::takeReferenceFromSidechain()
{
    if (sidechainCapture.count < minimumCaptureFrames)
        return false;

    LogSpectrum average;
    averageToDb (sidechainCapture, average);
    useAsReference (*this, average, "Sidechain");
    return true;
}

bool SylvaretProcessor::saveCapturedReference()
{
    if (capture.count < minimumCaptureFrames)
        return true;

    LogSpectrum average;
    averageToDb (capture, average);

    settingsFile().getParentDirectory().createDirectory();
    return replaceStoredFile (capturedReferenceFile(), formatSpectrum (average));
}

bool SylvaretProcessor::loadCapturedReference()
{
    LogSpectrum values;

    if (!parseSpectrum (readStoredTextFile (capturedReferenceFile(), maximumCaptureFileBytes), values))
        return false;

    useAsReference (*this, values, "Captured track");
    return true;
}

int SylvaretProcessor::applyMatch (int maxBands, float amount)
{
    if (!hasMatchReference || capture.count < minimumCaptureFrames)
        return 0;

    // A host may load a state with another reference from its own thread meanwhile.
    std::array<float, numReferencePoints> reference;
    {
        const juce::ScopedLock lock (stateLock);
        reference = matchReference;
    }

    const auto curve = matchDifferenceCurve (capturedSpectrum, reference, 0.33f);
    const auto bands = fitMatchBands (curve, maxBands, amount);

    // The parameter tree records changes only from its timer: flushing around the edit keeps
    // earlier edits out of "Match" and the match's own changes in it, whatever the editor
    // begins next.
    parameters.copyState();
    undoManager.beginNewTransaction ("Match");

    // Asked for in the editor: the bands it writes are the user's edit.
    const UserEdits::Edit edit (userEdits);

    auto written = 0;

    for (const auto& band : bands)
    {
        // The fit stays finite on sane spectra; a band that does not never reaches a parameter.
        if (!std::isfinite (band.frequency) || !std::isfinite (band.gain) || !std::isfinite (band.q))
            continue;

        const auto b = findFreeBand();

        if (b < 0)
            break;

        for (const auto& suffix : bandParamSuffixes)
            if (auto* param = parameters.getParameter (bandParameterId (b, suffix)))
                param->setValueNotifyingHost (param->getDefaultValue());

        setPlainValue (parameters, bandParameterId (b, "type"), (float)band.type);
        setPlainValue (parameters, bandParameterId (b, "freq"), band.frequency);
        setPlainValue (parameters, bandParameterId (b, "gain"), band.gain);
        setPlainValue (parameters, bandParameterId (b, "q"), band.q);
        setPlainValue (parameters, bandParameterId (b, "on"), 1.0f);

        // A reused slot must not keep a pattern of its own from before.
        clearSteps (b);

        ++written;
    }

    parameters.copyState();
    return written;
}

double SylvaretProcessor::getCapturedSeconds() const
{
    return capturedSeconds;
}
