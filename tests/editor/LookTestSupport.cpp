/*
 * Renders components into software ARGB images, writes images as PNG artefacts, composites and
 * enlarges them, and measures them: per-channel colour comparison, the bounding box of pixels that
 * pass a predicate, and the alpha-weighted mean direction of a ring of pixels. Each drawing helper
 * makes a fresh image and draws into it through a Graphics that lives until the function returns.
 * The measuring helpers only read pixels and use pixel-centre coordinates where geometry matters.
 */
#include "LookTestSupport.h"

#include <climits>

namespace looktest
{
juce::Image render(juce::Component& component)
{
    // Cleared to transparent and software-backed, so drawing happens in memory and edge coverage
    // shows as alpha.
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    // false keeps the component's own alpha applied to what it paints.
    component.paintEntireComponent(g, false);
    return image;
}

void saveArtefact(const juce::Image& image, const juce::String& name)
{
    const juce::File folder(QUILLMERE_EDITOR_ARTEFACTS);
    folder.createDirectory();
    const auto file = folder.getChildFile(name + ".png");
    // FileOutputStream appends to an existing file, so without this deletion a longer earlier PNG
    // would leave its bytes in the file.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    // ASSERT_TRUE in a void helper returns from the helper only: the test is marked failed but its
    // caller carries on.
    ASSERT_TRUE(stream.openedOk()) << file.getFullPathName();
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));
}

juce::Image onBackdrop(const juce::Image& image, juce::Colour backdrop)
{
    juce::Image result(juce::Image::ARGB, image.getWidth(), image.getHeight(), true,
                       juce::SoftwareImageType());
    juce::Graphics g(result);
    // Filled first so transparent and partly covered pixels blend over the backdrop.
    g.fillAll(backdrop);
    g.drawImageAt(image, 0, 0);
    return result;
}

juce::Image enlarged(const juce::Image& image, int factor)
{
    juce::Image big(juce::Image::ARGB, image.getWidth() * factor, image.getHeight() * factor, true,
                    juce::SoftwareImageType());
    juce::Graphics g(big);
    // Low quality is nearest-neighbour: for factor 4 a 100 x 30 render becomes a 400 x 120 image
    // of crisp blocks, not a blur.
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed(image, juce::AffineTransform::scale((float)factor));
    return big;
}

juce::MouseEvent mouseEventFor(juce::Component& component)
{
    // Position and mouse-down position are both the centre and both times are now, with zero
    // clicks and no drag; the given component is both target and originator.
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys(),
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY, &component, &component, now, centre, now, 0, false);
}

::testing::AssertionResult coloursNear(juce::Colour actual, juce::Colour expected, int tolerance)
{
    // The differences are signed: red 100 against 103 gives -3, and its absolute value fails a
    // tolerance of 2.
    const int differences[] = {actual.getRed() - expected.getRed(), actual.getGreen() - expected.getGreen(),
                               actual.getBlue() - expected.getBlue(),
                               actual.getAlpha() - expected.getAlpha()};
    for (const int d : differences)
        if (std::abs(d) > tolerance)
            return ::testing::AssertionFailure()
                   << "colour " << actual.toDisplayString(true) << " is not within " << tolerance << " of "
                   << expected.toDisplayString(true);
    return ::testing::AssertionSuccess();
}

juce::Colour pixelAt(const juce::Image& image, double x, double y)
{
    // Floors rather than truncates, so -0.5 falls in pixel -1 and 2.99 in pixel 2.
    return image.getPixelAt((int)std::floor(x), (int)std::floor(y));
}

juce::Rectangle<int> boundsWhere(const juce::Image& image, std::function<bool(juce::Colour)> predicate,
                                 juce::Rectangle<int> area)
{
    // The default empty area means the whole image.
    if (area.isEmpty())
        area = image.getBounds();

    // Starts inverted so the first match sets all four edges; right and bottom are kept one past
    // the last match.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate(image.getPixelAt(x, y)))
            {
                left = juce::jmin(left, x);
                right = juce::jmax(right, x + 1);
                top = juce::jmin(top, y);
                bottom = juce::jmax(bottom, y + 1);
            }

    // Still inverted only when nothing matched. A single match at (3, 4) gives left 3, right 4,
    // top 4, bottom 5, so the rectangle (3, 4, 1, 1).
    if (left > right)
        return {};
    return {left, top, right - left, bottom - top};
}

double meanAngle(const juce::Image& image, juce::Point<double> centre, double innerRadius, double outerRadius)
{
    // One opaque pixel straight right of the centre gives sumX 1 and sumY 0, so atan2(1, 0) is pi
    // / 2, three o'clock.
    double sumX = 0.0, sumY = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Measured from pixel centres, so pixel (0, 0) sits at (0.5, 0.5).
            const double dx = x + 0.5 - centre.x, dy = y + 0.5 - centre.y;
            const double radius = std::hypot(dx, dy);
            if (radius < innerRadius || radius > outerRadius)
                continue;
            const double weight = image.getPixelAt(x, y).getFloatAlpha();
            // Each pixel adds a unit vector toward itself weighted by its alpha, so transparent
            // pixels add nothing and the sum leans toward the heaviest part of the ring.
            sumX += weight * dx / radius;
            sumY += weight * dy / radius;
        }
    // Twelve o'clock is (0, -1) on screen and angles grow clockwise.
    return std::atan2(sumX, -sumY);
}
} // namespace looktest
