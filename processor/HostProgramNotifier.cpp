#include "processor/HostProgramNotifier.h"

#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor")
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace
{
// The program list JUCE's client offers: its id is the program parameter's, which is this
// constant unless legacy parameter ids are forced.
constexpr Steinberg::Vst::ProgramListID programListId = 0x70727374; // 'prst'

// Spelled out rather than taken from IUnitHandler::iid, which only JUCE's client defines.
const Steinberg::TUID unitHandlerId = INLINE_UID (0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);
} // namespace

bool HostProgramNotifier::notifyProgramChanged (int program) const
{
    auto* handler = componentHandler.load();

    if (handler == nullptr)
        return false;

    Steinberg::Vst::IUnitHandler* units = nullptr;

    if (handler->queryInterface (unitHandlerId, reinterpret_cast<void**> (&units)) != Steinberg::kResultOk || units == nullptr)
        return false;

    units->notifyProgramListChange (programListId, program);
    units->release();
    return true;
}
