// The drivers of OPTIMIZE: OPTSEL around the element-based methods, OPTGPS around GPSKCA, the
// model-side routines they share (counts, element-node lists, deferred nodes, the adjacency
// graph, the write-back of a numbering) and the optimiser's messages OPTMSG.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <exception>
#include <map>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "optimiser/optimiser.h"
#include "support/fixtext.h"
#include "support/ident.h"
#include "support/messages.h"
#include "support/settings.h"
#include "support/stops.h"

namespace korval {

namespace {

// Node and element items and pointer codes.
constexpr int kNodeNumberItem = 201;
constexpr int kBoundaryCode = 2;
constexpr int kKindItem = 203;
constexpr int kSuperTypeItem = 204;
constexpr int kSuperIndexItem = 205;
constexpr int kNodeCountItem = 209;
constexpr int kOrdinaryKind = 2;

// A DOF status code from which a node is numbered last (linearly dependent, super).
constexpr int kDeferredCode = 3;

// OPTSEL's methods and OPTGPS's criteria.
constexpr int kBandwidthMethod = 0;
constexpr int kProfileCriterion = 1;
constexpr int kStorageOrderStart = 1;

// OPTGPS's statuses.
constexpr int kNoWork = -1;
constexpr int kOverflow = -2;
constexpr int kNoWorkLeft = -3;
constexpr int kGpsShort = -4;
constexpr int kGpsInput = -5;
constexpr int kGraphDatabase = -6;
constexpr int kTooFull = -7;

// GPSKCA errors from this code on are shortages of work.
constexpr int kGpsSpaceErrors = 100;

// The optimiser's messages; message 18's second line is built from the program name.
struct OptimiserMessage {
  int number;  // positive
  std::array<std::string_view, 3> lines;
  int count;
};

constexpr std::array<OptimiserMessage, 9> kMessages = {{
    {8, {"                                  "}, 1},
    {10, {"TOTAL NUMBER OF NODES    : $$$$$$$$$$$$$$"}, 1},
    {12, {"BANDWIDTH BEFORE         : $$$$$$$$$$$$$$"}, 1},
    {13, {"PROFILE   BEFORE         : $$$$$$$$$$$$$$"}, 1},
    {14, {"BANDWIDTH  AFTER         : $$$$$$$$$$$$$$"}, 1},
    {15, {"PROFILE    AFTER         : $$$$$$$$$$$$$$"}, 1},
    {17, {"Working array allocated  : $$$$$$$$$$$$$$ words."}, 1},
    {18, {"Not allowed to allocate sufficient memory to perform optimization."}, 2},
    {19,
     {"Unable to allocate sufficient memory to perform optimization",
      "Check user limitations and operating system quotas.",
      "Memory needed for optimization: $$$$$$$$$$$$ bytes."},
     3},
}};

// A 64-bit figure for an integer field (a value too large shows as stars there).
int field_value(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// Issues optimiser message -number with its fields filled, at severity 0 unless given.
void message(int number, std::initializer_list<std::int64_t> values = {}, int severity = 0) {
  OPTMSG(number);
  for (std::int64_t v : values) MSGINT(field_value(v));
  MSGUSE(severity);
}

// Issues a literal line with its fields filled, at severity 0.
void line(std::string_view text, std::initializer_list<std::int64_t> values = {}) {
  MSGPUT(text);
  for (std::int64_t v : values) MSGINT(field_value(v));
  MSGUSE(0);
}

// The node pointers of an element in position order, IPNONE where a position has no node: an
// ordinary element as one list (at most capacity entries), another kind position by position.
void element_nodes(int element, int capacity, std::vector<int>& nodes) {
  int kind = 0, count = 0;
  GELIDT(element, kKindItem, kind);
  GELIDT(element, kNodeCountItem, count);
  nodes.assign(static_cast<std::size_t>(std::max(count, 0)), IPNONE);
  if (kind == kOrdinaryKind) {
    if (static_cast<int>(nodes.size()) > capacity)
      nodes.resize(static_cast<std::size_t>(std::max(capacity, 0)));
    GELBIP(element, capacity, nodes, count);
  } else {
    GELSNP(element, nodes, count);
  }
}

// The nodes of the current superelement in the order of their work numbers 1 to N, and the work
// number of each node.
struct NodeOrder {
  std::vector<int> nodes;  // nodes[k - 1]: the node of work number k
  std::unordered_map<int, int> number;

  int of(int node) const {
    auto found = number.find(node);
    return found == number.end() ? 0 : found->second;
  }
};

// The n nodes in storage order (by_storage) or in the order of their numbers.
NodeOrder node_order(int n, bool by_storage) {
  NodeOrder order;
  order.nodes.reserve(static_cast<std::size_t>(n));
  order.number.reserve(static_cast<std::size_t>(n));
  if (by_storage) {
    int node = IPNONE;
    for (GFINOD(node); node != IPNONE && static_cast<int>(order.nodes.size()) < n; GNXNOD(node, node))
      order.nodes.push_back(node);
  } else {
    for (int k = 1; k <= n; ++k) {
      int node = IPNONE;
      GSQNOD(k, node);
      if (node != IPNONE) order.nodes.push_back(node);
    }
  }
  for (std::size_t k = 0; k < order.nodes.size(); ++k)
    order.number.emplace(order.nodes[k], static_cast<int>(k) + 1);
  return order;
}

// The element-node lists of the current superelement in element sequence order, each entry the
// work number of its node in order (0 for a position without a node). status: 0, or a database
// status from making the superelement current again.
void element_lists(const NodeOrder& order, int e, int t, std::span<int> xel, std::span<int> eln,
                   int& status) {
  const int n = static_cast<int>(order.nodes.size());
  int type = 0, index = 0;
  status = 0;
  WHCSEL(type, index, status);
  if (status != 0) return;
  std::vector<int> nodes;
  int next = 1;
  for (int s = 1; s <= e; ++s) {
    xel[static_cast<std::size_t>(s - 1)] = next;
    int element = IPNONE;
    GSQEL(s, element);
    element_nodes(element, n, nodes);
    for (int node : nodes) {
      if (next > t) break;
      eln[static_cast<std::size_t>(next - 1)] = node == IPNONE ? 0 : order.of(node);
      ++next;
    }
  }
  xel[static_cast<std::size_t>(e)] = next;
  CURSEL(type, index, status);
}

// OPTPUT: gives node nodes[i] the number numbers[i] (a permutation of 1..N), all nodes re-keyed in
// one pass; nothing is written when every node has its number already. The present numbers are
// read in storage order, which keeps the buffer pool from thrashing on a large model.
void OPTPUT(const std::vector<int>& nodes, std::span<const int> numbers) {
  const std::size_t n = nodes.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return nodes[a] < nodes[b]; });
  bool same = true;
  for (std::size_t k = 0; k < n && same; ++k) {
    int present = 0;
    GNODID(nodes[order[k]], kNodeNumberItem, present);
    same = present == numbers[order[k]];
  }
  if (!same) PNODNS(nodes, numbers.first(n));
}

// ---- OPTGPS ----

// The node lists whose cliques make the graph: list i is entries[starts[i] .. starts[i + 1] - 1].
struct NodeLists {
  std::vector<int> starts{0};
  std::vector<int> entries;

