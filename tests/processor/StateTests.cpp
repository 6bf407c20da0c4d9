/*
 * Tests how the processor saves and restores its state as a blob made of a four-byte magic, a
 * little-endian text length, single-line XML holding each parameter and the preset name, and a
 * closing zero byte. Helpers set every parameter, start a long reverb tail and probe whether it
 * still rings, so a restore is checked both for the values it sets and for whether it cleared the
 * engines. The cases cover exact bytes, round trips, tags in any case, partial and foreign states
 * and the framework's number parsing. They also cover malformed, truncated, huge and hostile
 * input, after which the plug-in must keep working and often keep its state exactly.
 */
#include "TestSupport.h"

#include "processor/StateEnvelope.h"

namespace
{
// Reads bytes 4 to 7, after the magic, as a little-endian length. The blob must hold at least 8
// bytes.
std::uint32_t lengthField(const juce::MemoryBlock& blob)
{
    return juce::ByteOrder::littleEndianInt(static_cast<const char*>(blob.getData()) + 4);
}

void expectEveryParameterSet(TolvarReverbAudioProcessor& p)
{
    // Parameter i must hold 0.01 times (i + 1), so 0.01 at index 0 and 0.02 at index 1.
    for (int i = 0; i < numParameters; ++i)
        EXPECT_FLOAT_EQ(p.getParameterValue(i), 0.01f * (float)(i + 1)) << parameterIDs[i];
}

// True when a long reverb tail is still ringing: used to see whether a restore cleared the engines.
bool tailRings(TolvarReverbAudioProcessor& p)
{
    // The input is silent, so any sound in the output can only come from what the reverb still
    // holds.
    juce::AudioBuffer<float> silence(2, 256);
    silence.clear();
    processInBlocks(p, silence, 256);
    return !isSilent(silence);
}

void startTail(TolvarReverbAudioProcessor& p)
{
    p.prepareToPlay(48000.0, 512);
    // Full wet, a long decay and a raised high cut, then a 4096-sample noise burst, so the tail is
    // audible before any restore is tested.
    for (auto [index, value] : std::vector<std::pair<int, float>>{
             {wetIndex, 1.0f}, {decayIndex, 0.8f}, {lateSizeIndex, 0.5f}, {highCutIndex, 0.8f}})
        setParameter(p, index, value);
    auto burst = makeNoise(2, 4096);
    processInBlocks(p, burst, 512);
    ASSERT_TRUE(tailRings(p));
}
} // namespace

TEST_F(ProcessorTest, BlobIsMagicLengthSingleLineTextAndZero)
{
    auto p = makeProcessor();
    const auto blob = stateOf(*p);
    const auto* bytes = static_cast<const unsigned char*>(blob.getData());

    ASSERT_GT(blob.getSize(), 9u);
    EXPECT_EQ(std::memcmp(bytes, "VC2!", 4), 0);
    // The length counts the text alone: the total size minus 9 bytes, namely 4 for the magic, 4
    // for the length and 1 for the trailing zero.
    EXPECT_EQ(lengthField(blob), blob.getSize() - 9);
    EXPECT_EQ(bytes[blob.getSize() - 1], 0);

    // The default state: every parameter at 0.0, written sorted by ID, then the preset name
    // "-----".
    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quillmere>"
        "<PARAM id=\"Decay\" value=\"0.0\"/><PARAM id=\"Diffuse\" value=\"0.0\"/><PARAM id=\"Dry\" "
        "value=\"0.0\"/>"
        "<PARAM id=\"EarlySize\" value=\"0.0\"/><PARAM id=\"Freeze\" value=\"0.0\"/>"
        "<PARAM id=\"HighCut\" value=\"0.0\"/><PARAM id=\"Highs\" value=\"0.0\"/>"
        "<PARAM id=\"LateSize\" value=\"0.0\"/><PARAM id=\"LowCut\" value=\"0.0\"/>"
        "<PARAM id=\"Lows\" value=\"0.0\"/><PARAM id=\"ModRate\" value=\"0.0\"/>"
        "<PARAM id=\"Modulate\" value=\"0.0\"/><PARAM id=\"Saturate\" value=\"0.0\"/>"
        "<PARAM id=\"Shimmer\" value=\"0.0\"/><PARAM id=\"Stages\" value=\"0.0\"/>"
        "<PARAM id=\"Stereo\" value=\"0.0\"/><PARAM id=\"Wet\" value=\"0.0\"/>"
        "<PresetName>-----</PresetName></Quillmere>";
    EXPECT_EQ(xmlTextOf(blob), expected);

    // Exactly the bytes: a fresh blob of the expected text.
    EXPECT_EQ(blob, makeBlob(expected));
}

