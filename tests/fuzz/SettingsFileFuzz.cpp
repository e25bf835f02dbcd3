#include "processor/SettingsFile.h"
#include "tests/fuzz/FuzzRig.h"

namespace
{
// The settings as their readers take them: numbers, with booleans as 1 and 0 and an absent
// setting as 0 (a setting saved while absent comes back as 0).
std::vector<double> settingValues (SylvaretProcessor& p)
{
    std::vector<double> values{p.getParameterValue ("quality")};

    for (const auto& key : settingsKeys())
        values.push_back ((double)p.parameters.state[juce::Identifier (key)]);

    return values;
}
} // namespace

// The settings file, read as every new instance's constructor reads it.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fuzzing::processor();

    fuzzing::writeFile (settingsFile(), data, size);
    p.loadSettings();

    const auto quality = p.getParameterValue ("quality");

    if (!(quality >= 0.0f && quality <= 2.0f))
        fuzzing::fail ("the quality is out of range");

    // Writing the file back costs far more than reading it: one input in 16 does.
    if (!fuzzing::isLoadSample (data, size))
        return 0;

    fuzzing::requireFiniteBlock (p);

    // What was read saves back readable as the same settings.
    const auto values = settingValues (p);
    p.saveSettings();
    p.loadSettings();

    if (settingValues (p) != values)
        fuzzing::fail ("load, save, load changed the settings");

    return 0;
}
