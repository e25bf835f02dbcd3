// A small VST3 host that loads the built plug-in exactly as a DAW does (through JUCE's own VST3
// hosting, never the plug-in's code) and checks what a DAW relies on: identity and class ids,
// parameters, bus layouts, transparent audio at defaults, state round trips, states whose
// private tail is damaged, state exchanged with the other platform's build, programs, process
// calls that break the VST3 rules and the editor, and on Linux an editor whose window the host
// destroys under it. The same file builds the Linux host and the Windows host that runs under
// Wine.
//
//   SylvaretHostTest --plugin PATH [--platform NAME] [--exchange DIR] [--write-state]
//                    [--read-state PLATFORM [--foreign-state-only]] [--no-editor | --editor-only]
//
// It prints one line per failed check and ends with "N passed, N failed"; the exit code is
// non-zero when a check failed.

#include "tests/helpers/WindowManagerAtoms.h"
#include "tests/host/ExpectedParameters.h"
#include "tests/host/HostX11.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>
#include <numeric>
#include <thread>
#include <vector>

namespace
{
constexpr int factoryProgramCount = 96;
constexpr int qualityIndex = 775; // "Harmonics Oversampling": programs leave it alone
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Options
{
    juce::String pluginPath, platform = "local", readPlatform;
    juce::File exchangeDir;
    bool writeState = false, editor = true, nonEditor = true, foreignOnly = false;
};

class Checks
{
public:
    bool expect (bool ok, const juce::String& what)
    {
        if (ok)
            ++passed;
        else
        {
            ++failed;
            std::cout << "FAIL: " << what << std::endl;
        }

        return ok;
    }

    template <typename A, typename B>
    bool expectEq (const A& actual, const B& wanted, const juce::String& what)
    {
        return expect (actual == wanted, what + ": got \"" + juce::String (actual) + "\", want \"" + juce::String (wanted) + "\"");
    }

    void section (const juce::String& name) { std::cout << "-- " << name << std::endl; }

    int passed = 0, failed = 0;
};

using Plugin = std::unique_ptr<juce::AudioPluginInstance>;

//==============================================================================
juce::File moduleBinary (const juce::File& plugin)
{
    // A Linux bundle is a folder; on Windows JUCE's host is handed the DLL inside the bundle.
    if (plugin.isDirectory())
        return plugin.getChildFile ("Contents/x86_64-linux").getChildFile (plugin.getFileNameWithoutExtension() + ".so");

    return plugin;
}

juce::String toString (const char* text, size_t maxLength)
{
    return juce::String::fromUTF8 (text, (int)strnlen (text, maxLength));
}

void checkFactory (Checks& checks, const juce::File& plugin)
{
    checks.section ("factory");

    juce::DynamicLibrary module;

    if (!checks.expect (module.open (moduleBinary (plugin).getFullPathName()), "the module opens: " + moduleBinary (plugin).getFullPathName()))
        return;

#if JUCE_WINDOWS
    checks.expect (module.getFunction ("InitDll") != nullptr, "the DLL exports InitDll");
    checks.expect (module.getFunction ("ExitDll") != nullptr, "the DLL exports ExitDll");

    using Entry = bool (*)();
    if (const auto initDll = (Entry)module.getFunction ("InitDll"))
        checks.expect (initDll(), "InitDll returns true");
#else
    checks.expect (module.getFunction ("ModuleEntry") != nullptr, "the module exports ModuleEntry");
    checks.expect (module.getFunction ("ModuleExit") != nullptr, "the module exports ModuleExit");
#endif

    using GetFactory = Steinberg::IPluginFactory*(PLUGIN_API*)();
    const auto getFactory = (GetFactory)module.getFunction ("GetPluginFactory");

    if (!checks.expect (getFactory != nullptr, "the module exports GetPluginFactory"))
        return;

    auto* factory = getFactory();

    if (!checks.expect (factory != nullptr, "GetPluginFactory returns a factory"))
        return;

    Steinberg::PFactoryInfo info{};
    checks.expect (factory->getFactoryInfo (&info) == Steinberg::kResultOk, "getFactoryInfo succeeds");
    checks.expectEq (toString (info.vendor, sizeof (info.vendor)), juce::String ("Tessvale Audio"), "factory vendor");
    checks.expect (toString (info.url, sizeof (info.url)).startsWith ("https://"), "factory URL is a web address");
    checks.expect (toString (info.email, sizeof (info.email)).contains ("@"), "factory e-mail is an address");
    checks.expect ((info.flags & Steinberg::PFactoryInfo::kUnicode) != 0, "factory flags carry Unicode");

    // Hosts find the plug-in in saved projects by these ids; they must never change.
    // Words: 0xABCDEF01, a per-class word, 'Tsvl', 'Slvr'.
    struct ExpectedClass
    {
        const char* category;
        Steinberg::TUID cid;
    };

    const ExpectedClass classes[] = {
        {"Audio Module Class", INLINE_UID (0xABCDEF01, 0x9182FAEB, 0x5473766c, 0x536c7672)},
        {"Component Controller Class", INLINE_UID (0xABCDEF01, 0x1234ABCD, 0x5473766c, 0x536c7672)},
        {"Plugin Compatibility Class", INLINE_UID (0xABCDEF01, 0xC0DEF00D, 0x5473766c, 0x536c7672)},
    };

    // JUCE 7.0.5's client registers the component and the controller; the compatibility class
    // comes with later JUCE and is checked when present.
    const auto numClasses = factory->countClasses();
    checks.expect (numClasses == 2 || numClasses == 3, "the factory has two or three classes, got " + juce::String (numClasses));

    Steinberg::IPluginFactory2* factory2 = nullptr;
    factory->queryInterface (Steinberg::IPluginFactory2::iid, (void**)&factory2);
    checks.expect (factory2 != nullptr, "the factory offers IPluginFactory2");

    for (int i = 0; i < juce::jmin (numClasses, 3); ++i)
    {
        const auto& wanted = classes[i];
        const auto prefix = "class " + juce::String (i) + " ";

        Steinberg::PClassInfo classInfo{};
        if (!checks.expect (factory->getClassInfo (i, &classInfo) == Steinberg::kResultOk, prefix + "info"))
            continue;

        checks.expectEq (toString (classInfo.category, sizeof (classInfo.category)), juce::String (wanted.category), prefix + "category");
        checks.expectEq (toString (classInfo.name, sizeof (classInfo.name)), juce::String ("SYLVARET"), prefix + "name");
        checks.expect (std::memcmp (classInfo.cid, wanted.cid, sizeof (Steinberg::TUID)) == 0, prefix + "id");
        checks.expectEq ((int)classInfo.cardinality, 0x7FFFFFFF, prefix + "cardinality");

        Steinberg::PClassInfo2 info2{};
        if (factory2 == nullptr || !checks.expect (factory2->getClassInfo2 (i, &info2) == Steinberg::kResultOk, prefix + "info2"))
            continue;

        checks.expectEq (toString (info2.vendor, sizeof (info2.vendor)), juce::String ("Tessvale Audio"), prefix + "vendor");
        checks.expectEq (toString (info2.version, sizeof (info2.version)), juce::String ("1.5.1"), prefix + "version");
        checks.expect (toString (info2.sdkVersion, sizeof (info2.sdkVersion)).startsWith ("VST 3.7."), prefix + "SDK version is VST 3.7.x");
        checks.expectEq ((int)info2.classFlags, 0, prefix + "flags");
        checks.expectEq (toString (info2.subCategories, sizeof (info2.subCategories)), juce::String (i < 2 ? "Fx|EQ" : ""), prefix + "sub-categories");
    }

    if (factory2 != nullptr)
        factory2->release();

    factory->release();
}

//==============================================================================
std::unique_ptr<juce::PluginDescription> checkIdentity (Checks& checks, juce::VST3PluginFormat& format, const juce::String& path)
{
    checks.section ("identity");

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, path);

    if (!checks.expectEq (found.size(), 1, "plug-in types in " + path))
        return nullptr;

    auto description = std::make_unique<juce::PluginDescription> (*found[0]);
    checks.expectEq (description->name, juce::String ("SYLVARET"), "name");
    checks.expectEq (description->manufacturerName, juce::String ("Tessvale Audio"), "vendor");
    checks.expectEq (description->version, juce::String ("1.5.1"), "version");
    checks.expectEq (description->category, juce::String ("Fx|EQ"), "category");
    checks.expect (!description->isInstrument, "is an effect, not an instrument");
    return description;
}

