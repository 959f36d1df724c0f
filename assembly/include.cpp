// The INCLUDE command INCLUD: the type dialogue, the INCLUDE menu with the
// steps that build and show the transformation, the display and the wind-up.
#include "assembly/include.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "assembly/current.h"
#include "assembly/dialogue.h"
#include "assembly/menu.h"
#include "assembly/nodesel.h"
#include "assembly/params.h"
#include "cmdinput/cmdinput.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "picture/model/model.h"
#include "picture/picture.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

// Program parameters read at the start.
constexpr int kLargestType = 118;
constexpr int kCoordinateTolerance = 201;
constexpr int kUnitVectorTolerance = 202;
constexpr int kAngleTolerance = 204;

// Menus and prompts.
constexpr int kTypeMenu = -115;
constexpr int kIncludeMenu = -104;
constexpr int kPointMenu = -105;
constexpr int kPlaneMenu = -106;
constexpr int kRotationMenu = -109;
constexpr int kAxisMenu = -110;
constexpr int kNodePrompt = -5102;
constexpr int kDeltaPrompt = -5201;
constexpr int kCoordinatePrompt = -5202;
constexpr int kAnglePrompt = -5203;

// The alternatives of the INCLUDE menu.
enum IncludeChoice {
  kCheck = 1,
  kNoprintCheck,
  kDistanceCheck,
  kDisplay,
  kLocation,
  kPerform,
  kTranslate,
  kMirror,
  kRotate,
  kPosition,
  kReset,
  kDecode,
  kPrintT,
  kPrintInverse,
  kEndDoNotInclude,
};
constexpr int kIncludeAlternatives = kEndDoNotInclude;

// Alternatives of the sub-menus: END is the last of each.
constexpr int kPointNode = 1;
constexpr int kPointEnd = 3;
constexpr int kSubMenuEnd = 4;  // menus -106, -109 and -110
constexpr int kGlobalAxis = 1;
constexpr int kObjectAxis = 2;

// Node input mode: an integer type with the reference type's default.
constexpr int kNodeMode = 0;

// Words taken back on a retry.
constexpr int kNodeWords = 4;        // NODE and the triplet
constexpr int kAxisWords = 9;        // ARBITRARY-AXIS and two points
constexpr int kAxisAngleWords = 10;  // the same and the angle
constexpr int kPositionWords = 24;   // six points

// The largest angle of a rotation, in degrees.
constexpr float kLargestAngle = 360.0F;

// Scale of the view sphere over the extent, so that the model does not touch the frame.
constexpr float kViewMargin = 1.05F;

constexpr std::array<std::string_view, 3> kAxes = {"X", "Y", "Z"};

IncludeState state;

// What an INCLUDE step leads to.
enum class Next {
  kMenu,   // the INCLUDE menu again, the rest of the input line skipped
  kRetry,  // the INCLUDE menu again after a refused answer (the input line is discarded already)
  kType,   // the next superelement type
  kEnd,    // the end of the command: an abort or a put/get status
};

// What reading a point gives.
enum class Point { kRead, kEnd, kEnded };

// Makes superelement (type, 0) current; false (the status kept) when the put/get library refuses.
bool enter(IncludeState& s, int type) {
  int status = 0;
  CURSEL(type, 0, status);
  if (status != 0) s.status = status;
  return status == 0;
}

// Issues message number with no fields at severity.
void message(int number, int severity) {
  KRVMSG(number);
  MSGUSE(severity);
}

// The internal-error stop of a matrix routine that refused its input.
[[noreturn]] void matrix_failure(std::string_view routine) {
  KRVMSG(-308);
  MSGTXT(routine);
  MSGUSE(-1);
  SYSERR("INCLUD");
}

// p moved by the transformation t.
std::array<float, 3> moved(const TransformationMatrix& t, const std::array<float, 3>& p) {
  const std::array<float, 4> column = {p[0], p[1], p[2], 1.0F};
  std::array<float, 3> result{};
  MATPRD(t, column, result, 3, 4, 1);
  return result;
}

// T changed: POSITION is no longer offered and the check must be run again.
void changed(IncludeState& s) {
  s.positioning = false;
  s.check_passed = false;
}

