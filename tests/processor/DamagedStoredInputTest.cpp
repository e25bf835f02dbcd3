/*
 * Runs malformed, oversized and oddly encoded data through a plug-in's loaders and checks what is
 * left in the processor afterwards. Most tests share one table of damaged texts, wrapped as a
 * state blob or written to a file, and load each under a watchdog after giving the processor
 * recognisable values. A refused load is compared with the values before it, and an accepted one
 * is saved and loaded again. Other tests call the UTF-8 and XML checks directly, or put pipes,
 * links and directories where files should be. The file tests use the plug-in's own stored paths
 * and delete them at the end, so that no test inherits another's files.
 */
#include "editor/Favourites.h"
#include "processor/HostState.h"
#include "processor/MatchReference.h"
#include "processor/ReferenceSpectrum.h"
#include "processor/SafeXml.h"
#include "processor/SettingsFile.h"
#include "processor/StoredFile.h"
#include "processor/StepPatterns.h"
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/LoadedValues.h"
#include "tests/helpers/NestedStates.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace testing_helpers;

// Damaged and hostile stored input, run through every loader: the host state, a user preset,
// the settings file a new instance reads, the shared capture file, and the spectrum and step
// texts inside a state. Each load returns, leaves the state untouched or loads it sanely, what
// loaded saves back readable as the same values, and the next block is finite.
namespace
{
// Ends the run when a load does not return: a hang must fail the suite, not stall it. The load
// itself runs on the calling thread, as a host would call it.
class HangGuard final
{
public:
    // The name is moved into the thread's own closure, so it stays valid for the message. The wait
    // checks the flag before it sleeps, so a guard destroyed at once is not missed, and it gives
    // false only if the flag is still unset when the bound runs out.
    HangGuard (std::string what, std::chrono::seconds bound)
        : watchdog ([this, what = std::move (what), bound]
                    {
                        std::unique_lock<std::mutex> lock (mutex);

                        if (!finished.wait_for (lock, bound, [this] { return done; }))
                        {
                            // A load stuck on the calling thread cannot be interrupted from here,
                            // so the whole process ends, after naming the input that caused it.
                            fprintf (stderr, "hang guard: '%s' did not return\n", what.c_str());
                            std::abort();
                        } })
    {
    }

    ~HangGuard()
    {
        {
            // Setting the flag under the lock keeps it from changing between the watchdog's check
            // and its sleep, where the wake-up would be lost. The lock is released before
            // notifying so that the woken thread can take it straight away.
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }

        finished.notify_all();
        // The thread uses the mutex, the condition and the flag, so it must have ended before they
        // are destroyed.
        watchdog.join();
    }

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // Declared last because members are constructed in order: the thread starts at once and needs
    // the three above to exist already.
    std::thread watchdog;
};

// The bound applies to each guarded load on its own, not to a whole test.
constexpr std::chrono::seconds hangBound{30};

struct DamagedInput
{
    std::string name;
    // A std::string with its own length, so the bytes may hold NULs and sequences that are not
    // valid text.
    std::string bytes;
};

// Space is reserved once for the full result, as some inputs repeat a piece 60,000 times. The
// count must not be negative, because it is cast to an unsigned size.
std::string repeated (const std::string& text, int times)
{
    std::string result;
    result.reserve (text.size() * (size_t)times);

    for (int i = 0; i < times; ++i)
        result += text;

    return result;
}

// The blob is an 8-byte header, the XML text and a closing NUL. Skipping 8 bytes and taking 9 off
// the length leaves the bare text: a blob of 500 bytes holds 491 of XML. blobOf does the reverse.
std::string stateText (SylvaretProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return std::string (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);
}

// The classes of input that crashed, hung or changed on saving before, each as small as it can be.
const std::vector<DamagedInput>& damagedInputs()
{
    // Built on the first call rather than at start-up, because the list needs a live processor to
    // produce a valid state, and then shared by the tests that loop over it.
    static const std::vector<DamagedInput> inputs = []
    {
        SylvaretProcessor source;
        // The valid state holds 5 for "out" while makeDistinctive sets -7, so a cut or extended
        // copy that slipped through would be noticed.
        setParameter (source, "out", 5.0f);
        const auto valid = stateText (source);

        // The 30,000 levels are never closed. A parser that calls itself for each level would need
        // as many stack frames before it could find the text unfinished.
        const auto deep = repeated ("<a>", 30000);

        // Some literals are split right after a hex escape because an escape takes in every hex
        // digit that follows: "\xBC" joined to "a>" would read the "a" as part of the number.
        std::vector<DamagedInput> list{
            {"nesting behind a stray quote", "<SYLVARET><x\">" + deep},
            {"nesting behind a comment inside a tag", "<SYLVARET><x <!-- > -->" + deep},
            {"nesting behind an over-long '<'", "<SYLVARET>" + repeated ("\xC0\xBC"
                                                                         "a>",
                                                                         30000)},
            {"nesting behind an unterminated tag", "<SYLVARET><x a=\"" + deep},
            {"nesting one level too deep", "<SYLVARET>" + repeated ("<a>", 64) + repeated ("</a>", 64) + "</SYLVARET>"},
            {"invalid byte in a step text", "<SYLVARET steps3=\"0.5\xAC"
                                            "0.5\"/>"},
            {"invalid byte in the reference", "<SYLVARET matchRef=\"1\xA0"
                                              "2\"/>"},
            {"invalid sequence in a quoted value", "<SYLVARET a=\"x\xBB\xA6\"/>"},
            {"reference cut after &#x", "<SYLVARET>&#x"},
            {"unterminated id with invalid bytes", "<SYLVARET><PARAM id=\"\xFF\xFE"},
            {"invalid bytes inside an attribute name", "<SYLVARET><PARAM id=\"out\" valu\xE0\xB5Ue=\"3.0\"/></SYLVARET>"},
            {"valid letters inside an attribute name", "<SYLVARET><PARAM id=\"out\" valu\xC3\xA9Ue=\"3.0\"/></SYLVARET>"},
            {"duplicated attributes", "<SYLVARET schema=\"2\" schema=\"1\"><PARAM id=\"out\" value=\"3\" value=\"-3\"/></SYLVARET>"},
            {"attribute read as binary by value trees", "<SYLVARET steps3=\"1\" base64:steps3=\"AAAA\"/>"},
            {"duplicated parameter entries", "<SYLVARET><PARAM id=\"out\" value=\"3\"/><PARAM id=\"out\" value=\"-3\"/></SYLVARET>"},
            {"parameter id on another element", "<SYLVARET><FOO id=\"out\" value=\"3\"/><AB><FOO id=\"mix\" value=\"0.5\"/></AB></SYLVARET>"},
            {"letters inside numbers", "<SYLVARET steps3=\"0.5\xC2\xAC"
                                       "0.5,1x,,,,,,,,,,,,,,\" matchRef=\"1\xC2\xA0"
                                       "2\"><PARAM id=\"out\" value=\"3\xC2\xAC"
                                       "5\"/></SYLVARET>"},
            {"a character reference XML cannot carry", "<SYLVARET matchRefName=\"a&#1;b\"/>"},
            {"document type with expanding entities", "<!DOCTYPE SYLVARET [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><SYLVARET matchRefName=\"&b;\"/>"},
            {"megabytes of spaces as the reference", "<SYLVARET matchRef=\"" + std::string (3000000, ' ') + "\"/>"},
            {"megabytes of commas as a step text", "<SYLVARET steps3=\"" + std::string (3000000, ',') + "\"/>"},
            {"60,000 duplicated parameter entries", "<SYLVARET>" + repeated ("<PARAM id=\"b7gain\" value=\"4.5\"/>", 60000) + valid.substr (valid.find ("<PARAM"))},
            {"a valid state cut in half", valid.substr (0, valid.size() / 2)},
            {"junk after the state", valid + "<SYLVARET/>"},
            {"a byte-order mark and nothing else", "\xEF\xBB\xBF"},
            {"nothing", ""},
        };

        // The fixed seed gives the same noise on every run, so a failure can be repeated.
        juce::Random rng (17);
        std::string noise (4096, '\0');

        for (auto& c : noise)
            c = (char)rng.nextInt (256);

        list.push_back ({"random bytes", noise});
        return list;
    }();

    return inputs;
}

// Plays a quiet sine rather than silence, so that damaged gains or filter values have a signal to
// act on. A failed ASSERT here leaves only this helper, and the calling test goes on.
void expectFiniteBlock (SylvaretProcessor& p)
{
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    fillSine (buffer, 440.0, 48000.0, 0.25f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "channel " << ch << ", sample " << i;
}

// Wraps text as a state blob: a marker word, a length that counts the closing NUL, the text and
// the NUL. A text of 11 bytes gets the length 12 and a blob of 20 bytes.
juce::MemoryBlock blobOf (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int)text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    // The stream may have grown the block beyond what was written; flushing trims it to the real
    // size before the block is returned.
    out.flush();
    return block;
}

// A state that no input resembles, so that a refused load is seen to change nothing.
void makeDistinctive (SylvaretProcessor& p)
{
    // Called again before each input, so that values left by one accepted load cannot hide a
    // change made by the next.
    setParameter (p, "out", -7.0f);
    setParameter (p, "b2on", 1.0f);
    setParameter (p, "b2gain", -5.0f);
    p.setStep (2, 4, 0.25f);
    p.currentProgram = 12;

    // The curve rises by 0.05 per point, so a load that replaced or shifted only some of the
    // points would still show.
    for (int i = 0; i < numReferencePoints; ++i)
        p.matchReference[(size_t)i] = -30.0f + 0.05f * (float)i;

    // The flag is kept apart from the points and has to be set by hand for the processor to count
    // as having a reference.
    p.hasMatchReference = true;
}

void writeFile (const juce::File& file, const std::string& bytes)
{
    // Earlier tests may have deleted the folder. The old file has to go as well, since a JUCE
    // output stream opens an existing file at its end and would append.
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    out.write (bytes.data(), bytes.size());
}
void writeSettings (const std::string& bytes)
{
    writeFile (settingsFile(), bytes);
}
} // namespace

