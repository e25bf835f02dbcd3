/*
 * Builds the table of 96 factory programs on first use, as lists of name and value pairs, and
 * hands out a reference to it. Early programs spell out full parameter names such as b0freq; later
 * ones are put together from band groups, global pairs, step patterns and melodic recipes, then
 * moved into the table. A program's number is its position, so the order of the builder calls and
 * of the entries inside them is part of the data. A list holds what its program sets, and nothing
 * here fills in the parameters it leaves out.
 */
#include "presets/FactoryPresets.h"

#include "presets/ProgramRecipes.h"
#include "presets/StepPatterns.h"

#include <initializer_list>

// Stands outside the unnamed namespace below, so it keeps external linkage. The q of 0.707 is
// about 1 / sqrt (2), the Butterworth value of a second-order section, which gives no bump at the
// corner. Callers choose the band number and the corner in Hz; type 3 is the Low Cut.
void addLowCut (PresetValues& values, int band, float frequency)
{
    addBandValues (values, band, {{"type", 3.0f}, {"freq", frequency}, {"q", 0.707f}, {"slope", 3.0f}});
}

namespace
{
using Table = std::vector<FactoryPreset>;

// Appends, so the new program's number is the table's size before the call. The list comes in by
// value and is moved on, which lets callers pass either a braced list or a finished one they no
// longer need. Nothing checks for a name already in use.
void addPreset (Table& table, const char* category, const char* name, PresetValues values)
{
    table.push_back ({category, name, std::move (values)});
}

// Names go in as written, with no band number added. The pairs are appended without a search for
// earlier ones, so a name given twice stays in the list twice, in the order given.
void addGlobals (PresetValues& values, std::initializer_list<PresetValue> pairs)
{
    values.insert (values.end(), pairs.begin(), pairs.end());
}

// Programs 0..33: literal pair lists.
void addLiteralPrograms (Table& t)
{
    // An empty list: INIT sets nothing itself. It has to stay the first entry to remain program 0.
    addPreset (t, "INIT", "INIT", {});

    // Names here carry the band number after the b. Band 0 has the type, q and slope that
    // addLowCut uses, at 80 Hz. The char codes are those of SaturationCharacter: band 2 takes its
    // harmonics from the Even curve (4), band 3 from Tape (1).
    addPreset (t, "VOCAL", "Vocal Air & Presence",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 80}, {"b0q", 0.707f}, {"b0slope", 3}, {"b1on", 1}, {"b1freq", 300}, {"b1gain", -2.5f}, {"b1q", 1.2f}, {"b2on", 1}, {"b2freq", 3200}, {"b2gain", 1.5f}, {"b2q", 0.9f}, {"b2harm", 0.25f}, {"b2char", 4}, {"b3on", 1}, {"b3type", 2}, {"b3freq", 11000}, {"b3gain", 2.5f}, {"b3q", 0.7f}, {"b3harm", 0.3f}, {"b3char", 1}, {"resoOn", 1}, {"resoDepth", 0.35f}, {"resoSharp", 0.6f}, {"resoLo", 1500}, {"resoHi", 9000}});

    // A dynamic cut that only bites when the upper mids get loud, over a calmer top end.
    addPreset (t, "VOCAL", "Vocal De-Harsh",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 80}, {"b0q", 0.707f}, {"b0slope", 3}, {"b1on", 1}, {"b1freq", 3500}, {"b1q", 2}, {"b1dyn", -6}, {"b1thr", -30}, {"b1att", 2}, {"b1rel", 80}, {"b2on", 1}, {"b2freq", 6500}, {"b2gain", -1.5f}, {"b2q", 1.5f}, {"resoOn", 1}, {"resoDepth", 0.5f}, {"resoSharp", 0.55f}, {"resoLo", 2000}, {"resoHi", 8000}});

    addPreset (t, "VOCAL", "Vocal Warm Body",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 70}, {"b0q", 0.707f}, {"b0slope", 3}, {"b1on", 1}, {"b1freq", 220}, {"b1gain", 2.5f}, {"b1q", 0.8f}, {"b1harm", 0.2f}, {"b1char", 0}, {"b2on", 1}, {"b2freq", 500}, {"b2gain", -1.5f}, {"b2q", 1.2f}, {"b3on", 1}, {"b3type", 2}, {"b3freq", 9000}, {"b3gain", -1}, {"b3q", 0.7f}});

    // With no b0gain the band rests flat and moves by its dyn of -9 dB once the level passes
    // b0thr. A static gain added here would colour the quiet passages too.
    addPreset (t, "VOCAL", "De-Ess Dynamic",
               {{"b0on", 1}, {"b0freq", 7000}, {"b0q", 3}, {"b0dyn", -9}, {"b0thr", -32}, {"b0att", 1}, {"b0rel", 60}});

    // Band 3 is of kind 2, which shapes transients: gain acts on the attack and sus on what
    // follows it. At +4 and -1 the attack gains 5 dB on its tail.
    addPreset (t, "VOCAL", "Rap Vocal Bite",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 100}, {"b0q", 0.707f}, {"b0slope", 3}, {"b1on", 1}, {"b1freq", 250}, {"b1gain", -2}, {"b1q", 1}, {"b2on", 1}, {"b2freq", 2500}, {"b2gain", 3}, {"b2q", 1.2f}, {"b2harm", 0.35f}, {"b2char", 2}, {"b3on", 1}, {"b3kind", 2}, {"b3freq", 3000}, {"b3gain", 4}, {"b3sus", -1}, {"b3q", 0.7f}, {"b3tatk", 0.5f}, {"b3tdec", 40}, {"resoOn", 1}, {"resoDepth", 0.3f}, {"resoLo", 2500}, {"resoHi", 9000}});

    addPreset (t, "DRUMS", "Kick Punch",
               {{"b0on", 1}, {"b0kind", 2}, {"b0freq", 80}, {"b0gain", 6}, {"b0sus", -2}, {"b0q", 0.8f}, {"b0tatk", 1}, {"b0tdec", 60}, {"b1on", 1}, {"b1freq", 350}, {"b1gain", -3}, {"b1q", 1.4f}, {"b2on", 1}, {"b2freq", 4000}, {"b2gain", 3}, {"b2q", 1}});

    // The pf harmonic weights fall from 0.9 at pfH2 to 0 at pfH6, and the zero is written out so
    // that it does not rest on a default. The fifth harmonic of pfHigh, 5 x 120 = 600 Hz, still
    // lies under layerHigh.
    addPreset (t, "DRUMS", "Kick Sub Harmonics",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 25}, {"b0q", 0.707f}, {"b0slope", 3}, {"pfOn", 1}, {"pfAmount", 0.5f}, {"pfH2", 0.9f}, {"pfH3", 0.5f}, {"pfH4", 0.2f}, {"pfH5", 0.08f}, {"pfH6", 0}, {"pfLow", 35}, {"pfHigh", 120}, {"layerHigh", 1200}});

    addPreset (t, "DRUMS", "Snare Crack",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 80}, {"b0q", 0.707f}, {"b0slope", 3}, {"b1on", 1}, {"b1kind", 2}, {"b1freq", 2500}, {"b1gain", 6}, {"b1sus", -3}, {"b1q", 0.7f}, {"b1tatk", 0.5f}, {"b1tdec", 40}, {"b2on", 1}, {"b2freq", 200}, {"b2gain", 2}, {"b2q", 1.2f}, {"b2harm", 0.3f}, {"b2char", 0}, {"b3on", 1}, {"b3freq", 900}, {"b3gain", -2}, {"b3q", 1.5f}});

    // Static gain and dynamic range add up: band 1 sits at -2.5 dB and can reach -6.5 dB when the
    // hats pass its threshold.
    addPreset (t, "DRUMS", "Hats Silk",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 250}, {"b0q", 0.707f}, {"b0slope", 3}, {"b1on", 1}, {"b1freq", 8000}, {"b1gain", -2.5f}, {"b1q", 1.5f}, {"b1dyn", -4}, {"b1thr", -30}, {"b1att", 1}, {"b1rel", 60}, {"b2on", 1}, {"b2type", 2}, {"b2freq", 12000}, {"b2gain", 2}, {"b2q", 0.7f}, {"b2harm", 0.15f}, {"b2char", 1}, {"resoOn", 1}, {"resoDepth", 0.35f}, {"resoLo", 4000}, {"resoHi", 14000}});

    addPreset (t, "DRUMS", "Drum Bus Glue",
               {{"b0on", 1}, {"b0type", 1}, {"b0freq", 90}, {"b0gain", 1.5f}, {"b0q", 0.7f}, {"b1on", 1}, {"b1kind", 3}, {"b1freq", 1000}, {"b1gain", 5}, {"b1q", 0.5f}, {"b1char", 1}, {"b2on", 1}, {"b2kind", 2}, {"b2freq", 1500}, {"b2gain", -4}, {"b2sus", 1}, {"b2q", 0.5f}, {"b2tatk", 1}, {"b2tdec", 50}, {"b3on", 1}, {"b3type", 2}, {"b3freq", 10000}, {"b3gain", 1}, {"b3q", 0.7f}});

    // Band 0 has no gain pair, so its sus of -6 turns down the tail and sets nothing for the
    // attack. Band 1 rests at -3 dB and can go down to -7 dB.
    addPreset (t, "DRUMS", "Room Tamer",
               {{"b0on", 1}, {"b0kind", 2}, {"b0freq", 1000}, {"b0sus", -6}, {"b0q", 0.5f}, {"b0tatk", 1}, {"b0tdec", 40}, {"b1on", 1}, {"b1freq", 300}, {"b1gain", -3}, {"b1q", 1.2f}, {"b1target", 2}, {"b1dyn", -4}, {"b1thr", -36}, {"resoOn", 1}, {"resoDepth", 0.4f}, {"resoLo", 200}, {"resoHi", 4000}});

    // Here pfHigh is 300 Hz and pfH6 is in use, so the overtones can reach 6 x 300 = 1800 Hz. That
    // is why layerHigh sits higher than in Kick Sub Harmonics: at 1200 it would fall below the
    // upper ones.
    addPreset (t, "BASS", "Bass Body (follows notes)",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 28}, {"b0q", 0.707f}, {"b0slope", 3}, {"b1on", 1}, {"b1freq", 110}, {"b1gain", 1.5f}, {"b1q", 2}, {"b1harm", 0.45f}, {"b1char", 0}, {"b1track", 2}, {"pfOn", 1}, {"pfAmount", 0.45f}, {"pfH2", 0.8f}, {"pfH3", 0.55f}, {"pfH4", 0.25f}, {"pfH5", 0.1f}, {"pfH6", 0.05f}, {"pfLow", 30}, {"pfHigh", 300}, {"layerHigh", 2500}});

    // Band 1 saturates (kind 3) with char 0, the Tube curve. Its offset of 0.35 makes the curve
    // asymmetric, so it adds even harmonics as well as odd ones.
    addPreset (t, "BASS", "808 Growl",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 25}, {"b0q", 0.707f}, {"b0slope", 3}, {"b1on", 1}, {"b1kind", 3}, {"b1freq", 90}, {"b1gain", 12}, {"b1q", 0.8f}, {"b1char", 0}, {"b2on", 1}, {"b2freq", 1200}, {"b2gain", 2}, {"b2q", 1}});

    // Harmonics an octave and a fifth above the bass carry it on speakers that cannot play it.
    addPreset (t, "BASS", "Small Speaker Bass",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 30}, {"b0q", 0.707f}, {"b0slope", 3}, {"b1on", 1}, {"b1kind", 1}, {"b1freq", 80}, {"b1gain", 12}, {"b1q", 1}, {"b1hmode", 1}, {"b2on", 1}, {"b2type", 1}, {"b2freq", 60}, {"b2gain", -2}, {"b2q", 0.7f}});

    // Neither band has a static gain, so the bass keeps its level until the detector, set by sc,
    // crosses -40. The band at 60 Hz may then drop by 9 dB and the one at 120 Hz by 4 dB.
    addPreset (t, "BASS", "Bass Sidechain Duck",
               {{"b0on", 1}, {"b0freq", 60}, {"b0q", 0.9f}, {"b0dyn", -9}, {"b0thr", -40}, {"b0sc", 1}, {"b0att", 2}, {"b0rel", 120}, {"b1on", 1}, {"b1freq", 120}, {"b1q", 1.2f}, {"b1dyn", -4}, {"b1thr", -40}, {"b1sc", 1}});

    addPreset (t, "BASS", "Mud Cleaner",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 30}, {"b0q", 0.707f}, {"b0slope", 3}, {"b1on", 1}, {"b1freq", 300}, {"b1gain", -3}, {"b1q", 1.2f}, {"b1dyn", -4}, {"b1thr", -30}, {"b2on", 1}, {"b2freq", 500}, {"b2gain", -1.5f}, {"b2q", 1.4f}});

    // Band 1's char 2 is the Analog curve, a tanh plus 0.12 of its square; the squared part is
    // what brings in even harmonics.
    addPreset (t, "SYNTH & KEYS", "Lead Bite",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 120}, {"b0q", 0.707f}, {"b0slope", 3}, {"b1on", 1}, {"b1freq", 1800}, {"b1gain", 3}, {"b1q", 1.2f}, {"b1harm", 0.4f}, {"b1char", 2}, {"b2on", 1}, {"b2kind", 2}, {"b2freq", 2500}, {"b2gain", 3}, {"b2q", 0.7f}, {"b2tatk", 0.5f}, {"b2tdec", 30}, {"b3on", 1}, {"b3type", 2}, {"b3freq", 8000}, {"b3gain", 1.5f}, {"b3q", 0.7f}});

    // In the lists written out here, slope goes with types 3 and 4, and neither type is given a
    // gain.
    addPreset (t, "SYNTH & KEYS", "Pad Warmth",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 60}, {"b0q", 0.707f}, {"b0slope", 3}, {"b1on", 1}, {"b1type", 1}, {"b1freq", 300}, {"b1gain", 3}, {"b1q", 0.7f}, {"b1harm", 0.2f}, {"b1char", 1}, {"b2on", 1}, {"b2type", 4}, {"b2freq", 12000}, {"b2q", 0.707f}, {"b2slope", 1}, {"b3on", 1}, {"b3freq", 3000}, {"b3gain", -1.5f}, {"b3q", 0.8f}});

    // An attack of +7 against a sus of -3 makes 10 dB of contrast. The q of 0.5 spreads it over
    // about two and a half octaves around 2000 Hz.
    addPreset (t, "SYNTH & KEYS", "Pluck Snap",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 80}, {"b0q", 0.707f}, {"b0slope", 3}, {"b1on", 1}, {"b1kind", 2}, {"b1freq", 2000}, {"b1gain", 7}, {"b1sus", -3}, {"b1q", 0.5f}, {"b1tatk", 0.3f}, {"b1tdec", 30}, {"b2on", 1}, {"b2freq", 5000}, {"b2gain", 2}, {"b2q", 1}});

    addPreset (t, "SYNTH & KEYS", "Piano Clarity",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 40}, {"b0q", 0.707f}, {"b0slope", 3}, {"b1on", 1}, {"b1freq", 250}, {"b1gain", -3}, {"b1q", 1}, {"b2on", 1}, {"b2freq", 2500}, {"b2gain", 1.5f}, {"b2q", 0.8f}, {"b3on", 1}, {"b3type", 2}, {"b3freq", 10000}, {"b3gain", 3}, {"b3q", 0.7f}, {"b3harm", 0.15f}, {"b3char", 4}});

    // Band 1 can reach -5 dB (-2 static, -3 dynamic) at 3000 Hz, inside the resonance focus of
    // 1500 to 10000 Hz. The two cuts can therefore stack; deepening one calls for a listen to the
    // other.
    addPreset (t, "SYNTH & KEYS", "Supersaw Smooth",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 100}, {"b0q", 0.707f}, {"b0slope", 3}, {"b1on", 1}, {"b1freq", 3000}, {"b1gain", -2}, {"b1q", 1}, {"b1dyn", -3}, {"b1thr", -30}, {"b2on", 1}, {"b2type", 4}, {"b2freq", 14000}, {"b2q", 0.707f}, {"b2slope", 1}, {"resoOn", 1}, {"resoDepth", 0.45f}, {"resoSharp", 0.5f}, {"resoLo", 1500}, {"resoHi", 10000}});

    // The Tape band's q of 0.4 covers about three octaves, so it warms the middle of the mix as a
    // whole rather than one spot.
    addPreset (t, "MIX BUS", "Master Glow",
               {{"b0on", 1}, {"b0type", 1}, {"b0freq", 80}, {"b0gain", 1}, {"b0q", 0.7f}, {"b1on", 1}, {"b1kind", 3}, {"b1freq", 1000}, {"b1gain", 5}, {"b1q", 0.4f}, {"b1char", 1}, {"b2on", 1}, {"b2type", 2}, {"b2freq", 12000}, {"b2gain", 1.5f}, {"b2q", 0.7f}, {"b2harm", 0.1f}, {"b2char", 4}});

    // Mix Tilt Warm is the mirror of this program: same type, frequency and q, with the sign of
    // the gain turned. Retune both together to keep them a pair.
    addPreset (t, "MIX BUS", "Mix Tilt Bright",
               {{"b0on", 1}, {"b0type", 7}, {"b0freq", 900}, {"b0gain", 2.5f}, {"b0q", 0.5f}});

    addPreset (t, "MIX BUS", "Mix Tilt Warm",
               {{"b0on", 1}, {"b0type", 7}, {"b0freq", 900}, {"b0gain", -2.5f}, {"b0q", 0.5f}});

    // A place of 2 puts the shelf on the side channel alone, so a mono signal, which has no side,
    // passes unchanged.
    addPreset (t, "MIX BUS", "Side Air Width",
               {{"b0on", 1}, {"b0type", 2}, {"b0freq", 8000}, {"b0gain", 3.5f}, {"b0q", 0.7f}, {"b0place", 2}});

    // Cuts the side channel below 120 Hz and leaves the mid, which is equal in both speakers.
    // Without the place pair this would be a plain low cut that takes the bass away.
    addPreset (t, "MIX BUS", "Mono Bass Below 120",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 120}, {"b0q", 0.707f}, {"b0place", 2}, {"b0slope", 3}});

    // The two corners leave three octaves, since 3200 / 400 = 8. Band 2 is boosted inside that
    // range and drives char 3, the Digital curve, which clips hard at plus and minus 1.
    addPreset (t, "CREATIVE", "Telephone",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 400}, {"b0q", 0.707f}, {"b0slope", 4}, {"b1on", 1}, {"b1type", 4}, {"b1freq", 3200}, {"b1q", 0.707f}, {"b1slope", 4}, {"b2on", 1}, {"b2freq", 1500}, {"b2gain", 5}, {"b2q", 1.5f}, {"b2harm", 0.6f}, {"b2char", 3}, {"autoGain", 1}});

    // The gain of 14 on band 2 is the highest given to a saturation band in these programs, and
    // autoGain is switched on alongside it to hold the loudness.
    addPreset (t, "CREATIVE", "Lo-Fi Tape",
               {{"b0on", 1}, {"b0type", 3}, {"b0freq", 150}, {"b0q", 0.707f}, {"b0slope", 1}, {"b1on", 1}, {"b1type", 4}, {"b1freq", 6000}, {"b1q", 0.707f}, {"b1slope", 2}, {"b2on", 1}, {"b2kind", 3}, {"b2freq", 1000}, {"b2gain", 14}, {"b2q", 0.5f}, {"b2char", 1}, {"b3on", 1}, {"b3freq", 2500}, {"b3gain", 2}, {"b3q", 1}, {"autoGain", 1}});

    // Harmonics bands only: the dry signal passes untouched and the layer adds the sheen.
    addPreset (t, "CREATIVE", "Harmonic Exciter Only",
               {{"b0on", 1}, {"b0kind", 1}, {"b0type", 2}, {"b0freq", 3000}, {"b0gain", 10}, {"b0q", 0.7f}, {"b0hmode", 1}, {"b1on", 1}, {"b1kind", 1}, {"b1freq", 300}, {"b1gain", 6}, {"b1q", 1}, {"layerLow", 1500}});

    addPreset (t, "CREATIVE", "Distorted Mid Focus",
               {{"b0on", 1}, {"b0type", 6}, {"b0freq", 1200}, {"b0q", 0.9f}, {"b0harm", 0.8f}, {"b0char", 3}, {"autoGain", 1}});

    // The sixteen steps repeat 1, 0.6, 0.25, 0 four times: the -9 dB shelf is deepest on the first
    // step of each group and released by the fourth. The b0mot pair ties band 0 to the pattern.
    addPreset (t, "MOTION", "Low End Pump",
               {{"b0on", 1}, {"b0type", 1}, {"b0freq", 120}, {"b0gain", -9}, {"b0q", 0.7f}, {"b0mot", 1}, {"motRate", 2}, {"motSmooth", 0.6f}, {"mot0", 1}, {"mot1", 0.6f}, {"mot2", 0.25f}, {"mot3", 0}, {"mot4", 1}, {"mot5", 0.6f}, {"mot6", 0.25f}, {"mot7", 0}, {"mot8", 1}, {"mot9", 0.6f}, {"mot10", 0.25f}, {"mot11", 0}, {"mot12", 1}, {"mot13", 0.6f}, {"mot14", 0.25f}, {"mot15", 0}});

    // The high shelf cuts hard on every other sixteenth and lets go in between.
    addPreset (t, "MOTION", "Highs Stutter",
               {{"b0on", 1}, {"b0type", 2}, {"b0freq", 5000}, {"b0gain", -18}, {"b0q", 0.7f}, {"b0mot", 1}, {"motRate", 2}, {"motSmooth", 0.05f}, {"mot0", 1}, {"mot1", 0}, {"mot2", 1}, {"mot3", 0}, {"mot4", 1}, {"mot5", 0}, {"mot6", 1}, {"mot7", 0}, {"mot8", 1}, {"mot9", 0}, {"mot10", 1}, {"mot11", 0}, {"mot12", 1}, {"mot13", 0}, {"mot14", 1}, {"mot15", 0}});

    // Nearly the same four-step fall as Low End Pump, but on a harmonics band (kind 1), so the
    // added layer pulses while the dry signal stays steady.
    addPreset (t, "MOTION", "Harmonic Pulse",
               {{"b0on", 1}, {"b0kind", 1}, {"b0freq", 1000}, {"b0gain", 11}, {"b0q", 1}, {"b0hmode", 4}, {"b0mot", 1}, {"motRate", 2}, {"motSmooth", 0.3f}, {"mot0", 1}, {"mot1", 0.6f}, {"mot2", 0.2f}, {"mot3", 0}, {"mot4", 1}, {"mot5", 0.6f}, {"mot6", 0.2f}, {"mot7", 0}, {"mot8", 1}, {"mot9", 0.6f}, {"mot10", 0.2f}, {"mot11", 0}, {"mot12", 1}, {"mot13", 0.6f}, {"mot14", 0.2f}, {"mot15", 0}});
}

