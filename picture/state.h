// The picture module's state record, shared by the module's own source files
// and by nothing else: every other module reaches it through the routines of
// picture/picture.h. One record, sub-records by subject: settings and identity,
// device slots and lists, views, colours and the superelement colour list,
// symbols, picking, the sub-area redraw and the picture-element store.
//
// Also here: the call record, the test seam that keeps one line per call the
// program makes (picture/picture.h describes the line format). A routine the
// program calls opens a Recorded guard first: the line is recorded only when
// no other recorded routine is running, so calls the module makes to itself
// are left out.
#pragma once

#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/core/transform.h"
#include "support/btree.h"
#include "picture/settings.h"
#include "support/fixtext.h"

namespace korval::vimo {

inline constexpr int kSettings = 25;
inline constexpr int kViews = 10;
inline constexpr int kSlots = 4;
inline constexpr int kColourTable = 100;
inline constexpr int kColourMap = 128;
inline constexpr int kListEntries = 32;
inline constexpr int kKinds = 10;
inline constexpr int kPickTables = 2;

inline constexpr int kDummyDevice = 1;
inline constexpr int kCollectingDummy = 101;
inline constexpr int kBufferDevice = 0;
inline constexpr int kScreenCode = 72;
inline constexpr int kPrinterCode = 6;
inline constexpr int kNeutralCode = 13;
inline constexpr int kCgmCode = 35;
inline constexpr int kPostScriptCode = 90;
inline constexpr int kHpgl2Code = 93;

// The named colours (positions 1-24) the module itself uses.
inline constexpr int kWhite = 19;
inline constexpr int kMiddleGray = 20;
inline constexpr int kBlack = 21;

// The device code of a device number (the hundreds digit is an option).
constexpr int code_of(int number) {
  return number % 100;
}

// One device slot.
struct Slot {
  int number = -1;  // the device number, -1 free
  int state = 0;    // 0 free, 1 open, 2 chosen but not opened, 3 open and current
  int colour_type = 1;
  int capacity = 0;
  bool interactive = false;
  bool text_area = false;
};

// A device list entry.
struct ListEntry {
  std::string_view name;
  int number;
};

// A device list: its kept entries and its default.
struct DeviceList {
  std::vector<ListEntry> entries;
  int default_number = 0;
};

// One view record.
struct View {
  std::array<float, 6> rect{};  // xmin, ymin, zmin, xmax, ymax, zmax
  std::array<float, 3> eye{};
  int up_axis = 3;
  Matrix4 rotation{};  // R
  std::array<float, 3> centre{};
  float scale = 0.0F;   // s, a model length
  float factor = 1.0F;  // f
  Matrix4 matrix{};     // M, model to view coordinates
  Matrix4 saved{};      // the matrix before the last zoom
  std::array<float, 3> pen{};
  bool shown = false;
  bool shown_before = false;  // shown before develop mode
  bool fit = false;           // scale to fit
};

// The text column left of the views.
struct TextColumn {
  float height = 0.0F;  // the character height unit
  float width = 0.0F;   // the column's text width
  float header = 0.0F;  // the header region
  float legend_width = 0.0F;
};

// One named colour.
struct NamedColour {
  int model = 1;
  float hue = 0.0F, lightness = 0.0F, saturation = 0.0F;
  std::string name;  // 16 characters
  int shade = 0;
};

// One entry of the superelement colour list.
struct ListColour {
  std::string name = std::string(8, ' ');
  int identifier = 0;
  int colour = 0;
  bool used = false;
};

// The symbol state of one view.
struct SymbolView {
  std::array<float, 3> start{};
  std::array<float, 3> end{};
  std::array<float, 2> direction{};
  float scale = 0.0F;
  std::array<float, 6> frame{};  // a, b, c, d, e, f
  std::array<float, 2> pen{};
};

// One registered pickable kind.
struct PickKind {
  int identifier = 0;
  std::string name;  // 20 characters
  int colour = 0;
  int named = 0;  // 1: the kind opens named picture groups
  int value = 0;
  bool selected = true;
};

// One named pick table.
struct PickTable {
  std::string name;  // 8 characters; empty: not defined
  int count = 0;
  int first = 0, second = 0;
  int flag = 1;
  BTreeHandle tree = 0;
};

// The module's state record.
struct VimoState {
  // Settings and identity.
  std::array<int, kSettings + 1> integers{};  // word 0 the develop-mode flag
  std::array<float, kSettings + 1> reals{};   // word 0 internal
  std::array<int, 10> line_types{};
  std::string program = std::string(10, ' '), version = std::string(10, ' ');
  std::array<float, 3> default_eye{};
  std::string title = fixtext::pad("TAVEX Graphics", 28);
  int title_length = 14;
  std::array<int, 4> placement = {30, 120, 5, 95};  // left, right, lower, upper, per cent of the screen
  bool placement_changed = false;
  std::array<int, 5> control_chars = {8, 13, 127, 10, 9};
  std::array<int, 4> window_colours = {23, 24, 22, 21};
  std::string escape = "@";