Plugin createInstance (Checks& checks, juce::VST3PluginFormat& format, const juce::PluginDescription& description)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    checks.expect (instance != nullptr, "an instance is created: " + error);
    return instance;
}

void checkParameters (Checks& checks, juce::AudioPluginInstance& plugin)
{
    checks.section ("parameters");

    const auto& parameters = plugin.getParameters();
    const auto wanted = expected::parameterNames();

    // VST3 wants a bypass parameter and the plug-in declares none, so JUCE's client appends
    // its own "Bypass" after the plug-in's parameters (and "Program" once there are programs).
    juce::StringArray appended;
    for (int i = expected::numParameters; i < parameters.size(); ++i)
        appended.add (parameters[i]->getName (256));

    if (!checks.expect (parameters.size() >= expected::numParameters, "parameter count: got " + juce::String (parameters.size()) + ", want " + juce::String (expected::numParameters) + " and the client's own"))
        return;

    checks.expect (appended.contains ("Bypass"), "the client appends a Bypass parameter");
    checks.expect (appended.size() <= 2 && appended.size() == (appended.contains ("Bypass") ? 1 : 0) + (appended.contains ("Program") ? 1 : 0),
                   "parameters after the plug-in's own are only Bypass and Program: " + appended.joinIntoString (", "));

    juce::StringArray seen;
    auto mismatches = 0;

    for (int i = 0; i < expected::numParameters; ++i)
    {
        const auto* parameter = parameters[i];
        const auto name = parameter->getName (256);

        if (name != wanted[i] && ++mismatches <= 10)
            checks.expect (false, "parameter " + juce::String (i) + " is named \"" + name + "\", want \"" + wanted[i] + "\"");

        if (!parameter->isAutomatable())
            checks.expect (false, "parameter " + juce::String (i) + " (" + name + ") is automatable");

        seen.addIfNotAlreadyThere (name);

        // A fresh instance sits at its defaults.
        if (std::abs (parameter->getValue() - parameter->getDefaultValue()) > 1.0e-6f)
            checks.expect (false, "parameter " + juce::String (i) + " (" + name + ") starts at its default");
    }

    checks.expectEq (mismatches, 0, "parameter names that differ");
    checks.expectEq (seen.size(), expected::numParameters, "distinct parameter names");
}

std::unique_ptr<juce::XmlElement> ownState (const juce::MemoryBlock& hostState);

void checkPrograms (Checks& checks, juce::AudioPluginInstance& plugin)
{
    checks.section ("programs");

    const auto count = plugin.getNumPrograms();

    if (!checks.expectEq (count, factoryProgramCount, "program count"))
        return;

    checks.expectEq (plugin.getProgramName (0), juce::String ("INIT"), "program 0");

    juce::StringArray names;
    for (int i = 0; i < count; ++i)
        names.addIfNotAlreadyThere (plugin.getProgramName (i));

    checks.expectEq (names.size(), count, "distinct program names");
    checks.expect (!names.contains (""), "every program has a name");

    // Choosing a program from the host's list must load it in the plug-in, and "INIT" must bring
    // every parameter back to its default (all but the oversampling setting). The plug-in's saved
    // state shows what it holds; what the host's own view shows is checked apart
    // (checkProgramsInTheHostsView).
    const auto choose = [&plugin] (int program)
    {
        plugin.setCurrentProgram (program);

        juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        buffer.clear();
        plugin.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        // A host keeps processing: whatever the plug-in reported reaches its processor too.
        buffer.clear();
        plugin.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return ownState (state);
    };

    // Every stored parameter value but the oversampling choice, by id.
    const auto storedValues = [] (const juce::XmlElement* state)
    {
        std::map<juce::String, double> values;

        if (state != nullptr)
            for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") != "quality")
                    values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");

        return values;
    };

    // A value that went through its normalised form may come back a float step away.
    const auto differing = [] (const std::map<juce::String, double>& a, const std::map<juce::String, double>& b)
    {
        auto count = 0;
        for (const auto& [id, value] : a)
            if (const auto found = b.find (id); found == b.end() || std::abs (found->second - value) > 1.0e-5 * std::max (1.0, std::abs (value)))
                ++count;
        return count;
    };

    plugin.prepareToPlay (sampleRate, blockSize);

    const auto firstInit = choose (0);
    checks.expect (firstInit != nullptr && firstInit->getIntAttribute ("preset", -1) == 0, "the state records INIT as current");
    const auto initValues = storedValues (firstInit.get());
    checks.expectEq ((int)initValues.size(), expected::numParameters - 1, "stored parameter values");

    const auto chosen = count / 2;
    const auto chosenState = choose (chosen);
    checks.expect (chosenState != nullptr && chosenState->getIntAttribute ("preset", -1) == chosen, "the state records program " + juce::String (chosen) + " as current");
    checks.expectEq (plugin.getCurrentProgram(), chosen, "current program after choosing it");
    const auto chosenValues = storedValues (chosenState.get());
    checks.expect (differing (chosenValues, initValues) > 0, "program " + plugin.getProgramName (chosen) + " changes parameters");

    // The chosen program's state, saved and loaded again, is the same state.
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    plugin.setStateInformation (saved.getData(), (int)saved.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    juce::MemoryBlock reloaded;
    plugin.getStateInformation (reloaded);
    checks.expectEq (differing (storedValues (ownState (reloaded).get()), chosenValues), 0, "values that change when the chosen program's state is reloaded");

    // The host choosing the program already loaded changes nothing: an edit made since stays.
    auto* firstParameter = plugin.getParameters()[2];
    firstParameter->setValueNotifyingHost (0.123f);
    const auto editedValues = storedValues (choose (chosen).get());
    checks.expectEq (differing (editedValues, chosenValues), 1, "values changed by choosing the current program again after one edit");

    const auto secondInit = choose (0);
    checks.expectEq (differing (storedValues (secondInit.get()), initValues), 0, "parameters away from their defaults after INIT");

    plugin.releaseResources();
}

//==============================================================================
using Layout = juce::AudioProcessor::BusesLayout;

Layout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out, const juce::AudioChannelSet& sidechain)
{
    Layout layout;
    layout.inputBuses.add (in);
    layout.inputBuses.add (sidechain);
    layout.outputBuses.add (out);
    return layout;
}

juce::String describe (const Layout& layout)
{
    const auto name = [] (const juce::AudioChannelSet& set)
    { return set.isDisabled() ? juce::String ("off") : set.getDescription(); };

    return "in " + name (layout.getChannelSet (true, 0)) + ", out " + name (layout.getChannelSet (false, 0)) + ", sidechain " + name (layout.getChannelSet (true, 1));
}

void checkBuses (Checks& checks, juce::AudioPluginInstance& plugin)
{
    checks.section ("buses");

    using Set = juce::AudioChannelSet;

    if (!checks.expectEq (plugin.getBusCount (true), 2, "input buses") || !checks.expectEq (plugin.getBusCount (false), 1, "output buses"))
        return;

    checks.expectEq (plugin.getBus (true, 0)->getName(), juce::String ("Input"), "main input name");
    checks.expectEq (plugin.getBus (true, 1)->getName(), juce::String ("Sidechain"), "sidechain name");
    checks.expectEq (plugin.getBus (false, 0)->getName(), juce::String ("Output"), "output name");
    checks.expect (plugin.getBus (true, 0)->getCurrentLayout() == Set::stereo(), "main input is stereo by default");
    checks.expect (plugin.getBus (false, 0)->getCurrentLayout() == Set::stereo(), "output is stereo by default");
    checks.expect (!plugin.getBus (true, 1)->isEnabled(), "sidechain is off by default");

    struct Case
    {
        Set in, out, sidechain;
        bool supported;
    };

    const Case cases[] = {
        {Set::stereo(), Set::stereo(), Set::disabled(), true},
        {Set::mono(), Set::mono(), Set::disabled(), true},
        {Set::stereo(), Set::stereo(), Set::stereo(), true},
        {Set::stereo(), Set::stereo(), Set::mono(), true},
        {Set::mono(), Set::mono(), Set::stereo(), true},
        {Set::mono(), Set::mono(), Set::mono(), true},
        {Set::mono(), Set::stereo(), Set::disabled(), false},
        {Set::stereo(), Set::mono(), Set::disabled(), false},
        {Set::create5point1(), Set::create5point1(), Set::disabled(), false},
        {Set::stereo(), Set::stereo(), Set::create5point1(), false},
    };

    for (const auto& c : cases)
    {
        const auto layout = makeLayout (c.in, c.out, c.sidechain);
        checks.expect (plugin.checkBusesLayoutSupported (layout) == c.supported,
                       describe (layout) + (c.supported ? " is supported" : " is refused"));
    }
}

