#pragma once

#include "engine/EngineConstants.h"
#include "processor/ReferenceFileReader.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <vector>

class SylvaretProcessor;

// A spectrum on the match grid: 256 log-spaced points from 20 Hz to 20 kHz, in dB.
using LogSpectrum = std::array<float, numReferencePoints>;

// Spectra are averaged in the power domain, so one loud frame counts for what it is.
struct PowerAccumulator
{
    std::array<double, numReferencePoints> sums{};
    double count = 0.0;
};

// One fitted band; type uses the band filter numbers (0 bell, 1 low shelf, 2 high shelf).
struct MatchBand
{
    int type = 0;
    float frequency = 0.0f;
    float gain = 0.0f;
    float q = 0.0f;
};

// Taking the sidechain, saving the capture and matching all wait for this many frames.
inline constexpr int minimumCaptureFrames = 8;

// Reference files longer than this are analysed from their start up to it.
inline constexpr double maximumReferenceSeconds = 600.0;

// The shared capture file holds one line of about 2 KB; anything far larger is not a capture.
inline constexpr size_t maximumCaptureFileBytes = 64 * 1024;

// Frames below this level at every point are silence: they are not averaged.
inline constexpr float captureSilenceDb = -70.0f;

// Point i of the grid, 20 x 1000^(i/255) Hz.
float referencePointFrequency (int point) noexcept;

// Maps a linear power spectrum of fftSize / 2 + 1 bins onto the grid: interpolated between
// bins where a twelfth of an octave spans fewer than two of them, else averaged over it.
void spectrumToLogBins (const std::vector<float>& power, double sampleRate, int fftSize, LogSpectrum& points) noexcept;

void accumulatePower (PowerAccumulator& accumulator, const LogSpectrum& points) noexcept;
void averageToDb (const PowerAccumulator& accumulator, LogSpectrum& points) noexcept;

// reference - captured, level-aligned on 100 Hz .. 10 kHz, smoothed over widthOctaves, faded
// out below 30 Hz and above 16 kHz and limited to +-12 dB.
LogSpectrum matchDifferenceCurve (const LogSpectrum& captured, const LogSpectrum& reference, float widthOctaves);

// Fits up to maxBands bells and shelves to the curve scaled by amount, the largest deviation
// first, each fitted on what the previous ones left.
std::vector<MatchBand> fitMatchBands (LogSpectrum curve, int maxBands, float amount);

// The worker's analysis of a reference file: at most the first 600 s, mixed to mono, hands
// the result to the processor for the next capture step. A file that cannot be read, claims
// what no audio file has, holds less than one frame or only silence gives no result but the
// problem, for the editor to tell. shouldStop is asked before every read from the file and
// between frames, and ends the analysis without a result of any kind.
void analyseReferenceFile (SylvaretProcessor& processor, const juce::File& file, const std::function<bool()>& shouldStop);