  void close() { starts.push_back(static_cast<int>(entries.size())); }
};

// Appends the lists of a lower-level superelement element of the assembly: the node entries of
// each element of the included superelement, in chunks of at most n, each entry the work number of
// the assembly node with the entry's key (0, counted in missing, when there is none). The included
// superelement is current while its elements are read, the assembly while the keys are found.
void lower_level_lists(int element, int assembly_type, int assembly_index, const NodeOrder& order,
                       NodeLists& lists, int& missing, int& status) {
  const int n = static_cast<int>(order.nodes.size());
  int type = 0, index = 0;
  GELIDT(element, kSuperTypeItem, type);
  GELIDT(element, kSuperIndexItem, index);
  CURSEL(type, 0, status);
  if (status != 0) return;
  std::vector<NodeKey> keys;
  std::vector<int> chunk_ends;
  int elements = 0;
  CNTEL(elements);
  std::vector<int> nodes;
  for (int f = 1; f <= elements; ++f) {
    int lower = IPNONE, kind = 0, count = 0;
    GSQEL(f, lower);
    GELIDT(lower, kKindItem, kind);
    GELIDT(lower, kNodeCountItem, count);
    element_nodes(lower, std::max(count, 0), nodes);
    for (std::size_t p = 0; p < nodes.size(); ++p) {
      NodeKey key{0, 0, 0};
      if (nodes[p] != IPNONE) GNODKY(nodes[p], key);
      keys.push_back(key);
      if ((p + 1) % static_cast<std::size_t>(n) == 0 || p + 1 == nodes.size())
        chunk_ends.push_back(static_cast<int>(keys.size()));
    }
  }
  CURSEL(assembly_type, assembly_index, status);
  if (status != 0) return;
  std::map<std::pair<int, int>, int> actual_of;  // (type, prototype-side index) -> actual index
  std::size_t k = 0;
  for (int end : chunk_ends) {
    for (; k < static_cast<std::size_t>(end); ++k) {
      const NodeKey& key = keys[k];
      int node = IPNONE;
      if (key[0] != 0) {
        auto found = actual_of.find({key[0], key[1]});
        if (found == actual_of.end()) {
          int prototype = key[1], actual = 0;
          REFASU(true, type, index, key[0], prototype, actual, status);
          if (status != 0) return;
          found = actual_of.emplace(std::make_pair(key[0], key[1]), actual).first;
        }
        GIPNOD({key[0], found->second, key[2]}, node);
      }
      int number = node == IPNONE ? 0 : order.of(node);
      if (number == 0) ++missing;
      lists.entries.push_back(number);
    }
    lists.close();
  }
}

// OPTGRF: the adjacency rows of the current superelement for the work numbering of order, rows
// of maxdeg slots. status: 0, -2 (a row overflowed) or a database status.
void OPTGRF(int connectivity, const NodeOrder& order, int maxdeg, std::span<int> degree,
            std::span<int> rstart, std::span<int> connec, int& missing, int& status) {
  const int n = static_cast<int>(order.nodes.size());
  std::fill(connec.begin(), connec.begin() + static_cast<std::ptrdiff_t>(n) * maxdeg, 0);
  for (int k = 0; k <= n; ++k) rstart[static_cast<std::size_t>(k)] = k * maxdeg + 1;
  missing = 0;
  status = 0;
  int assembly_type = 0, assembly_index = 0;
  WHCSEL(assembly_type, assembly_index, status);
  if (status != 0) return;
  NodeLists lists;
  int elements = 0;
  CNTEL(elements);
  std::vector<int> nodes;
  for (int e = 1; e <= elements && status == 0; ++e) {
    int element = IPNONE, kind = 0;
    GSQEL(e, element);
    GELIDT(element, kKindItem, kind);
    if (kind != kOrdinaryKind && connectivity == kConnectLowerLevel) {
      lower_level_lists(element, assembly_type, assembly_index, order, lists, missing, status);
      continue;
    }
    element_nodes(element, n, nodes);
    for (int node : nodes) lists.entries.push_back(node == IPNONE ? 0 : order.of(node));
    lists.close();
  }
  int restore = 0;
  CURSEL(assembly_type, assembly_index, restore);
  if (status == 0) status = restore;
  if (status != 0) return;
  OPTADJ(n, lists.starts, lists.entries, degree, rstart, connec, status);
}

// Reports OPTGPS's result.
void report_gps(int status, std::span<const int> options, int l, int bandwidth_before, int bandwidth_after,
                std::int64_t profile_before, std::int64_t profile_after) {
  auto word = [&](int w) { return options[static_cast<std::size_t>(w - 1)]; };
  if (status != 0) {
    MSGPUT("OPTIMIZATION FAILED:");
    MSGUSE(-1);
    if (status >= kGpsShort) {
      MSGPUT("  INSUFFICIENT WORK SPACE $$$$$$$$ INTEGER WORDS");
      MSGINT(l);
      MSGPUT("  $$$$ MAXDEG  GPSKCA: $$$$ ERROR $$$$$$$$ SPACE");
      MSGINT(word(kOptMaxDegree));
      MSGINT(word(kOptError));
      MSGINT(word(kOptSpace));
      MSGUSE(0);
    } else if (status == kGpsInput) {
      line("  INPUT ERROR TO OPTIMIZATION ROUTINE GPSKCA.");
    } else if (status == kTooFull) {
      line("  MATRIX FILL FACTOR $$$% > LIMIT $$$%", {word(kOptFill), word(kOptFillLimit)});
    }
    return;
  }
  line("OPTIMIZATION PERFORMED:");
  auto compare = [](std::string_view measure, std::int64_t before, std::int64_t after) {
    const std::string name = "  " + std::string(measure) + " WAS ";
    if (after < before)
      line(name + "REDUCED FROM $$$$$$ TO $$$$$$ NODES", {before, after});
    else if (after == before)
      line(name + "NOT REDUCED FROM $$$$$$ NODES", {before});
    else
      line(name + "INCR. FROM $$$$$$ TO $$$$$$ NODES", {before, after});
  };
  compare("BANDWIDTH", bandwidth_before, bandwidth_after);
  compare("PROFILE  ", profile_before, profile_after);
  line("USED $$$$$$$ OF $$$$$$$ INTEGER WORDS OF WORK SPACE", {word(kOptWorkUsed), l});
  if (word(kOptIterations) > 1) line("$$$$$$ USEFUL ITERATION(S)", {word(kOptUseful)});
}

// The runs of GPSKCA on the graph in work, while the criterion strictly improves; accepted gets
// the numbering of the last accepted run. status: 0, -4 or -5.
void run_gpskca(int n, int dmax, bool profile, std::span<int> options, bool report, std::span<int> work,
                std::int64_t a, std::int64_t wlen, int& bandwidth_after, std::int64_t& profile_after,
                std::vector<int>& accepted, int& status) {
  auto word = [&](int w) -> int& { return options[static_cast<std::size_t>(w - 1)]; };
  const auto size = static_cast<std::size_t>(n);
  std::span<int> degree = work.subspan(size, size);
  std::span<int> rstart = work.subspan(2 * size, size + 1);
  std::span<int> numb = work.subspan(3 * size + 1, size);
  std::span<int> connec = work.subspan(4 * size + 1, static_cast<std::size_t>(a - 1) - (4 * size + 1));
  std::span<int> scratch = work.subspan(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(wlen));
  std::iota(numb.begin(), numb.end(), 1);
  int best_bandwidth = bandwidth_after;
  std::int64_t best_profile = profile_after;
  const int iterations = word(kOptIterations);
  for (int run = 1; run <= iterations; ++run) {
    int bandwidth = 0, error = 0, space = 0;
    std::int64_t profile_result = 0;
    GPSKCA(n, degree, rstart, connec, profile, static_cast<int>(wlen), numb, scratch, bandwidth,
           profile_result, error, space);
    word(kOptError) = error;
    word(kOptSpace) = space;
    if (error != 0) {
      status = error >= kGpsSpaceErrors ? kGpsShort : kGpsInput;
      return;
    }
    word(kOptWorkUsed) =
        field_value(static_cast<std::int64_t>(n) * dmax + space + 4 * static_cast<std::int64_t>(n) + 1);
    if (report && iterations > 1) line("$$$$$$ ITERATION(S) COMPLETE", {run});
    bool better = profile ? profile_result < best_profile : bandwidth < best_bandwidth;
    if (!better) return;
    best_bandwidth = bandwidth;
    best_profile = profile_result;
    bandwidth_after = bandwidth;
    profile_after = profile_result;
    ++word(kOptUseful);
    std::copy(numb.begin(), numb.end(), work.begin());  // words 1 to N keep the accepted numbering
    accepted.assign(work.begin(), work.begin() + n);
  }
}

}  // namespace