TEST_F(ProcessorTest, StateRoundTripKeepsEveryValueAndAnEscapedName)
{
    auto source = makeProcessor();
    setEveryParameter(*source);
    // The name holds each of &, ", < and >, so escaping is checked on write and undone on read.
    const juce::String name = "Hall & \"Plate\" <big>";
    source->changeProgramName(0, name);
    const auto blob = stateOf(*source);

    const auto text = xmlTextOf(blob);
    EXPECT_TRUE(
        text.contains("<PresetName>Hall &amp; &quot;Plate&quot; &lt;big&gt;</PresetName></Quillmere>"))
        << text;

    auto target = makeProcessor();
    target->setStateInformation(blob.getData(), (int)blob.getSize());
    expectEveryParameterSet(*target);
    EXPECT_EQ(target->getProgramName(0), name);

    // get, set, get gives the same bytes.
    EXPECT_EQ(stateOf(*target), blob);
    target->setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_EQ(stateOf(*target), blob);
}

TEST_F(ProcessorTest, EmptyNameWritesAnEmptyElement)
{
    auto p = makeProcessor();
    p->changeProgramName(0, {});
    const auto blob = stateOf(*p);
    // Either empty-element form is accepted, because both read back as the empty name.
    EXPECT_TRUE(xmlTextOf(blob).endsWith("<PresetName></PresetName></Quillmere>") ||
                xmlTextOf(blob).endsWith("<PresetName/></Quillmere>"))
        << xmlTextOf(blob);

    auto q = makeProcessor();
    q->setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_EQ(q->getProgramName(0), "");
}

TEST_F(ProcessorTest, TagsAreMatchedIgnoringCaseAndWrittenBackCanonically)
{
    auto p = makeProcessor();
    // The root, PARAM and PresetName tags in odd case must still be found on restore.
    const auto blob =
        makeBlob("<quillMERE><param id=\"Wet\" value=\"0.5\"/><presetname>Lower</presetname></quillMERE>");
    p->setStateInformation(blob.getData(), (int)blob.getSize());

    EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 0.5f);
    EXPECT_EQ(p->getProgramName(0), "Lower");

    const auto text = xmlTextOf(stateOf(*p));
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quillmere>")) << text;
    EXPECT_TRUE(text.contains("<PARAM id=\"Wet\" value=\"0.5\"/>")) << text;
    EXPECT_TRUE(text.endsWith("<PresetName>Lower</PresetName></Quillmere>")) << text;
    // indexOf equals lastIndexOf only when the tag occurs once, so the element read in lower case
    // is not also carried over into the output.
    EXPECT_EQ(text.indexOf("<PresetName>"), text.lastIndexOf("<PresetName>"))
        << "one PresetName element only";
}

TEST_F(ProcessorTest, PartialStateChangesOnlyItsParametersAndStillClears)
{
    auto p = makeProcessor();
    startTail(*p);
    setParameter(*p, modulateIndex, 0.3f);

    // The blob names Decay alone. Modulate and Wet must keep their values, yet the tail must still
    // be cleared.
    const auto blob = makeBlob(stateText({{decayIndex, 0.25f}}, "Partial"));
    p->setStateInformation(blob.getData(), (int)blob.getSize());

    EXPECT_FLOAT_EQ(p->getParameterValue(decayIndex), 0.25f);
    EXPECT_FLOAT_EQ(p->getParameterValue(modulateIndex), 0.3f);
    EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 1.0f);
    EXPECT_EQ(p->getProgramName(0), "Partial");
    EXPECT_FALSE(tailRings(*p));

    // Parameters the data lacked follow the restored ones in the written state.
    const auto text = xmlTextOf(stateOf(*p));
    EXPECT_TRUE(text.startsWith(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quillmere><PARAM id=\"Decay\" value=\"0.25\"/>"))
        << text;
}

TEST_F(ProcessorTest, ForeignRootChangesNoParameterButTakesTheNameAndClears)
{
    auto p = makeProcessor();
    startTail(*p);
    // Under a root tag other than the plug-in's own, the PARAM values are ignored, but the
    // PresetName is taken and the engines are cleared.
    const auto blob = makeBlob(stateText({{wetIndex, 0.1f}, {decayIndex, 0.1f}}, "Other", "SomethingElse"));
    p->setStateInformation(blob.getData(), (int)blob.getSize());

    EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 1.0f);
    EXPECT_FLOAT_EQ(p->getParameterValue(decayIndex), 0.8f);
    EXPECT_EQ(p->getProgramName(0), "Other");
    EXPECT_FALSE(tailRings(*p));
    // The written state goes back to the plug-in's own root tag.
    EXPECT_TRUE(xmlTextOf(stateOf(*p)).contains("<Quillmere>"));
}

