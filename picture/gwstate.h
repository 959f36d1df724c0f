// The graphics window's own state record, shared by the source files of the
// window command line (cmdline.cpp), the button panels (panels.cpp), the
// window command reader (reader.cpp), the pick-table windows (picktables.cpp)
// and the progress bar (progress.cpp), and by nothing else: every other module
// reaches it through the routines of picture/cmdline.h and picture/picture.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "picture/cmdline.h"
#include "picture/state.h"
#include "support/btree.h"
#include "support/fixtext.h"

namespace korval::gw {

inline constexpr int kListRoom = 100;   // entries of a list
inline constexpr int kOldRoom = 10;     // old alternatives
inline constexpr int kHitRoom = 100;    // hit numbers 1-100 of the list area
inline constexpr int kLayoutRows = 7;   // layout windows 1-7
inline constexpr int kPanelRoom = 60;   // button panel entries
inline constexpr int kLineRoom = 200;   // command lines of the panel table
inline constexpr int kLearnRoom = 58;   // learn buffer lines
inline constexpr int kLineWidth = 80;   // a command line
inline constexpr int kNameWidth = 8;    // a button name
inline constexpr int kEntryWidth = 30;  // a list entry or hit text

// Layout window numbers.
inline constexpr int kWholeWindow = 1;
inline constexpr int kCommandArea = 2;
inline constexpr int kPictureArea = 3;
inline constexpr int kPanelColumn = 4;
inline constexpr int kListArea = 5;
inline constexpr int kFirstPanel = 6;
inline constexpr int kSecondPanel = 7;

// Picture kinds of the window's own pictures (segments through segment_of_kind).
inline constexpr int kCommandPictureKind = 3;
inline constexpr int kListPictureKind = 4;
inline constexpr int kPickTablePictureKind = 7;
inline constexpr int kFirstPanelKind = 8;
inline constexpr int kSecondPanelKind = 9;

// Group codes of the pickable entries.
inline constexpr int kPanCode = 4074;
inline constexpr int kDefaultCode = 4076;
inline constexpr int kZAxisCode = 4077;
inline constexpr int kYAxisCode = 4078;
inline constexpr int kXAxisCode = 4079;
inline constexpr int kSelectCode = 4081;
inline constexpr int kToggleCode = 4085;
inline constexpr int kLearnCode = 4086;
inline constexpr int kRotateCode = 4087;
inline constexpr int kZoomInCode = 4089;
inline constexpr int kZoomFrameCode = 4090;
inline constexpr int kPickTableCode = 4091;
inline constexpr int kRefreshCode = 4092;
inline constexpr int kCommandCode = 4093;
inline constexpr int kListEntryCode = 4094;

// One command line of the panel table (80 characters).
// An item picked from the picture: its kind position in the high 32 bits and its item count in the
// low 32, so that items compare in the order of their index records.
using ItemRecord = std::int64_t;

struct PanelEntry {
  std::string name;  // 8 characters
  int kind = 0;
  int code = 0;
  int first_line = 0;  // from 1
  int line_count = 0;
  int partner = 0;  // toggles: the other half, from 1
};

// One named pick table's window.
struct PickTableWindow {
  int state = 1;  // 1 not created, 2 hidden, 3 shown, 4 shown again at the next pick
  int first = 1;  // the first member shown
  std::array<std::string, 10> shown{};  // the members of the ten lines
  int shown_count = 0;
};

// A pickable region of a panel, the list area or a pick-table window: its window, its rectangle
// in window units and its group names. The core's hit search finds what was stroked; a press
// inside a button but on none of its strokes is found here.
struct Band {
  int window = 0;
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  std::array<int, 3> names{};
};

// The record.
struct WindowRecord {
  // The window command state.
  bool input_on = false;
  int unit = 5;
  int layout_ready = 0;  // 0 not built, 1 built, 2 drawing the list picture
  bool layout_built = false;
  int saved_kinds = 0;
  std::vector<vimo::PickKind> saved;  // the registry while input is off
  std::string prompt = std::string(50, ' ');
  std::string so_far = std::string(72, ' ');
  bool list_active = false, value_prompt = false, value_allowed = false, sort = false;
  std::string title = std::string(100, ' ');
  std::vector<std::string> entries;  // 30 characters each, at most 100
  std::vector<int> marks;
  int default_mark = -1;
  std::string value_text = std::string(100, ' ');
  std::string value_kind = std::string(100, ' ');
  bool old_flag = false;
  std::vector<std::string> old;  // at most 10
  std::array<std::string, kHitRoom + 1> hits{};
  int first_hit = 1, next_hit = 1;
  bool list_drawn = false;
  std::array<LayoutRow, kLayoutRows + 1> layout{};  // rows 1-7
  int highest_row = 0;
  std::array<PlacedWindow, kLayoutRows + 1> placed{};  // where PWDSIZ put each window, in pixels
  std::int32_t panel_buffer = 0, picture_buffer = 0;
  std::array<int, 3> input_list = {-1, -1, -1};
  bool forced = false;  // the tests' switch
  std::vector<Band> bands;
  Band last_band;  // the band of the last line PWDLIN drew

