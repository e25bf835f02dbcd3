#pragma once

#include "editor/DisplayLayers.h"
#include "editor/FrameSignature.h"
#include "editor/KeptShapes.h"
#include "editor/MotionEditor.h"
#include "editor/NodePanel.h"
#include "editor/PathColumn.h"
#include "editor/TraceStrips.h"
#include "engine/EngineConstants.h"
#include "engine/FilterDesign.h"
#include "processor/SpectrumAnalyser.h"
#include "processor/UserEdits.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class AnalyserFifo;
class SylvaretProcessor;

namespace juce
{
class RangedAudioParameter;
}

namespace ui
{
class Look;

// The large display: a log-frequency plot with the analyser of the running track, the
// bands' response curves (each and summed) and the resonance suppressor's cuts and lifts, and
// the nodes on which bands are added, dragged, reshaped and removed.
class SpectrumView final : public juce::Component
{
public:
    SpectrumView (SylvaretProcessor& processor, Look& look);
    ~SpectrumView() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Once per display frame: analyse the shown rings and repaint.
    void tick (double dtSeconds);

    // Selection and page; the main view drives these from its keys and tabs.
    void selectBand (int band);
    void setSelection (const juce::Array<int>& bands);
    void selectAll();
    void setMode (int page);
    void deleteBand (int band);
    void deleteSelectedBands();

    // Band editing; each begins its own named undo transaction.
    int hitTestNode (juce::Point<float> position) const;
    int hitTestSustainHandle (juce::Point<float> position) const;
    int addBand (juce::Point<float> position, int kind);
    void changeKind (int band, int kind);
    int duplicateBand (int band);

    // The two popup menus; their answers arrive asynchronously and are ignored once the view
    // is gone or the menu was dismissed.
    juce::PopupMenu createAddMenu() const;
    juce::PopupMenu createNodeMenu (int band) const;
    void showAddMenu (juce::Point<float> position);
    void showNodeMenu (int band);
    void addMenuResult (juce::Point<float> position, int id);
    void nodeMenuResult (int band, int id);

    // The hover card of one band, and the four lines of text it shows.
    void drawHoverCard (juce::Graphics& g, int band) const;
    juce::StringArray hoverCardLines (int band) const;
    static constexpr float hoverCardDetailFontHeight = 10.5f;

    // The short tags under a node: "ATK"/"SUS", the stereo placement, "SC", "MOT".
    juce::String nodeTags (int band) const;

    // Coordinate mappings, in the view's own units.
    float frequencyToX (float hz) const;
    float xToFrequency (float x) const;
    float displayRange() const;
    float gainToY (float db) const;
    float yToGain (float y) const;
    float analyserDbToY (float db) const;

    bool isBandShown (int band) const;
    int bandKind (int band) const;
    bool isBandBypassed (int band) const;
    bool isHarmonicCut (int band) const;
    juce::Point<float> nodePosition (int band) const;
    juce::Point<float> sustainHandlePosition (int band) const;
    juce::Rectangle<float> hoverCardBounds (int band) const;

    FilterDesign bandFilter (int band, bool live) const;
    const std::vector<float>& bandCurve (int band, bool live);
    void updateWarpedFrequencies();

    struct AnalyserCurve
    {
        std::vector<float> display;
        std::vector<float> raw;
        bool valid = false;
    };

    struct CurveCacheEntry
    {
        FilterDesign key;
        std::vector<float> curve;
        bool valid = false;
    };

    juce::Path analyserPath (const AnalyserCurve& curve, bool closed) const;
    void buildAnalyserPath (juce::Path& path, const AnalyserCurve& curve, bool closed) const;
    // The part of columns that the curve's closed fill covers whole: pixels wholly inside it.
    juce::Rectangle<int> analyserFillInterior (const AnalyserCurve& curve, juce::Rectangle<int> columns) const;
    void drawAnalyserCurve (juce::Graphics& g, const AnalyserCurve& curve, juce::Colour stroke,
                            juce::Colour fill, float thickness) const;
    juce::Path responsePath (const std::vector<float>& values, bool closed) const;

    bool freeze = false;
    std::function<void (const juce::String&)> onStatus;
    std::function<void (int)> onSelectionChanged;
    std::function<void (int)> onRequestTab;

    NodePanel nodePanel;
    MotionPanel motionPanel;

    SylvaretProcessor& processor;
    Look& look;

