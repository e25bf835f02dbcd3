/*
 * Holds the expected outcome of a set of audio renders as a table of names and 64-bit hashes, so
 * that a render can be checked without storing its samples. A test renders a case, hashes the
 * result and compares it with the entry of that name. The match is all or nothing: a difference in
 * the last bit of one sample is enough to give another hash, even if nobody could hear it. A
 * change in rounding, such as reordered floating-point sums, can therefore fail a case just as a
 * real change in sound does.
 */
#pragma once

#include <cstdint>
#include <vector>

// Bit hashes of the renderings that BitExactRendersTest compares with. Written by that test with
// SYLVARET_WRITE_RENDER_HASHES set; not to be edited by hand.
namespace bit_exact_renders
{
// One expected result. It is a plain aggregate, and the table fills it by position as {name,
// hash}, so the order of the two fields is part of the table's format. Swapping them would stop
// the entries from compiling. A field added at the end would be zero-initialised in entries that
// do not give it a value, so the table would need writing again before that field could be relied
// on.
struct StoredHash
{
    // Labels the case and carries its conditions in words, such as sample rate, oversampling
    // factor and block size: "random settings 44k1 8x blocks of 37". It points to a string
    // literal, which lives as long as the program, so nothing has to free it. Compare it by
    // content, for example through std::string, because == on two const char pointers compares
    // addresses and may be false for equal text.
    const char* name;
    // Compared for equality only; the distance between two hashes says nothing about how far apart
    // two renders are. The values are written as 16 hex digits plus the suffix ull, so in
    // 0x6371c5660474329full the f before ull is still a digit and the value ends in 329f.
    std::uint64_t hash;
};

// Being inline, the table is one shared object however many source files include this header.
// Names are unique but hashes are not: "program INIT" and "program Echo Without The Bass" have the
// same one, so look entries up by name. The same program can appear under several conditions, as
// "Glass Climb (odd)" does: plain, at 44100 Hz in blocks of 1, and at 96000 Hz in blocks of 4096,
// each with its own hash. The peak after each entry is only a comment that code cannot read, but
// it helps a person judge how much a rewritten entry has moved.
inline const std::vector<StoredHash> hashes = {
    {"random settings 48k 512", 0x6371c5660474329full}, // peak 1.59783
    {"random settings 48k 2x random blocks", 0x862beee0bb6a98f0ull}, // peak 7.16398
    {"random settings 48k 8x random blocks", 0x51f9b695ddba85ebull}, // peak 0.937578
    {"random settings 44k1 4x blocks of 1", 0xf90f009f3d02de06ull}, // peak 6.91949
    {"random settings 44k1 8x blocks of 37", 0xf95d67fb0baf7053ull}, // peak 2.89913
    {"random settings 96k 4x blocks of 4096", 0x12ccff1b61693de0ull}, // peak 2.29799
    {"random settings 96k 2x random blocks", 0x0e91f6d016ffd580ull}, // peak 1.27235
    {"random settings mono 48k 4x random blocks", 0x67b2c70a43067c35ull}, // peak 1.57374
    {"random settings mono 96k 8x blocks of 700", 0x7a89569fc53f44f1ull}, // peak 3.31174
    {"random settings 48k 4x blocks of 16", 0x6a61902a1a0c77efull}, // peak 1.23679
    {"random settings 44k1 2x blocks of 513", 0xe2f9b504f8a962d2ull}, // peak 2.42834
    {"random settings 48k 8x blocks of 3", 0x0d7c16c3b7019a1aull}, // peak 5.56176
    {"program INIT", 0x9de684c9acf5faecull}, // peak 1
    {"program Vocal Air & Presence", 0x0c379c6acd10672cull}, // peak 1.93657
    {"program Vocal De-Harsh", 0xbafadf7da65b6da1ull}, // peak 1.89363
    {"program Vocal Warm Body", 0x3b098e45df5a4d6aull}, // peak 2.23581
    {"program De-Ess Dynamic", 0x548fd269e8254dbbull}, // peak 1.15478
    {"program Rap Vocal Bite", 0x18a7f3bc84a14680ull}, // peak 1.97336
    {"program Kick Punch", 0x649e60705a503ed8ull}, // peak 1.84704
    {"program Kick Sub Harmonics", 0x9b0e3a4f4153ebe8ull}, // peak 2.0267
    {"program Snare Crack", 0x48d05ef964f3100dull}, // peak 2.25983
    {"program Hats Silk", 0xddcede53a9c552b8ull}, // peak 1.31921
    {"program Drum Bus Glue", 0x4113fd7b772473dfull}, // peak 1.31739
    {"program Room Tamer", 0x34932b35f3114c82ull}, // peak 1.14135
    {"program Bass Body (follows notes)", 0x78eb59fa2f86d206ull}, // peak 2.18007
    {"program 808 Growl", 0x8b5d2dc16e7587b9ull}, // peak 2.18015
    {"program Small Speaker Bass", 0x7c05181006da25b7ull}, // peak 2.08421
    {"program Bass Sidechain Duck", 0xd34a27843ed29ddeull}, // peak 1.40917
    {"program Mud Cleaner", 0x444bbc045a0caf3aull}, // peak 1.75504
    {"program Lead Bite", 0x278cd90acd5bea4full}, // peak 2.09652
    {"program Pad Warmth", 0xa7e4eef25a838a60ull}, // peak 2.34419
    {"program Pluck Snap", 0xc03d7d198cd5fbe2ull}, // peak 2.4398
    {"program Piano Clarity", 0xd896e97248b252caull}, // peak 2.10479
    {"program Supersaw Smooth", 0x7fd49363dd1cfd26ull}, // peak 1.40334
    {"program Master Glow", 0x0b414edebd48cf8full}, // peak 1.17207
    {"program Mix Tilt Bright", 0xd6c45a1640c445caull}, // peak 1.1435
    {"program Mix Tilt Warm", 0x13f3ba78fcbf6431ull}, // peak 1.15478
    {"program Side Air Width", 0x3e6edef2b4a5fb80ull}, // peak 1.26843
    {"program Mono Bass Below 120", 0x684f189ffca4d5b7ull}, // peak 1.72088
    {"program Telephone", 0x588aaa1189627bf0ull}, // peak 3.35265
    {"program Lo-Fi Tape", 0x23ffbcd276fa5031ull}, // peak 1.83677
    {"program Harmonic Exciter Only", 0xc0a9e406fd7c2235ull}, // peak 1.23494
    {"program Distorted Mid Focus", 0xefce8401df09f873ull}, // peak 2.49368
    {"program Low End Pump", 0x58a3a5cb21673bc3ull}, // peak 1.08431
    {"program Highs Stutter", 0x43066593cbd80698ull}, // peak 1.03014
    {"program Harmonic Pulse", 0xa5769204fde4f93bull}, // peak 1.0431
    {"program Vocal Reso Polish", 0x634f610f54ae6a4bull}, // peak 1.87891
    {"program Vocal Reso Air Lift", 0x80b89bbc12a33a18ull}, // peak 1.90984
    {"program Vocal Nasal Tamer", 0x35ef8a21abca687full}, // peak 1.88079
    {"program Vocal Sibilance Reso", 0x969bdaf1cff78c82ull}, // peak 1.58672
    {"program Vocal Intimate Close", 0xd807ebb71a091a1aull}, // peak 1.94649
    {"program Vocal Wide Doubler", 0x50780e1addc7af0full}, // peak 2.23396
    {"program Vocal Presence Slap", 0xddedeaac0d84699cull}, // peak 1.77121
    {"program Vocal Ping-Pong Throw", 0xb7f45d15da1aca89ull}, // peak 1.60003
    {"program Vocal Pop Shine", 0x1760ada8dbc760ceull}, // peak 1.79143
    {"program Rap Vocal Upfront", 0x894c384e61604391ull}, // peak 2.16989
    {"program Vocal Formant Glow", 0x4aabf64b590a7989ull}, // peak 2.02498
    {"program Vocal Breathy Air", 0x041a147397d5b09bull}, // peak 1.65824
    {"program Vocal Note-Following Glow", 0xfccf83a2a5609e68ull}, // peak 1.89677
    {"program Harmonic Stairs Up", 0x96c2b7dd63211b2full}, // peak 2.01434
    {"program Harmonic Stairs Down", 0xe8eef6b6bcd9dc96ull}, // peak 2.04861
    {"program Harmonic Stairs Up (2 bars)", 0x732c8d340c3ae056ull}, // peak 2.07029
    {"program Harmonic Stairs Down (2 bars)", 0x0815f023a6aaea9cull}, // peak 2.06502
    {"program Harmonic Build Up", 0x789f7e0f81699f1cull}, // peak 2.05671
    {"program Harmonic Fall Down", 0xba2d610011457bdeull}, // peak 2.04861
    {"program Harmonic Arp Up-Down", 0xf99a4731da78ec76ull}, // peak 2.05724
    {"program Harmonic Arp Down-Up", 0x535abf7fc2edf7aaull}, // peak 2.09337
    {"program Octave Ladder Up", 0x6b737daf3389cb8eull}, // peak 2.02972
    {"program Octave Ladder Down", 0xea1d10cea0a98ba1ull}, // peak 1.98218
    {"program Glass Climb (odd)", 0x7342d2deb63e2087ull}, // peak 2.11241
    {"program Glass Fall (odd)", 0x245d2c668ff4bb92ull}, // peak 2.06543
    {"program Sixteenth Sparkle Up", 0x60c451c8effce02aull}, // peak 2.03412
    {"program Sixteenth Sparkle Down", 0x16593c540e6c892bull}, // peak 2.06229
    {"program Saturation Stairs Up", 0xd5046a9da1d837f9ull}, // peak 2.06064
    {"program Saturation Stairs Down", 0x0b753102adb69038ull}, // peak 2.07264
    {"program EQ Spotlight Climb", 0x7e5079b39f8d123dull}, // peak 2.18261
    {"program EQ Spotlight Fall", 0x19b6f7b4b13e780cull}, // peak 2.25895
    {"program Pad Shimmer Rise", 0xc9d6ad0323c9000bull}, // peak 2.69749
    {"program Pad Shimmer Fall", 0xa01748c5cf2eb369ull}, // peak 2.52852
    {"program Pluck Glow Echo", 0xbaf0cd7f51dbea88ull}, // peak 1.98529
    {"program Lead Sparkle Echo", 0x9ebb3fbf22cdcd1bull}, // peak 1.60543
    {"program Note Overtones Rising Air", 0x806dd8117707b8fbull}, // peak 1.21245
    {"program Wide Highs", 0x1c4ac5ea87f41002ull}, // peak 1.54604
    {"program Mono Lows, Wide Highs", 0xb5fc8c3f8ddcf437ull}, // peak 1.8678
    {"program Haas Shimmer", 0x29be7210ab31a503ull}, // peak 1.90896
    {"program Centre Focus Mids", 0x3fb594d8b147751bull}, // peak 1.36436
    {"program Stereo Air Doubler", 0xb0ba8145c0c4da3cull}, // peak 2.10585
    {"program Breathing Width", 0x2a1fac218e66793aull}, // peak 1.67621
    {"program Dub Mid Echo", 0xd21f1979d03c9c16ull}, // peak 1.0341
    {"program Hi-Hat Ping-Pong", 0xf7f195903a8a2dc9ull}, // peak 1.0007
    {"program Snare Space 1/8D", 0x405e8addc3efbe09ull}, // peak 1.02434
    {"program Echo Without The Bass", 0x9de684c9acf5faecull}, // peak 1
    {"program Air Echo Tail", 0xdde7716409682677ull}, // peak 1.1245
    {"program Triplet Split Echo", 0xc7ce91fa691f9845ull}, // peak 1.06341
    {"program Drum Snap (short decay)", 0x2e79688d76d29543ull}, // peak 1.6097
    {"program Tight Kick", 0xf3b1313a79fdeaefull}, // peak 1.69005
    {"program Soft Attack, Long Body", 0xc375e33daf75e144ull}, // peak 1.3118
    {"program Vocal Air Plate", 0xc36e23dbd67cc120ull}, // peak 1.63581
    {"program Snare Room", 0xd3d57c6e94595fd7ull}, // peak 1.04458
    {"program Dry Bass, Wet Top", 0x711122a24748a1f5ull}, // peak 1.05236
    {"program Hall On The Highs", 0x531cf1268681b41aull}, // peak 1.00841
    {"program Pad Wash", 0x5f0c7b155f13c385ull}, // peak 1.09264
    {"program Hat Shimmer Space", 0x1520c4a31dc22fb9ull}, // peak 1.01077
    {"program Offbeat Reverb Throw", 0x063620adcf67b488ull}, // peak 1.04248
    {"program Vocal Space Upfront", 0x7d45c4fe9513cae0ull}, // peak 1.84845
    {"program Reso Air Plate", 0x7195c4b0d6ab8b5full}, // peak 1.61537
    {"program Reverb Stairs Up", 0x2aa1c36f204fffc8ull}, // peak 2.07105
    {"program Reverb Stairs Down", 0x606de85641a0bde8ull}, // peak 2.06512
    {"program Glass Climb (odd) at 44100 Hz in blocks of 1", 0x9473588b3bf5edd7ull}, // peak 2.12846
    {"program Glass Climb (odd) at 96000 Hz in blocks of 4096", 0xceb0f8f5b487c9f5ull}, // peak 2.07247
    {"program Harmonic Arp Up-Down at 44100 Hz in blocks of 333", 0xa1d7c013ee5c30a8ull}, // peak 2.11817
    {"program Harmonic Arp Up-Down at 96000 Hz in blocks of 64", 0xf76c1576147b4b5full}, // peak 2.05969
};
} // namespace bit_exact_renders
