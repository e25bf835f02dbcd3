#include "processor/HostState.h"
#include "processor/ReferenceSpectrum.h"
#include "processor/SafeXml.h"
#include "processor/StoredFile.h"
#include "processor/SylvaretProcessor.h"

namespace
{
const juce::Identifier userPresetNameProperty{"userPresetName"};
const juce::Identifier matchRefProperty{"matchRef"};
const juce::Identifier matchRefNameProperty{"matchRefName"};
} // namespace

juce::File SylvaretProcessor::presetsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Tessvale Audio")
        .getChildFile ("Sylvaret Presets");
}

bool SylvaretProcessor::saveUserPreset (const juce::File& file)
{
    file.getParentDirectory().createDirectory();

    auto copy = parameters.copyState();
    copy.removeProperty (userPresetNameProperty, nullptr);

    {
        // A preset loaded without a reference leaves the one in use held but out of the live
        // tree; the saved preset must still carry it.
        const juce::ScopedLock lock (stateLock);

        if (hasMatchReference)
            copy.setProperty (matchRefProperty, formatSpectrum (matchReference), nullptr);
    }

    makeXmlSafe (copy);
    const auto xml = copy.createXml();

    if (xml == nullptr)
        return false;

    return replaceStoredFile (file, xml->toString());
}

bool SylvaretProcessor::loadUserPreset (const juce::File& file)
{
    const auto xml = readStoredXmlFile (file);

    if (xml == nullptr || !isStateTreeType (xml->getTagName()))
        return false;

    auto tree = normaliseStateTree (*xml, *this);
    keepEditorSettings (tree, parameters.state);

    std::array<float, numReferencePoints> presetReference;
    const auto presetHasReference = parseSpectrum (tree[matchRefProperty].toString(), presetReference);

    // A preset without a reference leaves the one in use held: the state goes on naming and
    // carrying it.
    if (!presetHasReference && hasMatchReference)
    {
        {
            const juce::ScopedLock lock (stateLock);
            tree.setProperty (matchRefProperty, formatSpectrum (matchReference), nullptr);
        }

        if (parameters.state.hasProperty (matchRefNameProperty))
            tree.setProperty (matchRefNameProperty, parameters.state[matchRefNameProperty], nullptr);
        else
            tree.removeProperty (matchRefNameProperty, nullptr);
    }

    // Outside the lock: replacing the state tells the host about every parameter.
    parameters.replaceState (tree);
    loadStepsFromState();

    // Values the parameters had to round (a choice between two indices) would otherwise be the
    // first undo step after the load.
    clearUndoHistoryAfterFlush();

    parameters.state.setProperty (userPresetNameProperty, file.getFileNameWithoutExtension(), nullptr);

    if (presetHasReference)
    {
        const juce::ScopedLock lock (stateLock);
        matchReference = presetReference;
        hasMatchReference = true;
    }

    markStateChanged();
    return true;
}
