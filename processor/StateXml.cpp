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
#include <string_view>

namespace
{
// A PARAM value as the framework's number reading takes it: leading white space and a sign, then "inf"
// (any case) for infinity or a decimal number, whatever follows; no number at all is 0, and so is "nan".
// A number beyond the double range reads as infinite. The parameter's range then puts the value into
// 0..1, infinity at 1; not a number, which no range can place, stays 0.
double parseParameterValue(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();

    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    const auto isLetter = [](juce::juce_wchar c, char lower)
    { return c == (juce::juce_wchar)lower || c == (juce::juce_wchar)(lower - 'a' + 'A'); };
    if (isLetter(p[0], 'i') && isLetter(p[1], 'n') && isLetter(p[2], 'f'))
        return negative ? 0.0 : 1.0;

    // The longest prefix that is a decimal number: digits, a point and digits, an exponent. Its decimal
    // magnitude m, the number lying in [10^(m-1), 10^m), tells a number too large for a double from one
    // too small.
    constexpr long long magnitudeCap = 1LL << 40; // far beyond any double, far from overflowing
    std::string number;
    auto isDigit = [](juce::juce_wchar c) { return c >= '0' && c <= '9'; };
    int mantissaDigits = 0;
    long long integerDigits = 0; // significant digits before the point
    long long fractionZeros = 0; // zeros after the point before the first significant digit
    for (; isDigit(*p); ++p, ++mantissaDigits)
    {
        if (integerDigits > 0 || *p != '0')
            integerDigits = std::min(integerDigits + 1, magnitudeCap);
        number += (char)*p;
    }
    if (*p == '.')
    {
        number += '.';
        bool significant = integerDigits > 0;
        for (++p; isDigit(*p); ++p, ++mantissaDigits)
        {
            significant = significant || *p != '0';
            if (!significant)
                fractionZeros = std::min(fractionZeros + 1, magnitudeCap);
            number += (char)*p;
        }
    }
    if (mantissaDigits == 0)
        return 0.0;

    long long exponentValue = 0;
    if (*p == 'e' || *p == 'E')
    {
        auto q = p + 1;
        std::string exponent = "e";
        if (*q == '-' || *q == '+')
            exponent += (char)q.getAndAdvance();
        if (isDigit(*q))
        {
            for (; isDigit(*q); ++q)
            {
                exponentValue = std::min(exponentValue * 10 + (*q - '0'), magnitudeCap);
                exponent += (char)*q;
            }
            number += exponent;
            if (exponent[1] == '-')
                exponentValue = -exponentValue;
        }
    }

    // from_chars, unlike the framework's parser and strtod, neither overflows nor depends on the locale.
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Beyond the range: infinite, at one end of 0..1. Below it: as good as 0.
        const auto magnitude = (integerDigits > 0 ? integerDigits : -fractionZeros) + exponentValue;
        return magnitude > 0 && !negative ? 1.0 : 0.0;
    }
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
// A document type declaration is read as the framework reads it, except for what it could declare:
// entities, which can expand without bound, and attribute defaults, which the framework never applies.
// A reference to an entity declared nowhere that is read (an external subset is never read) is refused
// as well.
void XMLCALL onEntityDeclaration(void* r, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*)
{
    Reader::of(r).refuse();
}
void XMLCALL onAttributeListDeclaration(void* r, const XML_Char*, const XML_Char*, const XML_Char*,
                                        const XML_Char*, int)
{
    Reader::of(r).refuse();
}
void XMLCALL onSkippedEntity(void* r, const XML_Char*, int)
{
    Reader::of(r).refuse();
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Earlier versions wrote each character of a name that XML cannot hold (a control character, a
// surrogate, U+FFFE, U+FFFF) as a decimal character reference, which expat refuses and the framework
// reads. The same text with each such reference standing for U+FFFD, as such a name is kept now. Markup
// whose text counts as it stands (comments, CDATA sections, processing instructions) is copied as it is.
std::string withEarlierReferencesReplaced(const char* text, std::size_t numBytes)
{
    static constexpr std::pair<std::string_view, std::string_view> literalMarkup[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    const std::string_view in(text, numBytes);
    std::string out;
    out.reserve(numBytes);

    for (std::size_t i = 0; i < in.size();)
    {
        const auto opensHere = [&](const auto& markup)
        { return in.compare(i, markup.first.size(), markup.first) == 0; };
        const auto literal = std::find_if(std::begin(literalMarkup), std::end(literalMarkup), opensHere);
        if (literal != std::end(literalMarkup))
        {
            const auto end = in.find(literal->second, i + literal->first.size());
            const auto next = end == std::string_view::npos ? in.size() : end + literal->second.size();
            out.append(in.substr(i, next - i));
            i = next;
            continue;
        }

        if (in.compare(i, 2, "&#") == 0)
        {
            auto j = i + 2;
            long value = 0;
            for (; j < in.size() && in[j] >= '0' && in[j] <= '9'; ++j)
                value = std::min(value * 10 + (in[j] - '0'), 0x110000L);
            if (j > i + 2 && j < in.size() && in[j] == ';' && value != 0 &&
                !isXmlCharacter((juce::juce_wchar)value))
            {
                out += "&#xFFFD;";
                i = j + 1;
                continue;
            }
        }
        out += in[i++];
    }
    return out;
}

struct Reading
{
    std::optional<StateContent> content;
    XML_Error error = XML_ERROR_NONE; // why there is no content
};

Reading readWithExpat(const char* text, std::size_t numBytes)
{
    if (numBytes > (std::size_t)std::numeric_limits<int>::max())
        return {std::nullopt, XML_ERROR_NO_MEMORY};

    Reader reader;
    // The text is UTF-8 whatever its declaration says, as the framework reads it.
    reader.parser = XML_ParserCreate("UTF-8");
    if (reader.parser == nullptr)
        return {std::nullopt, XML_ERROR_NO_MEMORY};

    XML_SetUserData(reader.parser, &reader);
    XML_SetElementHandler(reader.parser, onStartElement, onEndElement);
    XML_SetCharacterDataHandler(reader.parser, onCharacters);
    XML_SetCdataSectionHandler(reader.parser, onStartCData, onEndCData);
    XML_SetProcessingInstructionHandler(reader.parser, onProcessingInstruction);
    XML_SetEntityDeclHandler(reader.parser, onEntityDeclaration);
    XML_SetAttlistDeclHandler(reader.parser, onAttributeListDeclaration);
    XML_SetSkippedEntityHandler(reader.parser, onSkippedEntity);
    XML_SetParamEntityParsing(reader.parser, XML_PARAM_ENTITY_PARSING_NEVER);

    const auto status = XML_Parse(reader.parser, text, (int)numBytes, XML_TRUE);
    const auto error = status == XML_STATUS_ERROR ? XML_GetErrorCode(reader.parser) : XML_ERROR_NONE;
    XML_ParserFree(reader.parser);

    const bool wellFormed =
        status == XML_STATUS_OK || (error == XML_ERROR_ABORTED && reader.rootClosed && !reader.refused);
    if (!wellFormed || !reader.rootClosed)
        return {std::nullopt, error};

    reader.content.presetName =
        storablePresetName(juce::String::fromUTF8(reader.name.data(), (int)reader.name.size()));
    return {std::move(reader.content), XML_ERROR_NONE};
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

    if (numBytes == 0)
        return std::nullopt;

    // The framework finds no element behind a byte-order mark; expat would read past it.
    if (numBytes >= 3 && std::memcmp(text, "\xef\xbb\xbf", 3) == 0)
        return std::nullopt;

    auto reading = readWithExpat(text, numBytes);
    if (reading.error == XML_ERROR_BAD_CHAR_REF)
    {
        const auto repaired = withEarlierReferencesReplaced(text, numBytes);
        reading = readWithExpat(repaired.data(), repaired.size());
    }
    return std::move(reading.content);
}
