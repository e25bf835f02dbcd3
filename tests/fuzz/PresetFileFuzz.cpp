#include "processor/HostState.h"
#include "processor/SafeXml.h"
#include "tests/fuzz/FuzzRig.h"

// A user preset file.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fuzzing::processor();

    const auto file = SylvaretProcessor::presetsFolder().getChildFile ("input.svpreset");
    fuzzing::writeFile (file, data, size);

    // Every input: the file read as a preset load reads it, rebuilt as the load rebuilds it,
    // saves back readable and rebuilds to the same tree.
    if (const auto xml = readStoredXmlFile (file); xml != nullptr && isStateTreeType (xml->getTagName()))
        fuzzing::requireStableTree (normaliseStateTree (*xml, p), p);

    if (!fuzzing::isLoadSample (data, size))
        return 0;

    const auto before = loadedValues (p);
    const auto loaded = p.loadUserPreset (file);
    fuzzing::requireFiniteBlock (p);

    if (!loaded)
    {
        if (loadedValues (p) != before)
            fuzzing::fail ("a refused preset changed the state");

        return 0;
    }

    const auto values = loadedValues (p);
    const auto resaved = SylvaretProcessor::presetsFolder().getChildFile ("resaved.svpreset");

    if (!p.saveUserPreset (resaved) || !p.loadUserPreset (resaved))
        fuzzing::fail ("the saved preset is not readable");

    if (loadedValues (p) != values)
        fuzzing::fail ("load, save, load changed the values");

    return 0;
}
