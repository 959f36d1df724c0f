// The include check and the include (see incchk.h).
//
// Both forms of the check run one pass (check_pass) and both forms of the
// include run one pass (perform_pass); the list forms keep every node in the
// work lists, the node-by-node forms keep the first g and handle the rest as
// they come. The super nodes are read from the included superelement in
// batches and then handled in the assembly, so that the current directory
// changes twice per batch and not twice per node.
//
// An assembly node taken during the check is found again through a table by
// assembly node of the super node that took it (tag digit 3 is set as well,
// for the model's sake), so that a multiple match costs no search.
#include "assembly/incchk.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "assembly/dialogue.h"
#include "assembly/params.h"
#include "assembly/printset.h"
#include "cmdinput/cmdinput.h"
#include "interface/listing.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "picture/model/model.h"
#include "picture/picture.h"
#include "support/btree.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/numbra.h"
#include "support/print.h"
#include "support/settings.h"
#include "support/stops.h"
#include "support/utility.h"

namespace korval {

namespace {

// Node pointer and data codes of the put/get library.
constexpr int kFirstEntryCode = 1;
constexpr int kBoundaryCode = 2;
constexpr int kTransformationCode = 3;
constexpr int kEntryNextCode = 23;
constexpr int kNodeNumberItem = 201;
constexpr int kNodePositionCode = 5;
constexpr int kLevelItem = 312;
constexpr int kNodeDataType = 10;
constexpr int kSetNameWidth = 64;

// Program parameters.
constexpr int kNumberFormat = 28;
constexpr int kAngleTolerance = 204;

// Boundary codes that make a DOF super.
constexpr int kSuperCode = 4;
constexpr int kSuperCodeFrom = 100;

// The most candidates the nearest-free search looks at.
constexpr int kMostCandidates = 1000;
// Super nodes read per batch when the lists do not hold them.
constexpr int kBatch = 4096;

constexpr std::array<std::string_view, 6> kDofNames = {"TX", "TY", "TZ", "RX", "RY", "RZ"};

using Point = std::array<float, 3>;

// The module's record: the work-storage budget in bytes (read at the first grant).
struct IncchkState {
  bool budget_known = false;
  long long budget = 0;
};

IncchkState& incchk_state() {
  static IncchkState state;
  return state;
}

// One super node as read from the included superelement.
struct SuperNode {
  int node = IPNONE;
  int sequence = 0;         // position in node sequence order, from 1
  int key_first = 0;        // its keys in Batch::keys
  int key_count = 0;
  DofCodes status{};
  bool illegal = false;
  bool has_transformation = false;
  Point point{};            // moved by T
};

// A batch of super nodes with their keys.
struct Batch {
  std::vector<SuperNode> nodes;
  std::vector<NodeKey> keys;
};

// An assembly node taken during the check: the super node that took it.
struct Taken {
  NodeKey key{};
  Point point{};
};

// The assembly nodes taken so far, each with the super node that took it first: a place per node
// record of the assembly (node pointer divided by the record length, so that no two nodes share
// one) naming its entry in the list of takers.
class TakenNodes {
 public:
  // The super node that took node; nullptr when none did.
  const Taken* find(int node) const {
    const std::size_t at = place_of(node);
    if (node < 1 || at >= places_.size() || places_[at] == 0) return nullptr;
    return &takers_[static_cast<std::size_t>(places_[at] - 1)];
  }
  // Notes that taker took node, unless a super node took it before.
  void emplace(int node, const Taken& taker) {
    if (node < 1 || find(node) != nullptr) return;
    const std::size_t at = place_of(node);
    if (at >= places_.size()) places_.resize(std::max(at + 1, 2 * places_.size()), 0);
    takers_.push_back(taker);
    places_[at] = static_cast<int>(takers_.size());
  }
  void clear() {
    places_.clear();
    takers_.clear();
  }

 private:
  std::size_t place_of(int node) const {
    return static_cast<std::size_t>(node - 1) / static_cast<std::size_t>(std::max(1, pg_layouts().node.length));
  }