TEST (StoredUtf8, OnlyStrictUtf8IsValid)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool valid;
    };

    // An over-long form spells a character in more bytes than it needs: C0 BC carries the bits of
    // 0x3C, which is '<', so a check that looks only for the plain byte would miss it. ED A0 80
    // would be the surrogate U+D800, and F4 90 80 80 would be U+110000, one past the last code
    // point.
    const Case cases[] = {
        {"ascii", "<SYLVARET/>", true},
        {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", true},
        {"the largest code point", "\xF4\x8F\xBF\xBF", true},
        {"over-long '<'", "\xC0\xBC", false},
        {"over-long three bytes", "\xE0\x80\xBC", false},
        {"over-long four bytes", "\xF0\x80\x80\xBC", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a lone continuation byte", "a\x80", false},
        {"a sequence cut short", "\xE0\xB5", false},
        {"a sequence broken by ASCII", "\xE0\xB5U", false},
        {"bytes that never start a sequence", "\xFF\xFE", false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid) << c.name;
}

TEST (StoredXml, ReadsWellFormedUtf8WithinItsLimits)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool accepted;
    };

    // Every level is closed again, so the text is well formed and only its depth can decide.
    const auto nested = [] (int depth)
    { return repeated ("<a>", depth) + repeated ("</a>", depth); };

    std::string manyAttributes = "<a";
    // Counting up to and including the limit makes one attribute too many. The accepted case below
    // cuts the text at its last " n", which leaves exactly the limit.
    for (int i = 0; i <= maximumStoredXmlAttributes; ++i)
        manyAttributes += " n" + std::to_string (i) + "=\"1\"";
    manyAttributes += "/>";

    std::string manyNames = "<a>";
    // Each child has a name of its own, so it is the number of different names that goes over the
    // limit, not the depth or the attributes.
    for (int i = 0; i <= maximumStoredXmlNames; ++i)
        manyNames += "<e" + std::to_string (i) + "/>";
    manyNames += "</a>";

    // References to forbidden characters are accepted because they can be replaced, while badly
    // formed ones are refused. The number of digits counts as well as the value: eleven digits are
    // refused although they spell only 1.
    const Case cases[] = {
        {"declaration, comment and instruction", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- c --><a b=\"1\"><?pi x?></a>", true},
        {"a byte-order mark", "\xEF\xBB\xBF<a/>", true},
        {"another declared encoding reads as UTF-8", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b=\"\xC3\xA9\"/>", true},
        {"64 levels", nested (64), true},
        {"65 levels", nested (65), false},
        {"the most attributes", manyAttributes.substr (0, manyAttributes.rfind (" n")) + "/>", true},
        {"one attribute too many", manyAttributes, false},
        {"too many names", manyNames, false},
        {"a document type", "<!DOCTYPE a><a/>", false},
        {"duplicated attributes", "<a b=\"1\" b=\"2\"/>", false},
        {"a binary attribute", "<a base64:b=\"AAAA\"/>", false},
        {"unterminated", "<a><b>", false},
        {"a cut reference", "<a>&#x", false},
        {"references to characters XML cannot carry", "<a b=\"&#0;&#1;&#x1b;&#65535;&#55296;&#xDFFF;&#1114112;\"/>", true},
        {"a reference of eleven digits", "<a b=\"&#00000000001;\"/>", false},
        {"a reference without digits", "<a b=\"&#;\"/>", false},
        {"an unterminated reference", "<a b=\"&#1\"/>", false},
        {"a reference where no text may stand", "<a&#1;/>", false},
        {"two roots", "<a/><a/>", false},
        {"no element", "<!-- -->", false},
        {"invalid UTF-8", "<a b=\"\xC0\xBC\"/>", false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseStoredXml (c.text.data(), c.text.size()) != nullptr, c.accepted) << c.name;

    const std::string text = "<a x=\"1\"><b y=\"&lt;&#233;&#10;\">text</b><c/><b/></a>\0<junk";
    const auto xml = parseStoredXml (text.data(), text.size());
    ASSERT_NE (xml, nullptr) << "the text ends at its first NUL, as in a state blob";
    EXPECT_EQ (xml->getTagName(), "a");
    EXPECT_EQ (xml->getStringAttribute ("x"), "1");
    ASSERT_EQ (xml->getNumChildElements(), 3);
    // The three references decode to '<', an e with an acute accent (C3 A9 in UTF-8) and a line
    // feed.
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("y"), juce::String::fromUTF8 ("<\xC3\xA9\n"));
    // JUCE counts text nodes among the child elements, so zero shows that the text inside the
    // element was dropped.
    EXPECT_EQ (xml->getChildElement (0)->getNumChildElements(), 0) << "text is not kept";
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "c");
    EXPECT_EQ (xml->getChildElement (2)->getTagName(), "b");

    // Only what XML cannot carry becomes U+FFFD; the other references read as JUCE reads them.
    const std::string references = "<a b=\"x&#1;y&#xE9;&#55296;&#38;#1;\"/>";
    const auto withReferences = parseStoredXml (references.data(), references.size());
    ASSERT_NE (withReferences, nullptr);
    // References are decoded once only: "&#38;" becomes an ampersand, and the "#1;" after it stays
    // plain text although the two together look like a reference.
    EXPECT_EQ (withReferences->getStringAttribute ("b"), juce::String::fromUTF8 ("x\xEF\xBF\xBDy\xC3\xA9\xEF\xBF\xBD&#1;"));

    // Levels below the kept depth are judged but not built.
    const std::string levels = "<a><b x=\"1\"><c/></b></a>";
    // The last argument is the number of levels to build. With 2, "a" and "b" are kept and "c" is
    // left out.
    const auto twoLevels = parseStoredXml (levels.data(), levels.size(), 2);
    ASSERT_NE (twoLevels, nullptr);
    EXPECT_EQ (twoLevels->getChildElement (0)->getStringAttribute ("x"), "1");
    EXPECT_EQ (twoLevels->getChildElement (0)->getNumChildElements(), 0);

    // Each text breaks a rule only below the two levels kept: a binary attribute, a depth of 2 +
    // 63 = 65 and a duplicated attribute. Building less must not mean checking less.
    for (const auto& refused : {std::string ("<a><b><c base64:d=\"AAAA\"/></b></a>"), "<a><b>" + nested (63) + "</b></a>", std::string ("<a><b><c d=\"1\" d=\"2\"/></b></a>")})
        EXPECT_EQ (parseStoredXml (refused.data(), refused.size(), 2), nullptr) << refused.substr (0, 40);

    // The value alone is as long as the whole limit, so the markup around it takes the text over.
    const std::string tooLarge = "<a b=\"" + std::string (maximumStoredXmlBytes, ' ') + "\"/>";
    EXPECT_EQ (parseStoredXml (tooLarge.data(), tooLarge.size()), nullptr);
}

