#include "processor/SettingsFile.h"

#include "processor/HostState.h"
#include "processor/ParameterIds.h"
#include "processor/SafeXml.h"
#include "processor/StoredFile.h"
#include "processor/SylvaretProcessor.h"

#include <cmath>

namespace
{
const juce::Identifier settingsRootTag{"SylvaretSettings"};
const juce::Identifier qualityAttribute{"quality"};

// A settings attribute back as a state value: the two boolean spellings, else the number the
// text reads as (an integer when it is one, so it is written back the same way).
juce::var settingValueFromText (const juce::String& text)
{
    if (text == "1" || text == "true")
        return true;

    if (text == "0" || text == "false")
        return false;

    // "nan" and "inf" would read as numbers, but no setting can use them.
    const auto value = text.getDoubleValue();

    if (!std::isfinite (value))
        return 0;

    // Whole numbers written without a fraction stay integers, so a later save writes them
    // back as they came.
    if (!text.containsChar ('.') && value == std::floor (value) && std::abs (value) < 1.0e9)
        return (int)value;

    // A number is saved with fewer digits than a double holds: read it as it will be saved, so
    // that saving and reading it again gives the same number.
    return juce::var (value).toString().getDoubleValue();
}

void setQuality (juce::AudioProcessorValueTreeState& parameters, int quality)
{
    if (auto* param = parameters.getParameter ("quality"))
        param->setValueNotifyingHost (param->convertTo0to1 ((float)quality));
}
} // namespace

juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Tessvale Audio")
        .getChildFile ("Sylvaret")
        .getChildFile ("settings.xml");
}

juce::File capturedReferenceFile()
{
    return settingsFile().getSiblingFile ("captured-reference.txt");
}

const juce::StringArray& settingsKeys()
{
    static const juce::StringArray keys{"anaPre", "anaPost", "anaSc", "anaLayer", "anaRange", "anaSpeed", "anaTilt", "tooltips", "fps"};
    return keys;
}

bool SylvaretProcessor::saveSettings()
{
    juce::XmlElement root (settingsRootTag);
    root.setAttribute (qualityAttribute, (int)globalParamValues[gQuality]->load());

    for (const auto& key : settingsKeys())
        root.setAttribute (key, xmlSafeText (parameters.state[juce::Identifier (key)].toString()));

    const auto file = settingsFile();
    file.getParentDirectory().createDirectory();
    return replaceStoredFile (file, root.toString());
}

void SylvaretProcessor::loadSettings()
{
    const auto root = readStoredXmlFile (settingsFile());

    if (root == nullptr)
        return;

    if (root->hasAttribute (qualityAttribute.toString()))
        setQuality (parameters, root->getIntAttribute (qualityAttribute));

    for (const auto& key : settingsKeys())
        if (root->hasAttribute (key))
            parameters.state.setProperty (key, settingValueFromText (root->getStringAttribute (key)), nullptr);
}

void SylvaretProcessor::resetSettings()
{
    settingsFile().deleteFile();

    setQuality (parameters, 1);

    seedDisplaySettings (parameters.state);
    parameters.state.setProperty ("fps", 0, nullptr);
}

void seedDisplaySettings (juce::ValueTree& state)
{
    state.setProperty ("anaPre", true, nullptr);
    state.setProperty ("anaPost", true, nullptr);
    state.setProperty ("anaSc", true, nullptr);
    state.setProperty ("anaLayer", true, nullptr);
    state.setProperty ("anaRange", 1, nullptr);
    state.setProperty ("anaSpeed", 1, nullptr);
    state.setProperty ("anaTilt", 4.5, nullptr);
    state.setProperty ("tooltips", true, nullptr);
}