  // Devices.
  std::array<Slot, kSlots> slots{};
  int current = 0;  // the current slot, 0 none
  int colour_option = 0;
  int orientation = 1;  // 1 portrait, 0 landscape
  int paper_width = 210, paper_height = 297;
  float char_ratio = 1.0F;
  bool hidden = false;
  bool lists_built = false;
  DeviceList display, hardcopy;

  // Views.
  int view_count = 0;
  std::array<View, kViews> views{};
  bool rescale = true;
  bool zoomed = false;
  bool extent_unknown = true;
  std::array<float, 6> extent{};  // xmin, xmax, ymin, ymax, zmin, zmax
  float tolerance = 0.001F;
  float fine_tolerance = 1.0E-8F;
  float device_scale = 1.0F;
  std::array<float, 2> text_size{};  // width, height
  std::array<float, 2> ratios = {0.5F, 0.7F};
  bool element_fill = false;
  TextColumn column;
  std::array<float, 2> area = {1.0F, 1.0F};  // the picture area of the last layout

  // Colours.
  std::vector<NamedColour> colours;
  int next_colour = 1;
  std::array<int, kColourMap> map{};  // colour number to colour index, -1 none
  int assigned = 1;
  int capacity = 0;
  int colour_type = 1;
  std::array<ListColour, kListEntries> list{};
  int list_mode = 0;
  int list_value = 0;
  int list_count = 0;  // entries named by SELNAM or added in mode 1

  // Symbols.
  bool started = false, sized = false, ended = false, directed = false, drawn = false;
  std::array<SymbolView, kViews> symbols{};

  // Picking.
  std::vector<PickKind> kinds;
  std::array<PickTable, kPickTables> tables{};
  bool filter_on = false;
  std::string filter_table = std::string(8, ' '), filter_item = std::string(8, ' ');
  int kept_value = 0;
  int next_segment = 100;
  int item_count = 0;
  int highest_count = 0;  // the highest item count in the pickable index
  int open_names = 0;  // groups PBNAMN opened
  bool room_message_given = false;
  BTreeHandle pickable = 0;  // the pickable-segment index: group and count to item data
  int recorded_segment = 0;  // the segment of the pickable picture being recorded, 0 none
  int recorded_colour = 0;
  int real_device = 0;  // the device the recorded picture is replayed on

  // Sub-area redraw.
  std::array<int, 6> note{};  // the graphics error note the program's error exit fills
  int subarea = 0;
  std::array<int, 2> hidden_record = {99, 0};
  int hidden_mode = 2;
  bool unhidden = false;        // the current sub-area is drawn without hidden-line removal
  bool unhidden_noted = false;  // the drawing has said so
  int drawing_device = 0;       // the device of the drawing, kept at its reset

  // Picture-element store.
  BTreeHandle elements = 0;
  std::array<std::int32_t, 2> element_key{};
  std::array<float, 6> element_box{};  // maximum x, y, z, then minimum x, y, z
  bool collecting = false;
  bool first_point = true;

