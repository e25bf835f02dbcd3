/*
 * Checks that a save which cannot be written leaves the stored files as they were and tells the
 * user so. checkFailedSaves holds the whole scenario and takes a function that makes writes fail
 * around the saves it is handed. One test does that with a file size limit in this process. The
 * other starts this program again in its own mount namespace, where FailedSavesChild moves the
 * home folder to a small tmpfs and fills it.
 */
#include "MainViewControlsFixture.h"
#include "tests/helpers/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/mount.h>
#include <unistd.h>

using namespace editor_testing;
using namespace testing_helpers;

namespace
{
const juce::String settingsSaved ("Saved: new SYLVARET instances start with these settings");
const juce::String captureSaved ("This track's average is saved - open SYLVARET on another track and press USE CAPTURED");

// Every file under the folder, hidden ones too, with its bytes: a changed, emptied, added or
// left-behind file all show as a difference.
std::map<std::string, std::string> contentsOf (const juce::File& folder)
{
    // Keys are paths relative to the folder, so two such maps can be compared directly. Folders
    // are not listed, only the files in them.
    std::map<std::string, std::string> contents;

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
    {
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        contents[f.getRelativePathFrom (folder).toStdString()] = bytes.toString().toStdString();
    }

    return contents;
}

void click (juce::Button& button)
{
    // triggerClick only posts a message, so the button's action runs once the message loop does.
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

// The count is set to exactly minimumCaptureFrames. Different levels give each capture something
// different to store.
void setCapture (SylvaretProcessor& p, double level)
{
    p.capture.sums.fill (level);
    p.capture.count = minimumCaptureFrames;
}

// Every save the editor offers, done once where there is room, then again, each with something
// new to write, where no write succeeds: every stored file stays as it was, and each save says
// it failed in the message line.
void checkFailedSaves (const std::function<void (const std::function<void()>&)>& withWritesFailing)
{
    PreparedProcessor host;
    auto& p = host.processor;
    auto editor = std::make_unique<SylvaretEditor> (p);
    auto& view = editor->mainView;

    // 0 is the value that reaches the disk. The failing save later tries to store 2, and the check
    // at the end tells the two apart.
    setPlain (p, "quality", 0.0f);
    click (view.saveDefaultButton);
    ASSERT_EQ (view.toastText, settingsSaved);

    setCapture (p, 0.01);
    click (view.captureButton);
    ASSERT_EQ (view.toastText, captureSaved);

    // Three favourites, one of them added by the star.
    const auto favouritesFile = settingsFile().getSiblingFile ("favorites.txt");
    // The file has a comment line and Windows line ends, as one edited by hand might. Adding a
    // favourite must keep both and append one line for the preset loaded next.
    ASSERT_TRUE (favouritesFile.replaceWithText ("# mine\r\nfactory:Warm Pad\r\nuser:Vox\r\n"));
    p.loadFactoryPreset (0);
    click (view.favouriteStar);
    ASSERT_EQ (favouritesFile.loadFileAsString(), juce::String ("# mine\r\nfactory:Warm Pad\r\nuser:Vox\r\nfactory:INIT\r\n"));

    // This stands in for the dialog closing with its save button and the name typed in.
    view.saveDialogFinished (1, "Vox");
    ASSERT_EQ (view.toastText, juce::String ("Saved to MY PRESETS: Vox"));

    const auto settingsFolder = settingsFile().getParentDirectory();
    const auto presetsFolder = SylvaretProcessor::presetsFolder();
    // Both folders are read after the good saves and before the failing ones, so these maps are
    // what must still be on disk at the end.
    const auto settingsBefore = contentsOf (settingsFolder);
    const auto presetsBefore = contentsOf (presetsFolder);
    // These make sure the files really are in the folders being compared; two empty maps would be
    // equal too.
    ASSERT_EQ (settingsBefore.count ("settings.xml"), 1u);
    ASSERT_EQ (settingsBefore.count ("captured-reference.txt"), 1u);
    ASSERT_EQ (presetsBefore.count ("Vox.svpreset"), 1u);

    // One way to save: its name for failure messages, the action, and the message that must
    // appear.
    struct Save
    {
        const char* name;
        std::function<void()> act;
        const char* failure;
    };

    // The actions run in this order on the same editor, so each starts from the state the one
    // before it left.
    const Save saves[] = {
        {"SAVE AS MY DEFAULT", [&]
         {
             setPlain (p, "quality", 2.0f);
             click (view.saveDefaultButton); },
         "Could not save the settings"},
        {"CAPTURE THIS", [&]
         {
             setCapture (p, 1.0);
             click (view.captureButton); },
         "Could not save this track's average"},
        {"the favourite star", [&]
         { click (view.favouriteStar); },
         "Could not save the favourites"},
        {"favourites only", [&]
         { view.handlePresetMenuResult (ui::presetMenuIds::favouritesOnly, {}); },
         "Could not save the favourites"},
        {"SAVE over a preset", [&]
         {
             setPlain (p, "mix", 0.25f);
             view.saveDialogFinished (1, "Vox"); },
         "Could not save the preset"},
        {"SAVE a new preset", [&]
         { view.saveDialogFinished (1, "New"); },
         "Could not save the preset"},
    };

    // The saves are handed over as a function so that the caller decides how writes fail and for
    // how long.
    withWritesFailing ([&]
                       {
                           for (const auto& save : saves)
                           {
                               // Neighbouring saves share a message, as the two for favourites do,
                               // so an old one left in place could hide a save that says nothing.
                               view.toastText.clear();
                               save.act();
                               EXPECT_EQ (view.toastText, juce::String (save.failure)) << save.name;
                           } });

    EXPECT_EQ (contentsOf (settingsFolder), settingsBefore);
    EXPECT_EQ (contentsOf (presetsFolder), presetsBefore);

    // The next instance starts from the settings saved while there was room.
    SylvaretProcessor next;
    // A new processor must come up with 0, not with the 2 that was set on the first one but never
    // stored.
    EXPECT_EQ ((int)next.getParameterValue ("quality"), 0);
}

TEST (FailedSaves, AWriteTheSystemRefusesChangesNoStoredFileAndEachSaveSaysSo)
{
    UserFilesGuard userFiles;
    // Starting without a settings file means the first save has to create it. It is removed again
    // at the end so that later tests don't start from it.
    settingsFile().deleteFile();

    checkFailedSaves ([] (const std::function<void()>& saves)
                      {
                          // The limit lasts only until this lambda ends, so it is gone by the time
                          // the folders are compared.
                          const ScopedFileSizeLimit limit (8);
                          ASSERT_TRUE (limit.isActive());
                          saves(); });

    settingsFile().deleteFile();
}

// The same on a real file system that is full. A file system of its own needs a mount, which
// needs a private mount namespace, which only a new process can have: the test runs itself
// again through unshare, and skips where the machine refuses that.
const char* const fullDiskVariable = "SYLVARET_FULL_DISK_CHILD";
// The child prints this when it skips, and the parent looks for the same text in its output.
const char* const cannotMount = "cannot mount a file system here";

TEST (FailedSaves, OnAFullFileSystemNoStoredFileChangesAndEachSaveSaysSo)
{
    if (::geteuid() != 0 || !juce::File ("/usr/bin/unshare").existsAsFile())
        GTEST_SKIP() << "a private mount namespace needs root and unshare";

    // The child is this same test program, started again with a filter that picks only the
    // FailedSavesChild suite.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    ::setenv (fullDiskVariable, "1", 1);
    juce::ChildProcess child;
    // Private propagation keeps the child's mount out of the rest of the system. The "--" ends
    // unshare's own options.
    juce::StringArray command ("/usr/bin/unshare", "--mount", "--propagation", "private");
    command.add ("--");
    command.add (self);
    command.add ("--gtest_filter=FailedSavesChild.*");
    // The child inherits the environment as it is at this moment, so the variable is set just
    // before and removed just after, ahead of the assertion that might leave the test.
    const auto started = child.start (command);
    ::unsetenv (fullDiskVariable);
    ASSERT_TRUE (started);

    const auto output = child.readAllProcessOutput();
    const auto exitCode = child.getExitCode();

    // A skipped test still ends the child with exit code 0, so a refusal has to be recognised from
    // the output before the result is judged.
    if (output.contains ("unshare failed") || output.contains (cannotMount))
        GTEST_SKIP() << output;

    EXPECT_EQ (exitCode, 0u) << output;
    // Exit code 0 alone would also fit a run in which the filter matched nothing, so the one
    // passed test is looked for as well.
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}

// Writes until the file system takes nothing more.
void fill (const juce::File& folder)
{
    const auto handle = ::open (folder.getChildFile ("filler").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE (handle, 0);
    const std::string block (4096, 'f');

    // A write that fits only in part returns a smaller positive count, so the loop goes on until
    // one fails outright.
    while (::write (handle, block.data(), block.size()) > 0)
    {
    }

    // Single bytes then use up any room too small for a whole block.
    for (const auto* last = "f"; ::write (handle, last, 1) > 0;)
    {
    }

    // errno still belongs to the last failed write here. It must say the disk is full, not that
    // writing stopped for another reason.
    EXPECT_EQ (errno, ENOSPC);
    ::close (handle);
}

TEST (FailedSavesChild, OnAFullFileSystem)
{
    // A normal run of all the tests reaches this one too, and must not mount anything.
    if (std::getenv (fullDiskVariable) == nullptr)
        GTEST_SKIP() << "run only by FailedSaves.OnAFullFileSystemNoStoredFileChangesAndEachSaveSaysSo";

    // Mounts a small file system and makes it the home folder for as long as this object lives.
    // The members are initialised in order, so home holds the old folder before HOME is changed.
    struct FullHome
    {
        juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        juce::File full = home.getChildFile ("full");
        bool mounted = false;

        FullHome()
        {
            full.createDirectory();
            mounted = ::mount ("tmpfs", full.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") == 0;

            if (mounted)
                point (full);
        }

        // The folder is left for the run's own HOME to remove.
        ~FullHome()
        {
            if (mounted)
            {
                // The variables go back to the old home before the file system is detached, so
                // they don't point into a folder that has lost its contents.
                point (home);
                ::umount2 (full.getFullPathName().toRawUTF8(), MNT_DETACH);
            }
        }

        // XDG_CONFIG_HOME overrides the default of .config under HOME, so both have to move
        // together.
        static void point (const juce::File& at)
        {
            ::setenv ("HOME", at.getFullPathName().toRawUTF8(), 1);
            ::setenv ("XDG_CONFIG_HOME", at.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        }
    };

    // This comes before checkFailedSaves builds its processor, so the good saves land on the small
    // file system too.
    const FullHome fullHome;

    if (!fullHome.mounted)
        GTEST_SKIP() << cannotMount << ": " << std::strerror (errno);

    checkFailedSaves ([&fullHome] (const std::function<void()>& saves)
                      {
                          // The disk is filled only now, after the good saves have had their room.
                          // Nothing frees the space afterwards, so the last processor in
                          // checkFailedSaves also starts on a full disk.
                          fill (fullHome.full);
                          saves(); });
}
} // namespace
