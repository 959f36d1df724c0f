// The drawing of the hidden-line module's visible pieces through the core's
// public routines (LINE3, POLY3, COTIND, HTCDEF), and the core words it reads
// at collection and puts back after INSHID.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <numbers>

#include "graphics/core/colours.h"
#include "graphics/core/hidden.h"
#include "graphics/core/hidden_work.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/polygons.h"

namespace korval {

namespace {

using detail::hlhs;
using detail::HlhsRecord;

// The pen of the outlines.
constexpr int kOutlinePen = 1;

// A resolution point in window coordinates.
std::array<float, 3> to_window(const HlhsState& s, float x, float y, float z) {
  return {x * s.inverse[0] + s.inverse[1], y * s.inverse[2] + s.inverse[3], z * s.inverse[4] + s.inverse[5]};
}

// Runs a public routine for the module and keeps the call state as it was at INSHID.
template <typename F>
void own_call(F&& call) {
  call();
  restore_call(hlhs().call_routine, hlhs().call_number);
}

// The hatch angle of the first library type.
float& angle3() {
  return polygon_state().hatch_angles[0];
}

// Defines the hatch angle of type 3 when it is not that already.
void define_angle3(float angle) {
  if (angle3() != angle) own_call([angle] { HTCDEF(kFirstLibraryType, angle); });
}

// The outline of the piece in entry e, in window coordinates: every edge, or only those with a
// positive code, moving across the others.
void draw_outline(const HlhsState& s, const HlhsPolygon& g, bool every_edge) {
  bool at = false;  // the pen stands at the start of the next edge
  for (int i = g.first; i < g.first + g.entries - 1; ++i) {
    const HlhsVertex& v = s.vertices[static_cast<std::size_t>(i)];
    if (!every_edge && v.code < 0) {
      at = false;
      continue;
    }
    const HlhsVertex& w = s.vertices[static_cast<std::size_t>(i + 1)];
    if (!at) {
      const std::array<float, 3> a = to_window(s, v.x, v.y, v.z);
      own_call([&] { LINE3(a[0], a[1], a[2], 0); });
    }
    const std::array<float, 3> b = to_window(s, w.x, w.y, w.z);
    own_call([&] { LINE3(b[0], b[1], b[2], kOutlinePen); });
    at = true;
  }
}

}  // namespace

detail::HlhsCoreWords detail::hlhs_core_words() {
  const PolygonState& ps = polygon_state();
  return {colour_state().current, ps.fill_mode, ps.sub_style, ps.edge_colour, ps.hatch_spacing, ps.hatch_angles[0]};
}

int detail::hlhs_current_colour() {
  return colour_state().current;
}

float detail::hlhs_hatch_angle(int fill_type) {
  const int type = std::clamp(fill_type, kFirstLibraryType, kLastLibraryType);
  return polygon_state().hatch_angles[static_cast<std::size_t>(type - kFirstLibraryType)];
}

void detail::hlhs_set_edge_colour(int colour) {
  polygon_state().edge_colour = colour;
}

void detail::hlhs_select_colour(int colour) {
  if (colour_state().current != colour) own_call([colour] { COTIND(colour); });
}

void detail::hlhs_restore_core(const HlhsCoreWords& words) {
  PolygonState& ps = polygon_state();
  ps.edge_colour = words.edge_colour;
  hlhs_select_colour(words.colour);
  ps.fill_mode = words.fill_mode;
  ps.sub_style = words.sub_style;
  ps.hatch_spacing = words.spacing;
  define_angle3(words.angle3);
}

void set_hidden_drawing(const HlhsDrawing& drawing) {
  hlhs().drawing = drawing;
}

void detail::hlhs_draw_polygon(int entry, int polygon) {
  HlhsRecord& r = hlhs();
  if (r.drawing.polygon != nullptr) {
    r.drawing.polygon(HlhsPolygonPiece{entry, polygon});
    return;
  }
  const HlhsState& s = r.state;
  const HlhsPolygon& g = s.polygons[static_cast<std::size_t>(entry)];
  const int k = g.kind, fill = g.fill, edge = g.edge;
  const int mode = r.options.colour_mode;
  // In the colour modes patterns and solid fills are outlined only.
  int outline = edge;
  bool filled = k != 0;
  if (mode >= 1 && k == 2) {
    filled = false;
    outline = edge < 0 ? 1 : edge;
  } else if ((mode == 1 || mode == 3) && k == 1) {
    filled = false;
    outline = fill;
  } else if (mode == 2 && k == 1) {
    filled = false;
    outline = edge >= 0 ? edge : fill;
  }
  if (filled) {
    PolygonState& ps = polygon_state();
    int type = 1;
    if (k == 2) {
      ps.fill_mode = 2;
      type = fill / 4;
      ps.sub_style = fill % 4;
    } else if (std::abs(k) >= 3 && (k > 0 || g.spacing != 0)) {
      ps.fill_mode = 1;
      ps.sub_style = k > 0 ? 1 : 0;
      define_angle3(static_cast<float>((std::abs(k) - 3) * std::numbers::pi / 1800.0));
      ps.hatch_spacing = g.spacing * s.inverse[0];
      type = kFirstLibraryType;
    } else if (k < 0) {
      // A device hatch; -1, a hatch whose angle never came, has no fill type.
      type = std::abs(k) / 4;
      if (k != -1) {
        ps.fill_mode = 1;
        ps.sub_style = std::abs(k) % 4;
      }
    }
    if (mode != 3 && k != 2) hlhs_select_colour(fill);
    if (type >= 1) {
      std::array<std::vector<float>, 3>& w = r.window;
      for (std::vector<float>& c : w) c.clear();
      for (int i = g.first; i < g.first + g.entries - 1; ++i) {
        const HlhsVertex& v = s.vertices[static_cast<std::size_t>(i)];
        const std::array<float, 3> p = to_window(s, v.x, v.y, v.z);
        for (std::size_t a = 0; a < 3; ++a) w[a].push_back(p[a]);
      }
      own_call([&] { POLY3(w[0], w[1], w[2], g.entries - 1, type); });
    }
  }
  if (outline < 0) return;
  if (mode != 3) hlhs_select_colour(outline);
  draw_outline(s, g, r.options.all_edges);
}

void detail::hlhs_draw_line(int line, const std::array<float, 3>& start, const std::array<float, 3>& end) {
  HlhsRecord& r = hlhs();
  if (r.drawing.line != nullptr) {
    r.drawing.line(HlhsLinePiece{line, start, end});
    return;
  }
  const HlhsState& s = r.state;
  const HlhsLine& l = s.lines[static_cast<std::size_t>(line)];
  if (r.options.colour_mode != 3) hlhs_select_colour(l.colour);
  const std::array<float, 3> a = to_window(s, start[0], start[1], start[2]);
  const std::array<float, 3> b = to_window(s, end[0], end[1], end[2]);
  own_call([&] { LINE3(a[0], a[1], a[2], 0); });
  own_call([&] { LINE3(b[0], b[1], b[2], l.pen); });
}

}  // namespace korval
