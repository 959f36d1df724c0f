// The picture module's start, settings, version record and messages.

#include "picture/settings.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/core/text.h"
#include "picture/picture.h"
#include "picture/state.h"
#include "shell/registry.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

using namespace vimo;

namespace {

// One numbered message: its number and its lines ("" for none).
struct NumberedMessage {
  int number;
  // Unused places stay empty and PICMSG skips them; a line of one blank is not empty and is put
  // out.
  std::array<std::string_view, 4> lines;
};

// The module's messages; a number between two of a group's entries with no lines is listed with
// none, every number outside is illegal.
constexpr NumberedMessage kMessages[] = {
    {-1001, {"DIVISION BY ZERO"}},
    {-1002, {"NUMBER OF VIEWPORTS MUST BE", "INTEGER BETWEEN 1 AND $$"}},
    {-1003, {"WRONG NUMBER. PROGRAMMING ERROR."}},
    {-1004, {"ONLY 1 OR 2 VIEWPORTS ALLOWED IN DEVELOP MODE"}},
    {-1005, {"BOTH HAIR-CROSS INDICATED POINTS MUST", "BE INSIDE SAME VIEWPORT.", " "}},
    {-1006, {"THE TWO CROSS-HAIR INDICATED POINTS", "DEGENERATE TO ONE POINT", " "}},
    {-1007, {"THE SHRINK-FACTOR MUST BE GREATER THEN 0.0", "AND NOT GREATER THAN 1.0"}},
    {-1008, {}},
    {-1009, {"THIS COMMAND IS NOT OPERATIVE YET"}},
    {-1010, {"CROSS-HAIR INDICATED POINT OUTSIDE CURRENT VIEWPORT", " "}},
    {-1011, {"PLEASE DISPLAY FIRST.", " "}},
    {-1012, {"MAXIMUM NUMBER OF ACTIVE DEVICES IS 4.", "RESTART PROGRAM RUN IF NEW DEVICE IS NECESSARY"}},
    {-1013, {"NO CURRENT DEVICE"}},
    {-2001, {"LENGTH OF VECTOR FOR EYEPOINT", "DIRECTION IS ZERO"}},
    {-2002, {"NO PICTURE DEFINED"}},
    {-2003, {"NUMBER OF VIEWPORTS MUST BE 1, 2 OR 4"}},
    {-2004, {"POINT VERY CLOSE TO LINE"}},
    {-2005, {"NO INTERSECTION POINTS"}},
    {-2006, {"NO PICTURE DISPLAYED"}},
    {-2007,
     {"THE VIEWING TRANSFORMATIONS OR THE NUMBER OF", "VIEWPORTS HAS BEEN CHANGED SINCE LAST DISPLAY.",
      "ZOOM ARE ONLY ALLOWED WITH THE SAME ROTATIONS", "AND SCALE AS THE DISPLAYED MODEL."}},
    {-2008, {"IT IS NOT ALLOWED TO ROTATE A ZOOMED DISPLAY."}},
    {-2009, {"SCALE MUST BE GREATER THAN ZERO"}},
    {-2010, {"WRONG COLOUR INDICATOR:  $$$"}},
    {-2011, {"WRONG LINETYPE INDICATOR"}},
    {-2012, {"SIZE MUST BE GREATER THAN ZERO"}},
    {-2013, {"WRONG IAX ARRAY VALUE"}},
    {-3001, {"SYMSTR HAS NOT BEEN CALLED"}},
    {-3002, {"SYMDRW MUST ONLY BE CALLED AFTER:", "SYMSTR AND EITHER SYMDIR, SYMEND OR SYMSIZ"}},
    {-3003, {"NOT CALLED SYMNIT"}},
    {-3004, {"SYMEND MUST NOT BE CALLED AFTER:", "SYMDIR, SYMDRW, SYMEND OR SYMSIZ"}},
    {-3005, {"SYMDIR MUST NOT BE CALLED AFTER:", "SYMDIR, SYMDRW OR SYMEND"}},
    {-3006, {"NOT CALLED SYMSTR OR SYMSIZ"}},
    {-3007, {}},
    {-3008, {}},
    {-3009, {}},
};

// Stops the program after a setting number outside 0-25.
void check_setting(int index, std::string_view routine) {
  // Index 25 is valid, since each settings array holds 26 words counting word 0. Callers run this
  // check before they index.
  if (index < 0 || index > kSettings) SYSERR(routine);
}

}  // namespace

void PICNIT(int device, const std::array<float, 3>& eye, const std::array<int, 25>& integer_settings,
            const std::array<int, 10>& line_types, int up_axis, const std::array<float, 25>& real_settings,
            int views) {
  Recorded call("PICNIT", device, eye, integer_settings, line_types, up_axis, real_settings, views);
  // This replaces the whole state record, so it must come before the fields below are set. The
  // PICNIT line written just above survives, because it lives in the call record.
  start_state();
  VimoState& s = state();
  // The defaults.
  s.view_count = views;
  s.line_types = line_types;
  // start_state() has just put the escape text back to "@", so that is what CESCAP receives.
  CESCAP(s.escape);
  CLANG(1);
  CFONT(0);
  // The settings.
  s.slots[0] = Slot{device, 2};
  s.integers[0] = 0;
  s.reals[0] = 1.0F;
  // The copy starts at word 1 to leave word 0 to the module: integer_settings[0] is read back with
  // GPIINT(1) and integer_settings[24] with GPIINT(25). The reals are shifted the same way.
  std::copy(integer_settings.begin(), integer_settings.end(), s.integers.begin() + 1);
  std::copy(real_settings.begin(), real_settings.end(), s.reals.begin() + 1);
  // The views: the same eye direction and up axis for each.
  const int n = std::clamp(views, 0, kViews);
  std::vector<float> directions;
  // SETCTB wants one flat list with three floats per view, so views = 2 gives six floats, the eye
  // triple twice.
  for (int k = 0; k < n; ++k) directions.insert(directions.end(), eye.begin(), eye.end());
  const std::vector<int> axes(static_cast<std::size_t>(n), up_axis);
  SETCTB(directions, axes, views);
}

