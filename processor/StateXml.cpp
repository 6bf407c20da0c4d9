#include "processor/StateXml.h"

#include "processor/Parameters.h"
#include "processor/PresetName.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
// A PARAM value as the framework's number reading takes it (leading white space and a sign, then a
// decimal number; whatever follows is ignored; no number at all is 0), except that a value that is
// not a finite number (NaN, infinity, an exponent beyond the double range) is 0. Clamped to 0..1.
double parseParameterValue(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();

    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    // The longest prefix that is a decimal number: digits, a point and digits, an exponent.
    std::string number;
    auto isDigit = [](juce::juce_wchar c) { return c >= '0' && c <= '9'; };
    int mantissaDigits = 0;
    for (; isDigit(*p); ++p, ++mantissaDigits)
        number += (char)*p;
    if (*p == '.')
    {
        number += '.';
        for (++p; isDigit(*p); ++p, ++mantissaDigits)
            number += (char)*p;
    }
    if (mantissaDigits == 0)
        return 0.0;

    if (*p == 'e' || *p == 'E')
    {
        auto q = p + 1;
        std::string exponent = "e";
        if (*q == '-' || *q == '+')
            exponent += (char)q.getAndAdvance();
        if (isDigit(*q))
        {
            for (; isDigit(*q); ++q)
                exponent += (char)*q;
            number += exponent;
        }
    }

    // from_chars, unlike the framework's parser and strtod, neither overflows nor depends on the locale.
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0;

    if (negative)
        value = -value;
    return std::clamp(value, 0.0, 1.0);
}

// Enough of a name to cut it within maximumPresetNameBytes at a character boundary: a longer name is
// never held whole, however long the text.
constexpr std::size_t nameBytesKept = maximumPresetNameBytes + 4;

void appendUpToKeptLength(std::string& text, const char* s, std::size_t numBytes)
{
    const auto room = nameBytesKept - std::min(text.size(), nameBytesKept);
    text.append(s, std::min(numBytes, room));
}

struct Reader
{
    XML_Parser parser = nullptr;
    StateContent content;
    int depth = 0;
    bool refused = false;
    bool rootClosed = false;

    // Inside the first PresetName child of the root.
    bool inName = false;
    std::string run;         // the text run being read inside the name, up to the kept length
    bool runHasText = false; // whether the whole run holds more than white space
    std::string name;        // what the name has kept so far, up to the kept length
    int valueSlot[numParameters];

    Reader() { std::fill(std::begin(valueSlot), std::end(valueSlot), -1); }

    void refuse()
    {
        refused = true;
        XML_StopParser(parser, XML_FALSE);
    }

    // A run of text ends at markup other than a comment; as the framework's parser does by default,
    // a run that is only white space is dropped.
    void endRun()
    {
        if (runHasText)
            appendUpToKeptLength(name, run.data(), run.size());
        run.clear();
        runHasText = false;
    }

    void startElement(const XML_Char* tag, const XML_Char** attributes)
    {
        if (inName)
            endRun();

        if (++depth > maximumStateDepth)
        {
            refuse();
            return;
        }

        if (depth == 1)
        {
            content.rootTag = juce::String::fromUTF8(tag);
            return;
        }

        if (depth != 2)
            return;

        const auto tagName = juce::String::fromUTF8(tag);

        if (tagName.equalsIgnoreCase("PresetName") && !content.hasPresetName)
        {
            content.hasPresetName = true;
            inName = true;
        }
        else if (tagName.equalsIgnoreCase("PARAM"))
        {
            readParam(attributes);
        }
    }

    void readParam(const XML_Char** attributes)
    {
        const XML_Char* id = nullptr;
        const XML_Char* value = nullptr;

        // Name and value pairs; expat has refused the text if a name repeats.
        for (int i = 0; attributes[i] != nullptr; i += 2)
        {
            if (std::strcmp(attributes[i], "id") == 0)
                id = attributes[i + 1];
            else if (std::strcmp(attributes[i], "value") == 0)
                value = attributes[i + 1];
        }

        if (id == nullptr)
            return;

        for (int index = 0; index < numParameters; ++index)
        {
            if (std::strcmp(id, parameterIDs[index]) != 0)
                continue;

            const double v = value != nullptr ? parseParameterValue(juce::String::fromUTF8(value)) : 0.0;
            auto& slot = valueSlot[index];
            if (slot < 0)
            {
                slot = (int)content.values.size();
                content.values.emplace_back(index, v);
            }
            else
            {
                content.values[(size_t)slot].second = v;
            }
            return;
        }
    }