// Programs 34..46: vocal chains built from band groups and global pairs.
void addVocalPrograms (Table& t)
{
    {
        // Each block declares a fresh list, because the std::move at its end leaves the old one
        // with unspecified contents.
        PresetValues v;
        // The low cut takes band 0, so the groups that follow start at 1. Reusing a number within
        // one program would set the same band twice.
        addLowCut (v, 0, 90);
        // Group names come without the b and the number, which addBandValues gets as its band
        // argument. Unlike the literal lists, the groups pass no on pair.
        addBandValues (v, 1, {{"kind", 1}, {"freq", 2800}, {"gain", 6}, {"q", 1.2f}, {"hmode", 1}});
        addBandValues (v, 2, {{"kind", 4}, {"type", 2}, {"freq", 6000}, {"gain", 3}, {"q", 0.7f}});
        // Depth governs the cut of bins that stand out and lift the raising of weak partials
        // between strong ones, both within 700 to 9000 Hz. Switching the suppressor on also brings
        // its latency of one FFT length.
        addGlobals (v, {{"resoOn", 1}, {"resoDepth", 0.45f}, {"resoSharp", 0.65f}, {"resoSelect", 0.3f}, {"resoLo", 700}, {"resoHi", 9000}, {"resoLift", 0.3f}});
        addPreset (t, "VOCAL", "Vocal Reso Polish", std::move (v));
    }
    {
        PresetValues v;
        addLowCut (v, 0, 90);
        addBandValues (v, 1, {{"kind", 1}, {"type", 2}, {"freq", 8000}, {"gain", 8}, {"q", 0.7f}, {"hmode", 1}});
        addBandValues (v, 2, {{"type", 2}, {"freq", 10000}, {"gain", 4}, {"q", 0.7f}});
        // Lift is above depth here, 0.5 against 0.35, the largest lift in the table: the program
        // leans towards filling in weak partials.
        addGlobals (v, {{"resoOn", 1}, {"resoDepth", 0.35f}, {"resoSharp", 0.6f}, {"resoLo", 1500}, {"resoHi", 10000}, {"resoLift", 0.5f}});
        addPreset (t, "VOCAL", "Vocal Reso Air Lift", std::move (v));
    }
    {
        PresetValues v;
        addLowCut (v, 0, 80);
        // Rests at -3 dB and can reach -7 dB at 1000 Hz once the level passes -30.
        addBandValues (v, 1, {{"freq", 1000}, {"gain", -3}, {"q", 2.5f}, {"dyn", -4}, {"thr", -30}, {"att", 3}, {"rel", 100}});
        addBandValues (v, 2, {{"freq", 1600}, {"gain", -1.5f}, {"q", 2}});
        addGlobals (v, {{"resoOn", 1}, {"resoDepth", 0.4f}, {"resoSharp", 0.7f}, {"resoLo", 700}, {"resoHi", 2500}});
        addPreset (t, "VOCAL", "Vocal Nasal Tamer", std::move (v));
    }
    {
        // A shelf that stays flat until the esses push past the threshold.
        PresetValues v;
        addLowCut (v, 0, 90);
        addBandValues (v, 1, {{"type", 2}, {"freq", 6000}, {"q", 0.7f}, {"dyn", -8}, {"thr", -34}, {"att", 1}, {"rel", 60}});
        // The focus starts at 4500 Hz, below the shelf's 6000, so the whole range of the esses is
        // covered. Depth and sharpness are the highest of the programs here.
        addGlobals (v, {{"resoOn", 1}, {"resoDepth", 0.55f}, {"resoSharp", 0.75f}, {"resoSelect", 0.5f}, {"resoLo", 4500}, {"resoHi", 12000}});
        addPreset (t, "VOCAL", "Vocal Sibilance Reso", std::move (v));
    }
    {
        PresetValues v;
        addLowCut (v, 0, 75);
        addBandValues (v, 1, {{"kind", 3}, {"freq", 220}, {"gain", 7}, {"q", 0.8f}, {"char", 1}, {"target", 2}});
        // The attack falls by 2 dB while the body rises by 1.5 dB, which moves consonants 3.5 dB
        // back against the sound that follows them.
        addBandValues (v, 2, {{"kind", 2}, {"freq", 3000}, {"gain", -2}, {"sus", 1.5f}, {"q", 0.7f}, {"tdec", 60}});
        addGlobals (v, {{"resoOn", 1}, {"resoDepth", 0.35f}, {"resoLo", 1200}, {"resoHi", 8000}, {"resoLift", 0.2f}});
        addPreset (t, "VOCAL", "Vocal Intimate Close", std::move (v));
    }
    {
        PresetValues v;
        addLowCut (v, 0, 100);
        addBandValues (v, 1, {{"kind", 4}, {"freq", 2500}, {"gain", 6}, {"q", 0.5f}, {"haas", 12}});
        addBandValues (v, 2, {{"kind", 4}, {"type", 2}, {"freq", 6000}, {"gain", 3}, {"q", 0.7f}});
        addPreset (t, "VOCAL", "Vocal Wide Doubler", std::move (v));
    }
    {
        PresetValues v;
        addLowCut (v, 0, 100);
        addBandValues (v, 1, {{"freq", 3000}, {"gain", 2.5f}, {"q", 1}});
        // With a dfb of 0.1 each repeat comes back 20 dB below the one before, so this is heard as
        // a single slap.
        addBandValues (v, 2, {{"kind", 5}, {"freq", 1800}, {"gain", -12}, {"q", 0.6f}, {"dtime", 2}, {"dfb", 0.1f}});
        addPreset (t, "VOCAL", "Vocal Presence Slap", std::move (v));
    }
    {
        PresetValues v;
        addLowCut (v, 0, 100);
        // A dfb of 0.45 lowers each repeat by about 7 dB, which leaves a short trail to bounce
        // between the sides.
        addBandValues (v, 1, {{"kind", 5}, {"freq", 2200}, {"gain", -14}, {"q", 0.7f}, {"dtime", 9}, {"dfb", 0.45f}, {"dpp", 1}});
        addGlobals (v, {{"resoOn", 1}, {"resoDepth", 0.35f}, {"resoLo", 2000}, {"resoHi", 9000}});
        addPreset (t, "VOCAL", "Vocal Ping-Pong Throw", std::move (v));
    }
    {
        PresetValues v;
        addLowCut (v, 0, 90);
        addBandValues (v, 1, {{"freq", 250}, {"gain", -2}, {"q", 1}});
        addBandValues (v, 2, {{"kind", 1}, {"type", 2}, {"freq", 5000}, {"gain", 7}, {"q", 0.7f}, {"hmode", 1}});
        addBandValues (v, 3, {{"type", 2}, {"freq", 10000}, {"gain", 3.5f}, {"q", 0.7f}});
        addGlobals (v, {{"resoOn", 1}, {"resoDepth", 0.3f}, {"resoLo", 2000}, {"resoHi", 9000}});
        addPreset (t, "VOCAL", "Vocal Pop Shine", std::move (v));
    }
    {
        PresetValues v;
        addLowCut (v, 0, 110);
        // The attack work is left to this band, +4 against a sus of -1; the saturation band after
        // it adds density with the Analog curve.
        addBandValues (v, 1, {{"kind", 2}, {"freq", 2000}, {"gain", 4}, {"sus", -1}, {"q", 0.6f}, {"tatk", 0.5f}, {"tdec", 50}});
        addBandValues (v, 2, {{"kind", 3}, {"freq", 1500}, {"gain", 6}, {"q", 0.7f}, {"char", 2}});
        addBandValues (v, 3, {{"freq", 3000}, {"gain", 3.5f}, {"q", 0.9f}});
        addGlobals (v, {{"resoOn", 1}, {"resoDepth", 0.35f}, {"resoLo", 1500}, {"resoHi", 8000}});
        addPreset (t, "VOCAL", "Rap Vocal Upfront", std::move (v));
    }
    {
        PresetValues v;
        addLowCut (v, 0, 80);
        addBandValues (v, 1, {{"kind", 1}, {"freq", 800}, {"gain", 8}, {"q", 1.2f}, {"hmode", 4}});
        addBandValues (v, 2, {{"kind", 1}, {"freq", 2500}, {"gain", 7}, {"q", 1.2f}});
        addBandValues (v, 3, {{"freq", 1200}, {"gain", 1.5f}, {"q", 0.8f}});
        addPreset (t, "VOCAL", "Vocal Formant Glow", std::move (v));
    }
    {
        // The transient band lifts what follows each attack in the top octave: the breath.
        PresetValues v;
        addLowCut (v, 0, 100);
        addBandValues (v, 1, {{"type", 2}, {"freq", 10000}, {"gain", 4}, {"q", 0.7f}});
        addBandValues (v, 2, {{"kind", 1}, {"type", 2}, {"freq", 7000}, {"gain", 9}, {"q", 0.7f}, {"hmode", 1}});
        addBandValues (v, 3, {{"kind", 2}, {"type", 2}, {"freq", 6000}, {"gain", -2}, {"sus", 3}, {"q", 0.7f}, {"tatk", 2}, {"tdec", 80}});
        addPreset (t, "VOCAL", "Vocal Breathy Air", std::move (v));
    }
    {
        PresetValues v;
        addLowCut (v, 0, 80);
        addBandValues (v, 1, {{"kind", 1}, {"freq", 200}, {"gain", 9}, {"q", 1.2f}, {"track", 2}});
        // pfLow equals the low cut's 80 Hz, so the range searched for notes begins where the voice
        // is let through. Move the two together.
        addGlobals (v, {{"pfOn", 1}, {"pfAmount", 0.4f}, {"pfH2", 0.6f}, {"pfH3", 0.4f}, {"pfH4", 0.2f}, {"pfH5", 0.1f}, {"pfH6", 0}, {"pfLow", 80}, {"pfHigh", 1000}});
        addPreset (t, "VOCAL", "Vocal Note-Following Glow", std::move (v));
    }
}

