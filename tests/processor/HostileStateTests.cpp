// State and preset text that once hung the host, read out of bounds, lost a parameter or grew every
// later save. Whatever the text, a restore returns, the seventeen parameters stay in range, and the
// state written afterwards holds the seventeen PARAM elements and one PresetName, nothing more.
#include "TestSupport.h"

#include "processor/StateXml.h"

#include <set>

namespace
{
// The state a processor with these values and this name writes: the size a clean state has.
juce::MemoryBlock cleanStateLike(TolvarReverbAudioProcessor& p)
{
    auto twin = makeProcessor();
    for (int i = 0; i < numParameters; ++i)
        setParameter(*twin, i, p.getParameterValue(i));
    twin->changeProgramName(0, p.getProgramName(0));
    return stateOf(*twin);
}

// The saved state holds one PARAM per parameter with only its id and value, then one PresetName; it is
// exactly as long as the state of a fresh processor with the same values and name; it restores to itself.
void expectCleanState(TolvarReverbAudioProcessor& p, const juce::String& context)
{
    const auto blob = stateOf(p);
    EXPECT_EQ(blob.getSize(), cleanStateLike(p).getSize()) << context;

    const auto xml = juce::parseXML(xmlTextOf(blob)); // our own output: safe to give the framework
    ASSERT_NE(xml, nullptr) << context;
    ASSERT_EQ(xml->getNumChildElements(), numParameters + 1) << context;
    std::set<juce::String> ids;
    for (int i = 0; i < numParameters; ++i)
    {
        const auto* param = xml->getChildElement(i);
        EXPECT_EQ(param->getTagName(), "PARAM") << context;
        EXPECT_EQ(param->getNumAttributes(), 2) << context;
        ids.insert(param->getStringAttribute("id"));
    }
    EXPECT_EQ(ids.size(), (size_t)numParameters) << context;
    EXPECT_EQ(xml->getChildElement(numParameters)->getTagName(), "PresetName") << context;

    auto again = makeProcessor();
    again->setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_EQ(stateOf(*again), blob) << context;
}

// Sets every parameter to 0.01 * (index + 1) and the name to "Kept".
void setDistinctState(TolvarReverbAudioProcessor& p)
{
    setEveryParameter(p);
    p.changeProgramName(0, "Kept");
}

// Restores text as a host's saved state, or as a preset file loaded from the Presets folder.
void restoreText(TolvarReverbAudioProcessor& p, const TemporaryHome& home, const juce::String& text,
                 bool asPreset)
{
    if (asPreset)
    {
        home.writePreset("Restored", text);
        p.loadPreset("Restored");
    }
    else
    {
        const auto blob = makeBlob(text);
        p.setStateInformation(blob.getData(), (int)blob.getSize());
    }
}
} // namespace

// Unreadable text changes nothing, through a host's restore and through a preset file alike.
TEST_F(ProcessorTest, MalformedTextChangesNothing)
{
    const char* const texts[] = {
        "<e>&#x",                                       // ends inside a character reference
        "<e>&#x41",                                     //
        "<Quillmere><PresetName>&#x41</PresetName></Quillmere>",
        "<Quillmere a=\"&#x",                           //
        "<Quillmere><PARAM id=\"Wet\" value=\"0.5\" id=\"Dry\"/></Quillmere>", // duplicate attribute
        "<Quillmere><PARAM id=\"Diffuse\" value=\"0.3\" id=\"X\"/></Quillmere>",
        "<Quillmere><PresetName>&nope;</PresetName></Quillmere>", // undeclared entity
        "<Quillmere><PresetName>&#0;</PresetName></Quillmere>",   // no such character
        "<Quillmere><PARAM id=\"Wet\" value=\"0.5\"></Quillmere>", // unclosed element
        "<Quillmere><PARAM id=Wet value=0.5/></Quillmere>",         // unquoted attributes
        "<Quillmere><PresetName>a & b</PresetName></Quillmere>",   // bare ampersand
        "<Quillmere></quillmere>",                                  // end tag of another name
        "<Quillmere note=\"<b>\"><PARAM id=\"Wet\" value=\"0.5\"/></Quillmere>", // '<' in an attribute
        "<Quillmere><PresetName>&nbsp;</PresetName></Quillmere>",       // an HTML entity
        "<Quillmere><PresetName>\x01</PresetName></Quillmere>",         // a control character
        "\xef\xbb\xbf<Quillmere><PARAM id=\"Wet\" value=\"0.5\"/></Quillmere>", // the framework finds no element
        "<Quillmere><!DOCTYPE x></Quillmere>",
    };

    for (const char* text : texts)
    {
        auto p = makeProcessor();
        setDistinctState(*p);
        const auto before = stateOf(*p);

        const auto blob = makeBlob(juce::String::fromUTF8(text));
        p->setStateInformation(blob.getData(), (int)blob.getSize());
        EXPECT_EQ(stateOf(*p), before) << text;

        home.writePreset("Hostile", juce::String::fromUTF8(text));
        p->loadPreset("Hostile");
        EXPECT_EQ(stateOf(*p), before) << text;
    }
}