    void endElement()
    {
        if (inName)
        {
            endRun();
            if (depth == 2)
                inName = false;
        }

        if (--depth == 0)
        {
            // The framework reads no further than the root's end; neither do we.
            rootClosed = true;
            XML_StopParser(parser, XML_FALSE);
        }
    }

    void characters(const XML_Char* s, int length)
    {
        // Once the kept length is reached, nothing that follows can change the name.
        if (!inName || name.size() >= nameBytesKept)
            return;
        appendUpToKeptLength(run, s, (size_t)length);
        if (!runHasText)
            runHasText = juce::String::fromUTF8(s, length).containsNonWhitespaceChars();
    }

    void startCData()
    {
        if (inName)
            endRun();
    }

    void endCData()
    {
        // A CDATA section is kept whole, white space or not.
        if (inName)
        {
            appendUpToKeptLength(name, run.data(), run.size());
            run.clear();
            runHasText = false;
        }
    }

    void processingInstruction()
    {
        if (inName)
            endRun();
    }

    static Reader& of(void* userData) { return *static_cast<Reader*>(userData); }
};

void XMLCALL onStartElement(void* r, const XML_Char* tag, const XML_Char** attributes)
{
    Reader::of(r).startElement(tag, attributes);
}
void XMLCALL onEndElement(void* r, const XML_Char*)
{
    Reader::of(r).endElement();
}
void XMLCALL onCharacters(void* r, const XML_Char* s, int length)
{
    Reader::of(r).characters(s, length);
}
void XMLCALL onStartCData(void* r)
{
    Reader::of(r).startCData();
}
void XMLCALL onEndCData(void* r)
{
    Reader::of(r).endCData();
}
void XMLCALL onProcessingInstruction(void* r, const XML_Char*, const XML_Char*)
{
    Reader::of(r).processingInstruction();
}
// A document type declaration brings entities, which can expand without bound: never read one.
void XMLCALL onDoctype(void* r, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    Reader::of(r).refuse();
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

std::optional<StateContent> readStateContent(const char* text, std::size_t numBytes)
{
    if (text == nullptr)
        return std::nullopt;

    // The text ends at a zero byte, as the framework's string does; white space before the XML
    // declaration is allowed, as the framework allows it.
    numBytes = (std::size_t)(std::find(text, text + numBytes, '\0') - text);
    while (numBytes > 0 && isXmlSpace(*text))
    {
        ++text;
        --numBytes;
    }

    if (numBytes == 0 || numBytes > (std::size_t)std::numeric_limits<int>::max())
        return std::nullopt;

    // The framework finds no element behind a byte-order mark; expat would read past it.
    if (numBytes >= 3 && std::memcmp(text, "\xef\xbb\xbf", 3) == 0)
        return std::nullopt;

    Reader reader;
    // The text is UTF-8 whatever its declaration says, as the framework reads it.
    reader.parser = XML_ParserCreate("UTF-8");
    if (reader.parser == nullptr)
        return std::nullopt;

    XML_SetUserData(reader.parser, &reader);
    XML_SetElementHandler(reader.parser, onStartElement, onEndElement);
    XML_SetCharacterDataHandler(reader.parser, onCharacters);
    XML_SetCdataSectionHandler(reader.parser, onStartCData, onEndCData);
    XML_SetProcessingInstructionHandler(reader.parser, onProcessingInstruction);
    XML_SetStartDoctypeDeclHandler(reader.parser, onDoctype);
    XML_SetParamEntityParsing(reader.parser, XML_PARAM_ENTITY_PARSING_NEVER);

    const auto status = XML_Parse(reader.parser, text, (int)numBytes, XML_TRUE);
    const bool aborted = status == XML_STATUS_ERROR && XML_GetErrorCode(reader.parser) == XML_ERROR_ABORTED;
    XML_ParserFree(reader.parser);

    const bool wellFormed = status == XML_STATUS_OK || (aborted && reader.rootClosed && !reader.refused);
    if (!wellFormed || !reader.rootClosed)
        return std::nullopt;

    reader.content.presetName =
        storablePresetName(juce::String::fromUTF8(reader.name.data(), (int)reader.name.size()));
    return std::move(reader.content);
}