// One line of the melodic table. Rows fill the fields by position, so the declaration order has to
// match them: swapping lowHz and highHz, for example, would still compile.
struct RecipeRow
{
    const char* name;
    // The kind codes are those of the kind pairs: 0 for EQ, 1 for harmonics, 3 for saturation and
    // 6 for reverb. The rows use 4, 6 or 8 bands.
    int kind, bandCount;
    // The span is in Hz and the gain in dB. The Octave Ladder rows put six bands over 200 to 6400
    // Hz, a factor of 32 or five octaves, which comes to one band per octave when they are spaced
    // evenly in pitch.
    float lowHz, highHz, gainDb, q;
    // motionLength is a code and not a number of bars: the rows named for 2 bars carry 3.
    int flavour, motionLength;
    // Runs from 0.1 in the Glass and Sparkle rows to 0.5 in the pads, where the steps should melt
    // into each other.
    float motionSmoothing;
    // Decides which band sounds on which step. The rows come in pairs that differ in name and rule
    // alone, so a change to one row's sound belongs in its partner too.
    PatternRule rule;
};

// Programs 47..66, then 94..95: one recipe, twelve pattern rules.
constexpr RecipeRow melodicRows[] = {
    {"Harmonic Stairs Up", 1, 8, 300, 7000, 11, 1.4f, 1, 2, 0.25f, patternRules::pairsUp},
    {"Harmonic Stairs Down", 1, 8, 300, 7000, 11, 1.4f, 1, 2, 0.25f, patternRules::pairsDown},
    {"Harmonic Stairs Up (2 bars)", 1, 8, 250, 8000, 11, 1.3f, 0, 3, 0.45f, patternRules::pairsUp},
    {"Harmonic Stairs Down (2 bars)", 1, 8, 250, 8000, 11, 1.3f, 0, 3, 0.45f, patternRules::pairsDown},
    {"Harmonic Build Up", 1, 8, 300, 9000, 11, 1.2f, 1, 3, 0.3f, patternRules::build},
    {"Harmonic Fall Down", 1, 8, 300, 9000, 11, 1.2f, 1, 3, 0.3f, patternRules::fall},
    {"Harmonic Arp Up-Down", 1, 8, 400, 6000, 11, 1.5f, 4, 2, 0.15f, patternRules::arpUpDown},
    {"Harmonic Arp Down-Up", 1, 8, 400, 6000, 11, 1.5f, 4, 2, 0.15f, patternRules::arpDownUp},
    {"Octave Ladder Up", 1, 6, 200, 6400, 11, 1.6f, 3, 2, 0.2f, patternRules::ladderUp},
    {"Octave Ladder Down", 1, 6, 200, 6400, 11, 1.6f, 3, 2, 0.2f, patternRules::ladderDown},
    {"Glass Climb (odd)", 1, 8, 800, 10000, 11, 2, 2, 2, 0.1f, patternRules::pairsUp},
    {"Glass Fall (odd)", 1, 8, 800, 10000, 11, 2, 2, 2, 0.1f, patternRules::pairsDown},
    {"Sixteenth Sparkle Up", 1, 4, 1500, 9000, 11, 1.6f, 1, 0, 0.1f, patternRules::cycleUp},
    {"Sixteenth Sparkle Down", 1, 4, 1500, 9000, 11, 1.6f, 1, 0, 0.1f, patternRules::cycleDown},
    {"Saturation Stairs Up", 3, 6, 200, 5000, 9, 1.2f, 1, 2, 0.3f, patternRules::ladderUp},
    {"Saturation Stairs Down", 3, 6, 200, 5000, 9, 1.2f, 1, 2, 0.3f, patternRules::ladderDown},
    {"EQ Spotlight Climb", 0, 8, 250, 8000, 5, 2.2f, 0, 2, 0.3f, patternRules::pairsUp},
    {"EQ Spotlight Fall", 0, 8, 250, 8000, 5, 2.2f, 0, 2, 0.3f, patternRules::pairsDown},
    {"Pad Shimmer Rise", 1, 6, 2000, 12000, 11, 1.2f, 3, 3, 0.5f, patternRules::build},
    {"Pad Shimmer Fall", 1, 6, 2000, 12000, 11, 1.2f, 3, 3, 0.5f, patternRules::fall},
    {"Reverb Stairs Up", 6, 4, 400, 6000, -8, 0.9f, 0, 2, 0.3f, patternRules::quartersUp},
    {"Reverb Stairs Down", 6, 4, 400, 6000, -8, 0.9f, 0, 2, 0.3f, patternRules::quartersDown},
};

