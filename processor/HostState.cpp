#include "processor/HostState.h"

#include "processor/ParameterIds.h"
#include "processor/ReferenceSpectrum.h"
#include "processor/SafeXml.h"
#include "processor/SettingsFile.h"
#include "processor/StepPatterns.h"
#include "processor/SylvaretProcessor.h"

#include <cmath>
#include <unordered_map>

namespace
{
const juce::Identifier abType{"AB"};
const juce::Identifier emptySlotType{"Empty"};
const juce::Identifier activeProperty{"active"};
const juce::Identifier schemaProperty{"schema"};
const juce::Identifier presetProperty{"preset"};
const juce::Identifier matchRefProperty{"matchRef"};
const juce::Identifier matchRefNameProperty{"matchRefName"};

// The root, its "AB" child, a slot and a slot's parameter entries: all a host blob holds. Copies
// of earlier states that a slot may carry inside it are no part of the format.
constexpr int storedStateDepth = 4;

// The names JUCE's parameter tree gives its parameter entries.
const juce::Identifier paramType{"PARAM"};
const juce::Identifier paramIdProperty{"id"};
const juce::Identifier paramValueProperty{"value"};

void setPlainValue (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float plainValue)
{
    if (auto* param = parameters.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

void setDefaultValue (juce::AudioProcessorValueTreeState& parameters, const juce::String& id)
{
    if (auto* param = parameters.getParameter (id))
        param->setValueNotifyingHost (param->getDefaultValue());
}

// The text of a host blob as JUCE's state wrapper holds it, or an empty range.
std::pair<const char*, size_t> blobText (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto length = (int)juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    return {static_cast<const char*> (data) + 8, (size_t)std::min (sizeInBytes - 8, length)};
}
} // namespace

std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    const auto [text, length] = blobText (data, sizeInBytes);
    return parseStoredXml (text, length, storedStateDepth);
}

const juce::StringArray& editorSettingKeys()
{
    static const juce::StringArray keys = []
    {
        auto k = settingsKeys();
        k.add ("uiTab");
        return k;
    }();

    return keys;
}

void keepEditorSettings (juce::ValueTree& tree, const juce::ValueTree& live)
{
    for (const auto& key : editorSettingKeys())
        if (live.hasProperty (key))
            tree.setProperty (key, live[juce::Identifier (key)], nullptr);
}

bool isStateTreeType (const juce::String& typeName)
{
    return typeName.equalsIgnoreCase (stateTreeType);
}

juce::ValueTree normaliseStateTree (const juce::XmlElement& xml, const juce::AudioProcessor& processor)
{
    // Read from the XML element itself, one level deep: JUCE's ValueTree::fromXml would first copy
    // every nested element, and a state may carry copies of earlier states inside its slots.
    juce::ValueTree result (stateTreeType);

    for (int i = 0; i < xml.getNumAttributes(); ++i)
        result.setProperty (juce::Identifier (xml.getAttributeName (i)), xml.getAttributeValue (i), nullptr);

    std::unordered_map<juce::String, const juce::XmlElement*> firstEntries;

    for (const auto* child : xml.getChildWithTagNameIterator (paramType.toString()))
        firstEntries.emplace (child->getStringAttribute (paramIdProperty), child);

    for (auto* p : processor.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (param == nullptr)
            continue;

        auto value = param->convertFrom0to1 (param->getDefaultValue());

        // The parameter tree holds values as floats: a number beyond float range is no value.
        if (const auto found = firstEntries.find (param->paramID); found != firstEntries.end() && found->second->hasAttribute (paramValueProperty))
            if (const auto loaded = (float)found->second->getDoubleAttribute (paramValueProperty); std::isfinite (loaded))
                value = loaded;

        juce::ValueTree child (paramType);
        child.setProperty (paramIdProperty, param->paramID, nullptr);
        child.setProperty (paramValueProperty, (double)value, nullptr);
        result.appendChild (child, nullptr);
    }

    return result;
}

juce::ValueTree SylvaretProcessor::currentStateTree() const
{
    // Built from the mirror and the raw values rather than from the live tree, which only the
    // message thread may read: a host saves from whatever thread it likes.
    juce::ValueTree tree (stateTreeType);

    for (const auto& property : stateProperties.getAll())
        tree.setProperty (property.name, property.value, nullptr);

    for (const auto& [id, value] : savedValueSources)
    {
        juce::ValueTree child (paramType);
        child.setProperty (paramIdProperty, id, nullptr);
        child.setProperty (paramValueProperty, (double)value->load(), nullptr);
        tree.appendChild (child, nullptr);
    }

    return tree;
}

void SylvaretProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto saved = currentStateTree();

    {
        const juce::ScopedLock lock (stateLock);

        saved.setProperty (schemaProperty, currentStateSchema, nullptr);
        saved.setProperty (presetProperty, currentProgram, nullptr);

        if (hasMatchReference)
            saved.setProperty (matchRefProperty, formatSpectrum (matchReference), nullptr);

        const auto active = activeSlot.load();
        abSlots[active] = saved.createCopy();

        juce::ValueTree ab (abType);
        ab.setProperty (activeProperty, active, nullptr);

        for (const auto& slot : abSlots)
            ab.appendChild (slot.isValid() ? slot.createCopy() : juce::ValueTree (emptySlotType), nullptr);

        saved.appendChild (ab, nullptr);
    }

    // A reference or preset named after a file may hold characters that XML cannot carry.
    makeXmlSafe (saved);

    if (const auto xml = saved.createXml())
        copyXmlToBinary (*xml, destData);
}

void SylvaretProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    // Applied before returning on the host's own thread: the host reads state, program and
    // latency back at once, and never waits here for the message thread.
    if (readHostState (data, sizeInBytes))
        updateLatency();
}

