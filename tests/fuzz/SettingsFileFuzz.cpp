#include "processor/SettingsFile.h"
#include "tests/fuzz/FuzzRig.h"

namespace
{
std::vector<juce::var> settingValues (SylvaretProcessor& p)
{
    std::vector<juce::var> values{p.getParameterValue ("quality")};

    for (const auto& key : settingsKeys())
        values.push_back (p.parameters.state[juce::Identifier (key)]);

    return values;
}

bool same (const std::vector<juce::var>& a, const std::vector<juce::var>& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i].equalsWithSameType (b[i]))
            return false;

    return true;
}
} // namespace

// The settings file, read as every new instance's constructor reads it.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fuzzing::processor();

    fuzzing::writeFile (settingsFile(), data, size);
    p.loadSettings();
    fuzzing::requireFiniteBlock (p);

    const auto quality = p.getParameterValue ("quality");

    if (!(quality >= 0.0f && quality <= 2.0f))
        fuzzing::fail ("the quality is out of range");

    // What was read saves back readable as the same settings.
    const auto values = settingValues (p);
    p.saveSettings();
    p.loadSettings();

    if (!same (settingValues (p), values))
        fuzzing::fail ("load, save, load changed the settings");

    return 0;
}