// ---- Messages ----

// Puts optimiser message -number into the message buffer.
void OPTMSG(int number) {
  if (number >= 0) {
    MSGILL("OPTMSG", "\"I\" MUST BE NEGATIVE, I=", number);
    return;
  }
  auto m = std::find_if(kMessages.begin(), kMessages.end(), [&](const OptimiserMessage& x) {
    return x.number == -static_cast<long long>(number);
  });
  if (m == kMessages.end()) {
    MSGILL("PSTMSG", "NO ERROR MESSAGE CORRESPONDING TO I=", number);
    return;
  }
  for (int k = 0; k < m->count; ++k)
    if (!m->lines[static_cast<std::size_t>(k)].empty()) MSGPUT(m->lines[static_cast<std::size_t>(k)]);
  if (m->number == 18) {
    std::string program(kProgramNameWidth, ' ');
    PRGNAM("GET", program);
    MSGPUT("MSIZE-" + std::string(fixtext::trim(program)) + "-OPTIMIZE must be: $$$$$$$$$$$$");
  }
}

// ---- Model-side routines ----

// Counts the nodes, elements and element node entries of the current superelement.
void OPTCNT(int& n, int& e, int& t) {
  int keys = 0;
  CNTNOD(n, keys);
  CNTEL(e);
  t = 0;
  for (int s = 1; s <= e; ++s) {
    int element = IPNONE, count = 0;
    GSQEL(s, element);
    GELIDT(element, kNodeCountItem, count);
    t += std::max(count, 0);
  }
}