TEST (StoredXml, TextXmlCannotCarryIsReplacedBeforeSaving)
{
    // Tab, carriage return and line feed are control characters that XML does allow, so they pass
    // unchanged. U+0001 and U+FFFE, written EF BF BE, are not allowed and become U+FFFD.
    EXPECT_EQ (xmlSafeText ("plain \t\r\n text"), "plain \t\r\n text");
    EXPECT_EQ (xmlSafeText (juce::String::fromUTF8 ("a\x01"
                                                    "b\xEF\xBF\xBE")),
               juce::String::fromUTF8 ("a\xEF\xBF\xBD"
                                       "b\xEF\xBF\xBD"));

    // A reference named after a file whose name holds a control character.
    SylvaretProcessor p;
    // The name is joined at run time so that the "1" of "1.wav" is not taken into the hex escape
    // before it.
    p.parameters.state.setProperty ("matchRefName", juce::String ("take\x01") + "1.wav", nullptr);
    juce::MemoryBlock blob;
    p.getStateInformation (blob);

    // A second processor does the loading, so the name it ends up with can only have come from the
    // saved blob.
    SylvaretProcessor q;
    q.setStateInformation (blob.getData(), (int)blob.getSize());
    EXPECT_EQ (q.parameters.state["matchRefName"].toString(), juce::String::fromUTF8 ("take\xEF\xBF\xBD"
                                                                                      "1.wav"));
}

TEST (DamagedStoredInput, HostStateLoadsSanelyOrNotAtAll)
{
    SylvaretProcessor p;

    for (const auto& input : damagedInputs())
    {
        SCOPED_TRACE (input.name);
        makeDistinctive (p);
        const auto before = loadedValues (p);
        // The copy is independent of the live tree, so the load that follows cannot change what it
        // is compared with.
        const auto beforeTree = p.parameters.copyState();
        const auto blob = blobOf (input.bytes);

        // setStateInformation returns nothing, so the expected outcome is worked out here: the
        // blob must parse and its root must be a state type. Anything else has to count as
        // refused.
        const auto xml = parseStateBlob (blob.getData(), (int)blob.getSize());
        const auto accepted = xml != nullptr && isStateTreeType (xml->getTagName());

        {
            const HangGuard guard ("host state: " + input.name, hangBound);
            p.setStateInformation (blob.getData(), (int)blob.getSize());
        }

        if (!accepted)
        {
            // A refusal must be complete: the values, the tree, the program number and the
            // reference are each compared, as a load could stop after changing only some of them.
            EXPECT_EQ (loadedValues (p), before);
            EXPECT_TRUE (p.parameters.copyState().isEquivalentTo (beforeTree));
            EXPECT_EQ (p.currentProgram, 12);
            EXPECT_TRUE (p.hasMatchReference);
        }

        expectFiniteBlock (p);

        // What is live now saves readable and loads back as the same values.
        const auto values = loadedValues (p);
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        ASSERT_NE (parseStateBlob (saved.getData(), (int)saved.getSize()), nullptr);

        {
            const HangGuard guard ("host state reloaded: " + input.name, hangBound);
            p.setStateInformation (saved.getData(), (int)saved.getSize());
        }

        // Saving and loading again must not move anything. A value that was kept live in one form
        // but saved in another, such as a clamped number or the second of two duplicates, would
        // differ here.
        EXPECT_EQ (loadedValues (p), values);
    }
}

