// What the tests of the hidden-line module share: a picture on the recording
// device whose window makes resolution space 1000 times window coordinates,
// polygons handed over in resolution coordinates, and a drawing that keeps
// every visible piece the resolution draws (its vertices in resolution space
// with their direction codes, or a line part's ends).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "graphics/core/hidden.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/transform.h"
#include "tests/graphics/fixture.h"

namespace korval::testkit {

// A point in resolution space.
struct Point3 {
  float x = 0, y = 0, z = 0;
};

// A visible piece as the resolution drew it.
struct DrawnPiece {
  int polygon = 0;
  std::vector<Point3> points;  // the distinct vertices
  std::vector<int> codes;      // the direction code of the edge from each
};

// A visible line part as the resolution drew it.
struct DrawnLine {
  int line = 0;
  std::array<float, 3> start{}, end{};
};

struct Drawn {
  std::vector<DrawnPiece> pieces;
  std::vector<DrawnLine> lines;
};

inline Drawn& drawn() {
  static Drawn d;
  return d;
}

inline void keep_piece(const HlhsPolygonPiece& piece) {
  const HlhsState& s = hlhs_state();
  const HlhsPolygon& g = s.polygons[static_cast<std::size_t>(piece.entry)];
  DrawnPiece d;
  d.polygon = piece.polygon;
  for (int i = g.first; i < g.first + g.entries - 1; ++i) {
    const HlhsVertex& v = s.vertices[static_cast<std::size_t>(i)];
    d.points.push_back({v.x, v.y, v.z});
    d.codes.push_back(v.code);
  }
  drawn().pieces.push_back(d);
}

inline void keep_line(const HlhsLinePiece& piece) {
  drawn().lines.push_back({piece.line, piece.start, piece.end});
}

// Hands a polygon over in resolution coordinates (the window is 0 to 1 on every axis).
inline void hand_over(const std::vector<Point3>& points, int fill_type = 1) {
  std::vector<std::array<float, 3>> window;
  for (const Point3& p : points) window.push_back({p.x / 1000.0F, p.y / 1000.0F, p.z / 1000.0F});
  hidden_polygon(window, fill_type);
}

// Draws a line in resolution coordinates through the pipeline (collected while collection is on).
inline void draw_line(const Point3& a, const Point3& b, int pen = 1) {
  LINE3(a.x / 1000.0F, a.y / 1000.0F, a.z / 1000.0F, 0);
  LINE3(b.x / 1000.0F, b.y / 1000.0F, b.z / 1000.0F, pen);
}

// A stiffened cylindrical panel seen obliquely: a skin of quadrilaterals, stringers standing out of
// it along the axis and frames round it, every face sharing its edges with its neighbours; some
// faces are seen edge-on.
inline std::vector<std::vector<Point3>> panel(int around, int along, double turn, double tilt) {
  const double radius = 1.0, height = 0.12, length = 1.6, arc = 1.4;
  const auto project = [&](double theta, double y, double r) {
    const double x = r * std::sin(theta), z = r * std::cos(theta) - radius;
    // A turn about the y axis, then a tilt about the x axis, onto 150-850.
    const double x1 = x * std::cos(turn) + z * std::sin(turn), z1 = -x * std::sin(turn) + z * std::cos(turn);
    const double y1 = (y - length / 2) * std::cos(tilt) - z1 * std::sin(tilt);
    const double z2 = (y - length / 2) * std::sin(tilt) + z1 * std::cos(tilt);
    return Point3{static_cast<float>(500 + 400 * x1), static_cast<float>(500 + 400 * y1),
                  static_cast<float>(500 + 400 * z2)};
  };
  std::vector<std::vector<Point3>> faces;
  for (int i = 0; i < around; ++i) {
    const double t0 = -arc / 2 + arc * i / around, t1 = -arc / 2 + arc * (i + 1) / around;
    for (int j = 0; j < along; ++j) {
      const double y0 = length * j / along, y1 = length * (j + 1) / along;
      faces.push_back({project(t0, y0, radius), project(t1, y0, radius), project(t1, y1, radius),
                       project(t0, y1, radius)});
      if (i % 3 == 0)  // a stringer along the axis
        faces.push_back({project(t0, y0, radius), project(t0, y1, radius), project(t0, y1, radius + height),
                         project(t0, y0, radius + height)});
      if (j % 4 == 0)  // a frame round the panel
        faces.push_back({project(t0, y0, radius), project(t0, y0, radius + height), project(t1, y0, radius + height),
                         project(t1, y0, radius)});
    }
  }
  return faces;
}

// A picture open on the recording device, the window 0 to 1 on two axes (z 0 to 1 too), so that
// resolution space is 1000 times window coordinates; collection started.
class HiddenLines : public GraphicsCore {
 protected:
  void SetUp() override {
    GraphicsCore::SetUp();
    recording().script.features = {0, 0, 1};
    open_recorder(kRecType, kRecCode);
    WINDW(std::array<float, 4>{0, 1, 0, 1});
    BGNPIC(1);
    NITHID();
    drawn() = Drawn{};
    recording().requests.clear();
  }
  void TearDown() override {
    drawn() = Drawn{};
    GraphicsCore::TearDown();
  }

  // Resolves with the pieces kept instead of drawn.
  void resolve(std::vector<int> options) {
    set_hidden_drawing(HlhsDrawing{keep_piece, keep_line});
    INSHID(options, static_cast<int>(options.size()));
    set_hidden_drawing(HlhsDrawing{});
  }
};

}  // namespace korval::testkit
