// The listing frame: paging prompt, listing messages and menu, version record,
// and the shared degree-of-freedom estimate, seconds split and point
// transformation.
#include "interface/listing.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "shell/registry.h"
#include "support/faldor.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/print.h"
#include "support/stops.h"

namespace korval {

namespace {

// ---- Messages and menu

struct ListingMessage {
  int number;  // positive
  std::array<std::string_view, 2> lines;
  int count;
};

// The listings' messages, ascending by number.
constexpr auto kMessages = std::to_array<ListingMessage>({
    {1, {"UNKNOWN LOAD KIND / TYPE"}, 1},
    {11, {"IASET IS NOT NEGATIVE, IASET = $$$$$$$$"}, 1},
    {12, {"NO ALTERNATIVE SET CORRESPONDING TO", "IASET = $$$$$$$$"}, 2},
    {13, {"ILLEGAL COMBINATION OF NALT AND MALT", "NALT = $$$$$$$$  MALT = $$$$$$$$"}, 2},
    {14, {"ILLEGAL COMBINATION OF NALT AND IDFLA", "NALT = $$$$$$$$  IDFLA = $$$$$$$$"}, 2},
    {501, {"ERROR WHEN DECODING TRANSFORMATION MATRIX", " IERR = $$$$$"}, 2},
    {502, {"ASSEMBLY TABLE OF LOWER LEVEL SUPER ELEMENTS IS EMPTY"}, 1},
    {503, {"LOAD CASE COMBINATION TABLE IS EMPTY"}, 1},
    {504, {"SUPERELEMENT TYPE=$$$$$$$$ INDEX= $$$$$$$$", "             DOES NOT EXIST"}, 2},
    {505, {"BASIC ELEMENT TABLE IS EMPTY"}, 1},
    {506, {"MATERIAL TABLE IS EMPTY"}, 1},
    {507, {"ILLEGAL VALUE OF MATTYP = $$$$$$$$"}, 1},
    {508, {"$$$$$$$$$$$$$$$$$$$$$$$$$$$$ TABLE IS EMPTY"}, 1},
    {509, {"ILLEGAL VALUE OF $$$$$$$$$ = $$$$$$$$"}, 1},
    {510, {"NODE COORDINATE TABLE IS EMPTY"}, 1},
    {511, {"LOCAL COORDINATE SYSTEM TABLE IS EMPTY"}, 1},
    {512, {"ECCENTRICITY TABLE IS EMPTY"}, 1},
    {513, {"ERROR WHEN DECODING TRANSFORMATION MATRIX"}, 1},
    {514, {"SECTION TABLE IS EMPTY"}, 1},
    {515, {"NODE MASS TABLE IS EMPTY"}, 1},
    {516, {"NO LOADCASES TO BE PRINTED"}, 1},
    {517, {"NO INERTIA LOADS TO BE PRINTED"}, 1},
    {518, {"OUTPUT IS NOT COMPLETELY SORTED"}, 1},
    {519, {"NO NODE LOADS TO BE PRINTED"}, 1},
    {520, {"NO ELEMENT LOADS TO BE PRINTED"}, 1},
    {521, {"HINGE TABLE IS EMPTY"}, 1},
    {522, {"NODE INITIAL CONDITION TABLE IS EMPTY"}, 1},
    {523, {"RIGID-BODY-ACCELERATION      TABLE IS EMPTY"}, 1},
    {524, {"RIGID-BODY-VELOCITY          TABLE IS EMPTY"}, 1},
});

constexpr int kContinueOrEndMenu = -119;
constexpr std::string_view kContinueOrEndTitle = "CONTINUE OR END";
constexpr std::array<std::string_view, 2> kContinueOrEnd = {"CONTINUE", "END"};

// The paging prompt's own title, and its END answer.
constexpr std::string_view kPagingTitle = "CONTINUE or END";
constexpr int kEndAnswer = 2;

// The module's state: the last valid message number (0 none yet).
struct ListingState {
  int message = 0;
};

ListingState& listing_state() {
  static ListingState state;
  return state;
}

const ListingMessage* find_message(long long number) {
  auto it = std::lower_bound(kMessages.begin(), kMessages.end(), number,
                             [](const ListingMessage& m, long long n) { return m.number < n; });
  return it == kMessages.end() || it->number != number ? nullptr : &*it;
}

// A caller's field width; a negative width is an empty field.
std::size_t width_of(int width) {
  return static_cast<std::size_t>(std::max(width, 0));
}

// Puts listing message number into the buffer, fills its fields with the values and stops naming
// the listings' menu routine.
[[noreturn]] void menu_stop(int number, std::initializer_list<int> values) {
  PRIMSG(number);
  for (int v : values) MSGINT(v);
  SYSERR("KRVNXA");
}

// ---- Degree-of-freedom estimate

// Element data items and pointer codes read by the estimate.
constexpr int kElementKind = 203;
constexpr int kElementType = 207;
constexpr int kElementNodeCount = 209;
constexpr int kBasicElement = 2;
constexpr int kSuperelementElement = 1;
constexpr int kElementNode = 5;
constexpr int kNodeBoundary = 2;
constexpr int kNodeInternalNumber = 201;
constexpr int kElementNodeRoom = 27;
constexpr int kSuperCode = 4;

// The nodes of an element: the node list of a basic element of a dimensioned type, else node by
// node.
void element_nodes(int element, std::vector<int>& nodes) {
  int kind = 0;
  GELIDT(element, kElementKind, kind);
  if (kind == kBasicElement) {
    int type = 0, dimension = 0, status = 0;
    GELIDT(element, kElementType, type);
    ELMDIM(type, dimension, status);
    if (dimension > 0) {
      nodes.assign(kElementNodeRoom, IPNONE);
      int count = 0;
      GELBIP(element, kElementNodeRoom, nodes, count);
      if (count > kElementNodeRoom) {  // more nodes than the usual list holds: read them all
        nodes.assign(static_cast<std::size_t>(count), IPNONE);
        GELBIP(element, count, nodes, count);
      }
      nodes.resize(static_cast<std::size_t>(std::max(count, 0)));
      return;
    }
  }
  int count = 0;
  GELIDT(element, kElementNodeCount, count);
  nodes.assign(static_cast<std::size_t>(std::max(count, 0)), IPNONE);
  if (kind == kSuperelementElement) {  // the positions in one walk
    GELSNP(element, nodes, count);
    return;
  }
  for (int k = 1; k <= count; ++k) GELIP(element, k, kElementNode, nodes[static_cast<std::size_t>(k - 1)]);
}

}  // namespace

std::string_view dof_status_text(int code) {
  constexpr std::size_t kWidth = 6;
  if (code < -1 || code > 5) return kDofStatusTexts.substr(30, kWidth);
  return kDofStatusTexts.substr(30 + kWidth * static_cast<std::size_t>(code), kWidth);
}

std::string_view dof_label(int dof) {
  if (dof < 1 || dof > 6) return "  ";
  return kDofStatusTexts.substr(2 * static_cast<std::size_t>(dof - 1), 2);
}

// The module's version record.
void VRSRNK(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date) {
  FillVersionRecord(program, description, version, field4, field5, date, "RANKO",
                    "TAVEX PUT/GET application routines", "7.5-03", "May 13 2014");
}

// True when a full screen page asks CONTINUE or END: a person at the terminal gives the answer.
bool screen_pages_ask() {
  return INPTRM() && person_at_terminal();
}

// The paging prompt between the rows of a listing.
void PRIPAG(bool screen, int lines, bool& stop) {
  stop = false;
  if (!screen) {
    CHGPAG(lines);
    return;
  }
  if (lines != 0 && PRTLIN() + lines <= PRTPSZ() - 2) return;
  if (!screen_pages_ask()) {
    // Nobody reads the screen page by page: the listing runs on, a new screen page as after
    // CONTINUE, and no answer is read from the input.
    CHGSCR(0);
    return;
  }
  std::array<std::string, 2> alternatives = {fixtext::pad(kContinueOrEnd[0], 8),
                                             fixtext::pad(kContinueOrEnd[1], 8)};
  int answer = 1;
  NXTALT(answer, 1, kPagingTitle, alternatives);
  if (TRMNAT()) return;
  if (answer == kEndAnswer)
    stop = true;
  else
    CHGSCR(0);
}

// Puts listing message number into the message buffer.
void PRIMSG(int number) {
  ListingState& s = listing_state();
  if (number >= 0) {
    MSGILL("PRIMSG", "\"I\" MUST BE NEGATIVE, I=", number);
    if (s.message == 0) return;
    number = s.message;
  }
  const ListingMessage* m = find_message(-static_cast<long long>(number));
  if (m == nullptr) {
    MSGILL("PRIMSG", "NO ERRROR MESSAGE CORRESPONDING TO I=", number);
    return;
  }
  s.message = number;
  for (int k = 0; k < m->count; ++k) MSGPUT(m->lines[static_cast<std::size_t>(k)]);
}

// Copies the listings' menu into the caller's fields.
void PRINXA(int number, int capacity, int& default_index, std::string& title,
            std::span<std::string> alternatives, int& count, int title_length, int alternative_width) {
  if (number >= 0) menu_stop(-11, {number});
  if (number != kContinueOrEndMenu) menu_stop(-12, {number});
  // Nothing is written past the caller's slots: a menu that does not fit stops instead.
  const int slots = static_cast<int>(std::min(width_of(capacity), alternatives.size()));
  title = fixtext::pad(kContinueOrEndTitle, width_of(title_length));
  count = static_cast<int>(kContinueOrEnd.size());
  default_index = 1;
  for (int k = 0; k < std::min(count, slots); ++k)
    alternatives[static_cast<std::size_t>(k)] =
        fixtext::pad(kContinueOrEnd[static_cast<std::size_t>(k)], width_of(alternative_width));
  if (count > slots) menu_stop(-13, {count, slots});
  if (default_index < 0 || default_index > count) menu_stop(-14, {count, default_index});
}

namespace {

// The counts of one node from its boundary-condition record: codes 0 free, 4 and above super, the
// others constrained.
NodeDofCounts node_dof_counts(int node) {
  NodeDofCounts c;
  c.node = node;
  int boundary = IPNONE;
  GNODIP(node, 0, kNodeBoundary, boundary);
  if (boundary == IPNONE) return c;
  int number = 0, owner = IPNONE, head = IPNONE;
  DofCodes codes{};
  GBNDP(boundary, number, codes, owner, head);
  for (std::int32_t code : codes) {
    if (code == 0) continue;
    --c.free;
    if (code >= kSuperCode)
      ++c.super;
    else
      ++c.constrained;
  }
  return c;
}

// The counts of the node of sequence number i of the current superelement.
NodeDofCounts counts_in_sequence(int i) {
  int node = IPNONE;
  GSQNOD(i, node);
  return node_dof_counts(node);
}

// The entries in a virtual array of the model file, by node pointer divided by the record length
// (so that no two nodes share an entry); the array is deleted with the object.
class ArrayEntries : public DofEntries {
 public:
  explicit ArrayEntries(int& status) : stride_(std::max(1, pg_layouts().node.length)) {
    FIXARR(TYPARR, IPNONE, array_, status);
    fixed_ = status == 0;
  }
  ArrayEntries(const ArrayEntries&) = delete;
  ArrayEntries& operator=(const ArrayEntries&) = delete;
  ~ArrayEntries() override {
    if (fixed_) DELARR(array_, deleted_);
  }
  bool fixed() const { return fixed_; }
  // Deletes the array; its status.
  int release() {
    if (fixed_) DELARR(array_, deleted_);
    fixed_ = false;
    return deleted_;
  }
  bool put(int, int node, std::int32_t value, int& status) override {
    PUIARR(array_, entry_of(node), value, status);
    return status == 0;
  }
  std::int32_t get(int node) override {
    std::int32_t value = 0;
    GEIARR(array_, entry_of(node), value);
    return value;
  }

