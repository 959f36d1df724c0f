// The model drawing: the display records' setters, the walk over the
// superelement hierarchy, the model extent, the trees, the elements, the node
// labels and the origin symbol, and DRWMOD's sub-area loop.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "graphics/core/hidden.h"
#include "graphics/core/pictures.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "picture/model/drawstate.h"
#include "picture/picture.h"
#include "picture/state.h"
#include "support/faldor.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

using model::draw_state;
using model::DrawState;
using vimo::Recorded;

namespace {

// Items of the put/get library.
constexpr int kTypeItem = 204;
// kTypeItem and this item are read from tree instances with GASUDT and from superelement elements
// with GELIDT; in an element they identify the instance it includes, which is how
// including_element matches the two.
constexpr int kIndexItem = 205;
constexpr int kLevelItem = 312;
constexpr int kElementKind = 203;
constexpr int kElementType = 207;
constexpr int kNodeCount = 209;
constexpr int kInternalNumber = 201;
constexpr int kConnections = 202;
// DRWEXT sets this tag to 0 on start and every instance below it, then to 1 on the instances whose
// boxes entered the extent.
constexpr int kExtentTag = 4;
// A value of kElementKind. Elements of a different kind are taken as including another
// superelement: DRWSEL skips them and including_element collects them.
constexpr int kOrdinaryElement = 2;

// Program parameters the drawing reads.
constexpr int kBasicMode = 146;
constexpr int kNodeSelection = 158;
// Parameter numbers are separate from the item numbers above: 209 is kNodeCount for an element and
// kShrink here.
constexpr int kShrink = 209;
constexpr int kNodeSymbolSize = 211;
constexpr int kNumberSize = 212;
constexpr int kBcSymbolSize = 213;
constexpr int kOneNodeSymbolSize = 215;

// Element types with no drawing of their own.
bool unknown_type(int type) {
  // DRWSEL tests this list before it asks ELMDIM, so a listed type is reported and skipped without
  // a lookup in the data definitions.
  switch (type) {
    case 1:
    case 4:
    case 7:
    case 12:
    case 13:
    case 14:
    case 22:
    case 39:
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 59:
    case 60:
      return true;
    default:
      return false;
  }
}

// "UNKNOWN ELEMENT TYPE =" with the type, once per type and drawing.
void unknown_element(int type) {
  // The insert fails for a type already in the set. DRWMOD empties the set when it starts, so the
  // next drawing reports the type again.
  if (!draw_state().unknown_types.insert(type).second) return;
  MSGPUT("UNKNOWN ELEMENT TYPE =");
  MSGADI(1, type);
  MSGUSE(0);
}

// The first column of an element's local transformation; the x axis when it has none.
std::array<float, 3> local_axis(int element) {
  int record = IPNONE;
  GELIP(element, 0, 3, record);
  if (record == IPNONE) return {1.0F, 0.0F, 0.0F};
  std::array<float, 12> m{};
  int number = 0;
  GTRNP(record, number, m);
  // Matrices are stored column by column, three numbers each, so entries 0 to 2 are the first
  // column.
  return {m[0], m[1], m[2]};
}

// A node's position through the transformation.
std::array<float, 3> node_position(int node, const TransformationMatrix& t) {
  std::array<float, 3> p{};
  GNODCO(node, p);
  return model::transform_point(t, p);
}

// The box of the 8 corners of (minimum, maximum) through t, as BOXTRN widens it.
std::array<float, 6> transformed_box(const TransformationMatrix& t, const std::array<float, 3>& minimum,
                                     const std::array<float, 3>& maximum) {
  bool first = true;
  std::array<float, 6> out{};
  // With first true, BOXTRN starts from the first corner; otherwise the zeros in out would pull
  // the origin into the box.
  BOXTRN(first, t, {minimum[0], minimum[1], minimum[2], maximum[0], maximum[1], maximum[2]}, out);
  return out;
}

// The label options DRWMOD resets from the program parameters.
void reset_labels(LabelOptions& l, bool for_display) {
  l.node_symbol_size = model::real_parameter(kNodeSymbolSize);
  l.bc_symbol_size = model::real_parameter(kBcSymbolSize);
  l.number_size = model::real_parameter(kNumberSize);
  l.coordinate_form = 0;
  l.bc_symbols = 0;
  l.number_kind = 0;
  l.type_filter = 0;
  l.index_filter = 0;
  // Up to here sizes, filters and number options are reset; the node symbol kind and labels_on
  // change for a display only.
  if (!for_display) return;
  if (model::parameter(kNodeSelection) == 1) {
    // Must follow the assignment above: the size is read afresh and then divided, so 2.0 gives 0.4
    // at each reset and does not shrink further with repeated calls.
    l.node_symbol_size /= 5.0F;
    l.node_symbol_kind = 1;
    l.labels_on = true;
  } else {
    l.node_symbol_kind = 0;
    l.labels_on = false;
  }
}

// The tree walk of DRWTRE and PLTTRE.
void draw_tree(const TransformationMatrix& transformation, int type, int tag_number, int tag_value,
               float shrink, int line_code, int back_face, int colour, int line_type, int presentation,
               float symbol_size, int& status, bool with_loads) {
  DrawState& s = draw_state();
  int start = IPNONE;
  GIPASU(type, 1, start, status);
  if (status != 0) return;
  // A type without an instance in the tree is no error: the walk is skipped and the legend below
  // is still considered.
  if (start != IPNONE) {
    bool done = false, first = true;
    int next = start, t = 0, index = 0;
    TransformationMatrix m{};
    for (;;) {
      // next serves as input and output. DRWLOP takes start by value, so it may overwrite next
      // while it still works from the old position.
      DRWLOP(first, true, tag_number, tag_value, next, done, next, t, index, m, status);
      first = false;
      if (status != 0 || done) break;
      // m places the instance relative to start, and transformation places start in the drawing,
      // so both are needed for each instance.
      const TransformationMatrix placed = model::product(transformation, m);
      std::array<float, 3> minimum{}, maximum{};
      bool known = false;
      GCOSEL(t, 0, minimum, maximum, known, status);
      if (status != 0) return;
      if (known) {
        // All eight corners: two corners alone miss a rotated box.
        const std::array<float, 6> b = transformed_box(placed, minimum, maximum);
        // BOXVIS gets the maxima first and the minima second. Skipping here saves selecting and
        // drawing the superelement; next has already moved on, so the walk continues behind it.
        if (!BOXVIS({b[3], b[4], b[5]}, {b[0], b[1], b[2]})) continue;
      }
      // DRWLOP leaves the parent's type selected when it steps to a child, so the instance's own
      // type has to be selected before its nodes and elements are read.
      CURSEL(t, 0, status);
      if (status != 0) return;
      const bool load_kind = s.mode.kind == 3 || s.mode.kind == 5;
      std::array<float, 6> box{};
      if (with_loads && load_kind) {
        std::array<float, 6> own{};
        // DRWEXT stores a box for types it met at least twice. For a type without a stored box
        // NODBOX goes through the nodes of the current superelement, which is why this follows
        // CURSEL.
        if (known)
          own = {minimum[0], minimum[1], minimum[2], maximum[0], maximum[1], maximum[2]};
        else
          NODBOX(0, 0, own);
        bool fresh = true;
        BOXTRN(fresh, placed, own, box);
      }
      // Fresh copies for each instance: a colour or line type changed by LDSSEL does not carry
      // over to the next one.
      int c = colour, lt = line_type;
      if (with_loads) LDSSEL(t, index, c, lt);
      DRWSEL(placed, 0, 0, shrink, line_code, back_face, c, lt, presentation, 0, symbol_size);
      if (TRMNAT()) return;
      if (with_loads && load_kind) LDSDRW(t, index, {box[0], box[1], box[2]}, {box[3], box[4], box[5]});
      int message = 0;
      // A pending message ends the tree quietly: the caller sees status 0, and the legend is left
      // out because the function returns here.
      if (GETERR(message) != 0) {
        status = 0;
        return;
      }
    }
    // Reached after the end of the walk or after an error in DRWLOP; the error must not go on to
    // the legend.
    if (status != 0) return;
  }
  if (!with_loads) return;
  BGNPIC(1);
  // A legend belongs to kinds 2 to 5, and to kind 1 only while superelements are coloured.
  if ((s.mode.colour_superelements && s.mode.kind == 1) || (s.mode.kind >= 2 && s.mode.kind <= 5))
    SELLEG(1, 1, 0.0F);
  ENDPIC();
}

// The faces of an element, or false when one of them has no face nodes.
bool draw_faces(int type, int faces, const std::vector<std::array<float, 3>>& points, int presentation,
                int line_type, int colour, int line_code, int back_face) {
  std::vector<float> face;
  for (int f = 1; f <= faces; ++f) {
    int count = 0, status = 0;
    SideNodes nodes{};
    ELBNSD(type, f, count, nodes, status);
    // Faces drawn before this one stay in the picture. With false at face 3, faces 1 and 2 are
    // drawn and DRWSEL adds the outline.
    if (status != 0 || !(count == 3 || count == 4 || count == 6 || count == 8)) return false;
    face.clear();
    for (int k = 0; k < count; ++k) {
      // Face nodes count from 1, points from 0. A node number of 0 becomes -1 and, as an unsigned
      // value, a huge index, so the single test below catches it as well as numbers that are too
      // large.
      const auto n = static_cast<std::size_t>(nodes[static_cast<std::size_t>(k)] - 1);
      if (n >= points.size()) return false;
      // The polygon is a flat list of x, y, z: a face of 4 nodes gives 12 numbers, while count
      // stays 4.
      face.insert(face.end(), points[n].begin(), points[n].end());
    }
    DRAWPL(face, count, presentation, line_type, colour, line_code, back_face);
    int message = 0;
    // True, although faces may remain: DRWSEL must not fall back to the outline, and it looks for
    // the message itself.
    if (GETERR(message) != 0) return true;
  }
  return true;
}

// The outline or symbol of an element without faces.
void draw_outline(int element, int type, const std::vector<std::array<float, 3>>& points, int line_code,
                  float symbol_size) {
  std::span<const int> order, flags;
  // Types with an outline table end here; the switch below handles types drawn as symbols at their
  // first one or two nodes.
  if (element_outline(type, order, flags)) {
    ELOUTL(points, order, flags, line_code);
    return;
  }
  if (points.empty()) return;
  const std::array<float, 3>& p1 = points[0];
  // An element with a single point uses it for both ends, so points[1] is never read beyond the
  // end.
  const std::array<float, 3>& p2 = points.size() > 1 ? points[1] : points[0];
  switch (type) {
    case 11:
      ELSYMB(203, p1, p1, symbol_size);
      return;
    case 16:
      ELSYMB(201, p1, p2, symbol_size);
      return;
    case 17:
      ELSYMB(202, p1, p2, symbol_size);
      return;
    case 18:
    case 47:
      DISYMB(107, symbol_size, 0.0F, p1, local_axis(element));
      return;
    case 19:
      DISYMB(108, symbol_size, 0.0F, p1, local_axis(element));
      return;
    case 40: {
      ELSYMB(201, p1, p2, symbol_size);
      const std::array<float, 3> a = local_axis(element);
      DISYMB(112, symbol_size, 0.0F, p1, a);
      // The second end gets the reversed axis, so the two symbols point in opposite directions
      // along the same line.
      DISYMB(112, symbol_size, 0.0F, p2, {-a[0], -a[1], -a[2]});
      return;
    }
    case 45:
      DISYMB(110, symbol_size, 0.0F, p1, {0.0F, 1.0F, 0.0F});
      return;
    default:
      unknown_element(type);
  }
}

// The boundary class of a node: 1 plain, 2 linearly dependent, 3 super; 0 without a record.
int boundary_class(int record) {
  // A node without a boundary record counts as class 1 and takes the first column of the symbol
  // table.
  if (record == IPNONE) return 1;
  int number = 0, node = 0, head = 0;
  DofCodes codes{};
  GBNDP(record, number, codes, node, head);
  int cls = 1;
  for (std::int32_t c : codes) {
    if (c == -1) continue;
    // Codes from 100 up are treated as 4. For codes 1, 3, -1, 104 the class goes 1, 2, unchanged,
    // and then 3 is returned at once; class 3 wins over class 2 whatever the order.
    const int code = c >= 100 ? 4 : c;
    if (code == 4) return 3;
    if (code == 3) cls = 2;
  }
  return cls;
}

// The node symbol of a node-symbol kind and boundary class; 0 none.
int node_symbol(int kind, int cls) {
  // One row for each kind 0 to 8, one column for each class 1 to 3. Kind 1 with class 2 gives
  // symbol 6, kind 5 with class 3 gives symbol 2, and 0 leaves the node without a symbol.
  static constexpr int kTable[9][3] = {{0, 0, 0}, {4, 6, 5}, {0, 0, 5}, {0, 6, 0}, {4, 0, 0},
                                       {3, 6, 2}, {0, 0, 2}, {0, 6, 0}, {3, 0, 0}};
  if (kind < 0 || kind > 8 || cls < 1 || cls > 3) return 0;
  return kTable[kind][cls - 1];
}

// The colour number of a node symbol.
int node_symbol_colour(int symbol) {
  if (symbol == 3 || symbol == 4) return GPIINT(8);
  if (symbol == 2 || symbol == 5) return GPIINT(10);
  if (symbol == 6) return GPIINT(12);
  // The table in node_symbol holds no nonzero symbol outside 2 to 6, so this value serves other
  // callers only.
  return 19;
}

// Characters of a text as codes.
void write_chars(std::string_view text) {
  std::vector<int> codes(text.begin(), text.end());
  TXTCHR(codes, static_cast<int>(codes.size()));
}

// Width of a number: floor(log10(v + 0.5)) + 1.
int width_of(int v) {
  // The added half keeps the logarithm defined at 0 and clear of the powers of ten: 99 gives 1.998
  // and width 2, 100 gives 2.002 and width 3. 0 gives -0.30 and width 0; negative numbers are
  // measured as 0.
  return static_cast<int>(std::floor(std::log10(static_cast<double>(std::max(v, 0)) + 0.5))) + 1;
}

// A single number with one leading blank.
void write_number(int v) {
  // 42 is written in 3 columns; 0 has width 0 and gets exactly one column.
  TXTINT(v, width_of(v) + 1);
}

// A triplet "t.i.n".
void write_triplet(const NodeKey& k) {
  TXTINT(k[0], width_of(k[0]));
  write_chars(".");
  TXTINT(k[1], width_of(k[1]));
  write_chars(".");
  TXTINT(k[2], width_of(k[2]));
}

// The node labels of DWNNSY (pickable) and DRWNSY.
void node_labels(const TransformationMatrix& t, int tag_number, int tag_value, const LabelOptions& l,
                 int colour, bool pickable) {
  // Number kinds 9 and 10 exist for the pickable labels of DWNNSY only.
  const int max_kind = pickable ? 10 : 8;
  // Options that ask for nothing are an error too, so a caller has to test them first, as DRWMOD
  // does.
  if (l.node_symbol_kind < 0 || l.node_symbol_kind > 8 || l.bc_symbols < 0 || l.bc_symbols > 1 ||
      l.number_kind < 0 || l.number_kind > max_kind ||
      (l.node_symbol_kind == 0 && l.bc_symbols == 0 && l.number_kind == 0))
    SYSERR(pickable ? "DWNNSY" : "DRWNSY");
  const int node_type = pg_layouts().node.type;
  const DrawState& s = draw_state();
  // Class of the last boundary record read, kept across nodes.
  int last_record = -2, last_class = 1;
  bool first_node = true;
  std::vector<NodeKey> keys;
  for (int node = GPTNXT(node_type, 1); node != IPNONE; node = GPTNXT(node_type, node)) {
    if (tag_number > 0) {
      int tag = 0;
      GNODTG(node, tag_number, tag);
      if (tag != tag_value) continue;
    }
    keys.clear();
    int entry = IPNONE;
    // Item 1 of a node heads the chain of its keys, item 2 is its boundary record and item 3 its
    // local system. The chain is copied once, since the pick name and the number kinds both need
    // it.
    GNODIP(node, 0, 1, entry);
    for (; entry != IPNONE; GNPTIP(entry, 23, entry)) {
      NodeKey k{};
      GNPTKY(entry, k);
      keys.push_back(k);
    }
    const auto passes = [&](const NodeKey& k) {
      // A filter of 0 lets everything through; k[0] is compared as the type and k[1] as the index.
      return (l.type_filter == 0 || k[0] == l.type_filter) && (l.index_filter == 0 || k[1] == l.index_filter);
    };
    NodeKey pick{};
    if (!keys.empty()) {
      // The first key that passes the filters names the node, else the last key. With keys 5.1.7
      // and 8.2.3, type filter 8 picks 8.2.3, type filter 5 picks 5.1.7, and type filter 9 falls
      // back to 8.2.3. A node without keys is named by zeros.
      pick = keys.back();
      for (const NodeKey& k : keys)
        if (passes(k)) {
          pick = k;
          break;
        }
    }
    // Slot 12 holds switch 13, which DRWMOD sets to 3 through DWESIN before it calls DWNNSY.
    const int sw = s.switches[12];
    if (pickable) {
      // The item count starts at the first node only: restarted at every node, all of them would
      // share one pick name.
      const int data[] = {3};
      PSGBEG(10, node, first_node ? 1 : 0, colour, data);
      first_node = false;
      SETCOL(colour);
      // The name text is the last number of the key. Setting 3 passes the whole triplet along with
      // it, setting 1 just the type.
      if (sw == 1 || sw == 3) {
        const int triplet[] = {pick[0], pick[1], pick[2]};
        PBNAMN(10, std::to_string(pick[2]),
               sw == 3 ? std::span<const int>(triplet) : std::span<const int>(triplet, 1), sw == 3 ? 3 : 1);
      }
    }
    const std::array<float, 3> position = node_position(node, t);
    int record = IPNONE;
    // Fetched once for both the node symbol and the boundary symbols, and skipped when neither is
    // wanted.
    if (l.node_symbol_kind > 0 || l.bc_symbols != 0) GNODIP(node, 0, 2, record);
    if (l.node_symbol_kind > 0) {
      // When consecutive nodes share a boundary record, the class is reused without reading the
      // record again.
      if (record != last_record) {
        last_class = boundary_class(record);
        last_record = record;
      }
      const int symbol = node_symbol(l.node_symbol_kind, last_class);
      if (symbol > 0) {
        SETCOL(node_symbol_colour(symbol));
        NDSYMB(symbol, l.node_symbol_size, position);
      }
    }
    if (l.bc_symbols != 0) {
      SETCOL(GPIINT(12));
      if (record != IPNONE) {
        int number = 0, owner = 0, head = 0;
        DofCodes codes{};
        GBNDP(record, number, codes, owner, head);
        // Without a local system the freedoms point along the axes of the superelement itself.
        std::array<float, 12> local = kUnitTransformation;
        int system = IPNONE;
        GNODIP(node, 0, 3, system);
        if (system != IPNONE) GTRNP(system, number, local);
        for (int d = 0; d < 6; ++d) {
          if (codes[static_cast<std::size_t>(d)] != 1) continue;
          // Freedoms 0 to 2 and 3 to 5 share the three axes. For d = 4 the offset is 3, so
          // local[3] to local[5], the second axis, is drawn with symbol 102.
          const auto c = static_cast<std::size_t>(3 * (d % 3));
          const std::array<float, 3> direction =
              model::transform_direction(t, {local[c], local[c + 1], local[c + 2]});
          DISYMB(d < 3 ? 101 : 102, l.bc_symbol_size, 0.0F, position, direction);
        }
      }
    }
    if (l.number_kind > 0) {
      SETCOL(GPIINT(9));
      // The text routines below take no position, so the node's place has to be set before them.
      MOVDRW(position, 0);
      MOVDRW(position, 1);
      TXTSIZ(l.number_size);
      const int entries = static_cast<int>(keys.size());
      int value = 0;
      switch (l.number_kind) {
        case 1:
          GNODID(node, kInternalNumber, value);
          write_number(value);
          break;
        case 2:
          GNODID(node, kConnections, value);
          write_number(value);
          break;
        // Kind 3 marks nodes with several keys, kind 8 those with exactly one; other nodes stay
        // without a number.
        case 3:
          if (entries > 1) write_number(entries);
          break;
        // Kinds 4 and 5 look at the first key alone: if it fails the filter, nothing is written
        // even when a later key would pass.
        case 4:
          if (!keys.empty() && passes(keys[0])) write_number(keys[0][2]);
          break;
        case 5:
          if (!keys.empty() && passes(keys[0])) write_triplet(keys[0]);
          break;
        case 6:
        case 7: {
          // All passing keys are joined by "/". Keys 1.1.5 and 2.1.9 give "5/9" in kind 6 and
          // "1.1.5/2.1.9" in kind 7. The flag follows written keys, not list positions, so a
          // filtered first key leaves no leading slash.
          bool first = true;
          for (const NodeKey& k : keys) {
            if (!passes(k)) continue;
            if (!first) write_chars("/");
            first = false;
            if (l.number_kind == 6)
              TXTINT(k[2], width_of(k[2]));
            else
              write_triplet(k);
          }
          break;
        }
        case 8:
          if (entries == 1) write_number(entries);
          break;
        case 9:
          GNODID(node, kConnections, value);
          if (value == 1) write_number(value);
          break;
        case 10: {
          GNODID(node, kConnections, value);
          int tag = 0;
          // Tag 5 matters only when the node has at most one connection; a larger count is written
          // as a number.
          GNODTG(node, 5, tag);
          if (value > 1)
            write_number(value);
          else if (tag == 1)
            write_chars(" N");
          break;
        }
        default:
          break;
      }
    }
    if (pickable) {
      if (sw != 0) PENAMN();
      PSGEND();
    }
    // Tested after PSGEND, so a stop does not leave the node's segment open.
    if (TRMNAT()) return;
  }
}

// The instance number, within its parent's prototype, of child: the element of the parent's type
// that includes it is keyed by that number. A copied subtree keeps its prototype's order of
// children, so the children of a parent are matched once, side by side, and kept for the walk.
int prototype_index(int parent, int parent_type, int child, int& status) {
  auto& known = draw_state().prototypes;
  auto it = known.find(parent);
  if (it == known.end()) {
    std::unordered_map<int, int> children;
    int prototype = IPNONE;
    // Instance 1 of the parent's type serves as the prototype whose children carry the numbers.
    GIPASU(parent_type, 1, prototype, status);
    if (status != 0) return 0;
    int a = IPNONE, p = IPNONE;
    GASUIP(parent, 302, a, status);
    if (status == 0) GASUIP(prototype, 302, p, status);
    // Both child lists advance together. Children A, B, C beside prototype children numbered 1, 4,
    // 2 give A:1, B:4, C:2. The number is read from the prototype's child, because the copy's own
    // index differs.
    while (status == 0 && a != IPNONE && p != IPNONE) {
      int number = 0;
      GASUDT(p, kIndexItem, number, status);
      children.emplace(a, number);
      if (status == 0) GASUIP(a, 303, a, status);
      if (status == 0) GASUIP(p, 303, p, status);
    }
    // The map is stored only after a complete pass; a failed one is dropped, so no partial list
    // answers later calls.
    if (status != 0) return 0;
    it = known.emplace(parent, std::move(children)).first;
  }
  const auto found = it->second.find(child);
  // The next line dereferences found, so this relies on SYSERR not returning.
  if (found == it->second.end()) SYSERR("DRWLOP");
  return found->second;
}

// The parent of an instance the walk has reached. Its link back names the parent when it is a
// first child, else its previous sibling, which the walk has reached before: so each instance's
// parent is found in constant time, where a search back along the siblings would make the walk
// quadratic in them.
int parent_in_walk(int position, int& status) {
  auto& parents = draw_state().parents;
  int back = IPNONE, first_child = IPNONE, parent = IPNONE;
  GASUIP(position, 301, back, status);
  if (status == 0) GASUIP(back, 302, first_child, status);
  if (status != 0) return IPNONE;
  // For children A, B, C of P, the link of A leads to P, whose first child is A. The link of B
  // leads to A and that of C to B, and their parent is taken from the entry of the sibling before.
  if (first_child == position) {
    parent = back;
  } else if (const auto it = parents.find(back); it != parents.end()) {
    parent = it->second;
  } else {
    PARASU(position, parent, status);
  }
  // The next sibling depends on this entry, so DRWLOP calls this function for each position it
  // steps to, even one that its filters then skip.
  parents[position] = parent;
  return parent;
}

// The superelement element of the current superelement parent_type that includes instance
// (type, prototype). The elements of one type share their search key, so a lookup by key would
// scan them all: the parent's superelement elements are gathered once for the walk instead.
int including_element(int parent_type, int type, int prototype) {
  // parent_type must be the selected superelement when its list is built, since the loop reads
  // elements of the current one. DRWLOP selects it just before.
  auto& known = draw_state().including;
  auto it = known.find(parent_type);
  if (it == known.end()) {
    std::map<std::pair<int, int>, int> elements;
    const int element_type = pg_layouts().element.type;
    for (int e = GPTNXT(element_type, 1); e != IPNONE; e = GPTNXT(element_type, e)) {
      int kind = 0, t = 0, instance = 0;
      GELIDT(e, kElementKind, kind);
      if (kind == kOrdinaryElement) continue;
      GELIDT(e, kTypeItem, t);
      GELIDT(e, kIndexItem, instance);
      // If two elements include the same pair, the first one met is kept.
      elements.emplace(std::make_pair(t, instance), e);
    }
    it = known.emplace(parent_type, std::move(elements)).first;
  }
  const auto found = it->second.find({type, prototype});
  // Without an including element DRWLOP uses the unit transformation for the instance.
  return found == it->second.end() ? IPNONE : found->second;
}

}  // namespace