  // What the module reads through.
  PictureInput input;
};

// The state record.
VimoState& state();

// Resets the record to its defaults for PICNIT, keeping the program name and version, the default
// eye direction and the device lists; frees its trees.
void start_state();

// View v (1-10).
inline View& view(int v) {
  return state().views[static_cast<std::size_t>(v - 1)];
}

// The current device slot, nullptr when none.
inline const Slot* current_slot_record() {
  const VimoState& s = state();
  return s.current > 0 ? &s.slots[static_cast<std::size_t>(s.current - 1)] : nullptr;
}

// True for a view number 1-10.
inline bool is_view(int v) {
  return v >= 1 && v <= kViews;
}

// A model point through a view matrix (no perspective: the fourth row is 0, 0, 0, 1).
inline std::array<float, 3> project(const Matrix4& m, float x, float y, float z) {
  return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
          m[2] * x + m[6] * y + m[10] * z + m[14]};
}

// A model direction through a view matrix (without its translation).
inline std::array<float, 3> project_direction(const Matrix4& m, float x, float y, float z) {
  return {m[0] * x + m[4] * y + m[8] * z, m[1] * x + m[5] * y + m[9] * z, m[2] * x + m[6] * y + m[10] * z};
}

// Clips the segment a-b against the rectangle (xmin, ymin, ., xmax, ymax, .) in x and y, z following
// along; false when nothing of it is inside. A point on an edge is inside.
inline bool clip_to_rect(const std::array<float, 6>& r, std::array<float, 3>& a, std::array<float, 3>& b) {
  float t0 = 0.0F, t1 = 1.0F;
  const float dx = b[0] - a[0], dy = b[1] - a[1];
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {a[0] - r[0], r[3] - a[0], a[1] - r[1], r[4] - a[1]};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0.0F) {
      if (q[k] < 0.0F) return false;
      continue;
    }
    const float t = q[k] / p[k];
    if (p[k] < 0.0F) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
  }
  if (t0 == 0.0F && t1 == 1.0F) return true;
  const std::array<float, 3> d = {dx, dy, b[2] - a[2]};
  const std::array<float, 3> from = a;
  if (t1 < 1.0F)
    for (std::size_t i = 0; i < 3; ++i) b[i] = from[i] + t1 * d[i];
  if (t0 > 0.0F)
    for (std::size_t i = 0; i < 3; ++i) a[i] = from[i] + t0 * d[i];
  return true;
}

// The views of a layout of n views: 1; 2 and 3; 4 to 7; any other n views 1 to n (at most 10).
std::vector<int> layout_views(int n);

// The named colours' defaults (COLDEF) and the colour map of a device just started.
void start_colours_of_module();

// ---- The call record

// Appends one argument to a call line, in the record's form.
void put_arg(std::string& line, int v);
void put_arg(std::string& line, float v);
void put_arg(std::string& line, bool v);
void put_arg(std::string& line, std::string_view text);
void put_arg(std::string& line, std::span<const float> values);
void put_arg(std::string& line, std::span<const int> values);
void put_arg(std::string& line, std::span<const std::string> texts);
template <typename T, std::size_t N>
void put_arg(std::string& line, const std::array<T, N>& values) {
  for (const T& v : values) put_arg(line, v);
}

// True while no recorded routine is running.
bool recording_open();

// Keeps a call line (and hands it to the observer).
void keep_call(std::string line);

// Enters a routine the program calls: records its line when no other recorded routine runs, and
// marks the module as running until it leaves.
class Recorded {
 public:
  template <typename... Args>
  explicit Recorded(std::string_view name, const Args&... args) {
    if (recording_open()) {
      std::string line(name);
      (put_arg(line, args), ...);
      keep_call(std::move(line));
    }
    enter();
  }
  ~Recorded() { leave(); }
  Recorded(const Recorded&) = delete;
  Recorded& operator=(const Recorded&) = delete;

 private:
  static void enter();
  static void leave();
};

// The record back to its load state.
void reset_calls();

// The stand-in parts (picture/standin.cpp) back to their load state.
void reset_standin();

}  // namespace korval::vimo