void SETCTB(std::span<const float> directions, std::span<const int> up_axes, int count) {
  Recorded call("SETCTB", directions, up_axes, count);
  VimoState& s = state();
  const int n = std::clamp(count, 0, kViews);
  s.view_count = std::max(count, 0);
  // The k-th direction goes to the k-th view of the layout, and view 1, whose centre and scale the
  // others share, always takes the first.
  const auto eye_of = [&](int k) {
    const std::size_t at = 3 * static_cast<std::size_t>(k);
    // A view without a complete triple gets a zero direction. With six floats, k = 1 starts at 3
    // and ends at 5, which fits; k = 2 would need index 8 and gets zeros.
    if (at + 2 >= directions.size()) return std::array<float, 3>{0.0F, 0.0F, 0.0F};
    return std::array<float, 3>{directions[at], directions[at + 1], directions[at + 2]};
  };
  const auto axis_of = [&](int k) {
    // A view without its own code gets 3, the value a fresh View starts with.
    return static_cast<std::size_t>(k) < up_axes.size() ? up_axes[static_cast<std::size_t>(k)] : 3;
  };
  // Hiding all ten first means that going from four views to one leaves only view 1 shown, and a
  // count of 0 or less leaves none.
  for (View& w : s.views) w.shown = false;
  const std::vector<int> layout = layout_views(n);
  // For count 2 the layout is views 2 and 3: view 1 takes the first direction here, then the loop
  // gives view 2 the first again and view 3 the second. View 1 stays hidden in that case. Testing
  // n first keeps front() off an empty layout.
  if (n > 0 && layout.front() != 1) VWEYE(1, eye_of(0), axis_of(0));
  for (std::size_t k = 0; k < layout.size(); ++k) {
    VWEYE(layout[k], eye_of(static_cast<int>(k)), axis_of(static_cast<int>(k)));
    view(layout[k]).shown = true;
  }
  // All ten views are marked, hidden ones included, so view 1 is also scaled to fit when it only
  // supplies centre and scale to the others.
  for (View& w : s.views) w.fit = true;
  s.integers[0] = 0;
  s.rescale = true;
  s.zoomed = false;
}

void SETPRG(std::string_view program, std::string_view version) {
  Recorded call("SETPRG", program, version);
  // start_state() carries both texts over, so they may be stored before PICNIT runs.
  fixtext::put(state().program, program);
  fixtext::put(state().version, version);
}

void VRSVIM(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date) {
  // Only the routine's name is recorded, because the six arguments are results to be filled in.
  Recorded call("VRSVIM");
  FillVersionRecord(program, description, version, field4, field5, date, "VIMO", "TAVEX Picture Module",
                    "7.1-03", "May 13 2014");
}

void SETEYE(const std::array<float, 3>& eye) {
  Recorded call("SETEYE", eye);
  state().default_eye = eye;
}

std::array<float, 3> default_eye() {
  return state().default_eye;
}

void SETPCO(int option) {
  Recorded call("SETPCO", option);
  // A restart through start_state() puts the option back to 0.
  state().colour_option = option;
}

void SCLREQ(bool flag) {
  Recorded call("SCLREQ", flag);
  // A restart and SETCTB both set this request again, so clearing it lasts only until the next of
  // either.
  state().rescale = flag;
}

bool GSCLRQ() {
  Recorded call("GSCLRQ");
  return state().rescale;
}

float GPIREA(int index) {
  // The guard opens before the range check, so an outermost call with a bad index still leaves its
  // line in the record before the stop.
  Recorded call("GPIREA", index);
  check_setting(index, "GPIREA");
  return state().reals[static_cast<std::size_t>(index)];
}

int GPIINT(int index) {
  Recorded call("GPIINT", index);
  check_setting(index, "GPIINT");
  return state().integers[static_cast<std::size_t>(index)];
}

void SPIREA(int index, float value) {
  Recorded call("SPIREA", index, value);
  check_setting(index, "SPIREA");
  state().reals[static_cast<std::size_t>(index)] = value;
}

void SPIINT(int index, int value) {
  Recorded call("SPIINT", index, value);
  check_setting(index, "SPIINT");
  // Index 0 is accepted too and writes the develop-mode flag, which PICNIT and SETCTB clear.
  state().integers[static_cast<std::size_t>(index)] = value;
}

int GPILTY(int n) {
  // Unlike the settings above, a number outside 1-10 does not stop the program but yields line
  // type 1, and the call leaves no line in the record. Numbers count from 1, so n = 10 reads
  // element 9.
  if (n < 1 || n > 10) return 1;
  return state().line_types[static_cast<std::size_t>(n - 1)];
}

void PICMSG(int number) {
  for (const NumberedMessage& m : kMessages) {
    if (m.number != number) continue;
    for (std::string_view line : m.lines)
      if (!line.empty()) MSGPUT(line);
    // A listed number ends here even when it has no lines: -1008 puts nothing into the buffer and
    // is still legal.
    return;
  }
  // Only a number missing from the table gets this far, for example -1014.
  MSGPUT("ILLEGAL MESSAGE NUMBER");
  MSGPUT("MSGNUM = $$$$$$");
  // The number goes in after the line above has been put, since that line carries the '$' field it
  // fills.
  MSGINT(number);
  SYSERR("PICMSG");
}

}  // namespace korval