// ---- Setters

void CLRDSM() {
  Recorded call("CLRDSM");
  DisplayModeState& m = draw_state().mode;
  m.colour_superelements = false;
  // From now on SETDSM modes 2 and 3 start class_low at 0 instead of saved_first, which itself is
  // left as it is.
  m.instance_found = false;
}

void SETDSM(int mode) {
  Recorded call("SETDSM", mode);
  DisplayModeState& m = draw_state().mode;
  // Used by modes 2 and 3, which keep the class remembered for a found instance while the other
  // class fields are cleared.
  const int found_low = m.instance_found ? m.saved_first : 0;
  switch (mode) {
    case 1:
      m.class_low = m.class_high = m.shared_class = m.saved_first = 0;
      m.active_case = m.contributing_case = 0;
      return;
    case 2:
    case 3:
      // Mode 2 gives kind 1 and mode 3 kind 2; below, mode 4 gives kind 3 and mode 6 kind 5, the
      // two kinds for which draw_tree calls LDSDRW.
      m.kind = mode == 2 ? 1 : 2;
      m.redraw = 0;
      m.class_low = found_low;
      m.class_high = m.shared_class = 0;
      return;
    case 4:
    case 6:
      m.kind = mode == 4 ? 3 : 5;
      m.redraw = 0;
      m.class_low = m.class_high = m.shared_class = 0;
      return;
    case 5:
      m.redraw = 1;
      return;
    default:
      return;
  }
}

