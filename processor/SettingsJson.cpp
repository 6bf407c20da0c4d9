#include "processor/SettingsJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <string>

namespace
{
using Json = nlohmann::json;

constexpr long long smallestInt = std::numeric_limits<int>::min();
constexpr long long largestInt = std::numeric_limits<int>::max();

// A JSON string as the framework converts it to int (the C library's atoi): white space, a sign, then
// decimal digits up to the first other character; no digits at all is 0.
int widthFromText(const std::string& text)
{
    size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string::npos)
        return 0;

    bool negative = false;
    if (text[i] == '-' || text[i] == '+')
        negative = text[i++] == '-';

    long long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > largestInt + 1)
            return -1;
    }

    const auto value = negative ? -magnitude : magnitude;
    return value >= smallestInt && value <= largestInt ? (int)value : -1;
}

// Reads the top-level "PluginWidth" as the parser walks the text, without building the document, so
// that memory stays small whatever the text holds. The last occurrence of the key counts.
struct PluginWidthReader
{
    int depth = 0;
    bool nextValueIsWidth = false;
    std::optional<int> width;

    bool scalar(int value)
    {
        if (depth == 0)
            return false; // not an object: nothing to read, stop here
        if (depth == 1 && nextValueIsWidth)
            width = value;
        nextValueIsWidth = false;
        return true;
    }

    bool open(bool isObject)
    {
        if (depth == 0 && !isObject)
            return false;
        if (depth == 1 && nextValueIsWidth)
            width = 0; // an array or an object converts to 0
        nextValueIsWidth = false;
        ++depth;
        return true;
    }

    // The framework's conversion of a number to int is a plain cast: defined within the int range only.
    bool integer(long long value)
    {
        return scalar(value >= smallestInt && value <= largestInt ? (int)value : -1);
    }

    bool null() { return scalar(0); }
    bool boolean(bool value) { return scalar(value ? 1 : 0); }
    bool number_integer(Json::number_integer_t value) { return integer(value); }
    bool number_unsigned(Json::number_unsigned_t value)
    {
        return integer(value <= (Json::number_unsigned_t)largestInt ? (long long)value : largestInt + 1);
    }
    bool number_float(Json::number_float_t value, const Json::string_t&)
    {
        // Truncated toward zero: anything above -2^31 - 1 and below 2^31 fits.
        const bool fits = value > (double)smallestInt - 1.0 && value < (double)largestInt + 1.0;
        return scalar(fits ? (int)value : -1);
    }
    bool string(Json::string_t& text) { return scalar(widthFromText(text)); }
    bool binary(Json::binary_t&) { return scalar(0); }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool close()
    {
        --depth;
        return true;
    }

    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& name)
    {
        if (depth == 1)
            nextValueIsWidth = name == "PluginWidth";
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the JSON number at text[0..size), or 0 when none starts there. Sets decimalMagnitude to
// m such that the number's absolute value lies in [10^(m-1), 10^m), or to a very small value for zero.
size_t jsonNumberAt(const char* text, size_t size, long long& decimalMagnitude)
{
    constexpr long long cap = 1LL << 40; // far beyond any double, far from overflowing
    size_t i = 0;
    if (i < size && text[i] == '-')
        ++i;
    if (i >= size || !isDigit(text[i]))
        return 0;

    long long integerDigits = 0; // significant digits before the point
    long long leadingFractionZeros = 0;
    bool nonZero = false;

    if (text[i] == '0')
        ++i;
    else
        for (; i < size && isDigit(text[i]); ++i)
            integerDigits = std::min(integerDigits + 1, cap), nonZero = true;

    if (i < size && text[i] == '.')
    {
        ++i;
        if (i >= size || !isDigit(text[i]))
            return 0;
        for (; i < size && isDigit(text[i]); ++i)
        {
            if (!nonZero && integerDigits == 0 && text[i] == '0')
                leadingFractionZeros = std::min(leadingFractionZeros + 1, cap);
            else
                nonZero = true;
        }
    }

    long long exponent = 0;
    if (i < size && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        bool negative = false;
        if (i < size && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        if (i >= size || !isDigit(text[i]))
            return 0;
        for (; i < size && isDigit(text[i]); ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), cap);
        if (negative)
            exponent = -exponent;
    }

    decimalMagnitude = !nonZero ? -cap : (integerDigits > 0 ? integerDigits : -leadingFractionZeros) + exponent;
    return i;
}

// The parser refuses a number too large for a double as a whole document error. Such a number is
// only a value out of range, so it is capped to a finite one of the same sign before parsing. Numbers
// inside strings are left alone; everything else is copied unchanged.
std::string withHugeNumbersCapped(const char* text, size_t size)
{
    std::string result;
    result.reserve(size);
    bool inString = false;

    for (size_t i = 0; i < size;)
    {
        const char c = text[i];
        if (inString)
        {
            result += c;
            if (c == '\\' && i + 1 < size)
                result += text[++i];
            else if (c == '"')
                inString = false;
            ++i;
            continue;
        }
        if (c == '"')
            inString = true;

        long long magnitude = 0;
        const size_t length = (c == '-' || isDigit(c)) ? jsonNumberAt(text + i, size - i, magnitude) : 0;
        if (length == 0)
        {
            result += c;
            ++i;
            continue;
        }

        // Below 10^308 a double holds it; at or above, 1e308 is as far out of any range as the number.
        if (magnitude > 308)
            result += c == '-' ? "-1e308" : "1e308";
        else
            result.append(text + i, length);
        i += length;
    }
    return result;
}
} // namespace

std::optional<int> parsePluginWidth(const void* bytes, size_t size)
{
    if (bytes == nullptr)
        return std::nullopt;

    try
    {
        const auto text = withHugeNumbersCapped(static_cast<const char*>(bytes), size);
        PluginWidthReader reader;
        if (!Json::sax_parse(text.begin(), text.end(), &reader))
            return std::nullopt;
        return reader.width;
    }
    catch (...) // out of memory: treat the file as unusable
    {
        return std::nullopt;
    }
}