// A document type is read as the framework reads it, unless it declares entities or attribute lists,
// or the text refers to an entity that nothing read declares.
TEST_F(ProcessorTest, DocumentTypesAreReadUnlessTheyDeclareWhatTheFrameworkWouldNot)
{
    const juce::String root = "<Quillmere><PARAM id=\"Wet\" value=\"0.5\"/><PresetName>D</PresetName></Quillmere>";
    const struct
    {
        juce::String text;
        bool read;
    } cases[] = {
        {"<!DOCTYPE Quillmere>" + root, true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE Quillmere>\n" + root, true},
        {"<!DOCTYPE Quillmere SYSTEM \"quillmere.dtd\">" + root, true},
        {"<!DOCTYPE Quillmere PUBLIC \"-//Orrindale//Quillmere//EN\" \"q.dtd\">" + root, true},
        {"<!DOCTYPE Quillmere []>" + root, true},
        {"<!DOCTYPE Quillmere [<!ELEMENT Quillmere ANY><!-- note --><?pi x?>]>" + root, true},
        {"<!DOCTYPE Other>" + root, true},
        {"<!DOCTYPE Quillmere [%p;]>" + root, true}, // a reference that declares nothing
        // Declarations the framework would read otherwise, or not at all.
        {"<!DOCTYPE Quillmere [<!ENTITY a \"b\">]>" + root, false},
        {"<!DOCTYPE Quillmere [<!ENTITY % p \"b\">]>" + root, false},
        {"<!DOCTYPE Quillmere [<!ENTITY e SYSTEM \"/etc/passwd\">]>" + root, false},
        {"<!DOCTYPE Quillmere [<!NOTATION n SYSTEM \"n\"><!ENTITY u SYSTEM \"x\" NDATA n>]>" + root, false},
        {"<!DOCTYPE Quillmere [<!ATTLIST PARAM value CDATA \"1\">]>" + root, false},
        {"<!DOCTYPE Quillmere [%p;<!ENTITY a \"b\">]>" + root.replace(">D<", ">&a;<"), false},
        {"<!DOCTYPE Quillmere SYSTEM \"q.dtd\">" + root.replace(">D<", ">&d;<"), false},
        {"<!DOCTYPE Quillmere>" + root.replace(">D<", ">&d;<"), false},
        {"<Quillmere><!DOCTYPE x></Quillmere>", false},
    };

    for (const auto& c : cases)
    {
        for (const bool asPreset : {false, true})
        {
            auto p = makeProcessor();
            setDistinctState(*p);
            const auto before = stateOf(*p);
            restoreText(*p, home, c.text, asPreset);

            if (c.read)
            {
                EXPECT_EQ(p->getProgramName(0), "D") << c.text;
                EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 0.5f) << c.text;
                expectCleanState(*p, c.text);
            }
            else
                EXPECT_EQ(stateOf(*p), before) << c.text;
        }
    }
}