// Reads one point of menu -105 in the assembly or (moved by T) in the included superelement, by
// node or by coordinates.
Point read_point(IncludeState& s, bool in_assembly, std::array<float, 3>& point) {
  const int type = in_assembly ? s.assembly : s.included;
  for (;;) {
    Menu menu(kPointMenu);
    menu.title = filled(menu.title, in_assembly ? "ASSEMBLY" : "INCLUDE", kMenuTitleWidth);
    const int choice = menu.read();
    if (choice < 0) return Point::kEnded;
    if (choice == kPointEnd) return Point::kEnd;
    if (choice == kPointNode) {
      if (!enter(s, type)) return Point::kEnded;
      int node = IPNONE, key = IPNONE, alternative = 0, status = 0;
      NodeKey triplet{};
      NODINP(kNodePrompt, kNodeMode, true, type, node, key, triplet, alternative, status);
      const bool ended = TRMNAT();
      if (status == 0 && node != IPNONE && !ended) GNODCO(node, point);
      if (!enter(s, s.assembly)) return Point::kEnded;
      if (status != 0) {
        s.status = status;
        return Point::kEnded;
      }
      if (ended) return Point::kEnded;
      if (node == IPNONE) {
        NEWTRY(kNodeWords);
        continue;
      }
    } else {
      for (std::size_t i = 0; i < kAxes.size(); ++i)
        if (!read_real(prompt_with(kCoordinatePrompt, kAxes[i]), 0.0F, point[i])) return Point::kEnded;
    }
    if (!in_assembly) point = moved(s.t, point);
    return Point::kRead;
  }
}

// Reads count points in a row; END at any of them ends the reading.
Point read_points(IncludeState& s, bool in_assembly, std::span<std::array<float, 3>> points) {
  for (std::array<float, 3>& p : points) {
    const Point got = read_point(s, in_assembly, p);
    if (got != Point::kRead) return got;
  }
  return Point::kRead;
}

// Reads an angle in -360 .. 360 degrees; false when the command ended.
bool read_angle(float& angle) {
  const std::string prompt = prompt_text(kAnglePrompt);
  for (;;) {
    if (!read_real(prompt, 0.0F, angle)) return false;
    if (angle >= -kLargestAngle && angle <= kLargestAngle) return true;
    message(-319, -1);
    NEWTRY(1);
  }
}

// Maps a point of the sub-dialogues to the step's outcome.
Next after(Point got) {
  return got == Point::kEnded ? Next::kEnd : Next::kMenu;
}

// DISTANCE-CHECK: the distance of a point of the assembly and a point of the included superelement.
Next distance_check(IncludeState& s) {
  std::array<float, 3> first{}, second{};
  Point got = read_point(s, true, first);
  if (got == Point::kRead) got = read_point(s, false, second);
  if (got != Point::kRead) return after(got);
  KRVMSG(-314);
  MSGREA(DISTPT(first, second, 3));
  MSGUSE(0);
  return Next::kMenu;
}

// TRANSLATE: three deltas added to the translation.
Next translate(IncludeState& s) {
  std::array<float, 3> delta{};
  for (std::size_t i = 0; i < kAxes.size(); ++i)
    if (!read_real(prompt_with(kDeltaPrompt, kAxes[i]), 0.0F, delta[i])) return Next::kEnd;
  for (std::size_t i = 0; i < 3; ++i) s.t[9 + i] += delta[i];
  changed(s);
  return Next::kMenu;
}

// MIRROR: T := M T with the reflection in the chosen plane.
Next mirror(IncludeState& s) {
  Menu menu(kPlaneMenu);
  const int plane = menu.read();
  if (plane < 0) return Next::kEnd;
  if (plane == kSubMenuEnd) return Next::kMenu;
  TransformationMatrix m{};
  int status = 0;
  REFLCT(m, 3, 4, plane, status);
  if (status != 0) matrix_failure("REFLCT");
  TRNPRD(m, s.t, s.t);
  changed(s);
  return Next::kMenu;
}

