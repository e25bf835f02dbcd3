#pragma once

// Fixed sizes shared by the engine, the processor, the editor and the factory programs.
inline constexpr int numBands = 24;
inline constexpr int bandParamCount = 31;
inline constexpr int numGlobalParams = 33;
inline constexpr int numSteps = 16;
inline constexpr int numParameters = numBands * bandParamCount + numGlobalParams + numSteps; // 793

inline constexpr int numDelaySlots = 4;
inline constexpr int numReverbSlots = 4;
inline constexpr int numResonanceBands = 128;
inline constexpr int numReferencePoints = 256;
inline constexpr int analyserFifoSize = 32768;
inline constexpr int analyserFftOrder = 13;

// The engine never runs more than this many samples at once (the oversamplers are prepared
// for it), and smooths and redesigns its filters once per sub-block.
inline constexpr int maxChunkSize = 512;
inline constexpr int subBlockSize = 16;

// Band filters: up to four sections plus a first-order stage; harmonic-cut bells cover
// harmonics 2..6.
inline constexpr int numFilterTypes = 8;
inline constexpr int numFilterSlopes = 6;
inline constexpr int maxFilterSections = 4;
inline constexpr int bellBankSize = 5;
inline constexpr int numHarmonicWeights = 5;

// Harmonic generation: five Harmonics flavours, six saturation characters, and the
// fundamental-gain table's points per character over drives 0..6.
inline constexpr int numFlavours = 5;
inline constexpr int numCharacters = 6;
inline constexpr int fundamentalGainPoints = 64;
// The highest oversampling factor, that of quality index 2.
inline constexpr int maxOversamplingFactor = 8;
// A channel's Hilbert pair: four states for each of eight all-pass sections, plus one delay.
inline constexpr int hilbertStateSize = 33;

// Band kinds, the values of a band's "kind" parameter.
enum BandKind
{
    kindEq = 0,
    kindHarmonics = 1,
    kindTransient = 2,
    kindSaturation = 3,
    kindWidth = 4,
    kindDelay = 5,
    kindReverb = 6
};

// Stereo placements, the values of a band's "place" parameter.
enum Placement
{
    placeStereo = 0,
    placeMid = 1,
    placeSide = 2,
    placeLeft = 3,
    placeRight = 4
};