// A processing instruction followed by text inside an element once made the framework's parser loop
// for ever. It is well-formed: the instruction is skipped and ends a run of text.
TEST_F(ProcessorTest, ProcessingInstructionsInsideElementsAreSkipped)
{
    const struct
    {
        const char* text;
        const char* name;
    } cases[] = {
        {"<Quillmere><?x?>b</Quillmere>", ""},
        {"<Quillmere><?x?>b<PARAM id=\"Wet\" value=\"0.5\"/><?y z?>c</Quillmere>", ""},
        {"<Quillmere><PresetName>a<?x?>b</PresetName></Quillmere>", "ab"},
        {"<Quillmere><PresetName> <?x?> b</PresetName></Quillmere>", " b"},
        {"<?x?><Quillmere><PresetName><?x?>Name<?x?></PresetName><?x?></Quillmere><?x?>", "Name"},
    };

    for (const auto& c : cases)
    {
        for (const bool asPreset : {false, true})
        {
            auto p = makeProcessor();
            setDistinctState(*p);
            restoreText(*p, home, c.text, asPreset);
            EXPECT_EQ(p->getProgramName(0), juce::String::fromUTF8(c.name)) << c.text;
            EXPECT_FLOAT_EQ(p->getParameterValue(dryIndex), 0.01f) << c.text;
            expectCleanState(*p, c.text);
        }
    }
}

// A parameter can never drop out of the saved state: after a restore of any readable text that names
// it (once, twice, or beside junk), automating it changes what the next save and load give.
TEST_F(ProcessorTest, NoRestoreLosesAParameter)
{
    const char* const texts[] = {
        "<Quillmere><PARAM id=\"Diffuse\" value=\"0.3\"/></Quillmere>",
        "<Quillmere><PARAM id=\"Diffuse\" value=\"0.3\"/><PARAM id=\"Diffuse\" value=\"0.3\"/></Quillmere>",
        "<Quillmere><Junk id=\"Diffuse\" value=\"0.9\"/><PARAM id=\"Diffuse\" value=\"0.3\" x=\"1\"/></Quillmere>",
        "<Quillmere><PARAM id=\"Diffuse\" value=\"0.3\"><PARAM id=\"Diffuse\"/></PARAM></Quillmere>",
        "<Quillmere><PARAM id=\"diffuse\" value=\"0.9\"/><param id=\"Diffuse\" value=\"0.3\"/></Quillmere>",
        "<Quillmere><PARAM ID=\"Diffuse\" value=\"0.9\"/><PARAM id=\"Diffuse\" VALUE=\"0.9\" value=\"0.3\"/>"
        "</Quillmere>",
    };

    for (const char* text : texts)
    {
        auto p = makeProcessor();
        const auto blob = makeBlob(text);
        p->setStateInformation(blob.getData(), (int)blob.getSize());
        EXPECT_FLOAT_EQ(p->getParameterValue(diffuseIndex), 0.3f) << text;

        setParameter(*p, diffuseIndex, 0.77f);
        const auto saved = stateOf(*p);
        auto q = makeProcessor();
        q->setStateInformation(saved.getData(), (int)saved.getSize());
        EXPECT_FLOAT_EQ(q->getParameterValue(diffuseIndex), 0.77f) << text;
        expectCleanState(*p, text);
    }
}

// Each PARAM of a parameter sets it in turn, as the parameter tree's own restore does: the last one
// gives the value; the saved state lists the parameter once, where it first stood.
TEST_F(ProcessorTest, RepeatedParamTakesTheLastValueAndTheFirstPlace)
{
    auto p = makeProcessor();
    const auto blob = makeBlob("<Quillmere><PARAM id=\"Wet\" value=\"0.25\"/><PARAM id=\"Dry\" value=\"0.5\"/>"
                               "<PARAM id=\"Wet\" value=\"0.75\"/><PresetName>R</PresetName></Quillmere>");
    p->setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_EQ(p->getParameterValue(wetIndex), 0.75f);
    EXPECT_EQ(p->getParameterValue(dryIndex), 0.5f);
    EXPECT_TRUE(xmlTextOf(stateOf(*p))
                    .startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quillmere><PARAM id=\"Wet\" "
                                "value=\"0.75\"/><PARAM id=\"Dry\" value=\"0.5\"/><PARAM id=\"Decay\""))
        << xmlTextOf(stateOf(*p));
}