  std::vector<int> places_;
  std::vector<Taken> takers_;
};

bool is_super(std::int32_t code) {
  return code == kSuperCode || code >= kSuperCodeFrom;
}

// The six boundary codes of a node of the current superelement; zeros without a record.
DofCodes codes_of(int node) {
  DofCodes codes{};
  int record = IPNONE;
  GNODIP(node, 0, kBoundaryCode, record);
  if (record == IPNONE) return codes;
  int number = 0, owner = IPNONE, dependency = IPNONE;
  GBNDP(record, number, codes, owner, dependency);
  return codes;
}

// Every key of a node of the current superelement, first key first, appended to keys.
int append_keys(int node, std::vector<NodeKey>& keys) {
  int count = 0;
  int entry = IPNONE;
  GNODIP(node, 0, kFirstEntryCode, entry);
  while (entry != IPNONE) {
    NodeKey key{};
    GNPTKY(entry, key);
    keys.push_back(key);
    ++count;
    GNPTIP(entry, kEntryNextCode, entry);
  }
  return count;
}

// The first key of a node of the current superelement.
NodeKey key_of(int node) {
  NodeKey key{};
  GNODKY(node, key);
  return key;
}

Point coordinates_of(int node) {
  Point xyz{};
  GNODCO(node, xyz);
  return xyz;
}

double distance_of(const Point& a, const Point& b) {
  double dx = static_cast<double>(a[0]) - b[0];
  double dy = static_cast<double>(a[1]) - b[1];
  double dz = static_cast<double>(a[2]) - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Point moved(const TransformationMatrix& t, const Point& p) {
  Point q{};
  TRNPNT(p, t, false, false, q);
  return q;
}

// Makes (type, 0) current; false with status set when the put/get library refuses.
bool make_current(int type, int& status) {
  CURSEL(type, 0, status);
  return status == 0;
}

// The level (height) of the first instance of type; 0 when it has none.
int level_of(int type, int instance) {
  int pointer = IPNONE, status = 0, level = 0;
  GIPASU(type, instance, pointer, status);
  if (pointer != IPNONE) GASUDT(pointer, kLevelItem, level, status);
  return level;
}

// Fills the next three fields of the message buffer with a key.
void put_key(const NodeKey& key) {
  for (std::int32_t v : key) MSGINT(v);
}

// Issues a message whose fields are the given integers.
void issue(int number, std::initializer_list<int> fields, int severity) {
  KRVMSG(number);
  for (int v : fields) MSGINT(v);
  MSGUSE(severity);
}

// The nearest node within the tolerance of point whose tag 5 is 0 and, when limit is given, whose
// internal number is at most limit (the nodes that existed at the check): the candidates of the
// coordinate search sorted by distance, ties in scan order, the first kMostCandidates looked at.
bool nearest_free(const Point& point, int limit, int& node, float& distance) {
  struct Candidate {
    int node;
    float distance;
  };
  static thread_local std::vector<Candidate> candidates;
  candidates.clear();
  CoordinateScan scan;
  int found = IPNONE;
  float d = 0.0f;
  GIPNXZ(point, found, d, scan);
  while (found != IPNONE) {
    bool old = true;
    if (limit != INT_MAX) {
      int number = 0;
      GNODID(found, kNodeNumberItem, number);
      old = number <= limit;
    }
    if (old) candidates.push_back({found, d});
    SRCNXZ(point, scan, d, found);
  }
  if (candidates.size() > 1)
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
  std::size_t looked = std::min<std::size_t>(candidates.size(), kMostCandidates);
  for (std::size_t i = 0; i < looked; ++i) {
    int tag = 0;
    GNODTG(candidates[i].node, kTagNotCouple, tag);
    if (tag != 0) continue;
    node = candidates[i].node;
    distance = candidates[i].distance;
    return true;
  }
  node = IPNONE;
  return false;
}

// Reads the super nodes of the current (included) superelement from node sequence position
// sequence on into batch until it holds limit of them or the n nodes end; returns the next position.
// Nodes within the lists' grant are entered in the per-node lists; transformed counts the super
// nodes with a transformation.
int read_batch(int sequence, int n, std::size_t limit, const TransformationMatrix& t, float angle_tolerance,
               IncludeLists* lists, Batch& batch, int& transformed) {
  batch.nodes.clear();
  batch.keys.clear();
  for (; sequence <= n && batch.nodes.size() < limit; ++sequence) {
    int node = IPNONE;
    GSQNOD(sequence, node);
    if (node == IPNONE) continue;
    DofCodes codes = codes_of(node);
    bool super = std::any_of(codes.begin(), codes.end(), is_super);
    bool listed = lists != nullptr && sequence <= lists->granted;
    std::size_t at = static_cast<std::size_t>(sequence - 1);
    if (listed) {
      lists->super_flag[at] = super ? 1 : 0;
      lists->node[at] = node;
      GNODIP(node, 0, kFirstEntryCode, lists->first_entry[at]);
    }
    if (!super) continue;
    SuperNode s;
    s.node = node;
    s.sequence = sequence;
    int transformation = IPNONE;
    GNODIP(node, 0, kTransformationCode, transformation);
    s.has_transformation = transformation != IPNONE;
    if (s.has_transformation) ++transformed;
    DOFROT(codes, angle_tolerance, t, s.status, s.illegal);
    s.point = moved(t, coordinates_of(node));
    s.key_first = static_cast<int>(batch.keys.size());
    s.key_count = append_keys(node, batch.keys);
    if (s.key_count == 0) {
      batch.keys.push_back(key_of(node));
      s.key_count = 1;
    }
    if (listed) {
      lists->statuses[at] = s.status;
      lists->point[at] = s.point;
    }
    batch.nodes.push_back(s);
  }
  return sequence;
}

// ---- The check ----

// Everything one check needs on its way.
struct CheckRun {
  int assembly = 0;
  int included = 0;
  const TransformationMatrix* t = nullptr;
  IncludeLists* lists = nullptr;
  bool screen = true;
  bool listing = false;
  char format = 'F';
  int decimals = 3;
  bool first_line = true;
  TakenNodes taken;  // assembly node -> the super node that took it
};

// The table heading of the listing: 7 lines of 79 columns.
void set_heading(const CheckRun& run, float tolerance) {
  std::array<std::string, 7> lines;
  for (std::string& line : lines) line = fixtext::blanks(79);
  std::string& title = lines[1];
  fixtext::put_at(title, 0, "SUPER ELEMENT TYPE:");
  INTFLD(title, 21, 28, run.assembly);
  fixtext::put_at(title, 30, "LEVEL:");
  INTFLD(title, 38, 45, level_of(run.assembly, 1));
  fixtext::put_at(title, 47, "COTOL:");
  REAFLD(title, 59, 68, run.format, run.decimals, tolerance);
  fixtext::put_at(lines[3], 0, "INCLUDE NODES        BOU ASSEMBLY NODES");
  fixtext::put_at(lines[4], 0, "SUP.EL SUP.EL EXT.   NOT SUP.EL SUP.EL EXT.");
  fixtext::put_at(lines[4], 45, "         GLOBAL COORDINATES");
  fixtext::put_at(lines[5], 0, "TYPE   INDEX  NO.    OK  TYPE   INDEX  NO.");
  fixtext::put_at(lines[5], 45, "       X          Y          Z");
  fixtext::put_at(lines[6], 0, "------ ------ ------ --- ------ ------ ------");
  fixtext::put_at(lines[6], 45, "  ---------- ---------- ----------");
  TABHDG(lines, 7);
}

// Lists one super node (assembly current): one line per key of the super node or of its partner.
// False when the listing was ended at the paging prompt or the command ended.
bool list_node(CheckRun& run, const Batch& batch, const SuperNode& s, int partner, char flag) {
  std::vector<NodeKey> partner_keys;
  if (partner != IPNONE && append_keys(partner, partner_keys) == 0) partner_keys.push_back(key_of(partner));
  int lines = std::max(s.key_count, static_cast<int>(partner_keys.size()));
  for (int i = 0; i < lines; ++i) {
    if (run.first_line) {
      if (run.screen)
        CHGSCR(0);
      else
        CHGPAG(0);
      run.first_line = false;
    }
    bool stop = false;
    PRIPAG(run.screen, 1, stop);
    if (TRMNAT() || stop) return false;
    std::string line = fixtext::blanks(79);
    if (i < s.key_count) {
      const NodeKey& key = batch.keys[static_cast<std::size_t>(s.key_first + i)];
      INTFLD(line, 1, 6, key[0]);
      INTFLD(line, 8, 13, key[1]);
      INTFLD(line, 15, 20, key[2]);
    }
    if (i < static_cast<int>(partner_keys.size())) {
      const NodeKey& key = partner_keys[static_cast<std::size_t>(i)];
      INTFLD(line, 26, 31, key[0]);
      INTFLD(line, 33, 38, key[1]);
      INTFLD(line, 40, 45, key[2]);
    }
    if (i == 0) {
      line[22] = flag;
      REAFLD(line, 48, 57, run.format, run.decimals, s.point[0]);
      REAFLD(line, 59, 68, run.format, run.decimals, s.point[1]);
      REAFLD(line, 70, 79, run.format, run.decimals, s.point[2]);
    }
    if (run.screen)
      WRSCR(line);
    else
      WRLINE(line);
  }
  return true;
}

// Message -326 (illegal rotation) or -327 (DOF presence differs) for an incompatible super node.
void report_incompatible(const SuperNode& s, const DofCodes& partner_codes) {
  KRVMSG(s.illegal ? -326 : -327);
  for (std::size_t i = 0; i < 6; ++i) {
    bool named = s.illegal ? s.status[i] == kDofMixed
                           : (partner_codes[i] == kDofAbsent) != (s.status[i] == kDofAbsent);
    MSGTXT(named ? kDofNames[i] : "");
  }
  MSGUSE(-1);
}

// Messages of a super node that found its nearest free assembly node taken by an earlier one:
// warning number (-331 or SPXMSG -2), and danger (-332 or SPXMSG -3) when it is the closer one.
void report_multiple(bool include_messages, int partner, const Taken& earlier, const NodeKey& key, float distance) {
  Point at = coordinates_of(partner);
  double earlier_distance = distance_of(at, earlier.point);
  if (include_messages)
    SPXMSG(-2);
  else
    KRVMSG(-331);
  put_key(key_of(partner));
  put_key(earlier.key);
  MSGREA(earlier_distance);
  put_key(key);
  MSGREA(distance);
  MSGUSE(-1);
  if (earlier_distance <= distance) return;
  if (include_messages)
    SPXMSG(-3);
  else
    KRVMSG(-332);
  put_key(key);
  MSGUSE(include_messages ? -1 : 3);
}

// ---- What the check found beyond the grant

// The code of a partner that an earlier super node had taken: kTakenCode - node.
constexpr int kTakenCode = -2;

// Keeps what the check found for the j-th super node beyond the grant (code and distance) in the
// lists' virtual array, made at the first (the assembly is current); false on a database status.
bool keep_beyond(IncludeLists& lists, int assembly, int j, int code, float distance, int& status) {
  if (lists.beyond < 0) {
    FIXARR(TYPARR, IPNONE, lists.beyond, status);
    if (status != 0) {
      lists.beyond = -1;
      return false;
    }
    lists.assembly = assembly;
  }
  PUIARR(lists.beyond, 2 * j - 1, code, status);
  if (status == 0) PUIARR(lists.beyond, 2 * j, std::bit_cast<std::int32_t>(distance), status);
  return status == 0;
}

// What the check found for the j-th super node beyond the grant, as nearest_free gives it: the
// nearest free node (taken or not) and its distance; false when there was none.
bool kept_beyond(const IncludeLists& lists, int j, int& node, float& distance) {
  std::int32_t code = IPNONE, bits = 0;
  GEIARR(lists.beyond, 2 * j - 1, code);
  GEIARR(lists.beyond, 2 * j, bits);
  distance = std::bit_cast<float>(bits);
  node = code <= kTakenCode ? kTakenCode - code : code;
  return code != IPNONE;
}

// One check of both forms; the lists keep the first lists.granted nodes and super nodes.
void check_pass(CheckRun& run, IncludeCheckResult& result, int& status) {
  result = IncludeCheckResult{};
  status = 0;
  IncludeLists& lists = *run.lists;
  float tolerance = GETTOL();
  float angle_tolerance = 0.0f;
  GETR(kAngleTolerance, angle_tolerance);
  if (run.listing) set_heading(run, tolerance);

  // Tag digit 3 of every assembly node back to 0.
  if (!make_current(run.assembly, status)) return;
  for (int node = [] { int n = IPNONE; GFINOD(n); return n; }(); node != IPNONE; GNXNOD(node, node)) {
    int tag = 0;
    GNODTG(node, kTagCoupled, tag);
    if (tag != 0) PNODTG(node, kTagCoupled, 0);
  }

  if (!make_current(run.included, status)) return;
  int n = 0, keys = 0;
  CNTNOD(n, keys);
  std::size_t g = static_cast<std::size_t>(lists.granted);
  lists.super_flag.assign(g, 0);
  lists.first_entry.assign(g, IPNONE);
  lists.node.assign(g, IPNONE);
  lists.statuses.assign(g, DofCodes{});
  lists.point.assign(g, Point{});
  lists.matched.clear();
  lists.super_node.clear();
  run.taken.clear();
  run.first_line = true;

  int transformed = 0;
  Batch batch;
  std::size_t limit = std::max<std::size_t>(g, kBatch);
  for (int sequence = 1; sequence <= n;) {
    if (!make_current(run.included, status)) return;
    sequence = read_batch(sequence, n, limit, *run.t, angle_tolerance, &lists, batch, transformed);
    if (!make_current(run.assembly, status)) return;
    for (const SuperNode& s : batch.nodes) {
      ++result.super_nodes;
      const NodeKey& key = batch.keys[static_cast<std::size_t>(s.key_first)];
      int partner = IPNONE;
      float distance = 0.0f;
      bool found = nearest_free(s.point, INT_MAX, partner, distance);
      const Taken* earlier = nullptr;
      DofCodes partner_codes{};
      if (found) {
        earlier = run.taken.find(partner);
        if (earlier == nullptr) {
          PNODTG(partner, kTagCoupled, 1);
          ++result.matching;
          run.taken.emplace(partner, Taken{key, s.point});
          partner_codes = codes_of(partner);
        }
      }
      int matched = found && earlier == nullptr ? partner : IPNONE;
      if (lists.matched.size() < g) {
        lists.matched.push_back(matched);
        lists.super_node.push_back(s.node);
      } else {
        const int code = !found ? IPNONE : earlier != nullptr ? kTakenCode - partner : partner;
        if (!keep_beyond(lists, run.assembly, result.super_nodes - static_cast<int>(g), code, distance, status)) {
          result.aborted = true;
          KRVMSG(-330);
          MSGUSE(-1);
          return;
        }
      }
      bool compatible = !s.illegal;
      if (compatible && matched != IPNONE)
        for (std::size_t i = 0; i < 6; ++i)
          if ((partner_codes[i] == kDofAbsent) != (s.status[i] == kDofAbsent)) compatible = false;
      if (!compatible) result.compatible = false;
      if (run.listing) {
        char flag = !compatible ? '*' : (s.has_transformation ? 'T' : ' ');
        if (!list_node(run, batch, s, matched, flag)) {
          result.aborted = true;
          KRVMSG(-330);
          MSGUSE(-1);
          return;
        }
      }
      if (!compatible) report_incompatible(s, partner_codes);
      if (earlier != nullptr) report_multiple(false, partner, *earlier, key, distance);
    }
  }
  if (result.super_nodes == 0) issue(-307, {}, -1);
  if (transformed > 0) issue(-328, {transformed}, 0);
  make_current(run.assembly, status);
  lists.super_nodes = result.super_nodes;
  lists.matching = result.matching;
}

void run_check(int assembly, int included, const TransformationMatrix& t, IncludeLists& lists, bool screen,
               bool listing, int page_lines, char number_format, int decimals, IncludeCheckResult& result,
               int& status) {
  CheckRun run;
  run.assembly = assembly;
  run.included = included;
  run.t = &t;
  run.lists = &lists;
  run.screen = screen;
  run.listing = listing;
  run.format = number_format;
  run.decimals = decimals;
  (void)page_lines;  // PRIPAG pages by the print module's page
  check_pass(run, result, status);
}

// ---- The include ----

// The actual instances below the new instance, by (type, prototype-side instance).
class InstanceFinder {
 public:
  InstanceFinder(int included, int instance) : included_(included), instance_(instance) {}

  // The index below the new instance for a key's (type, index) of the included superelement.
  int find(int type, int index, int& status) {
    auto slot = found_.find({type, index});
    if (slot != found_.end()) return slot->second;
    int prototype_side = index, actual = 0;
    REFASU(true, included_, instance_, type, prototype_side, actual, status);
    found_.emplace(std::make_pair(type, index), actual);
    return actual;
  }

 private:
  int included_;
  int instance_;
  std::map<std::pair<int, int>, int> found_;
};

// One include of both forms: super nodes beyond the lists are matched again against the nodes that
// existed at the check, and one whose partner an earlier super node took stays uncoupled, as in
// the check.
void perform_pass(int assembly, int included, const TransformationMatrix& t, const IncludeLists& lists,
                  float angle_tolerance, BTreeHandle& instance_map, IncludeResult& result, int& status) {
  result = IncludeResult{};
  status = 0;
  int n = 0, keys = 0;
  if (!make_current(included, status)) return;
  CNTNOD(n, keys);
  int super_count = lists.super_nodes;
  if (super_count == 0)
    for (int sequence = 1; sequence <= n; ++sequence) {
      int node = IPNONE;
      GSQNOD(sequence, node);
      if (node == IPNONE) continue;
      DofCodes codes = codes_of(node);
      if (std::any_of(codes.begin(), codes.end(), is_super)) ++super_count;
    }
  if (super_count == 0) {
    make_current(assembly, status);
    status = -1;
    return;
  }

  NW2ASU(assembly, included, result.instance, instance_map, status);
  if (status != 0) return;
  if (!make_current(assembly, status)) return;
  int old_nodes = 0;
  CNTNOD(old_nodes, keys);
  int element = IPNONE;
  NEWELS(included, result.instance, 0, 0, super_count, element, status);
  if (status != 0) return;
  PELTMT(element, t);

  InstanceFinder finder(included, result.instance);
  TakenNodes taken;  // assembly node -> the super node coupled to it
  bool met_taken = false;
  int k = 0;
  Batch batch;
  int transformed = 0;
  std::size_t limit = std::max<std::size_t>(static_cast<std::size_t>(lists.granted), kBatch);
  for (int sequence = 1; sequence <= n;) {
    if (!make_current(included, status)) return;
    sequence = read_batch(sequence, n, limit, t, angle_tolerance, nullptr, batch, transformed);
    if (!make_current(assembly, status)) return;
    for (const SuperNode& sn : batch.nodes) {
      ++k;
      if (sn.illegal) {
        result.failing_node = sn.node;
        status = -3;
        return;
      }
      const NodeKey& first = batch.keys[static_cast<std::size_t>(sn.key_first)];
      int first_index = finder.find(first[0], first[1], status);
      if (status != 0) return;
      int partner = IPNONE;
      if (static_cast<std::size_t>(k) <= lists.matched.size()) {
        partner = lists.matched[static_cast<std::size_t>(k - 1)];
      } else {
        float distance = 0.0f;
        const bool found = lists.beyond >= 0
                               ? kept_beyond(lists, k - static_cast<int>(lists.matched.size()), partner, distance)
                               : nearest_free(sn.point, old_nodes, partner, distance);
        if (found) {
          if (const Taken* earlier = taken.find(partner); earlier != nullptr) {
            report_multiple(true, partner, *earlier, first, distance);
            met_taken = true;
            partner = IPNONE;
          }
        }
      }
      if (partner != IPNONE) taken.emplace(partner, Taken{first, sn.point});
  int start_key = 1;
      int node = partner;
      if (partner == IPNONE) {
        NodeKey key{first[0], first_index, first[2]};
        NEWNOD(key, sn.point, node, status);
        if (status != 0) return;
        if (std::any_of(sn.status.begin(), sn.status.end(), [](std::int32_t v) { return v != 0; })) {
          int record = IPNONE;
          NEWBND(0, sn.status, node, IPNONE, record, status);
          if (status != 0) return;
          PNODIP(node, 0, kBoundaryCode, record);
        }
      } else {
        ++result.coupled;
        DofCodes codes = codes_of(partner);
        for (std::size_t i = 0; i < 6; ++i)
          if ((codes[i] == kDofAbsent) != (sn.status[i] == kDofAbsent)) {
            result.failing_node = sn.node;
            status = -2;
            return;
          }
        start_key = 0;
      }
      PELIP(element, k, kNodePositionCode, node);
      for (int i = start_key; i < sn.key_count; ++i) {
        const NodeKey& key = batch.keys[static_cast<std::size_t>(sn.key_first + i)];
        int index = finder.find(key[0], key[1], status);
        if (status != 0) return;
        int target = node;
        NEWNTP({key[0], index, key[2]}, target, status);
        if (status != 0) return;
      }
    }
  }
  INCSET(assembly, included, result.instance, status);
  if (status != 0) return;
  if (!make_current(assembly, status)) return;
  if (met_taken) status = -4;
}

// Finishes the pending locations (of the current assembly) whose names hold "." for the new
// instance; they leave the list.
void finish_locations(int included, int instance, BTreeHandle instance_map, std::vector<int>& locations) {
  std::vector<int> pending;
  for (int soc : locations) {
    int uses = 0;
    GUSSOC(soc, uses);
    int name = IPNONE;
    GNMSOC(soc, name);
    std::string text(kSetNameWidth, ' ');
    int length = 0;
    if (name != IPNONE) GDANAM(name, text, length);
    std::string trimmed = text.substr(0, static_cast<std::size_t>(std::max(length, 0)));
    if (uses != 0 || trimmed.find('.') == std::string::npos) {
      pending.push_back(soc);
      continue;
    }
    AUSSOC(soc, 1);
    PSUSOC(soc, 1, included, instance, instance);
    MSGPUT("");
    MSGPUT("Super element instance " + trimmed + " contains:");
    MSGPUT("$$$$$$$   $$$$$$$   $$$$$$$");
    MSGINT(included);
    MSGINT(instance);
    MSGINT(instance);
    MSGUSE(0);
    int entries = 0;
    GNUSOC(soc, entries);
    for (int i = 2; i <= entries; ++i) {
      int a = 0, b = 0, c = 0;
      GSUSOC(soc, i, a, b, c);
      if (instance != 1 && instance_map != 0) {
        std::array<std::int32_t, 2> key{a, b};
        std::array<std::int32_t, 2> record{};
        int sequence = 0;
        bool found = false;
        BTRGET(instance_map, key, sequence, record, found);
        if (found) {
          int third = c == b ? record[1] : c;
          a = record[0];
          b = record[1];
          c = third;
          PSUSOC(soc, i, a, b, c);
        }
      }
      MSGPUT("$$$$$$$   $$$$$$$   $$$$$$$");
      MSGINT(a);
      MSGINT(b);
      MSGINT(c);
      MSGUSE(0);
    }
  }
  locations = std::move(pending);
}

}  // namespace

// ---- Work-storage grant ----

int work_grant(int count, int item_bytes) {
  IncchkState& s = incchk_state();
  if (!s.budget_known) {
    int size = GETMSZ("WORK");
    s.budget = size > 0 ? size : kDefaultWorkBudget;
    s.budget_known = true;
  }
  if (item_bytes <= 0) return 0;
  if (count < 0) {
    s.budget += static_cast<long long>(-static_cast<long long>(count)) * item_bytes;
    return 0;
  }
  long long granted = std::min<long long>(count, s.budget / item_bytes);
  s.budget -= granted * item_bytes;
  return static_cast<int>(granted);
}

void free_include_lists(IncludeLists& lists) {
  if (lists.granted > 0) work_grant(-lists.granted, kIncludeItemBytes);
  if (lists.beyond >= 0) {
    // The array lives in the assembly's directory: made current for the deletion, then the
    // superelement current before made current again.
    int type = 0, index = 0, status = 0, deleted = 0;
    WHCSEL(type, index, status);
    if (status == 0) CURSEL(lists.assembly, 0, status);
    if (status == 0) DELARR(lists.beyond, deleted);
    if (status == 0) CURSEL(type, index, status);
  }
  lists = IncludeLists{};
}

// ---- The check and the include as INCLUDE runs them ----

bool include_check(int assembly, int included, const TransformationMatrix& t, bool listing, IncludeLists& lists,
                   int& status) {
  int page_lines = set_up_print_page(true);
  std::string letter(1, ' ');
  GETC(kNumberFormat, letter, 1);
  char format = letter[0] == ' ' ? 'F' : letter[0];
  int decimals = format == 'F' ? 3 : 5;
  if (!make_current(included, status)) return false;
  int n = 0, keys = 0;
  CNTNOD(n, keys);
  free_include_lists(lists);
  lists.granted = work_grant(n, kIncludeItemBytes);
  lists.nodes = n;
  IncludeCheckResult result;
  if (lists.granted == n)
    CHKINC(assembly, included, t, lists, true, listing, page_lines, format, decimals, result, status);
  else
    CHKINS(assembly, included, t, lists, true, listing, page_lines, format, decimals, result, status);
  if (status != 0) return false;
  if (!result.aborted) {
    if (!make_current(included, status)) return false;
    issue(-333, {}, 0);
    issue(-322, {n - result.super_nodes, result.matching, result.super_nodes - result.matching, n}, 0);
    if (!make_current(assembly, status)) return false;
    int elements = 0;
    CNTEL(elements);
    if (result.matching == 0 && elements > 0) issue(-320, {}, 1);
  }
  if (!make_current(assembly, status)) return false;
  return !result.aborted && result.compatible && result.super_nodes >= 1;
}

void include_perform(int assembly, int included, const TransformationMatrix& t, IncludeLists& lists,
                     BTreeHandle& instance_map, std::vector<int>& locations, IncludeResult& result,
                     int& status) {
  float tolerance = GETTOL();
  float angle_tolerance = 0.0f;
  GETR(kAngleTolerance, angle_tolerance);
  int n = lists.nodes;
  int s = lists.super_nodes;
  if (lists.granted == lists.nodes)
    PRFINC(assembly, included, t, lists, tolerance, angle_tolerance, instance_map, result, status);
  else
    PRFINS(assembly, included, t, lists, tolerance, angle_tolerance, instance_map, result, status);
  int pick = 0;
  PCKSET(pick);
  free_include_lists(lists);
  if (status != 0 && status != -4) return;
  int outcome = status;
  if (outcome == 0) {
    int c = result.coupled;
    issue(-321, {included, result.instance, level_of(included, result.instance)}, 0);
    if (!make_current(included, status)) return;
    issue(-322, {n - s, c, s - c, n}, 0);
    issue(-323, {assembly, 1, level_of(assembly, 1)}, 0);
    if (!make_current(assembly, status)) return;
    int nodes = 0, keys = 0;
    CNTNOD(nodes, keys);
    issue(-324, {nodes - (s - c), s - c, nodes}, 0);
    SCLREQ(true);
  }
  if (!make_current(assembly, status)) return;
  finish_locations(included, result.instance, instance_map, locations);
  BTRFRE(instance_map);
  status = outcome;
}

// ---- The routines of the check and the include ----

void CHKINC(int assembly, int included, const TransformationMatrix& t, IncludeLists& lists, bool screen,
            bool listing, int page_lines, char number_format, int decimals, IncludeCheckResult& result,
            int& status) {
  run_check(assembly, included, t, lists, screen, listing, page_lines, number_format, decimals, result, status);
}

void CHKINS(int assembly, int included, const TransformationMatrix& t, IncludeLists& lists, bool screen,
            bool listing, int page_lines, char number_format, int decimals, IncludeCheckResult& result,
            int& status) {
  run_check(assembly, included, t, lists, screen, listing, page_lines, number_format, decimals, result, status);
}

void PRFINC(int assembly, int included, const TransformationMatrix& t, const IncludeLists& lists,
            float tolerance, float angle_tolerance, BTreeHandle& instance_map, IncludeResult& result,
            int& status) {
  (void)tolerance;
  perform_pass(assembly, included, t, lists, angle_tolerance, instance_map, result, status);
}

void PRFINS(int assembly, int included, const TransformationMatrix& t, const IncludeLists& lists,
            float tolerance, float angle_tolerance, BTreeHandle& instance_map, IncludeResult& result,
            int& status) {
  (void)tolerance;
  perform_pass(assembly, included, t, lists, angle_tolerance, instance_map, result, status);
}

void INCSET(int assembly, int included, int instance, int& status) {
  status = 0;
  if (!make_current(included, status)) return;
  InstanceFinder finder(included, instance);
  int set = IPNONE;
  for (GNXSET(IPNONE, set); set != IPNONE; GNXSET(set, set)) {
    BTreeHandle members = 0;
    BTRNEW(members, 3, 0, true);
    OPNSET(set);
    POSSET(set, kNodeDataType);
    int count = 0;
    for (;;) {
      int type = 0, index = 0, data_type = 0, member = IPNONE;
      NXMSET(set, type, index, data_type, member);
      if (member == IPNONE) break;
      if (data_type != kNodeDataType) continue;
      int entry = IPNONE;
      GNODIP(member, 0, kFirstEntryCode, entry);
      if (entry == IPNONE) continue;
      NodeKey key{};
      GNPTKY(entry, key);
      bool inserted = false;
      BTRINS(members, key, {}, inserted);
      if (inserted) ++count;
    }
    CLSSET(set);
    if (count > 0) {
      std::string name(kSetNameWidth, ' ');
      int length = 0;
      DMGNAM(set, name, length);
      if (!make_current(assembly, status)) {
        BTRFRE(members);
        return;
      }
      int target = IPNONE;
      std::array<std::int32_t, 3> key{};
      int sequence = 0;
      bool found = false;
      for (BTRFST(members, key, sequence, {}, found); found; BTRNXT(members, key, sequence, {}, found)) {
        int index = finder.find(key[0], key[1], status);
        if (status != 0) break;
        int node = IPNONE;
        GIPNOD({key[0], index, key[2]}, node);
        if (node == IPNONE) continue;
        if (target == IPNONE) {
          int record = IPNONE;
          bool named = false;
          if (length > 0) GPENAM(name, length, record, named);
          int owner_type = 0, owner = IPNONE;
          if (named) GNAMP(record, owner_type, owner);
          if (named && owner_type == TYPSET && owner != IPNONE) {
            target = owner;
          } else {
            NEWSET(target);
            DMPNAM(target, name, length);
          }
          OPNSET(target);
        }
        NEWMBR(target, assembly, 0, kNodeDataType, node);
      }
      if (target != IPNONE) CLSSET(target);
      BTRFRE(members);
      if (status != 0) return;
      if (!make_current(included, status)) return;
    } else {
      BTRFRE(members);
    }
  }
  make_current(assembly, status);
}

void NXZFRE(const std::array<float, 3>& point, int& node, float& distance, bool& found) {
  found = nearest_free(point, INT_MAX, node, distance);
}

void NXZLST(const std::array<float, 3>& point, int k, std::vector<int>& nodes, std::vector<float>& distances,
            int& count) {
  nodes.clear();
  distances.clear();
  count = 0;
  if (k < 1) return;
  CoordinateScan scan;
  int found = IPNONE;
  float d = 0.0f;
  int within = 0;
  for (GIPNXZ(point, found, d, scan); found != IPNONE; SRCNXZ(point, scan, d, found)) {
    ++within;
    if (k == 1) {
      if (nodes.empty() || d < distances[0]) {
        nodes.assign(1, found);
        distances.assign(1, d);
      }
      continue;
    }
    auto at = std::upper_bound(distances.begin(), distances.end(), d);
    std::size_t position = static_cast<std::size_t>(at - distances.begin());
    if (position >= static_cast<std::size_t>(k)) continue;
    distances.insert(at, d);
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(position), found);
    if (nodes.size() > static_cast<std::size_t>(k)) {
      nodes.pop_back();
      distances.pop_back();
    }
  }
  count = k == 1 ? within : static_cast<int>(nodes.size());
}

void DOFROT(const DofCodes& codes, float angle_tolerance, const TransformationMatrix& t, DofCodes& statuses,
            bool& illegal) {
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  double limit = std::fabs(std::sin(static_cast<double>(angle_tolerance) * kDegree));
  illegal = false;
  for (std::size_t group = 0; group < 2; ++group) {
    for (std::size_t r = 0; r < 3; ++r) {
      int fed = 0, super = 0;
      for (std::size_t c = 0; c < 3; ++c) {
        if (!(std::fabs(static_cast<double>(t[r + 3 * c])) > limit)) continue;
        ++fed;
        if (is_super(codes[3 * group + c])) ++super;
      }
      std::int32_t& status = statuses[3 * group + r];
      status = fed == 0 ? kDofUnfed : super == fed ? kDofCoupled : super == 0 ? kDofAbsent : kDofMixed;
      if (status == kDofMixed || status == kDofUnfed) illegal = true;
    }
  }
}

void SPXMSG(int number) {
  if (number >= 0) {
    MSGILL("SPXMSG", "\"I\" MUST BE NEGATIVE, I=", number);
    return;
  }
  switch (number) {
    case -1:
      MSGPUT("SUPER ELEMENT TYPE:     $$$$$$$$");
      MSGPUT("SUPER ELEMENT INDEX:    $$$$$$$$");
      MSGPUT("SUCCESSFULLY INCLUDED IN");
      MSGPUT("SUPER ELEMENT TYPE:     $$$$$$$$");
      return;
    case -2:
      KRVMSG(-331);
      return;
    case -3:
      KRVMSG(-332);
      return;
    default:
      MSGILL("SPXMSG", "NO ERRROR MESSAGE CORRESPONDING TO I=", number);
  }
}

void reset_incchk() {
  incchk_state() = IncchkState{};
}

}  // namespace korval