 private:
  int entry_of(int node) const { return (node - 1) / stride_ + 1; }

  int stride_;
  int array_ = 0;
  bool fixed_ = false;
  int deleted_ = 0;
};

}  // namespace

// Counts the degrees of freedom of the current superelement and estimates its bandwidth, reading
// each node once.
void ESTDOF(int& free, int& bandwidth, int& super, int& constrained, int& status) {
  status = 0;
  ArrayEntries entries(status);
  if (!entries.fixed()) return;
  int n = 0, keys = 0;
  CNTNOD(n, keys);
  estimate_dofs(n, counts_in_sequence, entries, free, bandwidth, super, constrained, status);
  const int deleted = entries.release();
  if (status == 0) status = deleted;
}

// ESTDOF over the nodes that counts_of gives. The last equations grow with the internal numbers, so
// the node of an element with the lowest number among those with free degrees of freedom is the one
// with the lowest last equation.
void estimate_dofs(int n, NodeDofCounts (*counts_of)(int sequence), DofEntries& entries, int& free,
                   int& bandwidth, int& super, int& constrained, int& status) {
  constexpr int kFreeBits = 8;  // above six free degrees of freedom
  status = 0;
  free = bandwidth = super = constrained = 0;
  for (int i = 1; i <= n && status == 0; ++i) {
    const NodeDofCounts c = counts_of(i);
    super += c.super;
    constrained += c.constrained;
    free += c.free;
    entries.put(i, c.node, free * kFreeBits + c.free, status);
  }
  std::vector<int> nodes;
  int element = IPNONE;
  if (n > 0 && status == 0) GFIEL(element);
  while (element != IPNONE) {
    element_nodes(element, nodes);
    std::int32_t lowest = INT32_MAX, highest = 0;  // the entries of the lowest and highest free node
    for (int node : nodes) {
      if (node == IPNONE) continue;
      const std::int32_t entry = entries.get(node);
      if (entry % kFreeBits == 0) continue;  // no free degree of freedom, or no node of this superelement
      lowest = std::min(lowest, entry);
      highest = std::max(highest, entry);
    }
    if (highest > 0) {
      // The first equation of the lowest node follows the last one of the node before it.
      const int first = lowest / kFreeBits - lowest % kFreeBits + 1;
      bandwidth = std::max(bandwidth, highest / kFreeBits - first);
    }
    int next = IPNONE;
    GNXEL(element, next);
    element = next;
  }
}

// Splits seconds into days, hours, minutes and seconds.
void SECDHM(float seconds, int& days, int& hours, int& minutes, float& rest) {
  float s = seconds;
  days = static_cast<int>(s / 86400.0F);
  s -= 86400.0F * static_cast<float>(days);
  hours = static_cast<int>(s / 3600.0F);
  s -= 3600.0F * static_cast<float>(hours);
  minutes = static_cast<int>(s / 60.0F);
  rest = s - 60.0F * static_cast<float>(minutes);
}

// Transforms a point by a TransformationMatrix, forward or inverse.
void TRNPNT(std::span<const float> point, std::span<const float> matrix, bool rotation_only, bool inverse,
            std::span<float> result) {
  auto r = [&](int row, int column) { return matrix[static_cast<std::size_t>(row + 3 * column)]; };
  std::array<float, 3> t = {0.0F, 0.0F, 0.0F};
  if (!rotation_only) t = {matrix[9], matrix[10], matrix[11]};
  std::array<float, 3> out{};
  for (int i = 0; i < 3; ++i) {
    float rp = 0.0F, rt = 0.0F;
    for (int j = 0; j < 3; ++j) {
      const float coefficient = inverse ? r(j, i) : r(i, j);
      rp += coefficient * point[static_cast<std::size_t>(j)];
      rt += coefficient * t[static_cast<std::size_t>(j)];
    }
    out[static_cast<std::size_t>(i)] = inverse ? rp - rt : rp + t[static_cast<std::size_t>(i)];
  }
  std::copy(out.begin(), out.end(), result.begin());
}

void reset_listing() {
  listing_state() = ListingState{};
}

}  // namespace korval