void GDSITM(int item, int& value) {
  const DisplayModeState& m = draw_state().mode;
  // An item other than 1 or 2 leaves value as the caller set it.
  if (item == 1) value = m.active_case;
  if (item == 2) value = m.contributing_case;
}

void PDSITM(int item, int value) {
  DisplayModeState& m = draw_state().mode;
  if (item == 1) m.active_case = value;
  if (item == 2) m.contributing_case = value;
}

void DRWINI(int type, int index, int included) {
  Recorded call("DRWINI", type, index, included);
  ModelDisplayState& d = draw_state().display;
  d.draw_type = type;
  d.draw_index = index;
  d.included_type = included;
  // DRWMOD returns at once while this is false.
  d.drawing_enabled = true;
  // Resets the placement of the included superelement, so another placement has to be set after
  // this call.
  d.transformation = kUnitTransformation;
}

void DWESIN(int number, int value) {
  // Switches count from 1 and are stored from 0. Setting one out of range is an error, while
  // drawing_switch answers 0 for such a number.
  if (number < 1 || number > model::kSwitches) SYSERR("DWESIN");
  draw_state().switches[static_cast<std::size_t>(number - 1)] = value;
}

int drawing_switch(int number) {
  if (number < 1 || number > model::kSwitches) return 0;
  return draw_state().switches[static_cast<std::size_t>(number - 1)];
}

