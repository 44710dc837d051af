// The expected picture, computed the way GL rasterises a smooth-shaded triangle:
// corners narrowed to float, mapped through the viewport, colours blended with
// barycentric weights at pixel centres.
#include "picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace testsupport {

namespace {

struct Point {
    double x;
    double y;
};

// The 2D cross product of (b - a) and (c - a): twice the signed area of a, b, c.
double cross(Point a, Point b, Point c) { return ((b.x - a.x) * (c.y - a.y)) - ((b.y - a.y) * (c.x - a.x)); }

// The distance from a to b.
double length(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// One corner in GL window coordinates, after the narrowing to float that glVertex3f does.
Point toWindow(double x, double y, Viewport viewport)
{
    // cppcheck-suppress suspiciousFloatingPointCast ; the narrowing is glVertex3f's
    const double fx = static_cast<float>(x);
    // cppcheck-suppress suspiciousFloatingPointCast ; the narrowing is glVertex3f's
    const double fy = static_cast<float>(y);
    return {viewport.x + ((fx + 1.0) / 2.0 * viewport.width),
            viewport.y + ((fy + 1.0) / 2.0 * viewport.height)};
}

// Formats one pixel for a failure message.
std::string describe(Rgba c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

// True when every channel of a is within tolerance of b.
bool near(Rgba a, Rgba b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

// The triangle as it lands in the window: its corners, twice its signed area,
// and the length of the edge opposite each corner.
struct Triangle {
    Viewport viewport;
    Point a{}, b{}, c{};
    double area = 0;
    double oppositeA = 0, oppositeB = 0, oppositeC = 0;
};

// Places the corners in the window through the viewport.
Triangle place(Corners corners, Viewport viewport)
{
    const Point a = toWindow(corners[0], corners[1], viewport);
    const Point b = toWindow(corners[2], corners[3], viewport);
    const Point c = toWindow(corners[4], corners[5], viewport);
    return {viewport, a, b, c, cross(a, b, c), length(b, c), length(a, c), length(a, b)};
}

// The colour the triangle gives the pixel at column x, row y of a window
// windowHeight pixels tall: the corners' colours blended by the pixel's place, or
// black outside. Nothing for pixels within edgeMargin of an edge of the
// triangle: rasterisation rules and rounding decide them.
std::optional<Rgba> colourAt(const Triangle &t, int windowHeight, int x, int y, double edgeMargin)
{
    const Point p{x + 0.5, windowHeight - y - 0.5};
    const Rgba black{0, 0, 0, 255};
    const Viewport &v = t.viewport;
    if (p.x < v.x || p.x > v.x + v.width || p.y < v.y || p.y > v.y + v.height)
        return black;
    if (std::abs(t.area) < 1e-9)
        return black; // a triangle of no area covers no pixel

    // Barycentric weights of p, and its signed distance from each edge, positive inside.
    const double wa = cross(p, t.b, t.c) / t.area;
    const double wb = cross(t.a, p, t.c) / t.area;
    const double wc = cross(t.a, t.b, p) / t.area;
    const double da = wa * std::abs(t.area) / t.oppositeA;
    const double db = wb * std::abs(t.area) / t.oppositeB;
    const double dc = wc * std::abs(t.area) / t.oppositeC;
    const double nearest = std::fmin(da, std::fmin(db, dc));
    if (nearest <= -edgeMargin)
        return black;
    if (nearest < edgeMargin)
        return std::nullopt;
    const auto channel = [](double w) { return static_cast<int>(std::lround(w * 255.0)); };
    return Rgba{channel(wa), channel(wb), channel(wc), 255};
}

} // namespace

Rgba pixelAt(const Image &image, int x, int y)
{
    return image.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width)) +
                        static_cast<std::size_t>(x)];
}

Comparison compareWithTriangle(const Image &image, Corners corners, Viewport viewport, int tolerance,
                               double edgeMargin)
{
    const Triangle triangle = place(corners, viewport);
    Comparison result;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::optional<Rgba> want = colourAt(triangle, image.height, x, y, edgeMargin);
            if (!want)
                continue;
            const bool inside = want->r + want->g + want->b > 0; // blended colours are never black
            ++(inside ? result.inside : result.outside);
            const Rgba got = pixelAt(image, x, y);
            if (near(got, *want, tolerance))
                continue;
            if (++result.mismatches <= 5)
                result.examples += " at (" + std::to_string(x) + "," + std::to_string(y) + ") got " +
                                   describe(got) + " want " + describe(*want) + ";";
        }
    }
    return result;
}

std::optional<Box> colouredBox(const Image &image)
{
    // Saturation, as the spread between the strongest and weakest channel: the
    // corners are pure red, green and blue, greys and black have none.
    constexpr int strong = 96;
    int left = image.width;
    int top = image.height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgba p = pixelAt(image, x, y);
            if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < strong)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return std::nullopt;
    return Box{left, top, right - left + 1, bottom - top + 1};
}

Image crop(const Image &image, Box box)
{
    Image part;
    part.width = box.width;
    part.height = box.height;
    part.pixels.reserve(static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height));
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x)
            part.pixels.push_back(pixelAt(image, x, y));
    return part;
}

bool isAllBlack(const Image &image, int tolerance)
{
    const Rgba black{0, 0, 0, 255};
    return std::all_of(image.pixels.begin(), image.pixels.end(),
                       [&](const Rgba &p) { return near(p, black, tolerance); });
}

} // namespace testsupport