// ROTATE ARBITRARY-AXIS: about the line through two assembly points. again is set when the rotation
// menu is to be asked again (the points too close).
Next rotate_arbitrary(IncludeState& s, bool& again) {
  if (!enter(s, s.assembly)) return Next::kEnd;
  std::array<std::array<float, 3>, 2> axis{};
  const Point got = read_points(s, true, axis);
  if (got != Point::kRead) return after(got);
  const float distance = DISTPT(axis[0], axis[1], 3);
  // Points too close: the words of the axis go back and the rotation type is asked again.
  auto too_close = [&](int words) {
    KRVMSG(-309);
    MSGREA(distance);
    MSGUSE(-1);
    NEWTRY(words);
    again = true;
    return Next::kMenu;
  };
  // Coincident points define no axis, also with a coordinate tolerance of 0.
  if (distance < s.tolerance || distance == 0.0F) return too_close(kAxisWords);
  std::array<float, 3> direction = {axis[1][0] - axis[0][0], axis[1][1] - axis[0][1],
                                    axis[1][2] - axis[0][2]};
  NORMVC(direction, 3, direction);
  KRVMSG(-315);
  for (float v : axis[0]) MSGREA(v);
  for (float v : direction) MSGREA(v);
  MSGUSE(0);
  float angle = 0.0F;
  if (!read_angle(angle)) return Next::kEnd;
  TransformationMatrix r{};
  int status = 0;
  ROTAAX(r, 3, 4, axis[0], axis[1], s.tolerance, angle, status);
  if (status == -2) return too_close(kAxisAngleWords);
  if (status != 0) matrix_failure("ROTAAX");
  TRNPRD(r, s.t, s.t);
  changed(s);
  return Next::kMenu;
}

// ROTATE: about a global axis (T := R T), the included superelement's own axis (T := T R) or an
// arbitrary axis through two assembly points.
Next rotate(IncludeState& s) {
  for (;;) {
    Menu menu(kRotationMenu);
    const int kind = menu.read();
    if (kind < 0) return Next::kEnd;
    if (kind == kSubMenuEnd) return Next::kMenu;
    if (kind != kGlobalAxis && kind != kObjectAxis) {
      bool again = false;
      const Next next = rotate_arbitrary(s, again);
      if (again) continue;
      return next;
    }
    Menu axes(kAxisMenu);
    const int axis = axes.read();
    if (axis < 0) return Next::kEnd;
    if (axis == kSubMenuEnd) return Next::kMenu;
    float angle = 0.0F;
    if (!read_angle(angle)) return Next::kEnd;
    TransformationMatrix r{};
    int status = 0;
    ROTGAX(r, 3, 4, axis, angle, status);
    if (status != 0) matrix_failure("ROTGAX");
    if (kind == kGlobalAxis)
      TRNPRD(r, s.t, s.t);
    else
      TRNPRD(s.t, r, s.t);
    changed(s);
    return Next::kMenu;
  }
}

// POSITION: the transformation that puts three included points onto three assembly points.
Next position(IncludeState& s) {
  if (!s.positioning) {
    message(-304, -1);
    NEWTRY(1);
    return Next::kRetry;
  }
  for (;;) {
    std::array<std::array<float, 3>, 3> target{}, source{};
    Point got = read_points(s, true, target);
    if (got == Point::kRead) got = read_points(s, false, source);
    if (got != Point::kRead) return after(got);
    std::array<float, 9> p{}, q{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        p[3 * i + j] = source[i][j];
        q[3 * i + j] = target[i][j];
      }
    TransformationMatrix m{};
    int status = 0;
    TRN3PT(m, 3, 4, p, q, s.tolerance, status);
    if (status == 0) {
      TRNPRD(m, s.t, s.t);
      changed(s);
      return Next::kMenu;
    }
    auto plane_message = [](std::string_view which) {
      KRVMSG(-302);
      MSGTXT(which);
      MSGUSE(-1);
    };
    if (status == -2 || status == -4) plane_message("INCLUDE");
    if (status == -3 || status == -4) plane_message("ASSEMBLY");
    if (status == -5 || status == -6) message(-303, -1);
    NEWTRY(kPositionWords);
  }
}