// Deterministic noise at -6 dBFS, different per channel.
void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
}

void checkAudio (Checks& checks, juce::AudioPluginInstance& plugin)
{
    checks.section ("audio");

    using Set = juce::AudioChannelSet;

    // At its defaults the plug-in must hand every sample back untouched, in every layout and
    // at any block size up to the prepared one.
    const Layout layouts[] = {
        makeLayout (Set::stereo(), Set::stereo(), Set::disabled()),
        makeLayout (Set::mono(), Set::mono(), Set::disabled()),
        makeLayout (Set::stereo(), Set::stereo(), Set::stereo()),
        makeLayout (Set::mono(), Set::mono(), Set::mono()),
    };

    const int blockSizes[] = {512, 1, 17, 256, 511, 512, 64, 512};

    for (const auto& layout : layouts)
    {
        const auto what = describe (layout);

        if (!checks.expect (plugin.setBusesLayout (layout), "the host applies " + what))
            continue;

        plugin.prepareToPlay (sampleRate, blockSize);
        checks.expectEq (plugin.getLatencySamples(), 0, "latency at defaults, " + what);

        const auto mainChannels = layout.getMainInputChannels();
        const auto totalChannels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());

        juce::Random random (1234);
        juce::MidiBuffer midi;
        auto differing = 0;

        for (int round = 0; round < 4; ++round)
        {
            for (const auto n : blockSizes)
            {
                juce::AudioBuffer<float> buffer (totalChannels, n);
                fillNoise (buffer, random);
                juce::AudioBuffer<float> input (buffer);

                plugin.processBlock (buffer, midi);

                for (int ch = 0; ch < mainChannels; ++ch)
                    if (std::memcmp (buffer.getReadPointer (ch), input.getReadPointer (ch), sizeof (float) * (size_t)n) != 0)
                        ++differing;
            }
        }

        checks.expectEq (differing, 0, "blocks whose output differs from the input, " + what);
        plugin.releaseResources();
    }

    plugin.setBusesLayout (makeLayout (Set::stereo(), Set::stereo(), Set::disabled()));
}

//==============================================================================
// The plug-in's own parameters as the host holds them (what a DAW shows and automates from).
std::vector<float> hostView (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    const auto& parameters = plugin.getParameters();

    for (int i = 0; i < expected::numParameters; ++i)
        values.push_back (parameters[i]->getValue());

    return values;
}

int differingValues (const std::vector<float>& a, const std::vector<float>& b)
{
    auto count = 0;

    for (size_t i = 0; i < a.size(); ++i)
        if (i >= b.size() || std::abs (a[i] - b[i]) > 1.0e-6f)
            ++count;

    return count;
}

// Runs blocks on a thread of its own, as a host's audio thread does, for as long as it lives.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& pluginIn)
        : plugin (pluginIn)
    {
        plugin.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this]
                              {
                                  juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
                                  juce::MidiBuffer midi;
                                  juce::Random random (7);

                                  while (running)
                                  {
                                      fillNoise (buffer, random);
                                      plugin.processBlock (buffer, midi);
                                      ++blocks;
                                  } });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
        plugin.releaseResources();
    }

    // Returns once the thread has processed more blocks, pumping the host's messages meanwhile.
    void waitForBlocks (int count)
    {
        for (const auto start = blocks.load(); blocks.load() < start + count;)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

private:
    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread thread;
};

// A program the host chooses is the host's at once: by the time its setCurrentProgram returns,
// every parameter it reads holds the program's value, with or without audio running, and still
// does after the blocks and messages that follow. What a program holds is what the host reads
// after handing the plug-in's own state back to it, a path that reads every value afresh.
void checkProgramsInTheHostsView (Checks& checks, juce::AudioPluginInstance& plugin)
{
    checks.section ("programs in the host's view");

    const auto count = plugin.getNumPrograms();

    if (!checks.expectEq (count, factoryProgramCount, "program count"))
        return;

    // Each choice is another program than the one before, INIT last.
    std::vector<int> order;
    for (int p = 1; p < count; ++p)
        order.push_back (p);
    order.push_back (0);

    std::vector<float> defaults;
    for (int i = 0; i < expected::numParameters; ++i)
        defaults.push_back (plugin.getParameters()[i]->getDefaultValue());

    struct Tally
    {
        int values = 0;
        juce::StringArray programs;

        void add (int differing, const juce::String& program)
        {
            values += differing;

            if (differing > 0)
                programs.add (program + " (" + juce::String (differing) + ")");
        }

        juce::String describe() const { return programs.size() > 8 ? programs.joinIntoString (", ", 0, 8) + ", ..." : programs.joinIntoString (", "); }
    };

    std::vector<std::vector<float>> programValues ((size_t)count);
    Tally atOnce, wrongProgram;
    auto programsLikeDefaults = 0;

    for (const auto p : order)
    {
        plugin.setCurrentProgram (p);
        const auto seen = hostView (plugin);
        wrongProgram.add (plugin.getCurrentProgram() != p ? 1 : 0, plugin.getProgramName (p));

        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        plugin.setStateInformation (state.getData(), (int)state.getSize());
        programValues[(size_t)p] = hostView (plugin);

        atOnce.add (differingValues (seen, programValues[(size_t)p]), plugin.getProgramName (p));
        programsLikeDefaults += differingValues (programValues[(size_t)p], defaults) == 0 ? 1 : 0;
    }

    checks.expectEq (atOnce.values, 0, "values the host reads right after choosing a program that are not the program's, without audio; programs: " + atOnce.describe());
    checks.expectEq (wrongProgram.values, 0, "programs the host's program parameter does not show after choosing them: " + wrongProgram.describe());
    checks.expectEq (programsLikeDefaults, 1, "programs whose values are all the defaults (INIT only)");

    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    checks.expectEq (differingValues (hostView (plugin), programValues[0]), 0, "values that change in the host's view once its messages have run after INIT");

    {
        AudioThread audio (plugin);
        Tally withAudio, afterBlocks;

        for (const auto p : order)
        {
            plugin.setCurrentProgram (p);
            withAudio.add (differingValues (hostView (plugin), programValues[(size_t)p]), plugin.getProgramName (p));

            // The blocks that follow carry the plug-in's reports and the host's own changes.
            audio.waitForBlocks (3);
            afterBlocks.add (differingValues (hostView (plugin), programValues[(size_t)p]), plugin.getProgramName (p));
        }

        checks.expectEq (withAudio.values, 0, "values the host reads right after choosing a program that are not the program's, with audio running; programs: " + withAudio.describe());
        checks.expectEq (afterBlocks.values, 0, "values not the program's once blocks have run after choosing it; programs: " + afterBlocks.describe());

#if !JUCE_WINDOWS
        // A host may set the program from a thread of its own; JUCE's hosting hands it to the
        // plug-in from a timer on its message thread, and the host's view follows once that has
        // run. (Under Wine that timer did not run within seconds here: the program reached the
        // plug-in only with the host's next state read, so there is nothing of the plug-in's to
        // check on Windows.)
        Tally fromAnotherThread;

        for (const auto p : {5, 47, 91, 0})
        {
            std::thread ([&plugin, p]
                         { plugin.setCurrentProgram (p); })
                .join();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
            audio.waitForBlocks (2);
            fromAnotherThread.add (differingValues (hostView (plugin), programValues[(size_t)p]), plugin.getProgramName (p));
        }

        checks.expectEq (fromAnotherThread.values, 0, "values not the program's after choosing it from another thread; programs: " + fromAnotherThread.describe());
#endif
    }
}

