#include "processor/SylvaretProcessor.h"
#include "tests/helpers/TestHelpers.h"

#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor")
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace testing_helpers;

namespace
{
// A host's component handler that keeps program notices, as Ardour's does to update the preset
// it saves with the session.
struct RecordingUnitHandler final : Steinberg::Vst::IUnitHandler
{
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID requested, void** obj) override
    {
        static const Steinberg::TUID unitHandler = INLINE_UID (0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);
        static const Steinberg::TUID unknown = INLINE_UID (0x00000000, 0x00000000, 0xC0000000, 0x00000046);

        if (std::memcmp (requested, unitHandler, sizeof (Steinberg::TUID)) == 0 || std::memcmp (requested, unknown, sizeof (Steinberg::TUID)) == 0)
        {
            addRef();
            *obj = this;
            return Steinberg::kResultOk;
        }

        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32)++references; }
    Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32)--references; }

    Steinberg::tresult PLUGIN_API notifyUnitSelection (Steinberg::Vst::UnitID) override { return Steinberg::kResultOk; }

    Steinberg::tresult PLUGIN_API notifyProgramListChange (Steinberg::Vst::ProgramListID list, Steinberg::int32 program) override
    {
        lists.push_back (list);
        programs.push_back ((int)program);
        return Steinberg::kResultOk;
    }

    int references = 1;
    std::vector<Steinberg::Vst::ProgramListID> lists;
    std::vector<int> programs;
};
} // namespace

// A program picked in the editor reaches a host that keeps its own program record; one the host
// chose itself is not told back to it.
TEST (HostProgramNotifier, EditorPicksAreToldToTheHostAndHostPicksAreNot)
{
    SylvaretProcessor p;
    RecordingUnitHandler host;
    p.setIComponentHandler (&host);

    p.setCurrentProgram (4);
    EXPECT_TRUE (host.programs.empty());

    p.loadFactoryPreset (9);
    p.loadFactoryPreset (500);

    ASSERT_EQ (host.programs, (std::vector<int>{9, p.getNumPrograms() - 1}));
    EXPECT_EQ (host.lists.front(), (Steinberg::Vst::ProgramListID)0x70727374);
    EXPECT_EQ (host.references, 1) << "the handler's interface was not released";

    p.setIComponentHandler (nullptr);
    p.loadFactoryPreset (3);
    EXPECT_EQ (host.programs.size(), 2u);
}