  // The button panel table.
  std::vector<PanelEntry> panels;
  std::vector<std::string> lines;  // 80 characters each
  int built_in = 0;
  int before_learn = 0;

  // The reader.
  bool replay = false;
  int replay_next = 0, replay_last = 0;
  bool continuation = false;
  std::vector<std::array<ItemRecord, 3>> picked_now;  // the items of the last pick: record, kind, item
  std::size_t picked_at = 0;
  std::string pending_word = std::string(8, ' ');
  std::unordered_set<ItemRecord> delivered_items;  // item records delivered from the picture so far
  std::unordered_set<ItemRecord> picked_set; // the item records of picked_now
  int typed = 0;
  bool first_key = false;
  bool redraw = false;
  ItemRecord highlighted = 0;  // item record, 0 none
  std::vector<int> raised;  // pictures whose priority was raised
  int shown_here = 0;  // items shown at the current pointer position
  std::array<float, 2> reference{};  // the pointer's reference position
  bool learning = false;
  std::string learn_name = std::string(8, ' ');
  std::vector<std::string> learn;  // 80 characters each
  int learn_column = 1;
  bool learn_full = false;
  std::string message_text;  // what PWDMSG shows

  // The pick-table windows.
  std::array<PickTableWindow, 2> tables{};

  // The progress bar.
  int progress_last = 1;
  int progress_mode_drawn = 0;
  bool progress_started = false;
  bool progress_picture = false;  // the bar's picture exists
  bool box_picture = false;       // the wire box's picture exists  // a start recorded and not yet finished
};

// The record.
WindowRecord& record();

// The first non-blank character's position of text, npos when none.
inline std::size_t first_text(std::string_view text) {
  return text.find_first_not_of(' ');
}

// The text with every text-control character doubled, so that it is drawn as it stands.
std::string literal(std::string_view text);

// Forgets the pickable regions of window.
void forget_bands(int window);

// Keeps the band of the last line drawn (or the rectangle given) as a pickable region with names.
void keep_band(int window, std::array<int, 3> names);
void keep_band(int window, float x0, float x1, float y0, float y1, std::array<int, 3> names);

// The names of the pickable region of window holding (x, y); empty when none.
std::vector<int> band_at(int window, float x, float y);

// Selects device window w with KOLP's window and viewport over the whole of it, so that a point in
// its window units is drawn where it lies; its width, height and device unit.
void select_whole_window(int w, float& width, float& height, float& unit);

// Selects the panel buffer (true) or the picture buffer for the pictures that follow.
void use_panel_buffer(bool panel);

// Writes text (with its text-control commands) at the current point.
void draw_text(std::string_view text);

}  // namespace korval::gw