//==============================================================================
// The VST3 rules forbid preparing a plug-in while it processes, but some hosts do it: one thread
// deactivates, sets up a new rate and block size and activates again while another is inside
// process(). JUCE's own hosting keeps the two apart, so the plug-in's interfaces are called
// directly here. Nothing may crash or come out unsound, and blocks that meet no preparation must
// still sound. Under AddressSanitizer this catches buffers freed under the audio thread; the
// number of rounds comes from SYLVARET_CARELESS_HOST_ROUNDS.
void checkCarelessHost (Checks& checks, juce::AudioPluginInstance& plugin)
{
    checks.section ("a host that prepares while processing");

    using namespace Steinberg;
    auto* component = static_cast<Vst::IComponent*> (plugin.getPlatformSpecificData());
    Vst::IAudioProcessor* processor = nullptr;

    if (!checks.expect (component != nullptr && component->queryInterface (Vst::IAudioProcessor::iid, (void**)&processor) == kResultOk && processor != nullptr,
                        "the component is an audio processor"))
        return;

    // A program with delays and a reverb: the lines and the reverb's buffers are what a
    // preparation rebuilds.
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName (i) == "Vocal Air Plate")
            plugin.setCurrentProgram (i);

    const auto busChannels = [component] (Vst::BusDirection direction)
    {
        std::vector<int> channels;

        for (int32 bus = 0; bus < component->getBusCount (Vst::kAudio, direction); ++bus)
        {
            Vst::BusInfo info{};
            component->getBusInfo (Vst::kAudio, direction, bus, info);
            channels.push_back (info.channelCount);
        }

        return channels;
    };

    const auto inputChannels = busChannels (Vst::kInput);
    const auto outputChannels = busChannels (Vst::kOutput);
    const auto* roundsText = std::getenv ("SYLVARET_CARELESS_HOST_ROUNDS");
    const auto rounds = roundsText != nullptr ? juce::jmax (1, std::atoi (roundsText)) : 40;
    constexpr int32 processedBlock = 256; // within every block size the preparations announce

    const auto setUp = [&] (double rate, int32 maxBlock)
    {
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlock, rate};
        component->setActive (false);
        processor->setupProcessing (setup);
        component->setActive (true);
    };

    // The main buses, as a host activates them before its first setActive.
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    setUp (48000.0, 512);
    processor->setProcessing (true);

    std::atomic<bool> running{true};
    std::atomic<int> soundingBlocks{0}, unsoundBlocks{0}, blocks{0};

    std::thread audio (
        [&]
        {
            std::vector<std::vector<float>> storage;
            std::vector<std::vector<float*>> pointers;
            std::vector<Vst::AudioBusBuffers> inputs (inputChannels.size()), outputs (outputChannels.size());

            const auto wire = [&] (std::vector<Vst::AudioBusBuffers>& buses, const std::vector<int>& channels)
            {
                for (size_t bus = 0; bus < buses.size(); ++bus)
                {
                    pointers.emplace_back();

                    for (int ch = 0; ch < channels[bus]; ++ch)
                    {
                        storage.emplace_back ((size_t)processedBlock, 0.0f);
                        pointers.back().push_back (storage.back().data());
                    }

                    buses[bus].numChannels = channels[bus];
                    buses[bus].channelBuffers32 = pointers.back().data();
                }
            };

            storage.reserve (64);
            pointers.reserve (16);
            wire (inputs, inputChannels);
            wire (outputs, outputChannels);
            juce::Random random (99);

            while (running)
            {
                for (auto& bus : inputs)
                    for (int32 ch = 0; ch < bus.numChannels; ++ch)
                        for (int32 i = 0; i < processedBlock; ++i)
                            bus.channelBuffers32[ch][i] = 0.5f * (random.nextFloat() - 0.5f);

                Vst::ProcessData data;
                data.processMode = Vst::kRealtime;
                data.symbolicSampleSize = Vst::kSample32;
                data.numSamples = processedBlock;
                data.numInputs = (int32)inputs.size();
                data.numOutputs = (int32)outputs.size();
                data.inputs = inputs.data();
                data.outputs = outputs.data();
                processor->process (data);

                bool sound = true, sounding = false;

                for (auto& bus : outputs)
                    for (int32 ch = 0; ch < bus.numChannels; ++ch)
                        for (int32 i = 0; i < processedBlock; ++i)
                        {
                            const auto x = bus.channelBuffers32[ch][i];
                            sound = sound && std::isfinite (x) && std::abs (x) <= 4.0f;
                            sounding = sounding || x != 0.0f;
                        }

                ++blocks;
                unsoundBlocks += sound ? 0 : 1;
                soundingBlocks += sounding ? 1 : 0;
            }
        });

    const double rates[] = {44100.0, 96000.0, 22050.0, 192000.0, 48000.0};
    const int32 maxBlocks[] = {256, 2048, 512, 1024};

    for (int round = 0; round < rounds; ++round)
    {
        setUp (rates[round % 5], maxBlocks[round % 4]);

        // Let some blocks through between preparations, as a host's audio thread would.
        for (const auto start = blocks.load(); blocks.load() < start + 2;)
            std::this_thread::yield();
    }

    running = false;
    audio.join();
    processor->setProcessing (false);
    component->setActive (false);
    processor->release();

    checks.expectEq (unsoundBlocks.load(), 0, "blocks with unsound output while a host prepared during processing");
    checks.expect (soundingBlocks.load() > 0, "blocks sound between the preparations");
}

//==============================================================================
// Hosts that break the VST3 rules inside process(): more samples than setupProcessing announced,
// a negative count, bus arrays missing while their counts say otherwise. JUCE's hosting never
// sends these, so the plug-in's interfaces are called directly. A larger block must sound
// as the same audio sent in blocks of the announced size does, transport and all; nothing may
// crash or write past the samples of the call; and the plug-in must sound again afterwards.
// Under AddressSanitizer this also shows that nothing overruns the plug-in's own buffers.
namespace outsideTheRules
{
    using namespace Steinberg;

    constexpr int announcedBlock = 512;
    constexpr int largestBlock = 8192;
    constexpr float untouched = 12345.0f; // never a sample the plug-in makes

    // The plug-in's processing interfaces, reached as a host that drives them by hand reaches them.
    struct Direct
    {
        explicit Direct (juce::AudioPluginInstance& plugin)
        {
            struct Finder final : juce::ExtensionsVisitor
            {
                void visitVST3Client (const VST3Client& client) override { found = client.getIComponentPtr(); }
                Vst::IComponent* found = nullptr;
            } finder;

            plugin.getExtensions (finder);
            component = finder.found;

            if (component == nullptr || component->queryInterface (Vst::IAudioProcessor::iid, (void**)&processor) != kResultOk)
                processor = nullptr;

            if (processor == nullptr)
                return;

            for (const auto direction : {Vst::kInput, Vst::kOutput})
            {
                auto& channels = direction == Vst::kInput ? inputChannels : outputChannels;

                for (int32 bus = 0; bus < component->getBusCount (Vst::kAudio, direction); ++bus)
                {
                    Vst::BusInfo info{};
                    component->getBusInfo (Vst::kAudio, direction, bus, info);
                    channels.push_back (info.channelCount);
                }
            }
        }

        ~Direct()
        {
            if (processor != nullptr)
            {
                processor->setProcessing (false);
                component->setActive (false);
                processor->release();
            }
        }

        // Only the main buses are on, as a host has them before its first setActive.
        void start (int32 maxBlock)
        {
            component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
            component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
            Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate};
            processor->setupProcessing (setup);
            component->setActive (true);
            processor->setProcessing (true);
        }

        Vst::IComponent* component = nullptr;
        Vst::IAudioProcessor* processor = nullptr;
        std::vector<int> inputChannels, outputChannels;

