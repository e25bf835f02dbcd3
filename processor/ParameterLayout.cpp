#include "processor/ParameterLayout.h"

const juce::StringArray bandParamSuffixes{"on", "type", "freq", "gain", "q", "slope", "place", "target", "dyn", "thr", "att", "rel", "sc", "harm", "char", "mot", "track", "kind", "hmode", "sus", "byp", "tmode", "tatk", "tdec", "haas", "dtime", "dfb", "dpp", "rsize", "rdamp", "rpre"};

const std::array<const char*, numGlobalParams> globalParameterIds{"out", "mix", "autoGain", "delta", "resoOn", "resoDepth", "resoSharp", "resoSelect", "resoLo", "resoHi", "resoAtt", "resoRel", "resoListen", "layerOn", "layerDb", "layerLow", "layerHigh", "layerWidth", "layerPunch", "layerSolo", "pfOn", "pfAmount", "pfH2", "pfH3", "pfH4", "pfH5", "pfH6", "pfLow", "pfHigh", "motRate", "motSmooth", "quality", "resoLift"};

juce::String bandParameterId (int band, const juce::String& suffix)
{
    return "b" + juce::String (band) + suffix;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int b = 0; b < numBands; ++b)
        for (const auto& suffix : bandParamSuffixes)
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{bandParameterId (b, suffix), 1},
                                                                     "Band " + juce::String (b + 1) + " " + suffix,
                                                                     juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));

    for (const auto* id : globalParameterIds)
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{id, 1}, id,
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));

    for (int k = 0; k < numSteps; ++k)
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{"mot" + juce::String (k), 1},
                                                                 "Motion Step " + juce::String (k + 1),
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));

    return layout;
}
