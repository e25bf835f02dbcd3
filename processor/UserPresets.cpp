#include "processor/HostState.h"
#include "processor/ReferenceSpectrum.h"
#include "processor/SettingsFile.h"
#include "processor/SylvaretProcessor.h"

namespace
{
const juce::Identifier userPresetNameProperty{"userPresetName"};
const juce::Identifier matchRefProperty{"matchRef"};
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

    const auto xml = copy.createXml();

    if (xml == nullptr)
        return false;

    return xml->writeTo (file);
}

bool SylvaretProcessor::loadUserPreset (const juce::File& file)
{
    const auto xml = juce::XmlDocument::parse (file);

    if (xml == nullptr || !isStateTreeType (xml->getTagName()))
        return false;

    const auto loaded = juce::ValueTree::fromXml (*xml);

    if (!loaded.isValid())
        return false;

    auto tree = normaliseStateTree (loaded, *this);

    juce::StringArray editorSettings (settingsKeys());
    editorSettings.add ("uiTab");

    for (const auto& key : editorSettings)
        if (parameters.state.hasProperty (key))
            tree.setProperty (key, parameters.state[juce::Identifier (key)], nullptr);

    const juce::ScopedLock lock (stateLock);

    parameters.replaceState (tree);
    loadStepsFromState();

    // Values the parameters had to round (a choice between two indices) are written back to
    // the tree from a timer, which would make them the first undo step after the load.
    parameters.copyState();
    undoManager.clearUndoHistory();

    parameters.state.setProperty (userPresetNameProperty, file.getFileNameWithoutExtension(), nullptr);

    // A preset without a valid reference leaves the reference held before, if any, in use.
    if (parseSpectrum (parameters.state[matchRefProperty].toString(), matchReference))
        hasMatchReference = true;

    return true;
}