// ---- The walk and the extent

void DRWLOP(bool first, bool first_level_only, int tag_number, int tag_value, int start, bool& done,
            int& next, int& type, int& index, TransformationMatrix& transformation, int& status) {
  // A walk is driven from outside: one call with first true, then calls that pass next back as
  // start until done. Its stop, start level and caches live in the shared state, so a second walk
  // must not begin before the first has ended.
  DrawState& s = draw_state();
  status = 0;
  int position = start;
  const auto finish = [&] {
    done = true;
    next = IPNONE;
    type = index = 0;
    transformation = kUnitTransformation;
  };
  if (first) {
    // The three caches hold pointers and numbers of one walk. The tree may have changed since the
    // last one, so they are emptied before anything is looked up.
    s.prototypes.clear();
    s.including.clear();
    s.parents.clear();
    // walk_stop is the position at which the preorder walk leaves the subtree of start.
    SPRASU(start, s.walk_stop, status);
    if (status != 0) return;
    GASUDT(start, kLevelItem, s.walk_start_level, status);
    if (status != 0) return;
    int tag = 0;
    if (tag_number > 0) {
      GASUTG(start, tag_number, tag, status);
      if (status != 0) return;
    }
    // Tag value 2 passes for whatever value is asked. If start itself does not qualify, control
    // falls into the loop and the first fitting instance below it is reported instead.
    if ((s.walk_start_level == 1 || !first_level_only) && (tag_number == 0 || tag == tag_value || tag == 2)) {
      done = false;
      next = start;
      GASUDT(start, kTypeItem, type, status);
      if (status == 0) GASUDT(start, kIndexItem, index, status);
      transformation = kUnitTransformation;
      return;
    }
  }
  for (;;) {
    PREASU(position, position, status);
    if (status != 0) return;
    // IPNONE covers a subtree that ends together with the whole tree.
    if (position == s.walk_stop || position == IPNONE) {
      finish();
      return;
    }
    int t = 0, i = 0, level = 0, tag = 0;
    GASUDT(position, kTypeItem, t, status);
    if (status == 0) GASUDT(position, kIndexItem, i, status);
    if (status == 0) GASUDT(position, kLevelItem, level, status);
    if (status == 0 && tag_number > 0) GASUTG(position, tag_number, tag, status);
    if (status != 0) return;
    int parent = IPNONE, parent_level = 0, parent_type = 0;
    parent = parent_in_walk(position, status);
    if (status == 0) GASUDT(parent, kLevelItem, parent_level, status);
    if (status != 0) return;
    // Levels fall strictly from parent to child. Below a start of level 3, a child may have level
    // 2 or 1, and nothing under start can share its level.
    if (level <= 0 || parent_level <= level || level >= s.walk_start_level) SYSERR("DRWLOP");
    GASUDT(parent, kTypeItem, parent_type, status);
    const int prototype = status == 0 ? prototype_index(parent, parent_type, position, status) : 0;
    // including_element and GELTMT both read the current superelement, so the parent's type must
    // be selected first.
    if (status == 0) CURSEL(parent_type, 0, status);
    if (status != 0) return;
    const int element = including_element(parent_type, t, prototype);
    TransformationMatrix own = kUnitTransformation;
    if (element != IPNONE) GELTMT(element, own);
    TransformationMatrix above = kUnitTransformation;
    // By the level check, only start can have the start level. It is the reference frame of the
    // walk, so its children begin from the unit matrix rather than from a stored one.
    if (parent_level != s.walk_start_level) GASUTM(parent, above, status);
    if (status != 0) return;
    const TransformationMatrix accumulated = model::product(above, own);
    // Stored before the filters below, because children of a skipped instance build on it. For A
    // under start and B under A, A stores its own matrix and B gets the product of A's and its
    // own.
    PASUTM(position, accumulated, status);
    if (status != 0) return;
    if (first_level_only && level > 1) continue;
    if (tag_number > 0 && tag != tag_value && tag != 2) continue;
    done = false;
    next = position;
    type = t;
    index = i;
    transformation = accumulated;
    return;
  }
}