// Builds the element-node lists of the current superelement by node number.
void OPTINC(int e, int n, int t, std::span<int> xel, std::span<int> eln, int& status) {
  element_lists(node_order(n, false), e, t, xel, eln, status);
}

// Flags the deferred nodes by node number.
void OPTFLG(int /*e*/, int n, std::span<int> flag, int& status) {
  status = 0;
  for (int k = 1; k <= n; ++k) {
    int node = IPNONE, record = IPNONE;
    flag[static_cast<std::size_t>(k - 1)] = 0;
    GSQNOD(k, node);
    if (node != IPNONE) GNODIP(node, 0, kBoundaryCode, record);
    if (record == IPNONE) continue;
    int number = 0, owner = IPNONE, dependency = IPNONE;
    DofCodes codes{};
    GBNDP(record, number, codes, owner, dependency);
    if (std::any_of(codes.begin(), codes.end(), [](std::int32_t c) { return c >= kDeferredCode; }))
      flag[static_cast<std::size_t>(k - 1)] = 1;
  }
}

// Fills the adjacency rows with the cliques of the node lists.
void OPTADJ(int n, std::span<const int> starts, std::span<const int> lists, std::span<int> degree,
            std::span<const int> rstart, std::span<int> connec, int& status) {
  status = 0;
  const auto size = static_cast<std::size_t>(n);
  const int count = static_cast<int>(starts.size()) - 1;
  std::fill(degree.begin(), degree.begin() + n, 0);
  // The lists that hold each node, each once, in list order.
  std::vector<int> first(size + 1, 0), seen(size, -1);
  auto in_range = [n](int a) { return a >= 1 && a <= n; };
  for (int i = 0; i < count; ++i)
    for (int p = starts[static_cast<std::size_t>(i)]; p < starts[static_cast<std::size_t>(i) + 1]; ++p) {
      int a = lists[static_cast<std::size_t>(p)];
      if (!in_range(a) || seen[static_cast<std::size_t>(a - 1)] == i) continue;
      seen[static_cast<std::size_t>(a - 1)] = i;
      ++first[static_cast<std::size_t>(a)];
    }
  for (std::size_t k = 0; k < size; ++k) first[k + 1] += first[k];
  std::vector<int> member(static_cast<std::size_t>(first[size]));
  std::vector<int> fill(first.begin(), first.end() - 1);
  std::fill(seen.begin(), seen.end(), -1);
  for (int i = 0; i < count; ++i)
    for (int p = starts[static_cast<std::size_t>(i)]; p < starts[static_cast<std::size_t>(i) + 1]; ++p) {
      int a = lists[static_cast<std::size_t>(p)];
      if (!in_range(a) || seen[static_cast<std::size_t>(a - 1)] == i) continue;
      seen[static_cast<std::size_t>(a - 1)] = i;
      member[static_cast<std::size_t>(fill[static_cast<std::size_t>(a - 1)]++)] = i;
    }
  // Row a: the entries of its lists in order, its own first position in each list left out.
  std::vector<int> mark(size, 0);
  for (int a = 1; a <= n; ++a) {
    const auto row = static_cast<std::size_t>(a - 1);
    const int capacity = rstart[row + 1] - rstart[row];
    for (int q = first[row]; q < first[row + 1]; ++q) {
      const auto i = static_cast<std::size_t>(member[static_cast<std::size_t>(q)]);
      bool own_skipped = false;
      for (int p = starts[i]; p < starts[i + 1]; ++p) {
        int b = lists[static_cast<std::size_t>(p)];
        if (!in_range(b)) continue;
        if (b == a && !own_skipped) {
          own_skipped = true;
          continue;
        }
        if (mark[static_cast<std::size_t>(b - 1)] == a) continue;
        if (degree[row] >= capacity) {
          status = kOverflow;
          return;
        }
        mark[static_cast<std::size_t>(b - 1)] = a;
        connec[static_cast<std::size_t>(rstart[row] - 1 + degree[row]++)] = b;
      }
    }
  }
}