TEST_F(ProcessorTest, StateWithoutPresetNameGetsTheEmptyName)
{
    auto p = makeProcessor();
    p->changeProgramName(0, "Before");
    const auto blob = makeBlob("<Quillmere><PARAM id=\"Wet\" value=\"0.5\"/></Quillmere>");
    p->setStateInformation(blob.getData(), (int)blob.getSize());
    // With no PresetName element the name becomes empty; "Before" is not kept.
    EXPECT_EQ(p->getProgramName(0), "");
    EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 0.5f);
}

// A value is read as the framework reads it: after optional white space and sign, "inf" or a decimal
// number, whatever follows; a number beyond the double range is infinite. The range then limits it to
// 0..1, infinity at 1; NaN, which no range places, counts as 0. The saved state writes each as a plain
// number. Each row's value is what the framework's restore gives.
TEST_F(ProcessorTest, ParameterValuesAreReadAsTheFrameworkReadsThem)
{
    const struct
    {
        const char* text;
        float expected;
    } cases[] = {
        {"nan", 0.0f},           {"-nan", 0.0f},           {"NaN", 0.0f},
        {"inf", 1.0f},           {"+inf", 1.0f},           {"INFINITY", 1.0f},
        {"Infx", 1.0f},          {"-inf", 0.0f},           {"in", 0.0f},
        {"1e400", 1.0f},         {"1e309", 1.0f},          {"1e99999999999", 1.0f},
        {"0.0000001e400", 1.0f}, {"-1e400", 0.0f},         {"-1e99999999999", 0.0f},
        {"1e-400", 0.0f},        {"1e-99999999999", 0.0f}, {"99999999999999999999", 1.0f},
        {"0.1e-400", 0.0f},      {"-0.001e400", 0.0f},     {"100e-2", 1.0f},
        {"-7", 0.0f},           {"7", 1.0f},             {"0.25", 0.25f},         {" \t0.75", 0.75f},
        {"+0.5", 0.5f},         {".5", 0.5f},            {"0.5abc", 0.5f},        {"25e-2", 0.25f},
        {"2.5E-1xyz", 0.25f},   {"0.5e", 0.5f},          {"0x1p-1", 0.0f},        {"", 0.0f},
        {"abc", 0.0f},          {"-", 0.0f},             {"e5", 0.0f},
    };

    for (const auto& c : cases)
    {
        auto p = makeProcessor();
        // Setting 0.6 first means a row expecting 0 shows that the restore really overwrote the
        // value.
        setParameter(*p, stagesIndex, 0.6f);
        const auto blob = makeBlob(juce::String("<Quillmere><PARAM id=\"Stages\" value=\"") + c.text +
                                   "\"/><PresetName>x</PresetName></Quillmere>");
        p->setStateInformation(blob.getData(), (int)blob.getSize());
        // Compared exactly, because each expected value is 0, 1 or a fraction that a float holds
        // exactly.
        EXPECT_EQ(p->getParameterValue(stagesIndex), c.expected) << c.text;

        const auto text = xmlTextOf(stateOf(*p));
        const auto written = text.fromFirstOccurrenceOf("<PARAM id=\"Stages\" value=\"", false, false)
                                 .upToFirstOccurrenceOf("\"", false, false);
        // Whatever came in, the saved value holds only digits and a point: no nan, inf, sign or
        // exponent.
        EXPECT_TRUE(written.containsOnly("0123456789.")) << c.text << " written as " << written;
        EXPECT_EQ(written.getFloatValue(), c.expected) << c.text;
    }

    // A PARAM without a value sets its parameter to 0, the default.
    auto p = makeProcessor();
    setParameter(*p, wetIndex, 0.6f);
    const auto blob = makeBlob("<Quillmere><PARAM id=\"Wet\"/></Quillmere>");
    p->setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_EQ(p->getParameterValue(wetIndex), 0.0f);
}

