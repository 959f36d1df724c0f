// The load display: how an assembly load case is made up from the load cases
// of the first-level superelements below it, shown by the colour of each
// instance, a legend and the summed factors.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/core/pictures.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "picture/model/drawstate.h"
#include "picture/picture.h"
#include "support/fixtext.h"
#include "support/text.h"

namespace korval {

using model::draw_state;
using model::DrawState;

namespace {

// The legend holds at most this many classes; LDSCOL cuts longer lists to it.
constexpr int kMaxClasses = 15;
constexpr int kLevelItem = 312;
constexpr int kLoadSizeParameter = 221;

// The level of instance (type, index); 0 when it cannot be read.
int level_of(int type, int index, int& status) {
  // An instance that is not found leaves status at 0 and gives level 0, which resolve does not
  // count as first level.
  int pointer = IPNONE, level = 0;
  GIPASU(type, index, pointer, status);
  if (status != 0 || pointer == IPNONE) return 0;
  GASUDT(pointer, kLevelItem, level, status);
  return level;
}

// Follows the active assembly load case of the current superelement down to the first-level
// superelements; false when it does not exist or the model file failed.
bool resolve(int active, model::LoadTrees& trees) {
  int type = 0, index = 0, status = 0;
  WHCSEL(type, index, status);
  if (status != 0 || type <= 0) return false;
  // A work list replaces recursion. It starts with the active case at factor 1 and grows while it
  // is read, so the loop goes by index and tests the size again on each pass.
  std::vector<model::Contribution> work = {{active, type, 1, 1.0F}};
  bool ok = true;
  for (std::size_t w = 0; w < work.size() && ok; ++w) {
    // A copy, not a reference: the push_back further down may move the vector's storage.
    const model::Contribution entry = work[w];
    CURSEL(entry.type, 0, status);
    if (status != 0) {
      ok = false;
      break;
    }
    int load_case = IPNONE;
    GIPLCA(entry.load_case, load_case);
    if (load_case == IPNONE) {
      // Only the active case itself has to exist. Further down, a superelement without the load
      // case adds nothing and the walk goes on.
      if (w == 0) ok = false;
      continue;
    }
    int head = IPNONE;
    GLCAIP(load_case, 59, head);
    for (; head != IPNONE && ok; GLHDIP(head, 16, head)) {
      int element = IPNONE, included = 0, reference = 0;
      GLHDIP(head, 20, element);
      if (element == IPNONE) continue;
      GELIDT(element, 204, included);
      GELIDT(element, 205, reference);
      int prototype = reference, actual = 0;
      // The element holds only a reference to the included superelement; this call turns it,
      // within the entry's own instance, into the index that the results are keyed by.
      REFASU(true, entry.type, entry.index, included, prototype, actual, status);
      if (status != 0) {
        ok = false;
        break;
      }
      const int level = level_of(included, actual, status);
      if (status != 0) {
        ok = false;
        break;
      }
      int record = IPNONE;
      GIPLDF(head, record);
      for (; record != IPNONE; GNXLOD(record, record)) {
        std::array<std::int32_t, 4> ints{};
        std::array<float, 4> reals{};
        int ni = 4, nr = 4;
        GLODAR(record, ni, ints, nr, reals);
        // Factors multiply on the way down: an entry at 2.0 whose record holds 0.5 passes on 1.0.
        const model::Contribution next = {ints[0], included, actual, entry.factor * reals[0]};
        // First-level instances end the descent and are kept; the others go back on the work list
        // to be resolved in turn.
        if (level == 1) {
          trees.contributions.push_back(next);
          trees.contributing_cases.insert(next.load_case);
        } else {
          work.push_back(next);
        }
      }
    }
  }
  int restored = 0;
  // The walk changed the current superelement, so the caller's is made current again on success
  // and failure alike.
  CURSEL(type, index, restored);
  if (!ok) {
    // A failed walk leaves no partial result behind.
    trees.contributions.clear();
    trees.contributing_cases.clear();
  }
  return ok;
}

// The number written with as many digits as it has.
std::string digits(int v) {
  return std::to_string(v);
}

}  // namespace

void LDSINI() {
  DrawState& s = draw_state();
  DisplayModeState& m = s.mode;
  model::LoadTrees& t = s.loads;
  // Cleared first, so that each early return below leaves the display marked as not collected.
  m.loads_collected = false;
  if (m.kind == 1) {
    if (!m.colour_superelements || (m.redraw == 1 && m.instance_found)) return;
    t.types.clear();
    int type = 0, index = 0, status = 0;
    WHCSEL(type, index, status);
    int start = IPNONE;
    if (status == 0) GIPASU(type, 1, start, status);
    if (status != 0 || start == IPNONE) return;
    bool done = false, first = true;
    int next = start, tt = 0, ii = 0;
    TransformationMatrix mm{};
    for (;;) {
      DRWLOP(first, true, 0, 0, next, done, next, tt, ii, mm, status);
      // Only the first call starts the walk; the later ones continue from the instance just
      // reported.
      first = false;
      if (status != 0 || done) break;
      t.types.insert(tt);
    }
    CURSEL(type, index, status);
    m.loads_collected = true;
    return;
  }
  // Kind 4 leaves here without touching the types, so LDSCOL and LDSSEL use the set gathered by an
  // earlier kind 1 display.
  if ((m.kind != 2 && m.kind != 3 && m.kind != 5) || m.redraw != 0) return;
  t.contributions.clear();
  t.contributing_cases.clear();
  t.values.clear();
  if (!resolve(m.active_case, t)) return;
  if (m.kind == 2) {
    // Counts contributions, not distinct load cases: an instance reached three times gets 3.
    for (const model::Contribution& c : t.contributions) t.values[{c.type, c.index}] += 1.0F;
  } else {
    if (t.contributing_cases.empty()) return;
    if (m.kind == 3) {
      m.contributing_case = *t.contributing_cases.begin();
    } else {
      // The next higher case, or the lowest after the last: with cases 2, 5 and 9, 5 leads to 9
      // and 9 back to 2.
      auto it = t.contributing_cases.upper_bound(m.contributing_case);
      m.contributing_case = it == t.contributing_cases.end() ? *t.contributing_cases.begin() : *it;
    }
    // Repeated contributions to one instance add up: 1.0 and 0.5 give 1.5.
    for (const model::Contribution& c : t.contributions)
      if (c.load_case == m.contributing_case) t.values[{c.type, c.index}] += c.factor;
  }
  m.loads_collected = true;
}

// Runs after LDSINI, whose trees it reads, and before LDSSEL, which needs the class limits set
// here. The old legend goes first, so a return without classes leaves it empty.
void LDSCOL() {
  DrawState& s = draw_state();
  DisplayModeState& m = s.mode;
  model::LoadTrees& t = s.loads;
  t.legend_names.clear();
  t.legend_values.clear();
  std::vector<int> values;
  std::vector<std::string> names;
  const std::string title_case = "LC" + digits(m.active_case);
  if (m.kind == 4 || (m.kind == 1 && m.colour_superelements && m.instance_found)) {
    for (int type : t.types) {
      values.push_back(type);
      names.push_back(digits(type));
    }
    m.legend_title = fixtext::pad("SupElNo", 10);
  } else if (m.kind == 2 && m.loads_collected) {
    // The set drops repeated counts and sorts them, giving one class for each distinct count in
    // rising order.
    std::set<int> counts;
    for (const auto& [key, v] : t.values) counts.insert(static_cast<int>(v));
    for (int c : counts) {
      values.push_back(c);
      names.push_back(c == 0 ? "No loads" : c == 1 ? digits(c) + " load" : digits(c) + " loads");
    }
    m.legend_title = fixtext::pad(title_case, 10);
  } else if ((m.kind == 3 || m.kind == 5) && m.loads_collected) {
    values = {0, 1};
    names = {"Not", "LC" + digits(m.contributing_case)};
    m.legend_title = fixtext::pad(title_case, 10);
  } else {
    return;
  }
  if (values.size() > kMaxClasses) {
    // Values and names are parallel lists and must be cut to the same length.
    values.resize(kMaxClasses);
    names.resize(kMaxClasses);
  }
  if (values.empty()) return;
  // The values are in rising order, so the first and last are the limits. They are taken after the
  // cut, which makes the last class kept the upper limit.
  m.class_low = values.front();
  m.class_high = values.back();
  m.shared_class = values.back();
  m.saved_first = m.redraw == 0 ? values.front() : 0;
  for (std::string& n : names) n = fixtext::pad(n, 8);
  SELNAM(names, values, static_cast<int>(values.size()));
  t.legend_names = names;
  t.legend_values = values;
}

void LDSSEL(int type, int index, int& colour, int& line_type) {
  DrawState& s = draw_state();
  DisplayModeState& m = s.mode;
  const model::LoadTrees& t = s.loads;
  // SELCOL works on this copy, so the caller's line_type stays as it was.
  int kept = line_type;
  const auto select = [&](int value) {
    // Values above the last class share its colour: with classes 1 to 15, a count of 17 is shown
    // as 15. The inner max keeps the upper bound from falling below the lower, which std::clamp
    // requires.
    const int clamped = std::clamp(value, m.class_low, std::max(m.class_low, m.shared_class));
    SELCOL(clamped, 1, kept, colour);
  };
  if (m.kind == 2) {
    auto it = t.values.find({type, index});
    select(it == t.values.end() ? 0 : static_cast<int>(it->second));
    m.instance_found = false;
  } else if (m.kind == 3 || m.kind == 5) {
    // Presence decides, not the sum: factors 1 and -1 cancel to 0, yet the instance still counts
    // as loaded.
    select(t.values.count({type, index}) != 0 ? 1 : 0);
    m.instance_found = false;
  } else if (m.kind == 4) {
    // A type outside the set keeps the colour the caller passed in.
    if (t.types.count(type) != 0) SELCOL(type, 1, kept, colour);
    m.instance_found = true;
  } else if (m.kind == 1 && m.colour_superelements) {
    SELCOL(type, 1, kept, colour);
    m.instance_found = true;
  }
}

void LDSDRW(int type, int index, const std::array<float, 3>& minimum, const std::array<float, 3>& maximum) {
  float value = 0.0F;
  // An instance without an entry gets no text at all, not a zero.
  if (!load_value(type, index, value)) return;
  std::string text(15, ' ');
  const int length = REATXT(value, "Left", "Pretty", 0, text);
  SETCOL(GPIINT(9));
  BGNPIC(1);
  const std::array<float, 3> centre = {0.5F * (minimum[0] + maximum[0]), 0.5F * (minimum[1] + maximum[1]),
                                       0.5F * (minimum[2] + maximum[2])};
  MOVDRW(centre, 0);
  const float size = model::real_parameter(kLoadSizeParameter);
  TXTSIZ(size);
  // The text is shifted by a quarter of its size both ways, clear of the centre point itself.
  TXTOFF(0.25F * size, 0.25F * size, 0.0F, text, length);
  ENDPIC();
}

// When there is no entry, value is left unchanged, so callers must test the result first.
bool load_value(int type, int index, float& value) {
  const model::LoadTrees& t = draw_state().loads;
  const auto it = t.values.find({type, index});
  if (it == t.values.end()) return false;
  value = it->second;
  return true;
}

void load_legend(std::vector<std::string>& names, std::vector<int>& values) {
  const model::LoadTrees& t = draw_state().loads;
  names = t.legend_names;
  values = t.legend_values;
}

}  // namespace korval