        JUCE_DECLARE_NON_COPYABLE (Direct)
    };

    // Host-owned buses of the largest block, each channel followed by room that no call may touch.
    class Buses
    {
    public:
        explicit Buses (const std::vector<int>& channelsPerBus)
        {
            for (const auto count : channelsPerBus)
            {
                pointers.emplace_back();

                for (int ch = 0; ch < count; ++ch)
                {
                    storage.emplace_back ((size_t)(largestBlock + 64), untouched);
                    pointers.back().push_back (storage.back().data());
                }
            }

            for (size_t bus = 0; bus < channelsPerBus.size(); ++bus)
            {
                buses.emplace_back();
                buses.back().numChannels = channelsPerBus[bus];
                buses.back().channelBuffers32 = pointers[bus].data();
            }
        }

        // Samples [0, n) get the stream from `from` (or silence), and everything after them is
        // marked as untouched.
        void fill (int n, const std::vector<juce::AudioBuffer<float>>* from = nullptr, int position = 0)
        {
            for (size_t bus = 0; bus < pointers.size(); ++bus)
                for (size_t ch = 0; ch < pointers[bus].size(); ++ch)
                {
                    auto* samples = pointers[bus][ch];
                    const auto valid = juce::jmax (0, n);

                    for (int i = 0; i < valid; ++i)
                        samples[i] = from != nullptr ? (*from)[bus].getSample ((int)ch, position + i) : 0.0f;

                    std::fill (samples + valid, samples + largestBlock + 64, untouched);
                }
        }

        void markAll()
        {
            for (auto& channel : storage)
                std::fill (channel.begin(), channel.end(), untouched);
        }

        // Samples changed at or after n.
        int changedFrom (int n) const
        {
            auto changed = 0;

            for (const auto& channel : storage)
                for (auto i = (size_t)juce::jmax (0, n); i < channel.size(); ++i)
                    changed += channel[i] != untouched ? 1 : 0;

            return changed;
        }

        bool finiteUpTo (int n) const
        {
            for (const auto& channel : storage)
                for (int i = 0; i < n; ++i)
                    if (!std::isfinite (channel[(size_t)i]) || channel[(size_t)i] == untouched)
                        return false;

            return true;
        }

        const float* channel (size_t bus, size_t ch) const { return pointers[bus][ch]; }
        Vst::AudioBusBuffers* data() { return buses.data(); }
        int32 count() const { return (int32)buses.size(); }

    private:
        std::vector<std::vector<float>> storage;
        std::vector<std::vector<float*>> pointers;
        std::vector<Vst::AudioBusBuffers> buses;
    };

    // A rolling transport at 120 bpm in 4/4, as a host reports it at `position`.
    Vst::ProcessContext transportAt (int64 position)
    {
        Vst::ProcessContext context{};
        context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kBarPositionValid | Vst::ProcessContext::kTimeSigValid;
        context.sampleRate = sampleRate;
        context.projectTimeSamples = position;
        context.tempo = 120.0;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
        context.projectTimeMusic = (double)position / sampleRate * context.tempo / 60.0;
        context.barPositionMusic = std::floor (context.projectTimeMusic / 4.0) * 4.0;
        return context;
    }

    tresult process (Direct& direct, Buses* inputs, int32 numInputs, Buses* outputs, int32 numOutputs, int32 numSamples, int64 position)
    {
        auto context = transportAt (position);
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = numInputs;
        data.numOutputs = numOutputs;
        data.inputs = inputs != nullptr ? inputs->data() : nullptr;
        data.outputs = outputs != nullptr ? outputs->data() : nullptr;
        data.processContext = &context;
        return direct.processor->process (data);
    }

    float peak (const float* samples, int n)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (samples, n);
        return juce::jmax (-range.getStart(), range.getEnd());
    }

    // The program reaches the plug-in's processor with the parameter changes of the next block
    // that JUCE's hosting sends.
    bool chooseProgram (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (int i = 0; i < plugin.getNumPrograms(); ++i)
            if (plugin.getProgramName (i) == name)
            {
                plugin.setCurrentProgram (i);
                plugin.prepareToPlay (sampleRate, announcedBlock);

                juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), announcedBlock);
                juce::MidiBuffer midi;
                buffer.clear();
                plugin.processBlock (buffer, midi);
                plugin.releaseResources();
                return true;
            }

        return false;
    }
    // Noise over a slow sine on every input channel, the same for every instance.
    std::vector<juce::AudioBuffer<float>> makeStream (const std::vector<int>& channelsPerBus, int length)
    {
        std::vector<juce::AudioBuffer<float>> stream;
        juce::Random random (321);

        for (const auto channels : channelsPerBus)
        {
            stream.emplace_back (channels, length);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < length; ++i)
                    stream.back().setSample (ch, i, 0.25f * (random.nextFloat() - 0.5f) + 0.25f * std::sin (0.031f * (float)i));
        }

        return stream;
    }

    // One instance takes each block whole, the other the same audio in blocks of the announced
    // size, as a host keeping the rules sends it, with the transport rolling.
    void checkBlocksLargerThanAnnounced (Checks& checks, juce::VST3PluginFormat& format, const juce::PluginDescription& description, const juce::String& program)
    {
        auto whole = createInstance (checks, format, description);
        auto pieces = createInstance (checks, format, description);

        if (whole == nullptr || pieces == nullptr)
            return;

        if (!checks.expect (chooseProgram (*whole, program) && chooseProgram (*pieces, program), "the program \"" + program + "\" is there"))
            return;

        Direct wholeDirect (*whole), piecesDirect (*pieces);

        if (!checks.expect (wholeDirect.processor != nullptr && piecesDirect.processor != nullptr, "the component is an audio processor"))
            return;

        wholeDirect.start (announcedBlock);
        piecesDirect.start (announcedBlock);

        const int oversized[] = {513, 1024, 4096, 8192};
        const auto stream = makeStream (wholeDirect.inputChannels, std::accumulate (std::begin (oversized), std::end (oversized), 0));

        Buses wholeIn (wholeDirect.inputChannels), wholeOut (wholeDirect.outputChannels);
        Buses piecesIn (piecesDirect.inputChannels), piecesOut (piecesDirect.outputChannels);
        auto position = 0;

        for (const auto n : oversized)
        {
            const auto what = juce::String (n) + " samples after announcing " + juce::String (announcedBlock) + ", " + program;

            wholeIn.fill (n, &stream, position);
            wholeOut.fill (n);
            const auto result = process (wholeDirect, &wholeIn, wholeIn.count(), &wholeOut, wholeOut.count(), n, position);

            checks.expectEq ((int)result, (int)kResultOk, "the plug-in takes " + what);
            checks.expectEq (wholeIn.changedFrom (n) + wholeOut.changedFrom (n), 0, "samples written past " + what);

            auto largestDifference = 0.0f, largestChange = 0.0f;

            for (auto start = 0; start < n; start += announcedBlock)
            {
                const auto piece = juce::jmin (announcedBlock, n - start);
                piecesIn.fill (piece, &stream, position + start);
                piecesOut.fill (piece);
                process (piecesDirect, &piecesIn, piecesIn.count(), &piecesOut, piecesOut.count(), piece, position + start);

                for (size_t ch = 0; ch < (size_t)piecesDirect.outputChannels[0]; ++ch)
                    for (int i = 0; i < piece; ++i)
                    {
                        const auto expected = piecesOut.channel (0, ch)[i];
                        largestDifference = juce::jmax (largestDifference, std::abs (wholeOut.channel (0, ch)[start + i] - expected));
                        largestChange = juce::jmax (largestChange, std::abs (expected - stream[0].getSample ((int)ch, position + start + i)));
                    }
            }

            // The engine works in chunks of its own, so pieces cut where it cuts match exactly.
            checks.expect (largestChange > 1.0e-2f, "the program changes the sound in blocks of the announced size, " + program);
            checks.expect (largestDifference <= 1.0e-6f, "the output for " + what + " is that of blocks of the announced size; largest difference " + juce::String (largestDifference));
            position += n;
        }
    }

    // Calls no host may make. None may crash or write anything it should not, and the plug-in
    // must sound again with the next proper block.
    void checkBrokenCalls (Checks& checks, juce::VST3PluginFormat& format, const juce::PluginDescription& description)
    {
        auto plugin = createInstance (checks, format, description);

        if (plugin == nullptr || !checks.expect (chooseProgram (*plugin, "Vocal Air Plate"), "the program \"Vocal Air Plate\" is there"))
            return;

        Direct direct (*plugin);

        if (!checks.expect (direct.processor != nullptr, "the component is an audio processor"))
            return;

        direct.start (announcedBlock);

        const auto stream = makeStream (direct.inputChannels, announcedBlock);
        Buses inputs (direct.inputChannels), outputs (direct.outputChannels);
        auto position = 0;

        struct BadCall
        {
            const char* what;
            int32 numSamples;
            bool nullInputs, nullOutputs;
        };

        const BadCall badCalls[] = {
            {"a negative sample count", -5, false, false},
            {"no input array with two inputs counted", announcedBlock, true, false},
            {"no output array with one output counted", announcedBlock, false, true},
            {"neither array with both counted", announcedBlock, true, true},
        };

        for (const auto& call : badCalls)
        {
            inputs.fill (call.numSamples, &stream, 0);
            outputs.markAll();
            process (direct, call.nullInputs ? nullptr : &inputs, inputs.count(), call.nullOutputs ? nullptr : &outputs,
                     call.nullOutputs ? 1 : outputs.count(), call.numSamples, position);

            const auto written = call.nullOutputs ? 0 : juce::jmax (0, call.numSamples);
            checks.expectEq (inputs.changedFrom (juce::jmax (0, call.numSamples)) + outputs.changedFrom (written), 0, juce::String ("samples written past the call with ") + call.what);
            checks.expect (written == 0 || outputs.finiteUpTo (written), juce::String ("the outputs are filled with sound after ") + call.what);

            inputs.fill (announcedBlock, &stream, 0);
            outputs.fill (announcedBlock);
            process (direct, &inputs, inputs.count(), &outputs, outputs.count(), announcedBlock, position);
            checks.expect (outputs.finiteUpTo (announcedBlock) && peak (outputs.channel (0, 0), announcedBlock) > 1.0e-3f,
                           juce::String ("the plug-in sounds again after ") + call.what);
            position += announcedBlock;
        }

        // A host that announces no block size at all and then sends a block: there is nothing
        // the block could be processed in, so it comes out silent.
        direct.processor->setProcessing (false);
        direct.component->setActive (false);
        direct.start (0);

        inputs.fill (256, &stream, 0);
        outputs.fill (256);
        process (direct, &inputs, inputs.count(), &outputs, outputs.count(), 256, position);

        auto loudest = 0.0f;
        for (size_t ch = 0; ch < (size_t)direct.outputChannels[0]; ++ch)
            loudest = juce::jmax (loudest, peak (outputs.channel (0, ch), 256));

        checks.expectEq (inputs.changedFrom (256) + outputs.changedFrom (256), 0, "samples written past a block when no size was announced");
        checks.expectEq (loudest, 0.0f, "loudest sample of a block when no size was announced");
    }
} // namespace outsideTheRules

