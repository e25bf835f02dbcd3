#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

// Tells the parameter tree which parameter changes are the user's own edits in the editor: only
// those enter the undo history. A host changes the same parameters (automation on its audio
// thread, values it writes through the controller on its GUI thread, programs and states it
// loads), and none of that may become an undo step, merge into the user's last one or throw
// away what the user could redo.
//
// An edit of the user's is made on the message thread, inside a change gesture (which only the
// editor's controls open) or inside an Edit that the editor holds around the edits it makes
// without one (adding a band, loading a program from its menu). Any other change counts as the
// host's, whatever thread makes it. A parameter the user changed is recorded as the user's when
// the tree next takes it up, even if the host changed it again meanwhile.
class UserEdits final : private juce::AudioProcessorParameter::Listener
{
public:
    // Listens to every parameter of the tree and becomes its judge of undoable changes.
    explicit UserEdits (juce::AudioProcessorValueTreeState& parameters);
    ~UserEdits() override;

    // While it lives, the message thread's changes are the user's. Edits nest; one made on
    // another thread marks nothing.
    class Edit final
    {
    public:
        explicit Edit (UserEdits& owner);
        ~Edit();

    private:
        UserEdits* const owner;

        JUCE_DECLARE_NON_COPYABLE (Edit)
        JUCE_DECLARE_NON_MOVEABLE (Edit)
    };

    // True on the message thread inside an Edit. Changes that are no parameters (the bands' own
    // patterns) ask this before they enter the history.
    bool isEditing() const;

    // Whether the latest change of this parameter was the user's; it is forgotten on asking, so
    // the tree asks once for each value it takes up.
    bool takeChange (const juce::AudioProcessorParameter& parameter);

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    static bool onMessageThread();

    juce::AudioProcessorValueTreeState& tree;
    juce::Array<juce::AudioProcessorParameter*> listenedTo;

    // Message thread only.
    std::vector<int> openGestures;
    int editDepth = 0;

    // Written by whichever thread changes the parameter; one flag each, so never a lock.
    std::unique_ptr<std::atomic<bool>[]> changedByUser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserEdits)
};
