#include "processor/HostState.h"
#include "tests/fuzz/FuzzRig.h"

// A host blob. An input that does not start with JUCE's wrapper is taken as the wrapper's XML
// text, so that mutations reach the XML; one that does is handed over as it is, which keeps the
// wrapper's length field under test.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fuzzing::processor();

    juce::MemoryBlock blob;

    if (size >= 4 && juce::ByteOrder::littleEndianInt (data) == 0x21324356)
    {
        blob.append (data, size);
    }
    else
    {
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356);
        out.writeInt ((int)size + 1);
        out.write (data, size);
        out.writeByte (0);
    }

    // Every input: the stored tree as a load rebuilds it, with its slots, saves back readable
    // and rebuilds to the same tree.
    if (const auto xml = parseStateBlob (blob.getData(), (int)blob.getSize()); xml != nullptr && isStateTreeType (xml->getTagName()))
    {
        fuzzing::requireStableTree (normaliseStateTree (*xml, p), p);

        if (const auto* ab = xml->getChildByName ("AB"))
            for (const auto* slot : ab->getChildIterator())
                if (isStateTreeType (slot->getTagName()))
                    fuzzing::requireStableTree (normaliseStateTree (*slot, p), p);
    }

    if (!fuzzing::isLoadSample (data, size))
        return 0;

    p.setStateInformation (blob.getData(), (int)blob.getSize());
    fuzzing::requireFiniteBlock (p);

    // Whatever is live now (loaded or kept) saves readable and loads back as the same values.
    const auto loaded = loadedValues (p);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    if (parseStateBlob (saved.getData(), (int)saved.getSize()) == nullptr)
        fuzzing::fail ("the saved state is not readable");

    p.setStateInformation (saved.getData(), (int)saved.getSize());

    if (loadedValues (p) != loaded)
        fuzzing::fail ("load, save, load changed the values");

    return 0;
}
