#pragma once

#include "presets/PresetValues.h"

// A pattern rule gives the value of step i (0..15) for the band at place j of a recipe's row
// (0 for a single band). Rules are fixed functions: their constants never depend on the row length.
using PatternRule = float (*) (int step, int place);

namespace patternRules
{
float ramp (int step, int place);
float sine (int step, int place);
float offbeat (int step, int place);
float pairsUp (int step, int place);
float pairsDown (int step, int place);
float build (int step, int place);
float fall (int step, int place);
float arpUpDown (int step, int place);
float arpDownUp (int step, int place);
float ladderUp (int step, int place);
float ladderDown (int step, int place);
float cycleUp (int step, int place);
float cycleDown (int step, int place);
float quartersUp (int step, int place);
float quartersDown (int step, int place);
} // namespace patternRules

// Appends the band's full motion depth pair, then its 16 own step pairs from the rule.
void appendStepPattern (PresetValues& values, int band, PatternRule rule, int place);