// Unpacks a row into buildRecipe's positional arguments. The order must follow that signature,
// since swapped floats would compile unnoticed. The row's name stays behind, because addPreset
// takes it separately.
PresetValues recipeFor (const RecipeRow& row)
{
    return buildRecipe (row.kind, row.bandCount, row.lowHz, row.highHz, row.gainDb, row.q, row.flavour,
                        row.motionLength, row.motionSmoothing, row.rule, {});
}

// The shimmer pads widen and echo their top end after the moving row.
void addShimmerTail (PresetValues& v)
{
    // Bands 8 and 9 stay clear of even a full row of eight counted from 0; the two pads themselves
    // use six.
    addBandValues (v, 8, {{"kind", 4}, {"type", 2}, {"freq", 3000}, {"gain", 5}, {"q", 0.7f}, {"haas", 7}});
    // At -16 this is the quietest echo in the programs, and a dfb of 0.4 takes about 8 dB off each
    // further repeat, so it stays behind the moving bands.
    addBandValues (v, 9, {{"kind", 5}, {"type", 2}, {"freq", 2500}, {"gain", -16}, {"q", 0.7f}, {"dtime", 9}, {"dfb", 0.4f}, {"dpp", 1}});
}

// Programs 47..69.
void addMelodicPrograms (Table& t)
{
    // Row i becomes program 47 + i, so row 18 is program 65. The loop stops before rows 20 and 21,
    // the reverb stairs, which addClosingPrograms puts at the end of the table.
    for (int i = 0; i < 20; ++i)
    {
        const auto& row = melodicRows[i];
        auto v = recipeFor (row);

        // Rows 18 and 19 are the two Pad Shimmer rows, recognised by position. A row inserted
        // above them would shift this test, the loop bound and the loop in addClosingPrograms.
        if (i >= 18)
            addShimmerTail (v);

        addPreset (t, "MELODIC", row.name, std::move (v));
    }
    {
        PresetValues v;
        addLowCut (v, 0, 80);
        addBandValues (v, 1, {{"kind", 1}, {"freq", 1500}, {"gain", 9}, {"q", 1.2f}, {"hmode", 3}});
        addBandValues (v, 2, {{"kind", 5}, {"type", 2}, {"freq", 2000}, {"gain", -12}, {"q", 0.7f}, {"dtime", 6}, {"dfb", 0.45f}, {"dpp", 1}});
        addPreset (t, "MELODIC", "Pluck Glow Echo", std::move (v));
    }
    {
        PresetValues v;
        addLowCut (v, 0, 120);
        addBandValues (v, 1, {{"kind", 1}, {"type", 2}, {"freq", 4000}, {"gain", 10}, {"q", 0.7f}, {"hmode", 1}});
        // A dfb of 0.5 halves each repeat. Overlapping repeats can pile up to 1 / (1 - 0.5) = 2
        // times the first, or +6 dB, which is one reason the gain is well below 0.
        addBandValues (v, 2, {{"kind", 5}, {"type", 2}, {"freq", 3000}, {"gain", -10}, {"q", 0.7f}, {"dtime", 5}, {"dfb", 0.5f}, {"dpp", 1}});
        addPreset (t, "MELODIC", "Lead Sparkle Echo", std::move (v));
    }
    {
        PresetValues v;
        // The weights peak at pfH4 with 0.8. For a note at pfHigh the fourth harmonic is 4800 Hz,
        // just under the 5000 Hz where the moving band takes over.
        addGlobals (v, {{"pfOn", 1}, {"pfAmount", 0.5f}, {"pfH2", 0.2f}, {"pfH3", 0.5f}, {"pfH4", 0.8f}, {"pfH5", 0.5f}, {"pfH6", 0.3f}, {"pfLow", 80}, {"pfHigh", 1200}});
        addBandValues (v, 0, {{"kind", 1}, {"type", 2}, {"freq", 5000}, {"gain", 8}, {"q", 0.7f}, {"hmode", 3}});
        // The pattern is for band 0, the group added on the line above; its band argument has to
        // follow if that group is renumbered.
        appendStepPattern (v, 0, patternRules::ramp, 0);
        addGlobals (v, {{"motRate", 3}});
        addPreset (t, "MELODIC", "Note Overtones Rising Air", std::move (v));
    }
}