// DECODE-T-MATRIX: mirror flag, rotations about X, Y and Z, and the translation.
void decode(const IncludeState& s) {
  int reflection = 0, status = 0;
  std::array<float, 3> angles{};
  float determinant = 0.0F;
  ROTANG(s.t, 3, 4, 1, s.unit_tolerance, s.angle_tolerance, reflection, angles, determinant, status);
  if (status != 0) {
    message(-301, -1);
    SYSERR("INCLUD");
  }
  KRVMSG(-310);
  MSGTXT(reflection != 0 ? "YES" : " NO");
  MSGUSE(0);
  KRVMSG(-312);
  for (float a : angles) MSGREA(a);
  MSGUSE(0);
  KRVMSG(-311);
  for (std::size_t i = 9; i < 12; ++i) MSGREA(s.t[i]);
  MSGUSE(0);
}

// PRINT-T-MATRIX and PRINT-INV-T-MATRIX: the matrix row by row after its label.
void print_matrix(std::string_view label, const TransformationMatrix& t) {
  KRVMSG(-313);
  MSGTXT(label);
  for (std::size_t row = 0; row < 3; ++row)
    for (std::size_t column = 0; column < 4; ++column) MSGREA(t[row + 3 * column]);
  MSGUSE(0);
}

// DISPLAY: the assembly and the included superelement moved by T in one picture, every view scaled
// to the sphere that holds both.
void display(IncludeState& s) {
  INIDEV();
  float assembly_size = 0.0F, included_size = 0.0F;
  std::array<float, 3> assembly_centre{}, included_centre{};
  int status = 0;
  if (GSCLRQ()) {
    DRWEXT(s.assembly, 0, 0, assembly_size, assembly_centre, status);
    SCLREQ(false);
  } else {
    GSPHRE(1, assembly_size, assembly_centre);
  }
  DRWEXT(s.included, 0, 0, included_size, included_centre, status);
  included_centre = moved(s.t, included_centre);
  const float d = DISTPT(assembly_centre, included_centre, 3);
  float size = assembly_size;
  std::array<float, 3> centre = assembly_centre;
  if (0.5F * assembly_size >= d + 0.5F * included_size) {
    // The included superelement lies inside the assembly's sphere.
  } else if (0.5F * included_size >= 0.5F * assembly_size + d) {
    size = included_size;
    centre = included_centre;
  } else {
    // d > 0 here: either sphere holding the other is one of the cases above.
    size = 0.5F * (assembly_size + included_size) + d;
    const float a = (0.5F * (assembly_size - included_size) + d) / (2.0F * d);
    const float b = (0.5F * (included_size - assembly_size) + d) / (2.0F * d);
    for (std::size_t i = 0; i < 3; ++i) centre[i] = a * assembly_centre[i] + b * included_centre[i];
  }
  const int views = GNVIEW();
  for (int view = 1; view <= views; ++view) SCLTRN(kViewMargin * size, centre, view);
  DRWINI(s.assembly, 0, s.included);
  model_display_state().transformation = s.t;
  DRWMOD(true, 1, true);
}

// CHECK-INCLUDE and NOPRINT-CHECK-INCLUDE: the check of the present T.
Next check(IncludeState& s, bool listing) {
  int status = 0;
  s.check_passed = include_check(s.assembly, s.included, s.t, listing, s.lists, status);
  if (status != 0) {
    s.check_passed = false;
    s.status = status;
    return Next::kEnd;
  }
  return TRMNAT() ? Next::kEnd : Next::kMenu;
}

// PERFORM-INCLUDE after a passed check; the next type is asked for after the include.
Next perform(IncludeState& s) {
  if (!s.check_passed) {
    message(-305, -1);
    NEWTRY(1);
    return Next::kRetry;
  }
  IncludeResult result;
  int status = 0;
  include_perform(s.assembly, s.included, s.t, s.lists, s.instance_map, s.locations, result, status);
  s.check_passed = false;
  if (status < 0 && status != -4) SYSERR("INCLUD");
  if (status > 0) {
    s.status = status;
    return Next::kEnd;
  }
  return Next::kType;
}

// END-DO-NOT-INCLUDE: what this type added to the model goes again.
Next do_not_include(IncludeState& s) {
  BTRFRE(s.instance_map);
  delete_pending_locations(s);
  return Next::kType;
}