// Closes the gaps between the adjacency rows.
void OPTCMP(int n, std::span<const int> degree, std::span<int> rstart, std::span<int> connec) {
  for (int i = 1; i < n; ++i) {
    const auto row = static_cast<std::size_t>(i - 1);
    int end = rstart[row] + degree[row];
    int next = rstart[row + 1];
    if (next - end > degree[row + 1]) {
      std::copy_n(connec.begin() + next - 1, degree[row + 1], connec.begin() + end - 1);
      rstart[row + 1] = end;
    }
  }
}

// ---- The drivers ----

// OPTIMIZE BANDWIDTH and PROFILE on the current superelement.
void OPTSEL(int method, bool report, int marker_limit, int& status) {
  status = 0;
  int n = 0, e = 0, t = 0;
  OPTCNT(n, e, t);
  if (report) {
    message(-8);
    message(-10, {n});
  }
  const std::int64_t words = e + 2 * static_cast<std::int64_t>(t) + 11 * static_cast<std::int64_t>(n) + 4;
  const std::int64_t bytes = 4 * words;
  const int allowed = GETMSZ("OPTIMIZE");
  if (allowed > 0 && allowed < bytes) {
    message(-18, {bytes}, 2);
    status = -3;
    return;
  }
  std::vector<int> block;
  try {
    block.assign(static_cast<std::size_t>(words), 0);
  } catch (const std::exception&) {  // no memory, or more than a vector holds
    message(-19, {bytes}, 2);
    status = -3;
    return;
  }
  if (report) message(-17, {words});

  // The methods index by node number. The model keeps its nodes numbered 1 to N; should the
  // numbers have gaps, the work number of a node is its place in number order, so that the
  // numbers change only when a numbering is written back.
  NodeOrder order = node_order(n, false);

  const auto size = static_cast<std::size_t>(n), elements = static_cast<std::size_t>(e),
             entries = static_cast<std::size_t>(t);
  std::span<int> all(block);
  std::span<int> perm = all.subspan(0, size);
  std::span<int> xel = all.subspan(size, elements + 1);
  std::span<int> eln = all.subspan(size + elements + 1, entries);
  std::span<int> flag = all.subspan(size + elements + entries + 1, size);
  std::span<int> work = all.subspan(2 * size + elements + entries + 1, entries + 9 * size + 2);
  element_lists(order, e, t, xel, eln, status);
  if (status != 0) return;
  std::iota(perm.begin(), perm.end(), 1);
  OPTFLG(e, n, flag, status);
  if (status != 0) return;

  int bandwidth_before = 0, bandwidth_after = 0, method_status = 0;
  std::int64_t profile_before = 0, profile_after = 0;
  const int length = static_cast<int>(work.size());
  if (method == kBandwidthMethod) {
    OPTELB(e, n, t, marker_limit, false, xel, eln, flag, perm, work, length, profile_before, profile_after,
           bandwidth_before, bandwidth_after, method_status);
    if (method_status != 0) status = -8;
  } else {
    OPTELP(e, n, t, marker_limit, xel, eln, flag, perm, work, length, profile_before, profile_after,
           method_status);
    if (method_status != 0) status = -7;
  }
  if (status != 0) return;
  // The method's after figures are those of the numbering it found, also when it fell back to the
  // start numbering: the numbering that is kept is measured here.
  OPTMES(e, n, xel, eln, perm, bandwidth_after, profile_after);
  if (report) {
    message(-8);
    if (method == kBandwidthMethod) message(-12, {bandwidth_before});
    message(-13, {profile_before});
    if (method == kBandwidthMethod) message(-14, {bandwidth_after});
    message(-15, {profile_after});
    message(-8);
  }
  if (profile_before > profile_after) OPTPUT(order.nodes, perm);
}