// Programs 70..75.
void addWidthPrograms (Table& t)
{
    {
        PresetValues v;
        // Type 2 confines the widening to the range above about 4000 Hz, so the lows keep their
        // place in the image.
        addBandValues (v, 0, {{"kind", 4}, {"type", 2}, {"freq", 4000}, {"gain", 6}, {"q", 0.7f}});
        addPreset (t, "WIDTH", "Wide Highs", std::move (v));
    }
    {
        // A Low Cut on the side channel only: the lows fold to mono, the mids stay as they are.
        PresetValues v;
        addBandValues (v, 0, {{"type", 3}, {"freq", 150}, {"q", 0.707f}, {"place", 2}, {"slope", 3}});
        addBandValues (v, 1, {{"kind", 4}, {"type", 2}, {"freq", 5000}, {"gain", 5}, {"q", 0.7f}});
        addPreset (t, "WIDTH", "Mono Lows, Wide Highs", std::move (v));
    }
    {
        PresetValues v;
        addBandValues (v, 0, {{"kind", 4}, {"type", 2}, {"freq", 6000}, {"gain", 3}, {"q", 0.7f}, {"haas", 9}});
        addBandValues (v, 1, {{"kind", 1}, {"type", 2}, {"freq", 8000}, {"gain", 6}, {"q", 0.7f}, {"hmode", 1}});
        addPreset (t, "WIDTH", "Haas Shimmer", std::move (v));
    }
    {
        PresetValues v;
        // The one kind 4 band here with a negative gain: it narrows where the others widen.
        addBandValues (v, 0, {{"kind", 4}, {"freq", 1000}, {"gain", -8}, {"q", 0.6f}});
        // A place of 1 aims this lift at the centre, which strengthens the narrowing of the band
        // before it.
        addBandValues (v, 1, {{"freq", 1500}, {"gain", 1.5f}, {"q", 0.8f}, {"place", 1}});
        addPreset (t, "WIDTH", "Centre Focus Mids", std::move (v));
    }
    {
        PresetValues v;
        addBandValues (v, 0, {{"kind", 4}, {"type", 2}, {"freq", 9000}, {"gain", 4}, {"q", 0.7f}, {"haas", 14}});
        addBandValues (v, 1, {{"type", 2}, {"freq", 12000}, {"gain", 2.5f}, {"q", 0.7f}});
        addPreset (t, "WIDTH", "Stereo Air Doubler", std::move (v));
    }
    {
        PresetValues v;
        // The smoothing of 0.6 matches the highest used in these programs, so the width swells
        // rather than steps.
        addGlobals (v, {{"motRate", 1}, {"motSmooth", 0.6f}});
        addBandValues (v, 0, {{"kind", 4}, {"type", 2}, {"freq", 2000}, {"gain", 7}, {"q", 0.7f}});
        appendStepPattern (v, 0, patternRules::sine, 0);
        addPreset (t, "WIDTH", "Breathing Width", std::move (v));
    }
}

