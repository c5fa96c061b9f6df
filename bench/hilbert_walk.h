// The curve demonstration's walk of order 7 in world units, mapped to the 640 x 350 screen as
// it maps it (32-bit floats, truncation toward zero): 16,384 points, 16,383 steps.
#pragma once

#include <array>
#include <vector>

namespace bench {

struct Walk {
  float x2 = -200.0f, y2 = -200.0f;
  int level = 7;
  std::vector<std::array<int, 2>> points;

  static std::array<int, 2> map(float x, float y) {
    const float xmin = -399.9f, xmax = 399.9f, ymin = -300.0f, ymax = 300.0f;
    const float xpoint = static_cast<float>((x - xmin) * (640.0 / (xmax - xmin)));
    const float ypoint = static_cast<float>((y - ymin) * (350.0 / (ymax - ymin)));
    return {static_cast<int>(xpoint), 350 - static_cast<int>(ypoint)};
  }
  void step(float dx, float dy) {
    x2 += dx;
    y2 += dy;
    points.push_back(map(x2, y2));
  }
  void generate(float r1, float r2) {
    --level;
    if (level > 0) generate(r2, r1);
    step(r1, r2);
    if (level > 0) generate(r1, r2);
    step(r2, r1);
    if (level > 0) generate(r1, r2);
    step(-r1, -r2);
    if (level > 0) generate(-r2, -r1);
    ++level;
  }
};

inline const std::vector<std::array<int, 2>>& hilbert7() {
  static const std::vector<std::array<int, 2>> pts = [] {
    Walk w;
    w.points.push_back(Walk::map(-200.0f, -200.0f));
    w.generate(3.125f, 0.0f);
    return w.points;
  }();
  return pts;
}

}  // namespace bench