TEST (DamagedStoredInput, UserPresetLoadsSanelyOrFailsChangingNothing)
{
    SylvaretProcessor p;
    const auto file = SylvaretProcessor::presetsFolder().getChildFile ("damaged.svpreset");
    // The second save goes to a file of its own, so what is read back was written by
    // saveUserPreset and not left over from the damaged input.
    const auto resaved = SylvaretProcessor::presetsFolder().getChildFile ("resaved.svpreset");

    for (const auto& input : damagedInputs())
    {
        SCOPED_TRACE (input.name);
        makeDistinctive (p);
        const auto before = loadedValues (p);
        const auto beforeTree = p.parameters.copyState();
        writeFile (file, input.bytes);

        bool loaded = false;

        {
            const HangGuard guard ("preset: " + input.name, hangBound);
            // Unlike the host state, a preset load reports its result, so the test follows the
            // returned flag instead of working out the outcome beforehand.
            loaded = p.loadUserPreset (file);
        }

        if (!loaded)
        {
            EXPECT_EQ (loadedValues (p), before);
            EXPECT_TRUE (p.parameters.copyState().isEquivalentTo (beforeTree));
        }

        expectFiniteBlock (p);

        if (loaded)
        {
            const auto values = loadedValues (p);
            ASSERT_TRUE (p.saveUserPreset (resaved));
            // The processor already holds these values, so the load must also return true;
            // comparing the values alone would not notice a refused file.
            ASSERT_TRUE (p.loadUserPreset (resaved)) << "what loaded saves back readable";
            EXPECT_EQ (loadedValues (p), values);
        }
    }

    SylvaretProcessor::presetsFolder().deleteRecursively();
}

TEST (DamagedStoredInput, ADamagedSettingsFileGivesANewInstanceTheDefaults)
{
    for (const auto& input : damagedInputs())
    {
        SCOPED_TRACE (input.name);
        writeFile (settingsFile(), input.bytes);

        // The constructor itself reads the settings, so construction is the guarded step. The
        // pointer lets the processor outlive the guard's scope for the checks below.
        std::unique_ptr<SylvaretProcessor> p;

        {
            const HangGuard guard ("settings: " + input.name, hangBound);
            p = std::make_unique<SylvaretProcessor>();
        }

        // Any root is read, so only a file that parses may move a setting; none of these holds
        // a settings key.
        EXPECT_EQ (p->getParameterValue ("quality"), 1.0f);
        EXPECT_EQ (p->parameters.state["anaTilt"], juce::var (4.5));
        EXPECT_EQ (p->parameters.state["anaRange"], juce::var (1));
        expectFiniteBlock (*p);
    }

    // One setting spoilt by an invalid byte spoils the file: the defaults, not half of it.
    writeSettings ("<SylvaretSettings quality=\"2\" anaTilt=\"6\xA0\"/>");
    SylvaretProcessor spoilt;
    // The file gives a valid 2 for quality, yet the default 1 stands, because the bad byte in the
    // other attribute has the whole file refused.
    EXPECT_EQ (spoilt.getParameterValue ("quality"), 1.0f);
    EXPECT_EQ (spoilt.parameters.state["anaTilt"], juce::var (4.5));

    // A number with more digits than are saved reads as it will be saved.
    writeSettings ("<SylvaretSettings anaTilt=\"1234567.8912345678912\"/>");
    SylvaretProcessor first;
    first.saveSettings();
    SylvaretProcessor second;
    // The first instance reads the long number and writes it out, and the second reads that. The
    // comparison includes the type, so a number in one and a text in the other would fail.
    EXPECT_TRUE (second.parameters.state["anaTilt"].equalsWithSameType (first.parameters.state["anaTilt"]));

    // Every later processor reads this file in its constructor, so leaving it behind would change
    // what other tests start with.
    settingsFile().getParentDirectory().deleteRecursively();
}

TEST (DamagedStoredInput, ADamagedCaptureFileIsRefusedChangingNothing)
{
    SylvaretProcessor p;
    // A copy, because the inputs added below suit only the capture format and the shared table
    // must stay as it is.
    auto inputs = damagedInputs();

    const auto capture = std::string (formatSpectrum (p.captureSpectra[0]).toRawUTF8());
    // The first number is cut off at the first space and replaced by "1", a stray byte and "2";
    // the rest of the capture stays whole. Only that byte is there to be refused.
    inputs.push_back ({"invalid byte inside a number", "1\xA0"
                                                       "2 " +
                                                           capture.substr (capture.find (' ') + 1)});
    inputs.push_back ({"megabytes of spaces", std::string (3000000, ' ')});
    // The length 6 is given outright because the text holds NULs: two bytes of byte-order mark,
    // then "1" and a space at two bytes each.
    inputs.push_back ({"UTF-16", std::string ("\xFF\xFE"
                                              "1\0 \0",
                                              6)});
    // Spaces after the numbers are allowed by the spectrum parser, so the size is what has this
    // one refused.
    inputs.push_back ({"larger than any capture", capture + std::string (100000, ' ')});

    for (const auto& input : inputs)
    {
        SCOPED_TRACE (input.name);
        makeDistinctive (p);
        const auto before = p.matchReference;
        writeFile (capturedReferenceFile(), input.bytes);

        bool loaded = false;

        {
            const HangGuard guard ("capture: " + input.name, hangBound);
            loaded = p.loadCapturedReference();
        }

        // Here each input must fail, including those that load as a host state, since none of them
        // holds a full set of points as plain text.
        EXPECT_FALSE (loaded);
        EXPECT_EQ (p.matchReference, before);
        expectFiniteBlock (p);
    }

    // The same capture, whole and written as the plug-in writes it, still loads.
    writeFile (capturedReferenceFile(), "\xEF\xBB\xBF" + capture + "\r\n");
    // Together with the refusals above, this shows that a byte-order mark in front and a line end
    // behind do no harm, and that the refusals came from the damage.
    EXPECT_TRUE (p.loadCapturedReference());

    capturedReferenceFile().deleteFile();
}

