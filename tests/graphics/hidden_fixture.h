// What the tests of the hidden-line module share: a picture on the recording
// device whose window makes resolution space 1000 times window coordinates,
// polygons handed over in resolution coordinates, and a drawing that keeps
// every visible piece the resolution draws (its vertices in resolution space
// with their direction codes, or a line part's ends).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <vector>

#include "graphics/core/hidden.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/transform.h"
#include "tests/graphics/fixture.h"
#include "tests/graphics/hidden_panel.h"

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

// The stiffened panel in resolution coordinates.
inline std::vector<std::vector<Point3>> panel(int n, double turn, double tilt) {
  std::vector<std::vector<Point3>> faces;
  for (const PanelFace& f : stiffened_panel(n, turn, tilt)) {
    std::vector<Point3>& face = faces.emplace_back();
    for (const std::array<float, 3>& v : f) face.push_back({1000 * v[0], 1000 * v[1], 1000 * v[2]});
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