// A block larger than announced is checked with a program whose reverb carries each block into
// the next and with one whose steps follow the transport: a piece that lost its tail or started
// from the wrong position would show.
void checkProcessCallsOutsideTheRules (Checks& checks, juce::VST3PluginFormat& format, const juce::PluginDescription& description)
{
    checks.section ("process calls outside the rules");

    for (const auto* program : {"Vocal Air Plate", "Highs Stutter"})
        outsideTheRules::checkBlocksLargerThanAnnounced (checks, format, description, program);

    outsideTheRules::checkBrokenCalls (checks, format, description);
}

//==============================================================================
// A host may send anything as a normalised value: NaN from broken automation, infinities, or
// values outside 0..1 through setParamNormalized. None of it may crash the plug-in or turn its
// output into NaN, and the sound must be back once the value is sane again.
void checkHostileValues (Checks& checks, juce::AudioPluginInstance& plugin)
{
    checks.section ("hostile parameter values");

    using Set = juce::AudioChannelSet;
    const auto& parameters = plugin.getParameters();

    if (!checks.expect (parameters.size() >= expected::numParameters, "the plug-in's parameters are there"))
        return;

    if (!checks.expect (plugin.setBusesLayout (makeLayout (Set::stereo(), Set::stereo(), Set::disabled())), "the host applies stereo"))
        return;

    // Bands 0..6 on, one of each kind with harmonics and motion, so every band parameter
    // reaches a stage that runs.
    constexpr int bandParameters = 31, kindColumn = 17, harmColumn = 13, motColumn = 15, numKinds = 7;

    for (int b = 0; b < numKinds; ++b)
    {
        parameters[b * bandParameters]->setValue (1.0f);
        parameters[b * bandParameters + kindColumn]->setValue ((float)b / (float)(numKinds - 1));
        parameters[b * bandParameters + harmColumn]->setValue (0.5f);
        parameters[b * bandParameters + motColumn]->setValue (0.5f);
    }

    plugin.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    juce::Random random (77);

    const auto process = [&]
    {
        fillNoise (buffer, random);
        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (!std::isfinite (buffer.getSample (ch, i)))
                    return false;

        return true;
    };

    for (int i = 0; i < 8; ++i)
        process();

    const std::pair<const char*, float> values[] = {
        {"NaN", std::numeric_limits<float>::quiet_NaN()},
        {"+Inf", std::numeric_limits<float>::infinity()},
        {"-Inf", -std::numeric_limits<float>::infinity()},
        {"-0.5", -0.5f},
        {"1.5", 1.5f},
    };

    for (const auto& [name, value] : values)
    {
        juce::StringArray failing;

        for (int index = 0; index < expected::numParameters; ++index)
        {
            auto* parameter = parameters[index];
            const auto original = parameter->getValue();

            parameter->setValue (value);
            const auto whileHostile = process();

            parameter->setValue (original);
            process();
            const auto afterwards = process();

            if (!whileHostile || !afterwards)
                failing.add (parameter->getName (64) + (whileHostile ? " (after)" : ""));
        }

        checks.expect (failing.isEmpty(), juce::String ("output stays finite with ") + name + " sent to every parameter; not for: " + failing.joinIntoString (", ").substring (0, 400));
    }

    // A change of "quality" rebuilds the oversamplers on the plug-in's message thread, which
    // may run apart from the host's, with processing suspended meanwhile: give it the time a
    // DAW would, as it keeps going.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    auto finite = true;
    for (int i = 0; i < 8; ++i)
        finite = process() && finite;

    checks.expect (finite && buffer.getRMSLevel (0, 0, blockSize) > 1.0e-3f, "the sound is back once every value is sane again");
    plugin.releaseResources();
}

//==============================================================================
// A DAW keeps processing; the plug-in's processor side sees edits with the next block.
void processSilentBlock (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    plugin.prepareToPlay (sampleRate, blockSize);
    buffer.clear();
    plugin.processBlock (buffer, midi);
    plugin.releaseResources();
}

// A DAW sets parameters through the host; these land on a spread of bands, globals and steps.
void applyEdits (juce::AudioPluginInstance& plugin)
{
    const std::pair<int, float> edits[] = {
        {0, 1.0f},
        {2, 0.37f},
        {3, 0.8f},
        {4, 0.25f},
        {17, 0.5f},
        {31 * 5 + 2, 0.61f},
        {31 * 23 + 30, 0.9f},
        {744, 0.3f},
        {745, 0.75f},
        {749, 0.2f},
        {775, 1.0f},
        {777, 0.4f},
        {792, 0.05f},
    };

    const auto& parameters = plugin.getParameters();

    for (const auto& [index, value] : edits)
        if (index < parameters.size())
        {
            parameters[index]->beginChangeGesture();
            parameters[index]->setValueNotifyingHost (value);
            parameters[index]->endChangeGesture();
        }

    processSilentBlock (plugin);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

juce::Array<float> parameterValues (juce::AudioPluginInstance& plugin)
{
    juce::Array<float> values;
    for (const auto* parameter : plugin.getParameters())
        values.add (parameter->getValue());
    return values;
}

int countDifferences (const juce::Array<float>& a, const juce::Array<float>& b)
{
    if (a.size() != b.size())
        return juce::jmax (a.size(), b.size());

    auto differing = 0;
    for (int i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > 1.0e-6f)
            ++differing;
    return differing;
}

// The plug-in's own state inside the blob that JUCE's host keeps for it.
std::unique_ptr<juce::XmlElement> ownState (const juce::MemoryBlock& hostState)
{
    const auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int)hostState.getSize());
    const auto* componentXml = wrapper != nullptr ? wrapper->getChildByName ("IComponent") : nullptr;

    juce::MemoryBlock component;
    if (componentXml == nullptr || !component.fromBase64Encoding (componentXml->getAllSubText()))
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int)component.getSize());
}

