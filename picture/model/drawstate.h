// The model display's state record, shared by the sources of picture/model
// and by nothing else, with the small helpers they share: the program's
// services, the dialogue readers and the transformation of points.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "picture/devices.h"
#include "picture/model/model.h"
#include "picture/subarea.h"
#include "support/btree.h"

namespace korval::model {

inline constexpr int kSwitches = 15;
inline constexpr int kMaxElementNodes = 27;

// One contribution of a first-level load case to the active assembly load case.
struct Contribution {
  int load_case = 0;
  int type = 0;
  int index = 0;
  float factor = 0.0F;
};

// The load display's trees, kept in ordinary containers keyed as the trees are.
struct LoadTrees {
  std::vector<Contribution> contributions;  // in sequence
  std::set<int> contributing_cases;
  std::map<std::array<int, 2>, float> values;  // (type, index) -> count or summed factor
  std::set<int> types;                         // first-level types (kinds 1 and 4)
  std::vector<std::string> legend_names;
  std::vector<int> legend_values;
};

// The module's state record.
struct DrawState {
  ProgramServices services;
  ModelDisplayState display;
  DisplayModeState mode;
  std::array<int, kSwitches> switches{};
  float text_x = 0.0F, text_y = 1.0F;            // the drawing's text position
  float zoom_text_x = 0.0F, zoom_text_y = 1.0F;  // the zoom's
  std::set<int> unknown_types;                   // "UNKNOWN ELEMENT TYPE" said in this drawing
  int plot_type = 0, plot_level = 0;             // the superelement the last plot's title block names
  int plot_descriptor = 0;                       // the open plot file's descriptor, 0 a unit or none
  std::string plot_file;                         // its name
  LoadTrees loads;
  // The walk.
  int walk_stop = -1;
  int walk_start_level = 0;
  std::unordered_map<int, std::unordered_map<int, int>> prototypes;  // parent -> (child, its number)
  std::unordered_map<int, std::map<std::pair<int, int>, int>>
      including;                         // type -> (type, instance) -> element
  std::unordered_map<int, int> parents;  // instance -> its parent, as the walk found them
};

// The state record.
DrawState& draw_state();

// The program's services (a system error naming "KRVSRV" when they are missing).
const ProgramServices& program();

// Integer, real and text program parameters.
int parameter(int number);
float real_parameter(int number);
std::string text_parameter(int number, int width);

// A point through a transformation.
std::array<float, 3> transform_point(const TransformationMatrix& t, const std::array<float, 3>& p);

// A direction through the rotation part of a transformation.
std::array<float, 3> transform_direction(const TransformationMatrix& t, const std::array<float, 3>& d);

// a after b.
TransformationMatrix product(const TransformationMatrix& a, const TransformationMatrix& b);

// The sub-area loop of a drawing: per pass HIDBEG, CLRERR, draw() (false: stop), then a kept error
// splits the sub-area, else HIDEND and the next one. The device the drawing started on is current
// again at every exit, an abort or a failure too, so that later drawings do not land on the
// collecting dummy device or the plot file. False when draw() stopped.
template <typename Draw>
bool subarea_loop(int device, bool hidden, Draw draw) {
  bool done = false;
  bool finished = true;
  for (;;) {
    HIDBEG(hidden);
    CLRERR();
    if (!draw()) {
      finished = false;
      break;
    }
    int message = 0;
    if (GETERR(message) == 0) {
      HIDEND(device, hidden);
      NXTSUB(0, 0, done);
    } else {
      NXTSUB(0, 1, done);
    }
    if (done) break;
    SUBWIN(1);
  }
  if (IGDEV() != device) {
    ACTDEV(device);
    INIDEV();
  }
  return finished;
}

// Issues the numbered dialogue message -number at severity, with integer fields.
void dialogue_message(int number, int severity, std::initializer_list<int> values = {});

// Issues a literal message line with an integer after one blank.
void literal_message(std::string_view text, int value, int severity);

// One numbered menu read through command input: the chosen alternative (from 1; 0 an integer in its
// place), or -1 when the command ended. default_index below 0 keeps the table's default.
int read_menu(int number, int default_index = -1, bool integer = false);

// The menu's alternatives, as read_menu offers them.
DialogueMenuText menu_text(int number);

// Reads an integer answer to prompt -number (no default); false when the command ended.
bool read_int(int number, int& value);

// Reads a real answer with a default; false when the command ended.
bool read_real(std::string_view prompt, float default_value, float& value);

// The prompt text of -number with its '$' field filled with word.
std::string prompt_filled(int number, std::string_view word);

}  // namespace korval::model
