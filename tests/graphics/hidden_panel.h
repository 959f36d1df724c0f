// A shell model for the hidden-line module's tests and benchmark: a stiffened
// cylindrical panel seen obliquely, in window coordinates of the unit cube (z
// towards the viewer).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace korval::testkit {

using PanelFace = std::array<std::array<float, 3>, 4>;

// A skin of n x n quadrilaterals with 9 stringers along the axis and 6 frames round it standing out
// of it, the webs meshed through their height with elements about the size of the skin's, so that a
// finer mesh keeps its shapes: n^2 + 15 n m faces, m = round(0.12 n / 1.4) rows (at least 1) in a
// web. Every face shares its edges with its neighbours; a stringer near the viewing direction is
// seen almost edge-on. A turn about the y axis, then a tilt about the x axis, onto 0.1-0.9. n is
// at least 9, so that no two webs coincide.
inline std::vector<PanelFace> stiffened_panel(int n, double turn, double tilt) {
  constexpr double kRadius = 1.0, kHeight = 0.12, kLength = 1.6, kArc = 1.4;
  constexpr int kStringers = 9, kFrames = 6;
  const int m = std::max(1, static_cast<int>(std::lround(kHeight * n / kArc)));
  const auto project = [&](double theta, double y, double r) {
    const double x = r * std::sin(theta), z = r * std::cos(theta) - kRadius;
    const double x1 = x * std::cos(turn) + z * std::sin(turn), z1 = -x * std::sin(turn) + z * std::cos(turn);
    const double y1 = (y - kLength / 2) * std::cos(tilt) - z1 * std::sin(tilt);
    const double z2 = (y - kLength / 2) * std::sin(tilt) + z1 * std::cos(tilt);
    return std::array<float, 3>{static_cast<float>(0.5 + 0.4 * x1), static_cast<float>(0.5 + 0.4 * y1),
                                static_cast<float>(0.5 + 0.4 * z2)};
  };
  const auto angle = [&](int i) { return -kArc / 2 + kArc * i / n; };
  const auto along = [&](int j) { return kLength * j / n; };
  const auto level = [&](int k) { return kRadius + kHeight * k / m; };
  std::vector<PanelFace> faces;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      faces.push_back({project(angle(i), along(j), kRadius), project(angle(i + 1), along(j), kRadius),
                       project(angle(i + 1), along(j + 1), kRadius), project(angle(i), along(j + 1), kRadius)});
  for (int s = 0; s < kStringers; ++s) {
    const double theta = angle((2 * s + 1) * n / (2 * kStringers));
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < m; ++k)
        faces.push_back({project(theta, along(j), level(k)), project(theta, along(j + 1), level(k)),
                         project(theta, along(j + 1), level(k + 1)), project(theta, along(j), level(k + 1))});
  }
  for (int f = 0; f < kFrames; ++f) {
    const double y = along((2 * f + 1) * n / (2 * kFrames));
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < m; ++k)
        faces.push_back({project(angle(i), y, level(k)), project(angle(i), y, level(k + 1)),
                         project(angle(i + 1), y, level(k + 1)), project(angle(i + 1), y, level(k))});
  }
  return faces;
}

}  // namespace korval::testkit
