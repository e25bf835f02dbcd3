#pragma once

#include "EditorTestHelpers.h"
#include "editor/EditorHelpers.h"
#include "editor/PresetBrowser.h"
#include "presets/FactoryPresets.h"
#include "processor/SettingsFile.h"

#include <gtest/gtest.h>

namespace editor_testing
{
inline juce::File favouritesFileForTests()
{
    return settingsFile().getSiblingFile ("favorites.txt");
}

// Tests in one process share the temporary HOME: every test starts and ends without
// favourites, captures or user presets.
inline void removeUserFiles()
{
    favouritesFileForTests().deleteFile();
    capturedReferenceFile().deleteFile();
    SylvaretProcessor::presetsFolder().deleteRecursively();
    SylvaretProcessor::presetsFolder().deleteFile();
}

struct UserFilesGuard
{
    UserFilesGuard() { removeUserFiles(); }
    ~UserFilesGuard() { removeUserFiles(); }
};

struct MainViewControlsFixture : public ::testing::Test
{
    UserFilesGuard userFiles;
    PreparedProcessor host;
    SylvaretProcessor& processor = host.processor;
    std::unique_ptr<SylvaretEditor> editor = std::make_unique<SylvaretEditor> (processor);
    ui::SylvaretUI& view = editor->mainView;

    // Buttons that toggle on click go through JUCE's own click path, which posts a message.
    static void click (juce::Button& button)
    {
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    void refreshReadouts() { view.tick (0.05); }

    // As a control of the editor edits: a transaction of its own, the value in a gesture.
    void editParameter (const juce::String& id, float plainValue)
    {
        const auto edit = ui::beginUndoTransaction (processor);
        ui::setParameterWithGesture (processor, id, plainValue);
        juce::ignoreUnused (processor.parameters.copyState()); // the tree copies parameters on a timer
    }

    static int programIndex (const juce::String& name)
    {
        const auto& table = getFactoryPresets();

        for (int i = 0; i < (int)table.size(); ++i)
            if (table[(size_t)i].name == name)
                return i;

        return -1;
    }

    juce::File saveUserPresetFile (const juce::String& name)
    {
        const auto file = SylvaretProcessor::presetsFolder().getChildFile (name + ".svpreset");
        EXPECT_TRUE (processor.saveUserPreset (file));
        return file;
    }
};
} // namespace editor_testing