void NODBOX(int tag_number, int tag_value, std::array<float, 6>& box) {
  // Minima go into entries 0 to 2, maxima into 3 to 5. If no node matches, the box stays zero,
  // which a caller cannot tell from a single node at the origin.
  box = {};
  const int node_type = pg_layouts().node.type;
  bool first = true;
  for (int node = GPTNXT(node_type, 1); node != IPNONE; node = GPTNXT(node_type, node)) {
    if (tag_number > 0) {
      int tag = 0;
      GNODTG(node, tag_number, tag);
      if (tag != tag_value) continue;
    }
    std::array<float, 3> p{};
    GNODCO(node, p);
    for (std::size_t k = 0; k < 3; ++k) {
      // The first node is copied without comparison, so the initial zeros do not count as a point.
      if (first || p[k] < box[k]) box[k] = p[k];
      if (first || p[k] > box[k + 3]) box[k + 3] = p[k];
    }
    first = false;
  }
}

void BOXTRN(bool& first, const TransformationMatrix& transformation, const std::array<float, 6>& box,
            std::array<float, 6>& accumulated) {
  // The corner number selects minimum or maximum on each axis: corner 1 is all minima, corner 6 is
  // maximum x, minimum y, maximum z.
  for (int i = 1; i <= 8; ++i) {
    const std::array<float, 3> corner = {i <= 4 ? box[0] : box[3],
                                         (i == 1 || i == 2 || i == 5 || i == 6) ? box[1] : box[4],
                                         i % 2 == 1 ? box[2] : box[5]};
    const std::array<float, 3> p = model::transform_point(transformation, corner);
    for (std::size_t k = 0; k < 3; ++k) {
      if (first || p[k] < accumulated[k]) accumulated[k] = p[k];
      if (first || p[k] > accumulated[k + 3]) accumulated[k + 3] = p[k];
    }
    // The caller's flag is cleared, so further calls with the same flag widen one common box;
    // DRWEXT gathers all its instances this way.
    first = false;
  }
}