// Programs 76..81.
void addDelayPrograms (Table& t)
{
    {
        PresetValues v;
        // At a dfb of 0.65 each repeat loses about 3.7 dB, and overlapping repeats can pile up to
        // 1 / (1 - 0.65) = 2.9 times the first, some 9 dB. Raising the feedback therefore calls
        // for a lower gain.
        addBandValues (v, 0, {{"kind", 5}, {"freq", 1000}, {"gain", -8}, {"q", 0.8f}, {"dtime", 6}, {"dfb", 0.65f}});
        addPreset (t, "DELAY", "Dub Mid Echo", std::move (v));
    }
    {
        PresetValues v;
        addBandValues (v, 0, {{"kind", 5}, {"type", 2}, {"freq", 7000}, {"gain", -10}, {"q", 0.7f}, {"dtime", 2}, {"dfb", 0.4f}, {"dpp", 1}});
        addPreset (t, "DELAY", "Hi-Hat Ping-Pong", std::move (v));
    }
    {
        PresetValues v;
        // A dfb of 0.3 takes about 10.5 dB off each repeat: the third is already 21 dB below the
        // first, which keeps the space short.
        addBandValues (v, 0, {{"kind", 5}, {"freq", 2000}, {"gain", -10}, {"q", 0.7f}, {"dtime", 6}, {"dfb", 0.3f}});
        addPreset (t, "DELAY", "Snare Space 1/8D", std::move (v));
    }
    {
        // A High Shelf type makes the delay's input filter a high-pass: the lows never reach the echo.
        PresetValues v;
        addBandValues (v, 0, {{"kind", 5}, {"type", 2}, {"freq", 400}, {"gain", -9}, {"q", 0.7f}, {"dtime", 8}, {"dfb", 0.4f}});
        addPreset (t, "DELAY", "Echo Without The Bass", std::move (v));
    }
    {
        PresetValues v;
        addBandValues (v, 0, {{"kind", 5}, {"type", 2}, {"freq", 6000}, {"gain", -8}, {"q", 0.7f}, {"dtime", 9}, {"dfb", 0.6f}, {"dpp", 1}});
        addBandValues (v, 1, {{"type", 2}, {"freq", 12000}, {"gain", 2}, {"q", 0.7f}});
        addPreset (t, "DELAY", "Air Echo Tail", std::move (v));
    }
    {
        // Lows echo on quarter triplets, highs bounce on eighth triplets.
        PresetValues v;
        addBandValues (v, 0, {{"kind", 5}, {"type", 1}, {"freq", 800}, {"gain", -12}, {"q", 0.7f}, {"dtime", 7}, {"dfb", 0.3f}});
        // The two echoes meet with a gap: between 800 and 3000 Hz neither filter passes its full
        // level, so the different triplet rates do not blur together in the mids.
        addBandValues (v, 1, {{"kind", 5}, {"type", 2}, {"freq", 3000}, {"gain", -10}, {"q", 0.7f}, {"dtime", 4}, {"dfb", 0.4f}, {"dpp", 1}});
        addPreset (t, "DELAY", "Triplet Split Echo", std::move (v));
    }
}