TEST (DamagedStoredInput, LoadedStatesSaveBackWhatTheyLoaded)
{
    struct Case
    {
        const char* name;
        std::string text;
        float out;
    };

    // The default of "out" is 0 dB.
    const Case cases[] = {
        {"the first of duplicated entries counts", "<SYLVARET><PARAM id=\"out\" value=\"3\"/><PARAM id=\"out\" value=\"-3\"/></SYLVARET>", 3.0f},
        {"an id on another element is no entry", "<SYLVARET><FOO id=\"out\" value=\"3\"/></SYLVARET>", 0.0f},
        {"an entry without a value gives the default", "<SYLVARET><PARAM id=\"out\"/><PARAM id=\"out\" value=\"3\"/></SYLVARET>", 0.0f},
        {"a number ends at the first letter", "<SYLVARET><PARAM id=\"out\" value=\"3\xC2\xAC"
                                              "5\"/></SYLVARET>",
         3.0f},
        {"an unknown attribute name is no value", "<SYLVARET><PARAM id=\"out\" valu\xC3\xA9Ue=\"3.0\"/></SYLVARET>", 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SylvaretProcessor p;
        // No case expects -9, so a load that did nothing fails even where the expected result is
        // the default of 0.
        setParameter (p, "out", -9.0f);
        const auto blob = blobOf (c.text);
        p.setStateInformation (blob.getData(), (int)blob.getSize());
        EXPECT_FLOAT_EQ (p.getParameterValue ("out"), c.out);

        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        const auto xml = parseStateBlob (saved.getData(), (int)saved.getSize());
        ASSERT_NE (xml, nullptr);

        // Counting the entries in the saved XML finds duplicates that the live value would hide,
        // as reading stops at the first one.
        auto entries = 0;
        for (auto* e : xml->getChildWithTagNameIterator ("PARAM"))
            entries += e->getStringAttribute ("id") == "out" ? 1 : 0;
        EXPECT_EQ (entries, 1) << "one entry per parameter is saved";

        SylvaretProcessor q;
        q.setStateInformation (saved.getData(), (int)saved.getSize());
        EXPECT_EQ (loadedValues (q), loadedValues (p));
    }
}

TEST (DamagedStoredInput, SixtyThousandDuplicatedEntriesLoadAsOne)
{
    SylvaretProcessor source;
    setParameter (source, "b7gain", -2.0f);
    // From the valid state only the part starting at its first "<PARAM" is used, closing tag
    // included, so the new root, the duplicates and the real entries make one well-formed text.
    const auto valid = stateText (source);

    // The duplicates come first, so their value is the one that counts.
    const auto text = "<SYLVARET>" + repeated ("<PARAM id=\"b7gain\" value=\"4.5\"/>", 60000) + valid.substr (valid.find ("<PARAM"));
    // One entry is 32 bytes, so 60,000 of them take 1,920,000. The check makes sure the test
    // really runs on an input of that size.
    ASSERT_GT (text.size(), (size_t)1800000);

    SylvaretProcessor p;
    const auto blob = blobOf (text);

    {
        const HangGuard guard ("60,000 duplicated entries", hangBound);
        p.setStateInformation (blob.getData(), (int)blob.getSize());
    }

    EXPECT_FLOAT_EQ (p.getParameterValue ("b7gain"), 4.5f);
    // The live tree holds one child for each parameter, so the duplicates were merged on loading
    // and not merely skipped when values are read.
    EXPECT_EQ (p.parameters.state.getNumChildren(), p.getParameters().size());

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    EXPECT_LT (saved.getSize(), (size_t)200000) << "the duplicates are not saved again";
}

TEST (DamagedStoredInput, StepAndSpectrumTextsReadAsBefore)
{
    std::array<float, numSteps> steps{};
    // Seven tokens and nine times ",0" make the 16 steps. "1x" reads as 1, 2 is limited to 1, and
    // -1, the empty token and "nan" each give 0.
    EXPECT_TRUE (parseStepsText (" 0.5,1x,2,-1,,nan,0.25" + juce::String::repeatedString (",0", 9), steps));
    EXPECT_EQ (steps[0], 0.5f);
    EXPECT_EQ (steps[1], 1.0f);
    EXPECT_EQ (steps[2], 1.0f);
    EXPECT_EQ (steps[3], 0.0f);
    EXPECT_EQ (steps[4], 0.0f);
    EXPECT_EQ (steps[5], 0.0f);
    EXPECT_EQ (steps[6], 0.25f);

    EXPECT_FALSE (parseStepsText ("", steps));
    // A refused text does not leave the steps as they were: the first was 0.5 and is now 1.
    // parseSpectrum below differs, as it keeps the old points on failure.
    EXPECT_EQ (steps[0], 1.0f);
    EXPECT_FALSE (parseStepsText (juce::String::repeatedString (",", 16), steps)) << "17 empty tokens";
    EXPECT_TRUE (parseStepsText (juce::String::repeatedString (",", 15), steps)) << "16 empty tokens";
    EXPECT_FALSE (parseStepsText (juce::String::repeatedString ("0.5,", 100000), steps));

    std::array<float, numReferencePoints> spectrum{};
    spectrum.fill (7.0f);
    const auto untouched = spectrum;
    // The count must be exactly 256, so one number too many is refused just like one too few. The
    // fill of 7 shows that no point was written before the refusal.
    EXPECT_FALSE (parseSpectrum (juce::String::repeatedString ("1 ", 257), spectrum));
    EXPECT_FALSE (parseSpectrum (juce::String::repeatedString ("1 ", 255), spectrum));
    EXPECT_EQ (spectrum, untouched);
    // One number and 255 repeats make 256. Tabs, line ends and runs of spaces all count as a
    // single gap, and "2x" reads as 2.
    EXPECT_TRUE (parseSpectrum ("\t 2x  \r\n " + juce::String::repeatedString ("1  ", 255) + "\t", spectrum));
    EXPECT_EQ (spectrum[0], 2.0f);
    EXPECT_EQ (spectrum[255], 1.0f);
}

namespace
{
// Runs a read that must not block. When it has not returned by the deadline, whatever it waits
// on is released (a writer opens and closes the pipe, so a blocked open or read returns) and the
// test fails instead of stalling the suite.
bool returnsInTime (const std::function<void()>& read, const juce::File& pipe)
{
    // The read gets a thread of its own so that this one can watch the clock. The future's
    // destructor waits for that thread, so a blocked read has to be released before returning.
    auto done = std::async (std::launch::async, read);

    if (done.wait_for (std::chrono::seconds (10)) == std::future_status::ready)
        return true;

    // Without O_NONBLOCK, opening a pipe for writing would itself wait for a reader. Once a writer
    // has opened and closed it, the blocked side gets its open, or the end of the data.
    const auto writer = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

    if (writer >= 0)
        ::close (writer);

    // Nothing releases a read that never ends (a device): then the run ends here.
    const HangGuard guard ("a read that was not released", hangBound);
    // The callback refers to variables of the caller, so returning while it still runs would leave
    // it with dangling references.
    done.wait();
    return false;
}

// What stands under a name, to tell that it was left exactly as it was.
struct Fingerprint
{
    // The defaults describe a name with nothing under it, so two missing files compare as equal.
    bool exists = false;
    mode_t mode = 0;
    ino_t inode = 0;
    off_t size = 0;
    time_t modified = 0;
    std::string linkTarget;

    static Fingerprint of (const juce::File& file)
    {
        Fingerprint f;
        struct stat info;

        // lstat describes a link itself and not its target, so a link replaced by a regular file
        // is noticed, and a loop or a device can be examined without being opened.
        if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return f;

        // The inode tells a file that was replaced from one left alone, even if the new one has
        // the same size and was written within the same second.
        f = {true, info.st_mode, info.st_ino, info.st_size, info.st_mtime, {}};

        if (S_ISLNK (info.st_mode))
        {
            char target[4096];
            // readlink adds no closing NUL, so the returned length sets the end of the text; a
            // failure returns -1 and leaves the target empty.
            const auto n = ::readlink (file.getFullPathName().toRawUTF8(), target, sizeof (target));
            f.linkTarget.assign (target, n > 0 ? (size_t)n : 0);
        }

        return f;
    }

    bool operator== (const Fingerprint& o) const
    {
        return exists == o.exists && mode == o.mode && inode == o.inode && size == o.size && modified == o.modified && linkTarget == o.linkTarget;
    }
};

struct SpecialFile
{
    const char* name;
    // Tells whether a save may replace this kind: true only for the large file, which is an
    // ordinary file beyond the size a loader takes.
    bool regular;
    std::function<void (const juce::File&)> make;
};

const std::vector<SpecialFile>& specialFiles()
{
    // Each kind defeats a plain read in its own way. Opening a pipe waits for a writer, /dev/zero
    // never ends, a directory has no bytes to read and a link to itself cannot be resolved.
    static const std::vector<SpecialFile> kinds{
        {"a named pipe", false, [] (const juce::File& f)
         { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }},
        {"a link to /dev/zero", false, [] (const juce::File& f)
         { ASSERT_EQ (::symlink ("/dev/zero", f.getFullPathName().toRawUTF8()), 0); }},
        {"a directory", false, [] (const juce::File& f)
         { ASSERT_TRUE (f.createDirectory().wasOk()); }},
        {"a link loop", false, [] (const juce::File& f)
         { ASSERT_EQ (::symlink (f.getFileName().toRawUTF8(), f.getFullPathName().toRawUTF8()), 0); }},
        {"a 100 MB file", true, [] (const juce::File& f)
         {
             const auto fd = ::open (f.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             ASSERT_GE (fd, 0);
             // Extending the empty file sets its size to 104,857,600 bytes without writing them,
             // so the case is quick to create.
             ASSERT_EQ (::ftruncate (fd, 100 * 1024 * 1024), 0);
             ::close (fd);
         }},
    };

    return kinds;
}

void removeAnything (const juce::File& f)
{
    // A link to a directory must not be followed, or the contents of its target would be deleted.
    // unlink removes the name itself, which also suits pipes and link loops, and a name that is
    // not there does no harm.
    if (f.isDirectory() && !f.isSymbolicLink())
        f.deleteRecursively();
    else
        ::unlink (f.getFullPathName().toRawUTF8());
}

// Each stored file the plug-in reads, with its load and its save. A load of something that is
// not a bounded regular file returns at once and changes nothing. A save replaces only a regular
// file, and the favourites, which write back what they read, not even one they could not read.
struct StoredFileUse
{
    const char* name;
    juce::File file;
    // The expectations of a refused load sit inside this callback, because each store reports
    // failure in its own way.
    std::function<void (SylvaretProcessor&, const juce::File&)> load;
    std::function<void (SylvaretProcessor&, const juce::File&)> save;
    // True where even the 100 MB file must survive the save callback. The settings, the preset and
    // the capture are written from live values, so they may replace it.
    bool keepsUnreadRegularFiles;
};

std::vector<StoredFileUse> storedFileUses()
{
    return {
        {"settings", settingsFile(), [] (SylvaretProcessor&, const juce::File&)
         {
             // The constructor reads the settings file, as in a host's plug-in scan.
             SylvaretProcessor fresh;
             EXPECT_EQ (fresh.getParameterValue ("quality"), 1.0f);
             EXPECT_EQ (fresh.parameters.state["anaTilt"], juce::var (4.5)); },
         [] (SylvaretProcessor& p, const juce::File&)
         { p.saveSettings(); },
         false},
        {"user preset", SylvaretProcessor::presetsFolder().getChildFile ("special.svpreset"), [] (SylvaretProcessor& p, const juce::File& f)
         {
             const auto before = loadedValues (p);
             EXPECT_FALSE (p.loadUserPreset (f));
             EXPECT_EQ (loadedValues (p), before); },
         [] (SylvaretProcessor& p, const juce::File& f)
         { p.saveUserPreset (f); },
         false},
        {"shared capture", capturedReferenceFile(), [] (SylvaretProcessor& p, const juce::File&)
         {
             const auto before = p.matchReference;
             EXPECT_FALSE (p.loadCapturedReference());
             EXPECT_EQ (p.matchReference, before); },
         [] (SylvaretProcessor& p, const juce::File&)
         {
             // The count is set to the minimum first, so that the save is not turned away for want
             // of captured frames.
             p.capture.count = minimumCaptureFrames;
             p.saveCapturedReference();
         },
         false},
        {"favourites", settingsFile().getSiblingFile ("favorites.txt"), [] (SylvaretProcessor&, const juce::File& f)
         {
             ui::Favourites favourites (f);
             favourites.load();
             EXPECT_TRUE (favourites.keys.isEmpty());
             EXPECT_FALSE (favourites.onlyFavs); },
         [] (SylvaretProcessor&, const juce::File& f)
         {
             ui::Favourites favourites (f);
             favourites.load();
             // Each toggle writes the file itself, so this is the save being tested. The star has
             // to hold in memory even though the file cannot be replaced.
             favourites.toggle ("INIT", false);
             EXPECT_TRUE (favourites.isFavourite ("INIT", false)) << "the star still works for the session";
             favourites.toggleOnlyFavourites();
         },
         true},
        {"reference audio", juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("reference.wav"), [] (SylvaretProcessor& p, const juce::File& f)
         {
             // The flag is raised by hand, as for a load under way. The analysis must lower it
             // again after a failure too, and must not announce a result.
             p.referenceLoading = true;
             analyseReferenceFile (p, f, []
                                   { return false; });
             EXPECT_FALSE (p.referenceLoading.load());
             EXPECT_FALSE (p.pendingReady.load()); },
         [] (SylvaretProcessor&, const juce::File&) {},
         true},
    };
}
} // namespace

TEST (DamagedStoredInput, NoStoredFileIsReadOrReplacedUnlessItIsABoundedRegularFile)
{
    SylvaretProcessor p;

    for (const auto& use : storedFileUses())
    {
        for (const auto& kind : specialFiles())
        {
            SCOPED_TRACE (std::string (use.name) + " as " + kind.name);
            use.file.getParentDirectory().createDirectory();
            // mkfifo and symlink fail if the name is taken, so whatever the previous round or test
            // left has to go first.
            removeAnything (use.file);
            kind.make (use.file);
            makeDistinctive (p);
            // Taken once before the load and used for both checks, so a change made by either the
            // load or the save is found.
            const auto before = Fingerprint::of (use.file);

            EXPECT_TRUE (returnsInTime ([&]
                                        { use.load (p, use.file); },
                                        use.file))
                << "the load blocked";
            EXPECT_TRUE (Fingerprint::of (use.file) == before) << "the load changed what it could not read";

            EXPECT_TRUE (returnsInTime ([&]
                                        { use.save (p, use.file); },
                                        use.file))
                << "the save blocked";

            // For an ordinary file that is merely too large, replacement is accepted unless the
            // store writes back what it read, which it could not do here without losing the
            // contents.
            if (!kind.regular || use.keepsUnreadRegularFiles)
            {
                EXPECT_TRUE (Fingerprint::of (use.file) == before) << "the save replaced what it could not read";
            }

            removeAnything (use.file);
        }
    }

    settingsFile().getParentDirectory().deleteRecursively();
    SylvaretProcessor::presetsFolder().deleteRecursively();
}

TEST (StoredFile, ReadsRegularFilesWithinTheLimitAndThroughLinks)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("stored-file");
    folder.deleteRecursively();
    folder.createDirectory();
    const auto file = folder.getChildFile ("data.txt");
    writeFile (file, std::string (100, 'x'));
    const auto link = folder.getChildFile ("link.txt");
    // The target is a relative name, which is resolved from the link's own folder.
    ASSERT_EQ (::symlink ("data.txt", link.getFullPathName().toRawUTF8()), 0);

    struct Case
    {
        const char* name;
        juce::File file;
        size_t limit;
        StoredFileStatus status;
        size_t bytes;
    };

    // The limit is inclusive: 100 bytes fit a limit of 100 and are refused at 99. A file that is
    // not there, or whose folder is not, has a status of its own, so callers can tell it from one
    // that was refused.
    const Case cases[] = {
        {"at the limit", file, 100, StoredFileStatus::opened, 100},
        {"one byte over", file, 99, StoredFileStatus::refused, 0},
        {"through a link", link, 100, StoredFileStatus::opened, 100},
        {"nothing there", folder.getChildFile ("missing.txt"), 100, StoredFileStatus::missing, 0},
        {"in a folder that is not there", folder.getChildFile ("no/missing.txt"), 100, StoredFileStatus::missing, 0},
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock bytes;
        EXPECT_EQ (readStoredFile (c.file, c.limit, bytes), c.status) << c.name;
        // A refused file must give no bytes at all, rather than the part that would have fitted
        // the limit.
        EXPECT_EQ (bytes.getSize(), c.bytes) << c.name;
    }

    // Written through the link: the link stays a link to the file it led to.
    EXPECT_TRUE (replaceStoredFile (link, juce::String ("new")));
    // Renaming a new file over the link would have turned it into a regular file and left the old
    // content under data.txt.
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (file.loadFileAsString(), "new");

    EXPECT_TRUE (replaceStoredFile (file, nullptr, 0));
    EXPECT_TRUE (file.existsAsFile()) << "no content is an empty file, not none";
    EXPECT_EQ (file.getSize(), 0);

    folder.deleteRecursively();
}

TEST (DamagedStoredInput, FavouriteLinesThatAreNotTextAreWrittenBackByteForByte)
{
    const auto file = settingsFile().getSiblingFile ("favorites.txt");

    // Latin-1, a lone surrogate, an over-long form and binary with a NUL, between keys and
    // comments, ended in every way.
    const std::string unread[] = {"user:caf\xE9", "user:\xED\xA0\x80", "factory:\xC0\xBC", std::string ("\x01\x00\xFF\x7F", 4)};
    writeFile (file, "\xEF\xBB\xBF"
                     "factory:INIT\r\n" +
                         unread[0] + "\n# note\ruser:Mac\r\n" + unread[1] + "\r\n" + unread[2] + "\nuser:Vox\r\n" + unread[3]);

    ui::Favourites favourites (file);
    favourites.load();
    EXPECT_EQ (favourites.keys, juce::StringArray ({"factory:INIT", "user:Mac", "user:Vox"})) << "text lines may end in a lone CR";

    // The second argument selects the "user:" prefix. "user:Vox" is in the file, so the first
    // toggle removes it; "user:Warm" is not, so the second adds it.
    favourites.toggle ("Vox", true);
    favourites.toggle ("Warm", true);

    // Every line the store does not read stays where it stood; the removed key goes and the
    // new one follows them all.
    const auto expected = "factory:INIT\r\n" + unread[0] + "\r\n# note\r\nuser:Mac\r\n" + unread[1] + "\r\n" + unread[2] + "\r\n" + unread[3] + "\r\nuser:Warm\r\n";

    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    // The raw bytes are compared, since reading the file as a juce::String would already have
    // decoded the lines that are not valid text.
    EXPECT_EQ (std::string (static_cast<const char*> (written.getData()), written.getSize()), expected);

    ui::Favourites reread (file);
    reread.load();
    EXPECT_EQ (reread.keys, juce::StringArray ({"factory:INIT", "user:Mac", "user:Warm"}));

    settingsFile().getParentDirectory().deleteRecursively();
}

namespace
{
// A state as the plug-in saves it, with the names turned into the references that JUCE wrote
// for characters XML cannot carry before saving made them safe.
std::string withOldReferences (const std::string& text)
{
    auto result = text;

    // The names are swapped in the finished text because saving now replaces such characters and
    // would never write these references. Neither replacement contains a placeholder, so both
    // loops come to an end.
    for (const auto& [placeholder, old] : {std::pair<std::string, std::string>{"REFNAME", "take&#1;&#27;.wav"},
                                           {"PRESETNAME", "Vox&#65535;&#55296;"}})
        for (auto at = result.find (placeholder); at != std::string::npos; at = result.find (placeholder))
            result.replace (at, placeholder.size(), old);

    return result;
}
} // namespace

TEST (DamagedStoredInput, AnOlderStateWithCharactersXmlCannotCarryLoadsWhole)
{
    SylvaretProcessor source;
    setParameter (source, "b3on", 1.0f);
    setParameter (source, "b3gain", 4.0f);
    source.setStep (3, 5, 0.25f);
    // Slot B gets a copy while b3gain is 4, and only the live state then moves to -6, so the two
    // slots can be told apart after loading.
    source.copyToOtherSlot();
    setParameter (source, "b3gain", -6.0f);
    source.currentProgram = 7;

    for (int i = 0; i < numReferencePoints; ++i)
        source.matchReference[(size_t)i] = -20.0f + 0.1f * (float)i;

    source.hasMatchReference = true;
    source.parameters.state.setProperty ("matchRefName", "REFNAME", nullptr);
    source.parameters.state.setProperty ("userPresetName", "PRESETNAME", nullptr);

    const auto text = withOldReferences (stateText (source));
    // Makes sure the placeholder really was in the saved text; without it the test would pass on
    // an ordinary state.
    ASSERT_NE (text.find ("&#1;"), std::string::npos);
    const auto blob = blobOf (text);

    SylvaretProcessor p;
    p.setStateInformation (blob.getData(), (int)blob.getSize());

    EXPECT_EQ (loadedValues (p), loadedValues (source)) << "every band and step pattern";
    EXPECT_EQ (p.currentProgram, 7);
    EXPECT_TRUE (p.hasMatchReference);
    std::array<float, numReferencePoints> savedReference{};
    // Saving as text rounds the points, so the loaded reference is compared with the original
    // after the same trip through text.
    ASSERT_TRUE (parseSpectrum (formatSpectrum (source.matchReference), savedReference));
    EXPECT_EQ (p.matchReference, savedReference);
    // Each forbidden reference gives one replacement character, so the two in the name become two,
    // and the ".wav" after them is kept.
    EXPECT_EQ (p.parameters.state["matchRefName"].toString(), juce::String::fromUTF8 ("take\xEF\xBF\xBD\xEF\xBF\xBD.wav"));
    EXPECT_EQ (p.parameters.state["userPresetName"].toString(), juce::String::fromUTF8 ("Vox\xEF\xBF\xBD\xEF\xBF\xBD"));

    // The other slot holds the state copied before the last edit.
    p.selectAbSlot (1);
    EXPECT_FLOAT_EQ (p.getParameterValue ("b3gain"), 4.0f);
    EXPECT_FLOAT_EQ (p.getStep (3, 5), 0.25f);
    // Going back to slot A checks that visiting slot B did not lose the live values.
    p.selectAbSlot (0);
    EXPECT_FLOAT_EQ (p.getParameterValue ("b3gain"), -6.0f);

    // What loaded saves in a form that loads again, as the same.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    SylvaretProcessor q;
    q.setStateInformation (saved.getData(), (int)saved.getSize());
    EXPECT_EQ (loadedValues (q), loadedValues (p));
    EXPECT_EQ (q.parameters.state["matchRefName"], p.parameters.state["matchRefName"]);

    // A user preset with such a name in it takes the same path.
    const auto preset = SylvaretProcessor::presetsFolder().getChildFile ("old.svpreset");
    // Takes the preset's own name out, which leaves matchRefName as the one property here with a
    // placeholder.
    source.parameters.state.removeProperty ("userPresetName", nullptr);
    const auto presetText = source.parameters.copyState().createXml()->toString();
    writeFile (preset, withOldReferences (presetText.toStdString()));

    SylvaretProcessor r;
    ASSERT_TRUE (r.loadUserPreset (preset));
    EXPECT_FLOAT_EQ (r.getParameterValue ("b3gain"), -6.0f);
    EXPECT_EQ (r.parameters.state["matchRefName"].toString(), juce::String::fromUTF8 ("take\xEF\xBF\xBD\xEF\xBF\xBD.wav"));

    SylvaretProcessor::presetsFolder().deleteRecursively();
}

TEST (DamagedStoredInput, StatesNestedThroughTheirSlotsLoadTheFormatsOwnLevels)
{
    SylvaretProcessor source;
    setParameter (source, "b1on", 1.0f);
    setParameter (source, "b1freq", 500.0f);
    source.copyToOtherSlot();
    setParameter (source, "b1freq", 2000.0f);

    // 30 levels of copies nested through slot B, as deep as stored XML may go.
    const auto text = nestThroughSlotB (stateText (source), 30);

    // Each nested state adds two XML levels, its AB element and the slot inside, so 30 of them
    // stay just within the 64 allowed. Were the text refused here, the checks below would prove
    // nothing about nesting.
    ASSERT_NE (parseStateBlob (blobOf (text).getData(), (int)blobOf (text).getSize()), nullptr) << "stored XML takes this depth";

    const auto blob = blobOf (text);
    SylvaretProcessor p;

    {
        const HangGuard guard ("30 nested states", hangBound);
        p.setStateInformation (blob.getData(), (int)blob.getSize());
    }

    // The live state must show the last edit, 2000, and slot B the copy made before it, 500. A
    // loader that went down into the nested copies could bring up the wrong one.
    EXPECT_NEAR (p.getParameterValue ("b1freq"), 2000.0f, 0.01f);
    p.selectAbSlot (1);
    EXPECT_NEAR (p.getParameterValue ("b1freq"), 500.0f, 0.01f);
    p.selectAbSlot (0);

    // Nothing below the slots is kept, so what saves back is one state with its two slots.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const auto xml = parseStateBlob (saved.getData(), (int)saved.getSize());
    ASSERT_NE (xml, nullptr);
    // A slot that still held an AB element of its own would carry the nesting along into every
    // later save.
    for (const auto* slot : xml->getChildByName ("AB")->getChildIterator())
        EXPECT_EQ (slot->getChildByName ("AB"), nullptr);
}
