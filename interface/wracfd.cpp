// The ACFD group: one ACFD record for every node of the node chains of the
// superelement's ACFD description, which the sibling programs of the family
// keep in auxiliary directory 1. This program never sets the ACFD data type,
// so it finds no description and writes nothing; WRISEL calls the group only
// when program switch 5 or 7 is on.
//
// The point finder FPTNDS works on the elements around a chain node: the
// nodes they share with it are its listed points; status 1 names the nearest
// of them, status -3 gives their centre, and -1 says there is none. It
// returns no extra nodes.
#include <algorithm>
#include <array>
#include <vector>

#include "interface/interface.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "support/stops.h"

namespace korval {

namespace {

// Node pointer codes and data items: the node-pointer entry, the chain link, the element links.
constexpr int kEntryCode = 1, kChainCode = 122, kElementCode = 22, kLinksItem = 202;
// Values of an ACFD record before the listed points.
constexpr int kHead = 8;

// The ACFD description read and checked.
struct AcfdDescription {
  int a = 0, b = 0, c = 0;  // GACFD1
  int kind = 0, count = 0;  // GACFD2
  int mode = 1;             // GACFD3: 2 walks the second chain too
  int first = IPNONE, second = IPNONE;
};

// What the point finder returns for a node.
struct FoundPoint {
  int status = -1;               // -1 none, -3 a point, 1 a node
  std::array<float, 3> point{};  // status -3
  int node = IPNONE;             // status 1
  std::vector<int> listed;       // the listed points (nodes)
  std::vector<int> extra;        // extra nodes
};

// The external node number of a node (its first node-pointer entry); 0 without one.
int external_number(int node) {
  int entry = IPNONE;
  GNODIP(node, 0, kEntryCode, entry);
  return entry == IPNONE ? 0 : GNPTNO(entry);
}

// Finds the points of a chain node: the other nodes of the elements at it, at most count of them.
void FPTNDS(int node, int link, const AcfdDescription& d, FoundPoint& found) {
  (void)link;
  found = FoundPoint{};
  int links = 0;
  GNODID(node, kLinksItem, links);
  std::vector<int> around;
  for (int i = 1; i <= links; ++i) {
    int element = IPNONE;
    GNODIP(node, i, kElementCode, element);
    if (element == IPNONE) SYSERR("FPTNDS");
    std::array<int, 64> nodes{};
    int n = 0;
    GELBIP(element, static_cast<int>(nodes.size()), nodes, n);
    for (int j = 0; j < std::min(n, static_cast<int>(nodes.size())); ++j) {
      const int other = nodes[static_cast<std::size_t>(j)];
      if (other == IPNONE) SYSERR("FPTNDS");
      if (other != node && std::ranges::find(around, other) == around.end()) around.push_back(other);
    }
  }
  if (static_cast<int>(around.size()) > d.count) around.resize(static_cast<std::size_t>(d.count));
  found.listed = around;
  if (around.empty()) return;
  std::array<float, 3> here{};
  GNODCO(node, here);
  if (d.b == 1) {
    float best = -1.0F;
    for (int other : around) {
      std::array<float, 3> p{};
      GNODCO(other, p);
      const float dist = (p[0] - here[0]) * (p[0] - here[0]) + (p[1] - here[1]) * (p[1] - here[1]) +
                         (p[2] - here[2]) * (p[2] - here[2]);
      if (best < 0.0F || dist < best) {
        best = dist;
        found.node = other;
      }
    }
    found.status = 1;
  } else if (d.b == -3) {
    for (int other : around) {
      std::array<float, 3> p{};
      GNODCO(other, p);
      for (int k = 0; k < 3; ++k) found.point[static_cast<std::size_t>(k)] += p[static_cast<std::size_t>(k)];
    }
    for (float& x : found.point) x /= static_cast<float>(around.size());
    found.status = -3;
  }
}

// Writes the ACFD record of one chain node with its running number.
void WACFD2(int node, int link, int running, const AcfdDescription& d, int& status) {
  FoundPoint found;
  if (d.a == 0 || d.b == -3 || d.b == 1) FPTNDS(node, link, d, found);
  std::vector<float> v(kHead, 0.0F);
  v[0] = static_cast<float>(running);
  v[1] = static_cast<float>(external_number(node));
  v[2] = d.a == -1 ? -1.0F : d.a == 0 ? static_cast<float>(found.listed.size()) : 0.0F;
  v[3] = static_cast<float>(d.c);
  switch (found.status) {
    case -1:
      v[4] = -1.0F;
      break;
    case -3:
      std::copy(found.point.begin(), found.point.end(), v.begin() + 5);
      break;
    case 1:
      v[4] = static_cast<float>(external_number(found.node));
      break;
    default:
      SYSERR("WACFD2");
  }
  if (d.a == 0)
    for (int p : found.listed) v.push_back(static_cast<float>(external_number(p)));
  if (!found.extra.empty()) {
    v.push_back(link < 0 ? 0.0F : static_cast<float>(found.extra.size()));
    for (int p : found.extra) v.push_back(static_cast<float>(external_number(p)));
  }
  write_record("ACFD", v, static_cast<int>(v.size()), status);
}

// Whether a description's kind and count are accepted; false (no ACFD data) for a kind of 0 or
// below; any other description outside the rules stops.
bool accepted(const AcfdDescription& d) {
  if (d.kind <= 0) return false;
  if (d.kind == 2 && d.count == 4) return true;
  if (d.kind != 2 && d.count % 2 == 0 && d.count >= 6 && d.count <= 32) return true;
  SYSERR("WACFD1");
}

}  // namespace

// Writes the ACFD records of the current superelement's node chains.
void WACFD1(int& status) {
  status = 0;
  int type = -1, index = -1, st = 0;
  WHCSEL(type, index, st);
  CURAUX(1, st);
  int record = IPNONE;
  GIPACF(writer_state().type, record);
  AcfdDescription d;
  bool any = false;
  if (record != IPNONE) {
    GACFD1(record, d.a, d.b, d.c);
    GACFD2(record, d.kind, d.count);
    int count = 0;
    GACFD3(record, d.mode, {}, count);
    GACFD4(record, d.first, d.second);
    any = accepted(d);
  }
  CURSEL(type, index, st);
  if (!any) return;
  int running = 0;
  for (int chain : {d.first, d.second}) {
    int previous = IPNONE;
    for (int node = chain; node != IPNONE && status == 0;) {
      int link = IPNONE;
      GNODIP(node, 0, kChainCode, link);
      WACFD2(node, link != IPNONE ? link : -previous, ++running, d, status);
      previous = node;
      node = link;
      if (running > table_node_count()) SYSERR("WACFD1");  // a chain that comes back on itself
    }
    if (d.mode != 2 || status != 0) break;
  }
}

}  // namespace korval