// Whatever arrives, the plug-in keeps working: unreadable data changes nothing at all (not the name, not
// the values, and the tail rings on), and the state it writes afterwards is still well formed.
TEST_F(ProcessorTest, BadStateDataChangesNothing)
{
    auto p = makeProcessor();
    startTail(*p);
    p->changeProgramName(0, "Kept");
    const auto before = stateOf(*p);

    std::vector<juce::MemoryBlock> bad;
    // A fixed seed gives the same random blocks on every run.
    juce::Random random(42);
    for (int size : {0, 1, 4, 8, 9, 100, 5000})
    {
        juce::MemoryBlock block((size_t)size);
        random.fillBitsRandomly(block.getData(), block.getSize());
        bad.push_back(block);
    }

    const auto valid = makeBlob(stateText({{wetIndex, 0.2f}}, "Valid"));
    // Prefixes of a valid blob up to 20 bytes: some are shorter than the header, and the rest are
    // cut early in the text.
    for (size_t length : {size_t(0), size_t(3), size_t(8), size_t(9), size_t(20)})
        bad.emplace_back(valid.getData(), length);

    // Copies the valid blob and overwrites bytes 4 to 7, the length field, with n.
    auto withLength = [&](std::uint32_t n)
    {
        auto block = valid;
        std::memcpy(static_cast<char*>(block.getData()) + 4, &n, 4);
        return block;
    };
    bad.push_back(withLength(0));
    // A length with its top bit set is refused, as is a zero length.
    bad.push_back(withLength(0x80000000u));
    bad.push_back(withLength(0xffffffffu));
    bad.push_back(makeBlob(""));
    bad.push_back(makeBlob("   "));
    bad.push_back(makeBlob("<Quillmere><PARAM id=\"Wet\""));
    bad.push_back(makeBlob("not xml at all"));
    // Not UTF-8: lead bytes without their continuation, right before the end and inside the text.
    for (const char* text :
         {"<Quillmere><PARAM id=\"Wet\" value=\"0.5\"/>\xf0", "<Quillmere>\xe2\x28</Quillmere>",
          "<Quillmere><PresetName>\xc3</PresetName></Quillmere>", "<Quillmere>\xff</Quillmere>"})
        bad.push_back(StateEnvelope::wrap(text, std::strlen(text)));
    {
        auto wrongMagic = valid;
        // Changing the first magic byte means the envelope no longer matches.
        static_cast<char*>(wrongMagic.getData())[0] = 'X';
        bad.push_back(wrongMagic);
    }

    for (size_t i = 0; i < bad.size(); ++i)
    {
        p->setStateInformation(bad[i].getData(), (int)bad[i].getSize());
        // Compared with the state saved before, so neither the name, nor any value, nor the layout
        // may change.
        EXPECT_EQ(stateOf(*p), before) << "case " << i;
    }
    // The tail still rings after every bad blob, so none of them reached the clearing of the
    // engines.
    EXPECT_TRUE(tailRings(*p));
    p->setStateInformation(nullptr, 0);
    EXPECT_EQ(stateOf(*p), before);
}

// The parser reads what it can of a cut-off text; whatever it makes of it, the plug-in keeps working.
TEST_F(ProcessorTest, EveryTruncationOfAValidBlobIsSurvived)
{
    auto p = makeProcessor();
    p->prepareToPlay(48000.0, 256);
    const auto valid =
        makeBlob(stateText({{wetIndex, 0.2f}, {dryIndex, 0.5f}, {stereoIndex, 1.0f}}, "Valid"));
    // Every prefix from 0 bytes up to the whole blob. The last, full-length pass restores
    // everything, which the checks after the loop confirm.
    for (size_t length = 0; length <= valid.getSize(); ++length)
    {
        p->setStateInformation(valid.getData(), (int)length);
        for (int i = 0; i < numParameters; ++i)
        {
            const auto v = p->getParameterValue(i);
            ASSERT_TRUE(v >= 0.0f && v <= 1.0f);
        }
        auto buffer = makeNoise(2, 256, (int)length);
        // Audio goes through after every restore, so the restored state is exercised and not only
        // parsed.
        processInBlocks(*p, buffer, 256);
    }
    EXPECT_EQ(p->getProgramName(0), "Valid");
    EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 0.2f);
}

TEST_F(ProcessorTest, LengthFieldLargerThanTheDataUsesWhatIsThere)
{
    auto p = makeProcessor();
    auto blob = makeBlob(stateText({{wetIndex, 0.2f}}, "Long"));
    const std::uint32_t n = 1000000;
    // A length of one million, far past the data: the restore reads only what is there, and the
    // whole text is still found.
    std::memcpy(static_cast<char*>(blob.getData()) + 4, &n, 4);
    p->setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 0.2f);
    EXPECT_EQ(p->getProgramName(0), "Long");
}