void DRWEXT(int type, int tag_number, int tag_value, float& extent, std::array<float, 3>& centre,
            int& status) {
  Recorded call("DRWEXT", type, tag_number, tag_value);
  // These defaults are what the caller keeps when an error ends the function early.
  extent = 1.0F;
  centre = {};
  std::array<float, 6> total{};
  bool first_box = true;
  int start = IPNONE;
  GIPASU(type, 1, start, status);
  if (status != 0) return;
  if (start != IPNONE) {
    // Every instance below start unmarked, then the first-level instances once, type by type: an
    // instance of a type met before takes that type's box.
    struct Reported {
      // The instance's pointer for the tag, its type for the box, and a copy of its matrix, since
      // m is overwritten by the next DRWLOP call.
      int pointer, type;
      TransformationMatrix t;
    };
    std::vector<Reported> reported;
    bool done = false, first = true;
    int next = start, t = 0, index = 0;
    TransformationMatrix m{};
    for (;;) {
      DRWLOP(first, true, 0, 0, next, done, next, t, index, m, status);
      first = false;
      if (status != 0) return;
      if (done) break;
      reported.push_back({next, t, m});
    }
    int stop = IPNONE;
    SPRASU(start, stop, status);
    for (int p = start; status == 0 && p != stop && p != IPNONE;) {
      // The tag is cleared before PREASU moves p, so start itself is included.
      PASUTG(p, kExtentTag, 0, status);
      PREASU(p, p, status);
    }
    if (status != 0) return;
    std::vector<std::pair<int, std::array<float, 6>>> boxes;  // type -> box of its nodes
    std::vector<int> counts;
    for (const Reported& r : reported) {
      auto it = std::find_if(boxes.begin(), boxes.end(), [&](const auto& b) { return b.first == r.type; });
      // The box is taken once per type in the type's own coordinates; each instance then moves it
      // with its own matrix.
      if (it == boxes.end()) {
        CURSEL(r.type, 0, status);
        if (status != 0) return;
        std::array<float, 6> box{};
        NODBOX(0, 0, box);
        boxes.emplace_back(r.type, box);
        counts.push_back(0);
        // Adding to the vector may move its contents, so the iterator is taken anew. counts grows
        // in step with boxes and shares its positions.
        it = boxes.end() - 1;
      }
      ++counts[static_cast<std::size_t>(it - boxes.begin())];
      BOXTRN(first_box, r.t, it->second, total);
      PASUTG(r.pointer, kExtentTag, 1, status);
      if (status != 0) return;
    }
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      // Instances of types 5, 5 and 7 give counts 2 and 1, so only the box of type 5 is stored.
      if (counts[k] < 2) continue;
      const std::array<float, 6>& b = boxes[k].second;
      PCOSEL(boxes[k].first, 0, 1, {b[0], b[1], b[2]}, {b[3], b[4], b[5]}, status);
      if (status != 0) return;
    }
  }
  std::array<float, 3> edge{};
  for (std::size_t k = 0; k < 3; ++k) {
    centre[k] = 0.5F * (total[k] + total[k + 3]);
    edge[k] = total[k + 3] - total[k];
  }
  // The extent is the diagonal of the total box, but at least 1, so an empty or tiny model does
  // not yield zero. A box from 0, 0, 0 to 3, 4, 12 gives 13 and centre 1.5, 2, 6.
  extent = std::max(1.0F, std::sqrt(edge[0] * edge[0] + edge[1] * edge[1] + edge[2] * edge[2]));
}