    juce::Rectangle<float> plotArea;
    SpectrumAnalyser analyser{13, true}; // our own real transform: the display reads it every frame
    std::vector<float> analysisFrame;
    std::vector<float> displayFrequencies;
    std::vector<float> warpedFrequencies;
    AnalyserCurve inputCurve, outputCurve, sidechainCurve, layerCurve, frozenCurve;
    CurveCacheEntry curveCache[2 * numBands];

    int cardBand = -1;
    int hoverNode = -1;
    int dragBand = -1;
    int dragMode = 0;
    int hoverCardBand = -1;
    int hoverSustainBand = -1; // band whose sustain handle is under the mouse
    int mode = 0;
    float dragStartSustain = 0.0f;
    juce::Point<float> dragStart;
    double lastAddTime = 0.0;
    int lastAddedBand = -1;
    juce::Point<float> lastAddPosition;
    int numPoints = 0;
    double warpedSampleRate = 0.0;
    juce::Array<int> selection;
    juce::Rectangle<float> marquee;
    float dragStartValues[3 * numBands]{};
    std::vector<float> harmonicCutCurves[2];

    // The frame machinery: what each frame repaints, and the parts of the picture kept from
    // frame to frame.
    FrameSignature frameSignature;
    TraceStrips strips{*this};
    DisplayLayers layers;
    KeptShapes bandShapes, resonanceShapes;

private:
    static bool isCutType (int type);
    [[nodiscard]] UserEdits::Edit beginTransaction (const juce::String& name);
    juce::RangedAudioParameter* bandParameter (int band, const char* suffix) const;
    void setBandParameter (int band, const char* suffix, float plainValue);
    void beginBandGesture (int band, const char* suffix);
    void endBandGesture (int band, const char* suffix);
    void writeDragValue (int band, const char* suffix, float plainValue);
    void toggleSolo (int band);
    bool mouseNearFocusLine (juce::Point<float> position, const char* parameterId) const;
    void dragSelectedNodes (const juce::MouseEvent& e);

    void analyse (const AnalyserFifo& ring, AnalyserCurve& curve, double dt);
    bool resonanceDrawn() const;
    float param (int band, const char* suffix) const;
    float param (const char* id) const;
    juce::var stateProperty (const juce::Identifier& name, const juce::var& fallback) const;
    float bandFrequency (int band, bool live) const;
    std::vector<float> resonanceValues() const;

    // What every strip of one frame draws alike, built once per paint.
    struct FrameShapes
    {
        juce::uint64 signature = 0;
        std::vector<float> resonance;
        juce::Path outputLine;
        StripPath inputFill, outputFill, outputOutline;

        struct Node
        {
            int band;
            float x;
            bool spreads;
        };

        std::vector<Node> nodes;
    };

    FrameShapes frameShapes;

    static constexpr float nodeReach = 60.0f;

    static constexpr float outputStrokeThickness = 1.3f;

    void paintFrame (juce::Graphics& g, FrameShapes& frame);
    void paintTopLayers (juce::Graphics& g, const FrameShapes& frame);
    void paintBackdrop (juce::Graphics& g) const;
    void setAnalyserFill (juce::Graphics& g, juce::Colour fill) const;
    juce::ColourGradient analyserFill (juce::Colour fill) const;
    void paintGrid (juce::Graphics& g) const;
    void paintAnalyser (juce::Graphics& g, FrameShapes& frame);
    void paintOtherKindSum (juce::Graphics& g);
    void paintResonanceOverlay (juce::Graphics& g, const std::vector<float>& values, juce::uint64 signature);
    void paintResonancePage (juce::Graphics& g, const std::vector<float>& values) const;
    void paintBandCurves (juce::Graphics& g, juce::uint64 signature);
    void buildBandShapes (KeptShapes& shapes);
    void paintPitchFollow (juce::Graphics& g) const;
    void paintNode (juce::Graphics& g, int band) const;
    void paintHarmonicMarkers (juce::Graphics& g, int band, juce::Point<float> node, juce::Colour colour) const;
    void paintMarquee (juce::Graphics& g) const;
    void paintEmptyPageHints (juce::Graphics& g) const;
    void paintBorder (juce::Graphics& g) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumView)
};

// Writes the gain, Q and type that suit a band of a new kind, from the frequency and gain it
// sits at; fresh is true for a band being added and false when an existing band changes kind.
void applyKindDefaults (SylvaretProcessor& processor, int band, int kind, float freq, float gain, bool fresh);
} // namespace ui