// JUCE's binary-wrapped XML with root "SYLVARET".
void checkOwnStateFormat (Checks& checks, const juce::MemoryBlock& hostState)
{
    const auto own = ownState (hostState);

    if (!checks.expect (own != nullptr, "the host state holds the plug-in's state as JUCE binary-wrapped XML"))
        return;

    checks.expectEq (own->getTagName(), juce::String ("SYLVARET"), "state root");

    if (own->hasAttribute ("schema"))
        checks.expectEq (own->getIntAttribute ("schema"), 2, "state schema");
}

void checkState (Checks& checks, juce::VST3PluginFormat& format, const juce::PluginDescription& description, const Options& options)
{
    checks.section ("state");

    auto source = createInstance (checks, format, description);
    if (source == nullptr)
        return;

    const auto defaults = parameterValues (*source);
    applyEdits (*source);
    const auto edited = parameterValues (*source);
    checks.expect (countDifferences (defaults, edited) >= 10, "the edits reach the parameters");

    juce::MemoryBlock state;
    source->getStateInformation (state);
    checks.expect (state.getSize() > 0, "the state is not empty");
    checkOwnStateFormat (checks, state);

    auto restored = createInstance (checks, format, description);
    if (restored == nullptr)
        return;

    restored->setStateInformation (state.getData(), (int)state.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    checks.expectEq (countDifferences (parameterValues (*restored), edited), 0, "parameters that differ after a state round trip");

    // Saving the restored instance gives back the same parameters again.
    juce::MemoryBlock again;
    restored->getStateInformation (again);
    auto third = createInstance (checks, format, description);
    if (third != nullptr)
    {
        third->setStateInformation (again.getData(), (int)again.getSize());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        checks.expectEq (countDifferences (parameterValues (*third), edited), 0, "parameters that differ after a second round trip");
    }

    if (options.writeState && options.exchangeDir != juce::File())
    {
        options.exchangeDir.createDirectory();
        const auto stateFile = options.exchangeDir.getChildFile (options.platform + "-state.bin");
        const auto valuesFile = options.exchangeDir.getChildFile (options.platform + "-values.txt");

        juce::StringArray lines;
        for (const auto value : edited)
            lines.add (juce::String (value, 9));

        checks.expect (stateFile.replaceWithData (state.getData(), state.getSize()), "writes " + stateFile.getFullPathName());
        checks.expect (valuesFile.replaceWithText (lines.joinIntoString ("\n")), "writes " + valuesFile.getFullPathName());
    }
}

// JUCE's VST3 client ends the state it gives the host with a private tail, where it keeps the
// value of the Bypass parameter it adds:
//   [the plug-in's state] [int64 0] [private data] [int64 size of the private data] "JUCEPrivateData"
// A project damaged in the size field must neither take the host down nor lose the plug-in's
// own state: the client then takes the data as having no tail, so the bypass value stays off.
namespace privateTail
{
    constexpr const char* marker = "JUCEPrivateData";
    constexpr size_t markerLength = 15;
    constexpr size_t sizeField = sizeof (juce::uint64);

    // The host keeps the component's state base64-encoded inside an XML wrapper of its own.
    juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock component;

        if (const auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int)hostState.getSize()))
            if (const auto* componentXml = wrapper->getChildByName ("IComponent"))
                component.fromBase64Encoding (componentXml->getAllSubText());

        return component;
    }

    juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
    {
        const auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int)hostState.getSize());
        auto* componentXml = wrapper != nullptr ? wrapper->getChildByName ("IComponent") : nullptr;

        if (componentXml == nullptr)
            return {};

        componentXml->deleteAllTextElements();
        componentXml->addTextElement (component.toBase64Encoding());

        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*wrapper, result);
        return result;
    }

    bool endsWithMarker (const juce::MemoryBlock& component)
    {
        return component.getSize() >= markerLength + sizeField && std::memcmp (static_cast<const char*> (component.getData()) + component.getSize() - markerLength, marker, markerLength) == 0;
    }

    size_t sizeFieldOffset (const juce::MemoryBlock& component)
    {
        return component.getSize() - markerLength - sizeField;
    }

    juce::uint64 storedSize (const juce::MemoryBlock& component)
    {
        return juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (component.getData()) + sizeFieldOffset (component));
    }

    juce::MemoryBlock withStoredSize (juce::MemoryBlock component, juce::uint64 size)
    {
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (size);
        component.copyFrom (&littleEndian, (int)sizeFieldOffset (component), sizeField);
        return component;
    }
} // namespace privateTail

float bypassValue (juce::AudioPluginInstance& plugin)
{
    const auto* bypass = plugin.getBypassParameter();
    return bypass != nullptr ? bypass->getValue() : -1.0f;
}

juce::Array<float> ownParameterValues (juce::AudioPluginInstance& plugin)
{
    auto values = parameterValues (plugin);
    values.removeRange (expected::numParameters, values.size());
    return values;
}

void checkDamagedPrivateTail (Checks& checks, juce::VST3PluginFormat& format, const juce::PluginDescription& description)
{
    checks.section ("state with a damaged private tail");

    auto source = createInstance (checks, format, description);
    if (source == nullptr)
        return;

    applyEdits (*source);

    if (!checks.expect (source->getBypassParameter() != nullptr, "the host sees the client's Bypass parameter"))
        return;

    // Bypass on puts a value in the tail that only the client's reading of it can restore.
    auto* bypass = source->getBypassParameter();
    bypass->beginChangeGesture();
    bypass->setValueNotifyingHost (1.0f);
    bypass->endChangeGesture();

    processSilentBlock (*source);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    const auto edited = ownParameterValues (*source);
    juce::MemoryBlock hostState;
    source->getStateInformation (hostState);
    source.reset();

    const auto component = privateTail::componentState (hostState);

    if (!checks.expect (privateTail::endsWithMarker (component), "the component's state ends with the client's private tail"))
        return;

    // The largest size the data could hold: all of it but the marker and the two int64 fields.
    const auto room = (juce::uint64) (component.getSize() - privateTail::markerLength - 2 * privateTail::sizeField);
    const auto intactSize = privateTail::storedSize (component);
    checks.expect (intactSize > 0 && intactSize <= room, "the intact tail's size fits the data: " + juce::String (intactSize));

    struct Case
    {
        const char* name;
        juce::uint64 size;
        bool intact;
    };

    const Case cases[] = {
        {"intact", intactSize, true},
        {"0xFF000000", 0xFF000000ull, false},
        {"larger than the data", (juce::uint64)component.getSize(), false},
        {"one byte more than the data holds", room + 1, false},
        {"-1", ~(juce::uint64)0, false},
        // Cancels out the marker and the field itself in arithmetic that wraps.
        {"minus the marker and the size field", (juce::uint64)0 - (privateTail::markerLength + privateTail::sizeField), false},
    };

    for (const auto& c : cases)
    {
        const auto what = juce::String ("size field ") + c.name + ": ";
        const auto damaged = privateTail::withComponentState (hostState, privateTail::withStoredSize (component, c.size));

        if (!checks.expect (!damaged.isEmpty(), what + "the host state is rebuilt"))
            continue;

        auto plugin = createInstance (checks, format, description);
        if (plugin == nullptr)
            continue;

        plugin->setStateInformation (damaged.getData(), (int)damaged.getSize());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        checks.expectEq (countDifferences (ownParameterValues (*plugin), edited), 0, what + "parameters that differ from the saved state");
        checks.expectEq (bypassValue (*plugin), c.intact ? 1.0f : 0.0f, what + "Bypass, which only the tail carries");

        // Still alive and sane: it processes and saves a state of its own again.
        processSilentBlock (*plugin);
        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        checks.expect (ownState (saved) != nullptr, what + "the plug-in saves its state afterwards");
    }
}