// OPTIMIZE OPTIONS on the current superelement.
void OPTGPS(int /*mode*/, int record_length, std::span<int> options, bool report, int l, std::span<int> work,
            int& bandwidth_before, int& bandwidth_after, std::int64_t& profile_before,
            std::int64_t& profile_after, int& status) {
  bandwidth_before = bandwidth_after = 0;
  profile_before = profile_after = 0;
  status = 0;
  if (record_length < kOptRecordLength || options.size() < static_cast<std::size_t>(kOptRecordLength)) {
    status = kNoWork;
    return;
  }
  auto word = [&](int w) -> int& { return options[static_cast<std::size_t>(w - 1)]; };
  for (int w : {kOptNodes, kOptMaxDegree, kOptError, kOptSpace, kOptMissing, kOptUseful, kOptFill})
    word(w) = 0;
  l = static_cast<int>(std::clamp<std::int64_t>(l, 0, static_cast<std::int64_t>(work.size())));
  word(kOptWorkUsed) = l;
  const bool profile = word(kOptCriterion) == kProfileCriterion;

  int n = 0, keys = 0;
  CNTNOD(n, keys);
  word(kOptNodes) = n;
  NodeOrder order = node_order(n, word(kOptInitial) == kStorageOrderStart);
  n = static_cast<int>(order.nodes.size());
  const auto size = static_cast<std::size_t>(n);
  std::vector<int> accepted;
  [&] {
    if (n == 0) return;
    const std::int64_t q = (static_cast<std::int64_t>(l) - 4 * static_cast<std::int64_t>(n) - 1) / n;
    int maxdeg = 0;
    if (q >= n) {
      maxdeg = n - 1;
    } else if (q <= 1) {
      status = kNoWork;
      return;
    } else {
      maxdeg = static_cast<int>(q);
    }
    std::span<int> degree = work.subspan(size, size);
    std::span<int> rstart = work.subspan(2 * size, size + 1);
    std::span<int> connec = work.subspan(4 * size + 1, size * static_cast<std::size_t>(maxdeg));
    int missing = 0, graph_status = 0;
    OPTGRF(word(kOptConnectivity), order, maxdeg, degree, rstart, connec, missing, graph_status);
    word(kOptMissing) = missing;
    if (graph_status == kOverflow) {
      word(kOptMaxDegree) = maxdeg;
      status = kOverflow;
      return;
    }
    if (graph_status != 0) {
      status = kGraphDatabase;
      return;
    }
    const int dmax = *std::max_element(degree.begin(), degree.end());
    const std::int64_t degrees = std::accumulate(degree.begin(), degree.end(), std::int64_t{0});
    word(kOptMaxDegree) = dmax;

    // OPTBWP: the figures of the start numbering.
    std::vector<int> identity(size);
    std::iota(identity.begin(), identity.end(), 1);
    measure_graph(n, degree, rstart, connec, identity, bandwidth_before, profile_before);
    bandwidth_after = bandwidth_before;
    profile_after = profile_before;

    const std::int64_t fill = (n + degrees) * 100 / (static_cast<std::int64_t>(n) * n);
    word(kOptFill) = field_value(fill);
    if (fill > word(kOptFillLimit)) {
      status = kTooFull;
      return;
    }
    std::int64_t a = dmax + 4 * static_cast<std::int64_t>(n) + 2 + rstart[size - 1];
    std::int64_t wlen = l - a + 1;
    if (wlen < 6 * static_cast<std::int64_t>(n) + 3) {
      OPTCMP(n, degree, rstart, connec);
      a = dmax + 4 * static_cast<std::int64_t>(n) + 2 + rstart[size - 1];
      wlen = l - a + 1;
      if (wlen < 3 * static_cast<std::int64_t>(n)) {
        status = kNoWorkLeft;
        return;
      }
    }
    if (report) {
      MSGPUT("OPTIMIZING:");
      MSGPUT("$$$$$$ NODES  $$$% FULL MATRIX  $$$$ DEGREES MAX");
      MSGINT(n);
      MSGINT(field_value(fill));
      MSGINT(dmax);
      MSGUSE(0);
    }
    run_gpskca(n, dmax, profile, options, report, work, a, wlen, bandwidth_after, profile_after, accepted,
               status);
  }();
  if (!accepted.empty()) OPTPUT(order.nodes, accepted);
  if (report)
    report_gps(status, options, l, bandwidth_before, bandwidth_after, profile_before, profile_after);
}

}  // namespace korval
