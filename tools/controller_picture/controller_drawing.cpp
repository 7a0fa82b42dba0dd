/*
 * Draws a game controller as RGB pixels from signed distance functions. ControllerLayers builds an
 * ordered list of coloured shapes, Paint gives a point the colour of the last layer covering it,
 * and DrawController averages a grid of such points for each pixel. Leader lines end at the
 * binding texts, whose places come from g_bindingControls, so they follow the dialog's layout. The
 * controller itself has fixed pixel coordinates: another width or height crops or extends the
 * picture and does not scale it.
 */
#include "tools/controller_picture/controller_drawing.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "InputIntf/dialog_layout.h"

namespace {

struct Point {
  float x, y;
};

struct Colour {
  float r, g, b;
};

// Every shape is a signed distance: negative inside, positive outside.
using Shape = std::function<float(Point)>;

// The closures capture by value, so a shape stays valid after the function that made it has
// returned.
Shape Circle(Point c, float radius) {
  return [=](Point p) { return std::hypot(p.x - c.x, p.y - c.y) - radius; };
}

// Close enough to a distance near the outline, which is all the drawing needs.
Shape Ellipse(Point c, float rx, float ry) {
  // Scales the point to a unit circle, then back by the smaller radius. With radii 55 and 65, a
  // point 11 pixels beyond the side gives 11, but one 13 pixels beyond the bottom also gives 11.
  return [=](Point p) {
    const float u = (p.x - c.x) / rx, v = (p.y - c.y) / ry;
    return (std::sqrt(u * u + v * v) - 1.0f) * std::min(rx, ry);
  };
}

Shape RoundedBox(Point c, float halfWidth, float halfHeight, float radius) {
  return [=](Point p) {
    // Measured from an inner box inset by the radius, which is then added back as rounding. With
    // half sizes 24 and 8 and radius 6, the square corner gives (6, 6), a length of 8.49, less 6
    // is 2.49: outside, so the corner is cut round.
    const float qx = std::abs(p.x - c.x) - halfWidth + radius;
    const float qy = std::abs(p.y - c.y) - halfHeight + radius;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    // The second term matters inside the inner box, where both values are negative and the larger
    // belongs to the nearest side.
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}

Shape Union(Shape a, Shape b) {
  // The minimum is negative where either shape covers the point, so an outline follows the joined
  // shape and does not cross the overlap.
  return [=](Point p) { return std::min(a(p), b(p)); };
}

// A polyline `width` pixels wide.
Shape Line(std::vector<Point> points, float width) {
  return [=](Point p) {
    // With fewer than two points the distance stays infinite and nothing is painted.
    float nearest = INFINITY;
    for (size_t i = 1; i < points.size(); ++i) {
      const Point a = points[i - 1], b = points[i];
      const float dx = b.x - a.x, dy = b.y - a.y;
      // The position of the nearest point along the segment, 0 at a and 1 at b; the clamp keeps it
      // on the segment and gives round ends. Neighbouring points must differ, since their squared
      // distance is the divisor.
      const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
      nearest = std::min(nearest, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return nearest - width / 2;
  };
}

// A layer paints a shape's inside, or only a band along its outline.
struct Layer {
  Shape shape;
  Colour colour;
  float outline;  // band width; 0 fills
};

constexpr Colour kPaper = {255, 255, 255};
constexpr Colour kBody = {236, 239, 244};
constexpr Colour kInk = {38, 46, 74};
constexpr Colour kLeader = {120, 128, 150};
constexpr Colour kPart = {200, 205, 215};
constexpr Colour kCap = {170, 176, 190};
constexpr Colour kRed = {226, 84, 84};
constexpr Colour kBlue = {84, 120, 226};
constexpr Colour kYellow = {236, 200, 70};
constexpr Colour kGreen = {84, 180, 110};
constexpr float kInkWidth = 3.0f;
constexpr float kLeaderWidth = 1.2f;

// A part: filled, then outlined in ink.
void AddPart(std::vector<Layer>& layers, const Shape& shape, Colour fill) {
  // The ink band straddles the edge, 1.5 pixels to each side. Filled afterwards, the part would
  // hide the inner half.
  layers.push_back({shape, fill, 0});
  layers.push_back({shape, kInk, kInkWidth});
}

// Where a binding text sits, in pixels.
PixelRect LabelOf(int id) {
  for (const BindingControl& control : g_bindingControls) {
    if (control.id == id) return ToPixels(control.rect);
  }
  // An id with no control gives a default rectangle, not an error.
  return {};
}

// From the near end of a text at the left of the picture to a part.
Point LeftLabelEnd(int id) { return {LabelOf(id).Right() + 1, LabelOf(id).CentreY()}; }
Point RightLabelEnd(int id) { return {LabelOf(id).x - 1, LabelOf(id).CentreY()}; }

// The order of the layers is the order of painting: whatever is added later covers what it
// overlaps.
std::vector<Layer> ControllerLayers() {
  std::vector<Layer> layers;
  // Box and hands form a single shape, so one outline runs around all three.
  const Shape body = Union(RoundedBox({215, 125}, 130, 105, 40),
                           Union(Ellipse({150, 235}, 55, 65), Ellipse({290, 235}, 55, 65)));
  AddPart(layers, body, kBody);

  // Triggers on the top edge, the memory-card slot between the hands.
  const Point leftTrigger = {232, 13}, rightTrigger = {300, 13};
  AddPart(layers, RoundedBox(leftTrigger, 24, 8, 6), kPart);
  AddPart(layers, RoundedBox(rightTrigger, 24, 8, 6), kPart);
  // The line starts at the trigger's right edge, 232 + 24 = 256.
  layers.push_back({Line({{leftTrigger.x + 24, leftTrigger.y}, RightLabelEnd(kControlLeftTrigger)}, kLeaderWidth),
                    kLeader, 0});
  layers.push_back({Line({{rightTrigger.x + 24, rightTrigger.y}, RightLabelEnd(kControlRightTrigger)}, kLeaderWidth),
                    kLeader, 0});
  AddPart(layers, RoundedBox({215, 95}, 28, 38, 6), kPaper);
  AddPart(layers, RoundedBox({215, 82}, 18, 16, 2), kPart);

  // The analog stick among its four texts.
  AddPart(layers, Circle({118, 53}, 26), kPart);
  AddPart(layers, Circle({118, 53}, 15), kCap);

  // The direction pad, each arm led to its text.
  const Point pad = {165, 178};
  AddPart(layers, Union(RoundedBox(pad, 8, 24, 3), RoundedBox(pad, 24, 8, 3)), kPart);
  layers.push_back({Line({LeftLabelEnd(kControlUp), {pad.x - 6, pad.y - 24}}, kLeaderWidth), kLeader, 0});
  layers.push_back({Line({LeftLabelEnd(kControlLeft), {pad.x - 25, pad.y - 3}}, kLeaderWidth), kLeader, 0});
  layers.push_back({Line({LeftLabelEnd(kControlDown), {pad.x - 6, pad.y + 24}}, kLeaderWidth), kLeader, 0});
  // The text is at the left but the arm points right, so the line passes the pad at the text's
  // height to x = 201, turns to the pad's centre height and comes back to x = 190, just beyond the
  // arm's tip at 189.
  const Point right = LeftLabelEnd(kControlRight);
  layers.push_back({Line({right, {pad.x + 36, right.y}, {pad.x + 36, pad.y}, {pad.x + 25, pad.y}}, kLeaderWidth),
                    kLeader, 0});

  // Start, below the middle.
  const Point start = {228, 250};
  AddPart(layers, Circle(start, 7), kCap);
  layers.push_back({Line({LeftLabelEnd(kControlStart), {start.x, start.y + 8}}, kLeaderWidth), kLeader, 0});

  // The face buttons in their diamond, each led to its text.
  const Point a = {315, 214}, b = {337, 192}, x = {293, 192}, y = {315, 170};
  constexpr float kButton = 10;
  layers.push_back({Line({{y.x + kButton, y.y}, RightLabelEnd(kControlY)}, kLeaderWidth), kLeader, 0});
  layers.push_back({Line({{b.x + kButton, b.y}, RightLabelEnd(kControlB)}, kLeaderWidth), kLeader, 0});
  layers.push_back({Line({{a.x + kButton, a.y}, RightLabelEnd(kControlA)}, kLeaderWidth), kLeader, 0});
  const Point xEnd = RightLabelEnd(kControlX);
  // Leaves from the button's lower edge and bends at the text's height, since a straight line to
  // the right would run through the diamond.
  layers.push_back({Line({{x.x, x.y + kButton}, {x.x, xEnd.y}, xEnd}, kLeaderWidth), kLeader, 0});
  // The buttons come after their leader lines, so their outlines cover the line ends.
  AddPart(layers, Circle(a, kButton), kRed);
  AddPart(layers, Circle(b, kButton), kBlue);
  AddPart(layers, Circle(x, kButton), kYellow);
  AddPart(layers, Circle(y, kButton), kGreen);
  return layers;
}

Colour Paint(const std::vector<Layer>& layers, Point p) {
  Colour colour = kPaper;
  for (const Layer& layer : layers) {
    const float distance = layer.shape(p);
    // A band 3 wide takes distances from -1.5 to 1.5; a fill takes everything up to and including
    // the edge.
    if (layer.outline > 0 ? std::abs(distance) <= layer.outline / 2 : distance <= 0) colour = layer.colour;
  }
  return colour;
}

constexpr int kSamples = 4;  // per pixel and axis, for smooth edges

}  // namespace

std::vector<uint8_t> DrawController(int width, int height) {
  const std::vector<Layer> layers = ControllerLayers();
  // Widened before multiplying, so the size is not computed in int.
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int py = 0; py < height; ++py) {
    for (int px = 0; px < width; ++px) {
      Colour sum = {0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel on both axes, evenly about
          // its centre.
          const Colour c = Paint(layers, {px + (sx + 0.5f) / kSamples, py + (sy + 0.5f) / kSamples});
          sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
      }
      // Rows run from top to bottom with three bytes a pixel and no padding between them.
      uint8_t* out = &rgb[(static_cast<size_t>(py) * width + px) * 3];
      constexpr float kCount = kSamples * kSamples;
      // The mean of values up to 255 fits a byte. An edge pixel with 4 samples of paper and 12 of
      // ink gets red (4 * 255 + 12 * 38) / 16 = 92.25, stored as 92.
      out[0] = static_cast<uint8_t>(std::lround(sum.r / kCount));
      out[1] = static_cast<uint8_t>(std::lround(sum.g / kCount));
      out[2] = static_cast<uint8_t>(std::lround(sum.b / kCount));
    }
  }
  return rgb;
}