// A project saved by the other platform's build must open with the same settings here.
void checkForeignState (Checks& checks, juce::VST3PluginFormat& format, const juce::PluginDescription& description, const Options& options)
{
    checks.section ("state from " + options.readPlatform);

    const auto stateFile = options.exchangeDir.getChildFile (options.readPlatform + "-state.bin");
    const auto valuesFile = options.exchangeDir.getChildFile (options.readPlatform + "-values.txt");

    juce::MemoryBlock state;
    if (!checks.expect (stateFile.loadFileAsData (state) && state.getSize() > 0, "reads " + stateFile.getFullPathName()))
        return;

    juce::StringArray lines;
    lines.addLines (valuesFile.loadFileAsString());
    lines.removeEmptyStrings();

    juce::Array<float> wanted;
    for (const auto& line : lines)
        wanted.add (line.getFloatValue());

    checks.expect (wanted.size() >= expected::numParameters, "values in " + valuesFile.getFullPathName());
    checkOwnStateFormat (checks, state);

    // The same edits give the same state on both platforms: one format, not two.
    juce::MemoryBlock localState;
    if (options.exchangeDir.getChildFile (options.platform + "-state.bin").loadFileAsData (localState))
    {
        const auto theirs = ownState (state);
        const auto ours = ownState (localState);
        checks.expect (theirs != nullptr && ours != nullptr && theirs->isEquivalentTo (ours.get(), false),
                       "the " + options.readPlatform + " state equals the " + options.platform + " state for the same edits");
    }

    auto plugin = createInstance (checks, format, description);
    if (plugin == nullptr)
        return;

    plugin->setStateInformation (state.getData(), (int)state.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    checks.expectEq (countDifferences (parameterValues (*plugin), wanted), 0, "parameters that differ from the " + options.readPlatform + " values");
}

//==============================================================================
void checkEditor (Checks& checks, juce::AudioPluginInstance& plugin)
{
    checks.section ("editor");

    if (!checks.expect (plugin.hasEditor(), "the plug-in has an editor"))
        return;

    // As a DAW does: the editor in a window of the host's own, on screen.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());

    if (!checks.expect (editor != nullptr, "the editor opens"))
        return;

    checks.expectEq (editor->getWidth(), 1180, "editor width");
    checks.expectEq (editor->getHeight(), 720, "editor height");

    auto window = std::make_unique<juce::DocumentWindow> ("SYLVARET host test", juce::Colours::black, 0, true);
    window->setUsingNativeTitleBar (true);
    window->setContentNonOwned (editor.get(), true);
    window->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);

    checks.expect (window->isOnDesktop(), "the host window is on screen");
    checks.expectEq (editor->getWidth(), 1180, "editor width on screen");
    checks.expectEq (editor->getHeight(), 720, "editor height on screen");

    // The plug-in's view must go while it is still on screen, or it fails with BadWindow.
    editor.reset();
    window.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
}

#if JUCE_LINUX
// The X window that JUCE's host gives the plug-in's view to embed itself in.
unsigned long embeddingWindow (juce::Component& hostEditor)
{
    if (auto* embedding = dynamic_cast<juce::XEmbedComponent*> (&hostEditor))
        return embedding->getHostWindowID();

    for (auto* child : hostEditor.getChildren())
        if (const auto window = embeddingWindow (*child))
            return window;

    return 0;
}

// A host may destroy the window it gave the editor before it closes the editor: the plug-in's X
// window goes with it, and the plug-in's later requests on it fail (BadWindow). Those errors are
// the plug-in's own; none may reach the host's handler, which in a GTK host ends the process. The
// plug-in's display closes, flushing its last errors, once its last instance is gone.
void checkEditorWhoseWindowIsGone (Checks& checks, juce::VST3PluginFormat& format, const juce::PluginDescription& description, HostX11& hostX11)
{
    checks.section ("editor whose window the host destroyed");

    if (!checks.expect (hostX11.isAvailable(), "the host's X error handler and connection are in place"))
        return;

    const auto errorsBefore = hostX11.errorCount();

    if (auto plugin = createInstance (checks, format, description))
    {
        for (int round = 1; round <= 2; ++round)
        {
            const auto inRound = ", round " + juce::String (round);
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());

            if (!checks.expect (editor != nullptr, "the editor opens" + inRound))
                break;

            auto window = std::make_unique<juce::DocumentWindow> ("SYLVARET host test", juce::Colours::black, 0, true);
            window->setUsingNativeTitleBar (true);
            window->setContentNonOwned (editor.get(), true);
            window->setVisible (true);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

            checks.expect (hostX11.destroyChildWindows (embeddingWindow (*editor)) > 0, "the host destroys the plug-in's window" + inRound);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

            editor.reset();
            window.reset();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        }

        // Opened again the usual way, the editor comes up whole.
        checkEditor (checks, *plugin);
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    checks.expect (hostX11.errorCount() == errorsBefore,
                   juce::String (hostX11.errorCount() - errorsBefore) + " X errors reached the host's handler; the last: " + hostX11.describeLastError());
}
#endif

//==============================================================================
Options parseOptions (const juce::StringArray& args)
{
    Options options;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto next = [&]
        { return i + 1 < args.size() ? args[++i] : juce::String(); };

        if (args[i] == "--plugin")
            options.pluginPath = next();
        else if (args[i] == "--platform")
            options.platform = next();
        else if (args[i] == "--exchange")
            options.exchangeDir = juce::File (next());
        else if (args[i] == "--write-state")
            options.writeState = true;
        else if (args[i] == "--read-state")
            options.readPlatform = next();
        else if (args[i] == "--no-editor")
            options.editor = false;
        else if (args[i] == "--editor-only")
            options.nonEditor = false;
        else if (args[i] == "--foreign-state-only")
            options.foreignOnly = true;
        else
            std::cout << "unknown argument: " << args[i] << std::endl;
    }

    return options;
}

int runChecks (const Options& options, [[maybe_unused]] HostX11& hostX11)
{
    // A foreign host's state exists only where its build ran: without it there is nothing to
    // read, which is a skip unless the caller requires the Windows build (scripts/test.sh).
    if (options.foreignOnly && !options.exchangeDir.getChildFile (options.readPlatform + "-state.bin").existsAsFile())
    {
        std::cout << "no state from " << options.readPlatform << " to read" << std::endl;
        return juce::SystemStats::getEnvironmentVariable ("SYLVARET_REQUIRE_WINDOWS", "0") == "1" ? 1 : 77;
    }

    Checks checks;
    juce::VST3PluginFormat format;
    const juce::File plugin (options.pluginPath);

    if (!checks.expect (plugin.exists(), "the plug-in exists: " + options.pluginPath))
        return 1;

    if (options.nonEditor && !options.foreignOnly)
        checkFactory (checks, plugin);

    const auto description = checkIdentity (checks, format, options.pluginPath);

    if (description != nullptr && options.foreignOnly)
    {
        checkForeignState (checks, format, *description, options);
    }
    else if (description != nullptr)
    {
        if (options.nonEditor)
        {
            if (auto instance = createInstance (checks, format, *description))
            {
                checkParameters (checks, *instance);
                checkPrograms (checks, *instance);
                checkBuses (checks, *instance);
                checkAudio (checks, *instance);
            }

            if (auto instance = createInstance (checks, format, *description))
                checkProgramsInTheHostsView (checks, *instance);

            if (auto instance = createInstance (checks, format, *description))
                checkHostileValues (checks, *instance);

            if (auto instance = createInstance (checks, format, *description))
                checkCarelessHost (checks, *instance);

            checkProcessCallsOutsideTheRules (checks, format, *description);

            checkState (checks, format, *description, options);
            checkDamagedPrivateTail (checks, format, *description);

            if (options.readPlatform.isNotEmpty())
                checkForeignState (checks, format, *description, options);
        }

        if (options.editor)
        {
            if (auto instance = createInstance (checks, format, *description))
                checkEditor (checks, *instance);

#if JUCE_LINUX
            checkEditorWhoseWindowIsGone (checks, format, *description, hostX11);
#endif
        }
    }

    std::cout << checks.passed << " passed, " << checks.failed << " failed" << std::endl;
    return checks.failed == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto options = parseOptions (args);

    if (options.pluginPath.isEmpty())
    {
        std::cout << "usage: SylvaretHostTest --plugin PATH [--platform NAME] [--exchange DIR] [--write-state] [--read-state PLATFORM [--foreign-state-only]] [--no-editor | --editor-only]" << std::endl;
        return 2;
    }

#if !JUCE_WINDOWS
    // The plug-in writes settings and presets under HOME: give it a private one.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("sylvaret-host-home", "", false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
#endif

    auto result = 0;
    {
        HostX11 hostX11;
        const WindowManagerAtoms atoms;
        const juce::ScopedJuceInitialiser_GUI juce;
        result = runChecks (options, hostX11);
    }

#if !JUCE_WINDOWS
    home.deleteRecursively();
#endif
    return result;
}