// The first PresetName gives the name; no PresetName reaches the parameter tree, so later saves keep it.
TEST_F(ProcessorTest, EveryPresetNameIsRemovedAfterTheFirstGivesTheName)
{
    auto p = makeProcessor();
    const auto blob = makeBlob("<Quillmere><PresetName>First</PresetName><PARAM id=\"Wet\" value=\"0.5\"/>"
                               "<presetname>Second</presetname><PresetName/></Quillmere>");
    p->setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_EQ(p->getProgramName(0), "First");

    const auto text = xmlTextOf(stateOf(*p));
    EXPECT_EQ(text.indexOfIgnoreCase("<PresetName"), text.lastIndexOfIgnoreCase("<PresetName")) << text;
    EXPECT_TRUE(text.endsWith("<PresetName>First</PresetName></Quillmere>")) << text;

    const auto saved = stateOf(*p);
    auto q = makeProcessor();
    q->setStateInformation(saved.getData(), (int)saved.getSize());
    EXPECT_EQ(q->getProgramName(0), "First");
    expectCleanState(*p, text);
}

// Junk (attributes by the thousand, foreign elements, root attributes) never enters the parameter tree,
// so the next save is as small as a clean one.
TEST_F(ProcessorTest, JunkNeverGrowsTheSavedState)
{
    juce::String attributes;
    for (int i = 0; i < 40000; ++i)
        attributes << " a" << i << "=\"" << i << "\"";

    juce::String junk;
    for (int i = 0; i < 1000; ++i)
        junk << "<Junk n=\"" << i << "\"><PARAM id=\"Wet\" value=\"1\"/>text</Junk>";

    const juce::String texts[] = {
        "<Quillmere><PARAM id=\"Wet\" value=\"0.5\"" + attributes + "/><PresetName>J</PresetName></Quillmere>",
        "<Quillmere" + attributes + "><PARAM id=\"Wet\" value=\"0.5\"/>" + junk + "<PresetName>J</PresetName>" +
            "</Quillmere>",
        "<Quillmere><PARAM id=\"Wet\" value=\"0.5\"/><PARAM id=\"Unknown\" value=\"0.5\"/><PARAM value=\"1\"/>"
        "<PresetName>J</PresetName></Quillmere>",
    };

    for (const auto& text : texts)
    {
        auto p = makeProcessor();
        home.writePreset("Junk", text);
        for (int round = 0; round < 2; ++round)
        {
            if (round == 0)
            {
                const auto blob = makeBlob(text);
                p->setStateInformation(blob.getData(), (int)blob.getSize());
            }
            else
            {
                p->loadPreset("Junk");
            }
            EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 0.5f);
            EXPECT_EQ(p->getProgramName(0), "J");
            EXPECT_EQ(stateOf(*p).getSize(), cleanStateLike(*p).getSize()) << text.substring(0, 60);
            expectCleanState(*p, text.substring(0, 60));
        }
    }
}

// Parameters that a state lacks keep their values and are appended in the parameter tree's own order:
// ascending character codes of their IDs.
TEST_F(ProcessorTest, MissingParametersAreAppendedInTheOrderOfTheirIds)
{
    auto p = makeProcessor();
    setParameter(*p, dryIndex, 0.25f);
    setParameter(*p, stereoIndex, 1.0f);
    const auto blob = makeBlob("<Quillmere><PARAM id=\"Wet\" value=\"0.5\"/><PresetName>W</PresetName></Quillmere>");
    p->setStateInformation(blob.getData(), (int)blob.getSize());

    EXPECT_EQ(xmlTextOf(stateOf(*p)),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quillmere>"
              "<PARAM id=\"Wet\" value=\"0.5\"/>"
              "<PARAM id=\"Decay\" value=\"0.0\"/><PARAM id=\"Diffuse\" value=\"0.0\"/>"
              "<PARAM id=\"Dry\" value=\"0.25\"/><PARAM id=\"EarlySize\" value=\"0.0\"/>"
              "<PARAM id=\"Freeze\" value=\"0.0\"/><PARAM id=\"HighCut\" value=\"0.0\"/>"
              "<PARAM id=\"Highs\" value=\"0.0\"/><PARAM id=\"LateSize\" value=\"0.0\"/>"
              "<PARAM id=\"LowCut\" value=\"0.0\"/><PARAM id=\"Lows\" value=\"0.0\"/>"
              "<PARAM id=\"ModRate\" value=\"0.0\"/><PARAM id=\"Modulate\" value=\"0.0\"/>"
              "<PARAM id=\"Saturate\" value=\"0.0\"/><PARAM id=\"Shimmer\" value=\"0.0\"/>"
              "<PARAM id=\"Stages\" value=\"0.0\"/><PARAM id=\"Stereo\" value=\"1.0\"/>"
              "<PresetName>W</PresetName></Quillmere>");
}