bool SylvaretProcessor::readHostState (const void* data, int sizeInBytes)
{
    const auto xml = parseStateBlob (data, sizeInBytes);

    if (xml == nullptr || !isStateTreeType (xml->getTagName()))
        return false;

    auto tree = normaliseStateTree (*xml, *this);
    const auto schema = (int)tree.getProperty (schemaProperty, 1);

    {
        const juce::ScopedLock lock (stateLock);

        // Only the two slots of the saved root count; anything a slot carries inside it is no
        // part of the format and is not read.
        if (const auto* ab = xml->getChildByName (abType))
        {
            activeSlot.store (juce::jlimit (0, 1, ab->getIntAttribute (activeProperty, 0)));

            for (int s = 0; s < 2 && s < ab->getNumChildElements(); ++s)
            {
                // Case is ignored here too: a slot saved under a lower-case root must not be lost.
                const auto* child = ab->getChildElement (s);
                abSlots[s] = isStateTreeType (child->getTagName()) ? normaliseStateTree (*child, *this)
                                                                   : juce::ValueTree();
            }
        }

        currentProgram = juce::jlimit (0, juce::jmax (0, getNumPrograms() - 1), (int)tree.getProperty (presetProperty, 0));
        hasMatchReference = parseSpectrum (tree[matchRefProperty].toString(), matchReference);
    }

    const auto onMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    if (onMessageThread)
    {
        parameters.replaceState (tree);
    }
    else
    {
        // The live tree is the message thread's: the values go to the parameters here, the
        // properties to the mirror, and the message thread takes both into the tree later.
        stateProperties.replaceAll (StateMirror::propertiesOf (tree));

        for (const auto& child : tree)
            if (auto* param = parameters.getParameter (child[paramIdProperty].toString()))
                param->setValueNotifyingHost (param->convertTo0to1 ((float)(double)child[paramValueProperty]));

        clearHistoryAfterUpdate = true;
    }

    if (schema < currentStateSchema)
        migrateLegacyState();

    loadStepsFromState();

    // The conversion's changes too must leave the history with the load.
    if (onMessageThread)
        clearUndoHistoryAfterFlush();

    return true;
}

void SylvaretProcessor::markStateChanged()
{
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

void SylvaretProcessor::selectAbSlot (int slot)
{
    slot = juce::jlimit (0, 1, slot);
    juce::ValueTree restored;

    {
        const juce::ScopedLock lock (stateLock);

        const auto leaving = activeSlot.load();

        if (slot == leaving)
            return;

        abSlots[leaving] = currentStateTree();
        activeSlot.store (slot);

        if (abSlots[slot].isValid())
        {
            // The reference in use stays held across a switch, so the state must go on naming and
            // carrying it rather than the one the slot was saved with.
            restored = abSlots[slot].createCopy();

            for (const auto& id : {matchRefProperty, matchRefNameProperty})
            {
                if (stateProperties.has (id))
                    restored.setProperty (id, stateProperties.get (id), nullptr);
                else
                    restored.removeProperty (id, nullptr);
            }
        }
    }

    // Outside the lock: replacing the state tells the host about every parameter.
    if (restored.isValid())
    {
        parameters.replaceState (restored);
        loadStepsFromState();
        clearUndoHistoryAfterFlush();
    }

    markStateChanged();
}

void SylvaretProcessor::copyToOtherSlot()
{
    {
        const juce::ScopedLock lock (stateLock);
        abSlots[1 - activeSlot.load()] = currentStateTree();
    }

    markStateChanged();
}

void SylvaretProcessor::migrateLegacyState()
{
    const auto value = [this] (int band, const char* suffix)
    { return getParameterValue (bandParameterId (band, suffix)); };

    const auto set = [this] (int band, const char* suffix, float plainValue)
    { setPlainValue (parameters, bandParameterId (band, suffix), plainValue); };

    constexpr int typeBell = 0, typeHighShelf = 2, typeLowCut = 3, typeHighCut = 4, typeNotch = 5, typeTilt = 7;

    for (int i = 0; i < numBands; ++i)
    {
        if (!(value (i, "on") >= 0.5f && (int)value (i, "kind") == kindEq && value (i, "harm") > 0.001f))
            continue;

        const auto type = (int)value (i, "type");

        if (type == typeLowCut || type == typeHighCut || type == typeNotch || type < 0 || type > typeTilt)
        {
            set (i, "harm", 0.0f);
            continue;
        }

        const auto drive = value (i, "harm") * 24.0f;
        auto target = i;

        const auto plainBell = type == typeBell && std::abs (value (i, "gain")) < 0.01f && std::abs (value (i, "dyn")) < 0.01f;

        if (!plainBell)
        {
            target = findFreeBand();

            if (target < 0)
                continue;

            for (const auto& suffix : bandParamSuffixes)
                setDefaultValue (parameters, bandParameterId (target, suffix));

            for (const auto* suffix : {"freq", "q", "place", "target", "char", "mot", "track"})
                set (target, suffix, value (i, suffix));

            set (target, "type", (float)(type == typeTilt ? typeHighShelf : type));

            // The reused slot must not keep a pattern of its own from before.
            const auto sourceSteps = stepsPropertyId (i);

            if (stateProperties.has (sourceSteps))
            {
                BandPattern copy;
                copy.text = stateProperties.get (sourceSteps);
                copy.own = parseStepsText (copy.text.toString(), copy.steps);
                writePattern (target, copy);
            }
            else
            {
                clearSteps (target);
            }
        }

        set (target, "kind", (float)kindSaturation);
        set (target, "gain", drive);
        set (target, "on", 1.0f);

        set (i, "harm", 0.0f);

        if (target != i)
            set (target, "harm", 0.0f);
    }
}