// One alternative of the INCLUDE menu.
Next include_step(IncludeState& s, int choice) {
  switch (choice) {
    case kCheck:
    case kNoprintCheck:
      return check(s, choice == kCheck);
    case kDistanceCheck:
      return distance_check(s);
    case kDisplay:
      display(s);
      return Next::kMenu;
    case kLocation:
      include_location(s);
      return TRMNAT() || s.status != 0 ? Next::kEnd : Next::kMenu;
    case kPerform:
      return perform(s);
    case kMirror:
      return mirror(s);
    case kRotate:
      return rotate(s);
    case kPosition:
      return position(s);
    case kReset:
      UNIMAT(s.t, 3, 4);
      s.positioning = true;
      s.check_passed = false;
      return Next::kMenu;
    case kDecode:
      decode(s);
      return Next::kMenu;
    case kPrintT:
      print_matrix("T:", s.t);
      return Next::kMenu;
    case kPrintInverse: {
      TransformationMatrix inverse{};
      INVTRN(s.t, inverse);
      print_matrix("INV-T:", inverse);
      return Next::kMenu;
    }
    case kEndDoNotInclude:
      return do_not_include(s);
    default:  // TRANSLATE, and any number outside the menu
      return translate(s);
  }
}

// The INCLUDE menu until the type is included, given up, or the command ends.
Next include_menu(IncludeState& s) {
  for (;;) {
    Menu menu(kIncludeMenu, kIncludeAlternatives);
    DEFOFF();
    const int choice = menu.read();
    if (choice < 0) return Next::kEnd;
    const Next next = include_step(s, choice);
    if (next == Next::kEnd || s.status != 0) return Next::kEnd;
    if (next == Next::kRetry) continue;
    SKPCOM();
    if (next == Next::kType) return next;
  }
}

// Asks menu -115 until a type that may be included; false at END, an ended command or a status.
bool ask_type(IncludeState& s, int& type) {
  for (;;) {
    Menu menu(kTypeMenu);
    INTON();
    if (menu.read() != 0) return false;
    type = ALTINT();
    if (!type_in_range(type)) {
      NEWTRY(1);
      continue;
    }
    if (type == s.assembly) {
      message(-325, -1);
      NEWTRY(1);
      continue;
    }
    int exists = 0, status = 0;
    EXSSEL(type, 0, exists, status);
    if (status != 0) {
      s.status = status;
      return false;
    }
    if (exists != 0) return true;
    KRVMSG(-204);
    MSGINT(type);
    MSGUSE(-1);
    NEWTRY(1);
  }
}

// A type accepted: the identity, POSITION offered, no check, an empty instance map and the included
// superelement's used locations copied.
void start_type(IncludeState& s, int type) {
  s.included = type;
  UNIMAT(s.t, 3, 4);
  s.positioning = true;
  s.check_passed = false;
  BTRFRE(s.instance_map);
  BTRNEW(s.instance_map, 2, 2, true);
  CPYLOC(s);
}

// The end of the command: the assembly current, the work lists and their grant returned, the
// pending locations of this command deleted.
void wind_up(IncludeState& s) {
  int status = 0;
  if (s.assembly > 0) CURSEL(s.assembly, 0, status);
  free_include_lists(s.lists);
  if (status == 0) delete_pending_locations(s);
  BTRFRE(s.instance_map);
  if (s.status == 0) s.status = status;
}

}  // namespace

const IncludeState& include_state() {
  return state;
}

// The INCLUDE command.
void INCLUD(int words, int& status) {
  static_cast<void>(words);  // the node input counts its own words
  IncludeState& s = state;
  free_include_lists(s.lists);
  BTRFRE(s.instance_map);
  s = IncludeState{};
  NODDST(true);
  GETI(kLargestType, s.largest_type);
  GETR(kCoordinateTolerance, s.tolerance);
  GETR(kUnitVectorTolerance, s.unit_tolerance);
  GETR(kAngleTolerance, s.angle_tolerance);
  int index = 0;
  WHCSEL(s.assembly, index, s.status);
  if (s.status != 0) {
    status = s.status;
    return;
  }
  int type = 0;
  while (ask_type(s, type)) {
    start_type(s, type);
    if (s.status != 0 || include_menu(s) == Next::kEnd) break;
    s.included = 0;
  }
  wind_up(s);
  status = s.status;
}

void reset_include() {
  free_include_lists(state.lists);
  BTRFRE(state.instance_map);
  state = IncludeState{};
}

}  // namespace korval