// Programs 82..84.
void addDrumShapePrograms (Table& t)
{
    {
        PresetValues v;
        // Attack +5 against tail -8 makes 13 dB of contrast. Soft Attack, Long Body uses the same
        // two sizes the other way round.
        addBandValues (v, 0, {{"kind", 2}, {"freq", 2000}, {"gain", 5}, {"sus", -8}, {"q", 0.5f}, {"tatk", 0.3f}, {"tdec", 20}});
        addPreset (t, "DRUMS", "Drum Snap (short decay)", std::move (v));
    }
    {
        PresetValues v;
        addBandValues (v, 0, {{"kind", 2}, {"freq", 60}, {"gain", 5}, {"sus", -6}, {"q", 0.9f}, {"tatk", 0.5f}, {"tdec", 60}});
        // The click band works on a shorter scale than the body band, a tdec of 15 against 60,
        // because high frequencies of a kick die away sooner.
        addBandValues (v, 1, {{"kind", 2}, {"freq", 4000}, {"gain", 4}, {"sus", -2}, {"q", 0.7f}, {"tatk", 0.2f}, {"tdec", 15}});
        addPreset (t, "DRUMS", "Tight Kick", std::move (v));
    }
    {
        PresetValues v;
        // Attacks lose 8 dB and the body gains 5 dB, so the tail moves 13 dB forward.
        addBandValues (v, 0, {{"kind", 2}, {"freq", 800}, {"gain", -8}, {"sus", 5}, {"q", 0.5f}, {"tatk", 0.5f}, {"tdec", 40}});
        addPreset (t, "DRUMS", "Soft Attack, Long Body", std::move (v));
    }
}

