/*
 * Writes each fuzz input out as the capture file, loads it, then checks the reference and one
 * processed block.
 */
#include "processor/SettingsFile.h"
#include "tests/fuzz/FuzzRig.h"

// The capture file that instances share.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fuzzing::processor();

    fuzzing::writeFile (capturedReferenceFile(), data, size);
    // One processor serves every input, so this may be an earlier input's reference.
    const auto before = p.matchReference;

    if (!p.loadCapturedReference() && p.matchReference != before)
        fuzzing::fail ("a refused capture changed the reference");

    for (const auto v : p.matchReference)
        if (!std::isfinite (v))
            fuzzing::fail ("the reference is not finite");

    fuzzing::requireFiniteBlock (p);
    return 0;
}