// ---- Trees, elements and labels

void DRWTRE(const TransformationMatrix& transformation, int type, int tag_number, int tag_value, float shrink,
            int line_code, int back_face, int colour, int line_type, int presentation, float symbol_size,
            int& status) {
  // The last argument turns on the load and colour steps and the legend; PLTTRE leaves them out
  // and uses the given colour and line type for all instances.
  draw_tree(transformation, type, tag_number, tag_value, shrink, line_code, back_face, colour, line_type,
            presentation, symbol_size, status, true);
}

void PLTTRE(const TransformationMatrix& transformation, int type, int tag_number, int tag_value, float shrink,
            int line_code, int back_face, int colour, int line_type, int presentation, float symbol_size,
            int& status) {
  draw_tree(transformation, type, tag_number, tag_value, shrink, line_code, back_face, colour, line_type,
            presentation, symbol_size, status, false);
}

void DRWSEL(const TransformationMatrix& transformation, int tag_number, int tag_value, float shrink,
            int line_code, int back_face, int colour, int line_type, int presentation, int mode,
            float symbol_size) {
  // Mode 1 draws nothing. In mode 0 the elements of the current superelement are drawn, so the
  // caller selects it first.
  if (mode == 1) return;
  if (mode != 0) SYSERR("DRWSEL");
  // Determinant of the 3 by 3 part. A reflection such as x to -x gives -1, a rotation gives 1.
  const float det =
      transformation[0] * (transformation[4] * transformation[8] - transformation[7] * transformation[5]) -
      transformation[3] * (transformation[1] * transformation[8] - transformation[7] * transformation[2]) +
      transformation[6] * (transformation[1] * transformation[5] - transformation[4] * transformation[2]);
  const bool mirrored = det < 0.0F;
  const bool simple = presentation == 1;
  const int element_type = pg_layouts().element.type;
  std::array<int, model::kMaxElementNodes> nodes{};
  std::vector<std::array<float, 3>> points;
  for (int e = GPTNXT(element_type, 1); e != IPNONE; e = GPTNXT(element_type, e)) {
    int kind = 0, count = 0, type = 0;
    GELIDT(e, kElementKind, kind);
    if (kind != kOrdinaryElement) continue;
    if (tag_number > 0) {
      int tag = 0;
      GELTG(e, tag_number, tag);
      if (tag != tag_value) continue;
    }
    GELIDT(e, kNodeCount, count);
    // An element with more nodes than the array holds is passed over without a message.
    if (count > model::kMaxElementNodes) continue;
    GELIDT(e, kElementType, type);
    if (unknown_type(type)) {
      unknown_element(type);
      continue;
    }
    int dimension = 0, status = 0;
    ELMDIM(type, dimension, status);
    if (status < 0 || dimension == 0) {
      // A type the data definitions do not know: this element only.
      unknown_element(type);
      continue;
    }
    // From here on each way out of the pass must go through PSLEND; the tests that skip an element
    // all come before this line.
    PSLBEG(20, e, 1, colour);
    SETCOL(colour);
    int stored = 0;
    GELBIP(e, model::kMaxElementNodes, nodes, stored);
    const int n = std::min(stored, model::kMaxElementNodes);
    points.clear();
    // In presentation 1, types 23 and 55 lose their second node and are drawn with the outline of
    // type 2: nodes a, b, c leave the points a and c.
    const bool ends_only = simple && (type == 23 || type == 55);
    for (int k = 0; k < n; ++k) {
      if (ends_only && k == 1) continue;
      points.push_back(node_position(nodes[static_cast<std::size_t>(k)], transformation));
    }
    // Each point moves toward the mean of the points: with shrink 0.8 and mean 5, a coordinate of
    // 10 becomes 9. A factor outside 0 to 1 leaves the element at full size.
    if (shrink > 0.0F && shrink < 1.0F && !points.empty()) {
      std::array<float, 3> c{};
      for (const auto& p : points)
        for (std::size_t k = 0; k < 3; ++k) c[k] += p[k];
      for (std::size_t k = 0; k < 3; ++k) c[k] /= static_cast<float>(points.size());
      for (auto& p : points)
        for (std::size_t k = 0; k < 3; ++k) p[k] = shrink * p[k] + (1.0F - shrink) * c[k];
    }
    int faces = 0;
    ELMFAC(type, faces);
    bool drawn = false;
    if ((dimension == 2 || dimension == 3) && faces > 0 && !ends_only) {
      // Mirroring reverses the turning direction of the face nodes, so front and back change
      // places in a solid. Mirrored solids and flat elements are therefore drawn with BFACEV on.
      const bool keep_back = !(dimension == 3 && !mirrored);
      if (keep_back) BFACEV(1);
      drawn = draw_faces(type, faces, points, presentation, line_type, colour, line_code, back_face);
      // Switched off before the message test, so the early return cannot leave the setting on for
      // later drawing.
      if (keep_back) BFACEV(0);
      int message = 0;
      if (GETERR(message) != 0) {
        PSLEND();
        return;
      }
    }
    if (!drawn) draw_outline(e, ends_only ? 2 : type, points, line_code, symbol_size);
    PSLEND();
  }
}