// Programs 85..91.
void addReverbPrograms (Table& t)
{
    {
        PresetValues v;
        addLowCut (v, 0, 100);
        // In the reverb groups rsize and rdamp stay between 0 and 1, while rpre runs from 0 to 60.
        addBandValues (v, 1, {{"kind", 6}, {"type", 2}, {"freq", 4000}, {"gain", -10}, {"q", 0.7f}, {"rsize", 0.55f}, {"rdamp", 0.3f}, {"rpre", 25}});
        addPreset (t, "REVERB", "Vocal Air Plate", std::move (v));
    }
    {
        PresetValues v;
        addBandValues (v, 0, {{"kind", 6}, {"freq", 1500}, {"gain", -10}, {"q", 0.6f}, {"rsize", 0.4f}, {"rdamp", 0.5f}, {"rpre", 10}});
        addPreset (t, "REVERB", "Snare Room", std::move (v));
    }
    {
        PresetValues v;
        addBandValues (v, 0, {{"kind", 6}, {"type", 2}, {"freq", 800}, {"gain", -8}, {"q", 0.7f}, {"rsize", 0.65f}, {"rdamp", 0.4f}, {"rpre", 20}});
        addPreset (t, "REVERB", "Dry Bass, Wet Top", std::move (v));
    }
    {
        PresetValues v;
        addBandValues (v, 0, {{"kind", 6}, {"type", 2}, {"freq", 6000}, {"gain", -9}, {"q", 0.7f}, {"rsize", 0.85f}, {"rdamp", 0.25f}, {"rpre", 40}});
        addPreset (t, "REVERB", "Hall On The Highs", std::move (v));
    }
    {
        PresetValues v;
        // The wettest reverb here, with the highest gain and the largest rsize. The small cut at
        // 300 Hz after it holds back the low mids, where a long tail tends to build up.
        addBandValues (v, 0, {{"kind", 6}, {"freq", 1500}, {"gain", -4}, {"q", 0.4f}, {"rsize", 0.95f}, {"rdamp", 0.6f}, {"rpre", 60}});
        addBandValues (v, 1, {{"freq", 300}, {"gain", -1.5f}, {"q", 0.8f}});
        addPreset (t, "REVERB", "Pad Wash", std::move (v));
    }
    {
        PresetValues v;
        addBandValues (v, 0, {{"kind", 6}, {"type", 2}, {"freq", 8000}, {"gain", -8}, {"q", 0.7f}, {"rsize", 0.7f}, {"rdamp", 0.2f}, {"rpre", 30}});
        addBandValues (v, 1, {{"kind", 1}, {"type", 2}, {"freq", 9000}, {"gain", 6}, {"q", 0.7f}, {"hmode", 1}});
        addPreset (t, "REVERB", "Hat Shimmer Space", std::move (v));
    }
    {
        PresetValues v;
        // An rpre of 0 keeps the reverb on its step; a pre-delay would push each throw later than
        // the offbeat it belongs to.
        addBandValues (v, 0, {{"kind", 6}, {"freq", 900}, {"gain", -9}, {"q", 0.9f}, {"rsize", 0.75f}, {"rdamp", 0.5f}, {"rpre", 0}});
        appendStepPattern (v, 0, patternRules::offbeat, 0);
        addPreset (t, "REVERB", "Offbeat Reverb Throw", std::move (v));
    }
}

// Programs 92..95.
void addClosingPrograms (Table& t)
{
    {
        PresetValues v;
        addLowCut (v, 0, 90);
        addBandValues (v, 1, {{"freq", 3000}, {"gain", 3}, {"q", 1}});
        // The quietest reverb in the table, with an rpre of 60: the dry word is heard before its
        // tail begins, which keeps the voice in front.
        addBandValues (v, 2, {{"kind", 6}, {"type", 2}, {"freq", 2000}, {"gain", -14}, {"q", 0.7f}, {"rsize", 0.5f}, {"rdamp", 0.5f}, {"rpre", 60}});
        addGlobals (v, {{"resoOn", 1}, {"resoDepth", 0.3f}, {"resoLo", 1500}, {"resoHi", 8000}});
        addPreset (t, "VOCAL", "Vocal Space Upfront", std::move (v));
    }
    {
        PresetValues v;
        addLowCut (v, 0, 100);
        addBandValues (v, 1, {{"kind", 6}, {"type", 2}, {"freq", 5000}, {"gain", -9}, {"q", 0.7f}, {"rsize", 0.6f}, {"rdamp", 0.25f}, {"rpre", 20}});
        addGlobals (v, {{"resoOn", 1}, {"resoDepth", 0.4f}, {"resoSharp", 0.6f}, {"resoLo", 2000}, {"resoHi", 12000}, {"resoLift", 0.4f}});
        addPreset (t, "VOCAL", "Reso Air Plate", std::move (v));
    }

    // Picks up the two reverb rows that addMelodicPrograms leaves out, as programs 94 and 95. The
    // bound of 22 is the row count of melodicRows; a row added after them stays unused until it is
    // raised.
    for (int i = 20; i < 22; ++i)
        addPreset (t, "MELODIC", melodicRows[i].name, recipeFor (melodicRows[i]));
}

// The call order is the numbering: 34 + 13 + 23 + 6 + 6 + 3 + 7 + 4 = 96. Moving a call, or adding
// a program anywhere but at the end, renumbers what comes after it.
Table buildFactoryPresets()
{
    Table t;
    // Room for the whole table up front, so that no append has to move the programs already built.
    // A wrong figure would cost time and not correctness.
    t.reserve (96);

    addLiteralPrograms (t);
    addVocalPrograms (t);
    addMelodicPrograms (t);
    addWidthPrograms (t);
    addDelayPrograms (t);
    addDrumShapePrograms (t);
    addReverbPrograms (t);
    // These last programs fall under VOCAL and MELODIC again, so a category is not one unbroken
    // run of numbers; grouping has to go by the category field.
    addClosingPrograms (t);

    // Checked in debug builds; a release build returns the table whatever its size. Change this
    // count and the reserve along with the programs.
    jassert (t.size() == 96);
    return t;
}
} // namespace

// The first call allocates and fills all the lists, which makes it far heavier than later ones.
// The reference stays valid until the static is destroyed at exit, and callers can read the table
// but not change it.
const std::vector<FactoryPreset>& getFactoryPresets()
{
    // A function-local static: the first caller builds it, concurrent callers wait for it.
    static const Table table = buildFactoryPresets();
    return table;
}
