#pragma once

#include <benchmark/benchmark.h>

// Seconds of audio processed per CPU second: 1 is just real time on one core.
inline void reportRealTimeFactor (benchmark::State& state, int samplesPerIteration, double sampleRate)
{
    state.SetItemsProcessed (state.iterations() * samplesPerIteration);
    state.counters["realTimeFactor"] = benchmark::Counter ((double) state.iterations() * samplesPerIteration / sampleRate,
                                                           benchmark::Counter::kIsRate);
}