void DWNNSY(const TransformationMatrix& transformation, int tag_number, int tag_value,
            const LabelOptions& labels, int colour) {
  node_labels(transformation, tag_number, tag_value, labels, colour, true);
}

void DRWNSY(const TransformationMatrix& transformation, int tag_number, int tag_value,
            const LabelOptions& labels) {
  // The colour 0 is not used: node_labels reads it for pickable labels only.
  node_labels(transformation, tag_number, tag_value, labels, 0, false);
}

void DRWORI(int kind, float size) {
  if (kind < 1 || kind > 3) SYSERR("DRWORI");
  const std::array<float, 3> origin{};
  // The same symbol is drawn along x, y and z. Kind 1 stops at the symbols; kinds 2 and 3 add a
  // text at the origin.
  DISYMB(109, size, 0.0F, origin, {1.0F, 0.0F, 0.0F});
  DISYMB(109, size, 0.0F, origin, {0.0F, 1.0F, 0.0F});
  DISYMB(109, size, 0.0F, origin, {0.0F, 0.0F, 1.0F});
  TXTSIZ(size);
  MOVDRW(origin, 0);
  if (kind == 2) TXTOFF(0.0F, 0.0F, 0.0F, " O", 2);
  if (kind == 3) TXTOFF(0.0F, 0.0F, 0.0F, " ORIGIN", 7);
}

// ---- DRWMOD

void DRWMOD(bool draw_model, int keep_labels, bool frame_and_axes) {
  Recorded call("DRWMOD", draw_model, keep_labels, frame_and_axes);
  DrawState& s = draw_state();
  ModelDisplayState& d = s.display;
  if (!d.drawing_enabled) return;
  bool done = false;
  NXTSUB(1, 0, done);
  s.unknown_types.clear();
  const int device = IGDEV();
  INIDEV();
  const float shrink = model::real_parameter(kShrink);
  const int basic = model::parameter(kBasicMode);
  const float symbol_size = model::real_parameter(kOneNodeSymbolSize);
  const bool hidden = GHIDDN();
  int presentation = 0, back_face = 0;
  if (draw_model) {
    SUBWIN(1);
    if (frame_and_axes) {
      PICCLR();
      int status = 0;
      PICVWS(status);
      PICFRM();
      TXTPOS();
      PICAXS();
    }
    // presentation and back_face are set here for both trees below; without the model they stay 0
    // for the included one.
    HIDMOD(hidden, GELFIL(), basic != 0, presentation, back_face);
  }
  // Work for one sub-area. It returns false on a stop or an error and true when the area is
  // complete; captured values such as the label options persist between areas.
  const bool finished = model::subarea_loop(device, hidden, [&] {
    if (TRMNAT()) return false;
    int status = 0;
    if (draw_model) {
      BGNPIC(1);
      int colour = GPIINT(4);
      SETCOL(colour);
      ENDPIC();
      SELIST(1, 0);
      LDSINI();
      LDSCOL();
      DRWTRE(kUnitTransformation, d.draw_type, 0, 0, shrink, 1, back_face, colour, 6, presentation,
             symbol_size, status);
      if (status != 0) return false;
      // The walk leaves another superelement selected, and the labels read nodes of the current
      // one, so the drawn type is selected again.
      CURSEL(d.draw_type, d.draw_index, status);
      if (status != 0 || TRMNAT()) return false;
    }
    // With keep_labels 0 this runs for every sub-area, and options set in between are lost.
    if (keep_labels == 0) reset_labels(d.labels, true);
    DWESIN(13, 3);
    int colour = GPIINT(8);
    const LabelOptions& l = d.labels;
    // node_labels treats options with nothing to draw as an error, so they are tested here first.
    if (l.labels_on && (l.node_symbol_kind != 0 || l.bc_symbols != 0 || l.number_kind != 0)) {
      DWNNSY(kUnitTransformation, 0, 0, l, colour);
      if (TRMNAT()) return false;
    }
    if (d.included_type != 0) {
      BGNPIC(1);
      colour = GPIINT(3);
      SETCOL(colour);
      ENDPIC();
      SELIST(1, 0);
      LDSINI();
      LDSCOL();
      // The included superelement is placed by d.transformation and drawn with its own colour and
      // line code 4 instead of 1.
      DRWTRE(d.transformation, d.included_type, 0, 0, shrink, 4, back_face, colour, 6, presentation,
             symbol_size, status);
      if (status == 0) CURSEL(d.included_type, 0, status);
      if (status != 0 || TRMNAT()) return false;
      if (l.labels_on && (l.node_symbol_kind != 0 || l.bc_symbols != 0 || l.number_kind != 0)) {
        DWESIN(13, 3);
        // A copy, so the type filter for the included superelement does not stay in d.labels for
        // the next sub-area.
        LabelOptions included = l;
        included.type_filter = d.included_type;
        included.index_filter = 0;
        DWNNSY(d.transformation, 0, 0, included, GPIINT(8));
      }
      // Back to the drawn superelement, so the next sub-area starts from the same selection.
      CURSEL(d.draw_type, d.draw_index, status);
      if (status != 0 || TRMNAT()) return false;
    }
    return true;
  });
  // After a stop or an error the picture is not closed with PICEND and no closing text line is
  // written.
  if (!finished) return;
  PICEND();
  int status = 0;
  CURSEL(d.draw_type, d.draw_index, status);
  if (status == 0) WRILIN(s.text_x, s.text_y, 20);
}

}  // namespace korval