// The name is all text inside the first PresetName, as the framework's parser and getAllSubText give it:
// runs of only white space dropped, comments not splitting a run, CDATA kept whole, nested elements'
// text included, line ends read as "\n".
TEST_F(ProcessorTest, PresetNameTextIsReadAsTheFrameworkReadsIt)
{
    const char* const contents[] = {
        "Plain",
        "  Padded  ",
        "   ",
        "\n\t",
        " <b> </b> ",
        "A<!-- c -->B",
        " <!-- c --> A",
        "<![CDATA[ ]]>",
        "x<![CDATA[<y>&]]>z",
        "Huge<b>bold</b> <i> </i>end",
        "a\r\nb\rc",
        "&amp;&lt;&gt;&quot;&apos;&#233;&#x1F600;",
        "&#32;&#32;",
        "\xc3\xa9t\xc3\xa9",
        "<PresetName>Inner</PresetName>Outer",
        "",
    };

    for (const char* content : contents)
    {
        const auto text = juce::String::fromUTF8("<Quillmere><PresetName>") + juce::String::fromUTF8(content) +
                          "</PresetName><PresetName>Second</PresetName></Quillmere>";

        const auto framework = juce::parseXML(text);
        ASSERT_NE(framework, nullptr) << content;
        const auto expected = framework->getChildByName("PresetName")->getAllSubText();

        auto p = makeProcessor();
        const auto blob = makeBlob(text);
        p->setStateInformation(blob.getData(), (int)blob.getSize());
        EXPECT_EQ(p->getProgramName(0), expected) << content;
    }
}

// Elements nested deeper than a state needs are refused, however they are closed.
TEST_F(ProcessorTest, DeepNestingIsRefused)
{
    auto nested = [](int depth)
    {
        return "<Quillmere><PresetName>Deep</PresetName>" + juce::String::repeatedString("<a>", depth - 1) +
               juce::String::repeatedString("</a>", depth - 1) + "</Quillmere>";
    };

    auto p = makeProcessor();
    const auto fits = makeBlob(nested(maximumStateDepth));
    p->setStateInformation(fits.getData(), (int)fits.getSize());
    EXPECT_EQ(p->getProgramName(0), "Deep");

    p->changeProgramName(0, "Kept");
    for (int depth : {maximumStateDepth + 1, 100000})
    {
        const auto blob = makeBlob(nested(depth));
        p->setStateInformation(blob.getData(), (int)blob.getSize());
        EXPECT_EQ(p->getProgramName(0), "Kept") << depth;
    }
}

// What the framework's parser accepted around the root stays accepted: white space before the XML
// declaration, comments and processing instructions around the root, anything after its end tag, any
// declared encoding (the text is UTF-8 all the same).
TEST_F(ProcessorTest, TextAroundTheRootIsAcceptedAsBefore)
{
    const char* const texts[] = {
        "\n  <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillmere><PresetName>Ok</PresetName></Quillmere>",
        "<!-- c --><?pi?><Quillmere><PresetName>Ok</PresetName></Quillmere><!-- c -->\n",
        "<Quillmere><PresetName>Ok</PresetName></Quillmere>trailing <junk & that is not XML",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Quillmere><PresetName>Ok</PresetName></Quillmere>",
    };

    for (const char* text : texts)
    {
        auto p = makeProcessor();
        const auto blob = makeBlob(juce::String::fromUTF8(text));
        p->setStateInformation(blob.getData(), (int)blob.getSize());
        EXPECT_EQ(p->getProgramName(0), "Ok") << text;
    }
}