TEST_F(ProcessorTest, HugeAndOddXmlIsSurvived)
{
    auto p = makeProcessor();

    juce::String huge = "<Quillmere>";
    juce::String filler;
    // 2000 Junk elements of about 120 bytes each, repeated 10 times, make some 2.4 million bytes
    // ahead of the real content.
    for (int i = 0; i < 2000; ++i)
        filler << "<Junk a=\"" << i << "\">" << juce::String::repeatedString("x", 100) << "</Junk>";
    for (int i = 0; i < 10; ++i)
        huge << filler;
    // A PARAM with an unknown ID and one without any id are both skipped. The bold child inside
    // PresetName adds its text, which gives "Hugebold".
    huge << "<PARAM id=\"Wet\" value=\"0.3\"/><PARAM id=\"Nope\" value=\"0.9\"/><PARAM value=\"1\"/>"
         << "<PresetName>Huge<b>bold</b></PresetName></Quillmere>";

    const auto blob = makeBlob(huge);
    p->setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 0.3f);
    EXPECT_EQ(p->getProgramName(0), "Hugebold");

    // An empty root leaves every parameter as it was but sets the empty name, as a missing
    // PresetName does.
    const auto empty = makeBlob("<Quillmere/>");
    p->setStateInformation(empty.getData(), (int)empty.getSize());
    EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 0.3f);
    EXPECT_EQ(p->getProgramName(0), "");

    // Audio must still flow after these unusual restores.
    p->prepareToPlay(48000.0, 512);
    auto buffer = makeNoise(2, 2048);
    processInBlocks(*p, buffer, 512);
    EXPECT_FALSE(isSilent(buffer));
}

// Documents that would run the XML parser out of stack or memory are refused before it sees them.
TEST_F(ProcessorTest, HostileXmlIsRefused)
{
    auto p = makeProcessor();
    p->changeProgramName(0, "Kept");
    const auto before = stateOf(*p);

    // 200000 nested a elements whose attribute holds "/>", so the depth cannot be judged by
    // looking for self-closing marks alone.
    const auto deep = "<Quillmere>" + juce::String::repeatedString("<a x=\"/>\">", 200000) + "</Quillmere>";

    // Five levels of entities, each ten times the one before, expand a few hundred bytes into a
    // preset name of a million characters.
    const juce::String laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE Quillmere [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
        "<Quillmere><PresetName>&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;</PresetName></Quillmere>";
    // An entity that refers to itself. The lower-case doctype must be refused as well.
    const juce::String selfReference = "<!doctype Quillmere [<!ENTITY s \"&s;\">]><Quillmere><PresetName>&s;"
                                       "</PresetName></Quillmere>";

    for (const auto& text : {deep, laughs, selfReference})
    {
        const auto blob = makeBlob(text);
        p->setStateInformation(blob.getData(), (int)blob.getSize());
        // Only the first 60 characters are printed, which keeps failure messages short.
        EXPECT_EQ(stateOf(*p), before) << text.substring(0, 60);
    }

    // Comments, CDATA and markup characters allowed inside attributes are no reason to refuse.
    const auto fine =
        makeBlob("<!-- <a><a><a> --><Quillmere note=\"b/>\"><![CDATA[<c><c>]]><PARAM id=\"Wet\" "
                 "value=\"0.5\"/><PresetName>Fine</PresetName></Quillmere>");
    // A comment, CDATA and "/>" inside an attribute look like nesting but are legal, so this blob
    // must be restored.
    p->setStateInformation(fine.getData(), (int)fine.getSize());
    EXPECT_EQ(p->getProgramName(0), "Fine");
    EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 0.5f);
}

TEST_F(ProcessorTest, RandomBytesAfterAValidHeaderNeverCrash)
{
    auto p = makeProcessor();
    juce::Random random(7);
    for (int round = 0; round < 200; ++round)
    {
        auto text = stateText({{wetIndex, 0.5f}, {stagesIndex, 0.7f}}, "R");
        auto blob = makeBlob(text);
        auto* bytes = static_cast<char*>(blob.getData());
        for (int k = 0; k < 5; ++k)
            bytes[8 + random.nextInt((int)text.getNumBytesAsUTF8())] = (char)random.nextInt(256);
        p->setStateInformation(blob.getData(), (int)blob.getSize());
        for (int i = 0; i < numParameters; ++i)
        {
            const auto v = p->getParameterValue(i);
            // Whatever the corrupted text yields, every parameter value must stay within 0 to 1.
            ASSERT_TRUE(v >= 0.0f && v <= 1.0f);
        }
    }
}
