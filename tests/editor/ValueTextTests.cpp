#include <gtest/gtest.h>

#include "editor/widgets/Spinner.h"
#include "processor/Parameters.h"

namespace
{
// Values just below and just above a step boundary, as normalised values the
// slider can hold (a float step away is about 6e-8 near 1).
constexpr double below = 1.0e-6, above = 1.0e-6;

TEST(ValueText, DefaultShowsTheNumber)
{
    EXPECT_EQ(defaultValueText(0.0), "0");
    EXPECT_EQ(defaultValueText(0.25), "0.25");
    EXPECT_EQ(defaultValueText(1.0), "1");
}

TEST(ValueText, StagesStepAtMultiplesOfOneOver11999)
{
    EXPECT_EQ(stagesValueText(0.0), "1");
    EXPECT_EQ(stagesValueText(1.0), "12");

    for (int n = 1; n <= 11; ++n)
    {
        const double boundary = n / 11.999;
        EXPECT_EQ(stagesValueText(boundary - below), juce::String(n)) << "below step " << n;
        EXPECT_EQ(stagesValueText(boundary + above), juce::String(n + 1)) << "above step " << n;
    }
}

TEST(ValueText, ShimmerStepsAtMultiplesOfOneOver5999)
{
    const char* const words[] = {"OFF", "UP", "DOWN", "+ UP", "+ DOWN", "+ U/D"};
    EXPECT_EQ(shimmerValueText(0.0), "OFF");
    EXPECT_EQ(shimmerValueText(1.0), "+ U/D"); // 5.999 truncates to 5

    for (int m = 1; m <= 5; ++m)
    {
        const double boundary = m / 5.999;
        EXPECT_EQ(shimmerValueText(boundary - below), words[m - 1]) << "below step " << m;
        EXPECT_EQ(shimmerValueText(boundary + above), words[m]) << "above step " << m;
    }
}

TEST(ValueText, SaturateStepsAtMultiplesOfOneOver2999)
{
    const char* const words[] = {"OFF", "SOFT", "HARD"};
    EXPECT_EQ(saturateValueText(0.0), "OFF");
    EXPECT_EQ(saturateValueText(1.0), "HARD");

    for (int m = 1; m <= 2; ++m)
    {
        const double boundary = m / 2.999;
        EXPECT_EQ(saturateValueText(boundary - below), words[m - 1]) << "below step " << m;
        EXPECT_EQ(saturateValueText(boundary + above), words[m]) << "above step " << m;
    }
}

// On the whole parameter grid (steps of 0.0001) a spinner shows the same step
// as the parameter's own text (and the hover read-out), in capitals.
TEST(ValueText, AgreesWithTheParametersOwnTextsOnTheWholeGrid)
{
    const std::pair<juce::String (*)(double), int> spinners[] = {
        {stagesValueText, stagesIndex}, {shimmerValueText, shimmerIndex}, {saturateValueText, saturateIndex}};

    for (const auto& [text, index] : spinners)
        for (int i = 0; i <= 10000; ++i)
        {
            const double v = i / 10000.0;
            ASSERT_EQ(text(v), parameterValueToText((float)v, 32, index).toUpperCase())
                << parameterNames[index] << " at " << v;
        }
}

// At these exact boundaries the double product and the product of the value
// rounded to single precision truncate differently: the texts follow the
// single-precision value, as the parameters' own texts and the engine do.
TEST(ValueText, ExactBoundariesFollowTheSinglePrecisionValue)
{
    struct Case
    {
        juce::String (*text)(double);
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {stagesValueText, 3 / 11.999, "3"},     {stagesValueText, 6 / 11.999, "6"},
        {stagesValueText, 7 / 11.999, "8"},     {stagesValueText, 11 / 11.999, "11"},
        {shimmerValueText, 1 / 5.999, "OFF"},   {shimmerValueText, 2 / 5.999, "UP"},
        {shimmerValueText, 4 / 5.999, "+ UP"},  {saturateValueText, 1 / 2.999, "OFF"},
        {saturateValueText, 2 / 2.999, "SOFT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text(c.value), c.expected) << c.value;
}
} // namespace
