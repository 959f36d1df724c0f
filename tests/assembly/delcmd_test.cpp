// DELETE ASSEMBLY and DELETE INCLUDED through the command loop over real models made by INCLUDE:
// the refusals, the current superelement in this run and the next, and what DELETE INCLUDED takes
// with an instance (loads, keys, nodes with their boundary conditions, dependencies, inequality
// constraints and set memberships) and what it leaves; every model is written after the deletion
// and reopened consistent.
#include "assembly/delcmd.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "assembly/current.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "tests/assembly/session.h"
#include "tests/cmdinput/feed.h"

namespace korval {
namespace {

using testkit::count_holding;
using testkit::has_text;

constexpr int kAssembly = 1;
constexpr int kTop = 2;
constexpr int kIncluded = 12;

constexpr DofCodes kSuper = {4, 4, 4, 4, 4, 4};

// The lines of out, one per line, for a failure's report.
std::string joined(const std::vector<std::string>& out) {
  std::string text;
  for (const std::string& line : out) text += line + "\n";
  return text;
}

// Makes superelement type current (index 0).
void current(int type) {
  int status = 0;
  CURSEL(type, 0, status);
  ASSERT_EQ(status, 0);
}

// The node of the current superelement with key (type, index, n); IPNONE when none.
int node_of(int type, int index, int n) {
  int node = IPNONE;
  GIPNOD({type, index, n}, node);
  return node;
}

// The keys of a node as "type,index,n" texts, in chain order.
std::vector<std::string> keys_of(int node) {
  std::vector<std::string> keys;
  int entry = IPNONE;
  for (GNODIP(node, 0, 1, entry); entry != IPNONE; GNPTIP(entry, 23, entry)) {
    NodeKey key{};
    GNPTKY(entry, key);
    keys.push_back(std::to_string(key[0]) + "," + std::to_string(key[1]) + "," + std::to_string(key[2]));
  }
  return keys;
}

// The codes of a node; all 0 without a boundary-condition record.
DofCodes codes_of(int node) {
  DofCodes codes{};
  int record = IPNONE;
  GNODIP(node, 0, 2, record);
  if (record == IPNONE) return codes;
  int number = 0, owner = IPNONE, head = IPNONE;
  GBNDP(record, number, codes, owner, head);
  return codes;
}

// The set named name of the current superelement; IPNONE when none.
int set_named(const std::string& name) {
  int record = IPNONE, owner_type = 0, set = IPNONE;
  bool found = false;
  GPENAM(name, static_cast<int>(name.size()), record, found);
  if (!found) return IPNONE;
  GNAMP(record, owner_type, set);
  return owner_type == TYPSET ? set : IPNONE;
}

// A set of the current superelement named name with the node members.
void make_set(const std::string& name, const std::vector<int>& nodes, int element = IPNONE) {
  int set = IPNONE;
  NEWSET(set);
  DMPNAM(set, name, static_cast<int>(name.size()));
  OPNSET(set);
  PTYSET(set, kAssembly, 0, pg_layouts().node.type);
  PTYSET(set, kAssembly, 0, pg_layouts().element.type);
  for (int node : nodes) NEWMBR(set, kAssembly, 0, pg_layouts().node.type, node);
  if (element != IPNONE) NEWMBR(set, kAssembly, 0, pg_layouts().element.type, element);
  CLSSET(set);
}

// The members of data type of an open-for-the-call set.
std::vector<int> members_of(int set, int data_type) {
  std::vector<int> members;
  OPNSET(set);
  POSSET(set, data_type);
  for (;;) {
    int t = 0, i = 0, d = 0, m = IPNONE;
    NXMSET(set, t, i, d, m);
    if (m == IPNONE) break;
    members.push_back(m);
  }
  CLSSET(set);
  return members;
}

// An inequality constraint of dependent on independent, in front of the dependent node's chain.
int inequality(int dependent, int independent) {
  std::array<float, 42> values{};
  std::array<std::int32_t, 42> codes{};
  values[0] = 1.0F;
  codes[0] = 1;
  int record = IPNONE, status = 0, head = IPNONE;
  NEWIEQ(dependent, independent, values, codes, record, status);
  EXPECT_EQ(status, 0);
  GNODIP(dependent, 0, 124, head);
  PLKIEQ(record, head);
  PNODIP(dependent, 0, 124, record);
  return record;
}

// The inequality constraints of a node's chain as (dependent, independent) pairs.
std::vector<std::pair<int, int>> inequalities_of(int node) {
  std::vector<std::pair<int, int>> pairs;
  int record = IPNONE;
  for (GNODIP(node, 0, 124, record); record != IPNONE; GLKIEQ(record, record)) {
    std::array<float, 42> values{};
    std::array<std::int32_t, 42> codes{};
    int first = IPNONE, second = IPNONE, invalid = 0;
    GIEQP(record, first, second, values, codes, invalid);
    EXPECT_EQ(invalid, 0);
    pairs.emplace_back(first, second);
  }
  return pairs;
}

// The problems of the current superelement's data that points at what does not exist: boundary
// records, dependencies, inequality constraints and node loads of live nodes that name dead ones
// or belong to another node, records of those kinds that no node reaches, set members and element
// nodes that are not live, a numbering of the nodes with gaps. Empty for a consistent
// superelement.
std::vector<std::string> problems() {
  std::vector<std::string> found;
  const NodeLayout& n = pg_layouts().node;
  auto live = [&](int node) { return node != IPNONE && LIVDAT(n.type, node); };
  int nodes = 0, keys = 0;
  CNTNOD(nodes, keys);
  std::set<int> numbers;
  int node = IPNONE;
  int walked = 0, with_record = 0, chained_dependencies = 0;
  for (GFINOD(node); node != IPNONE; GNXNOD(node, node)) {
    ++walked;
    const std::string at = "node " + std::to_string(node) + ": ";
    int number = 0;
    GNODID(node, 201, number);
    numbers.insert(number);
    if (keys_of(node).empty()) found.push_back(at + "no key");
    int record = IPNONE;
    GNODIP(node, 0, 2, record);
    if (record != IPNONE) {
      ++with_record;
      int bnumber = 0, owner = IPNONE, head = IPNONE;
      DofCodes codes{};
      GBNDP(record, bnumber, codes, owner, head);
      if (owner != node) found.push_back(at + "boundary record of another node");
      for (int dep = head; dep != IPNONE; GLKDEP(dep, dep)) {
        std::array<int, 1> pointers = {IPNONE};
        std::array<std::int32_t, 1> integers{};
        std::array<float, 36> factors{};
        int pointer = IPNONE, second = 0, first = 0, terms = 1, count = 0;
        GDEPP(dep, pointer, second, pointers, integers, first, factors, terms, count);
        ++chained_dependencies;
        if (pointer != node) found.push_back(at + "dependency of another node");
        if (!live(pointers[0])) found.push_back(at + "dependency on a dead node");
      }
    }
    int ieq = IPNONE;
    for (GNODIP(node, 0, 124, ieq); ieq != IPNONE; GLKIEQ(ieq, ieq)) {
      std::array<float, 42> values{};
      std::array<std::int32_t, 42> codes{};
      int a = IPNONE, b = IPNONE, invalid = 0;
      GIEQP(ieq, a, b, values, codes, invalid);
      if (invalid != 0) {
        found.push_back(at + "inequality chain holds a deleted record");
        break;
      }
      if (a != node || !live(b)) found.push_back(at + "inequality on a dead node");
    }
    for (int code : {52, 53, 55, 56}) {
      int head = IPNONE;
      GNODIP(node, 0, code, head);
      for (; head != IPNONE; GLHDIP(head, 18, head)) {
        int object = IPNONE;
        GLHDIP(head, 20, object);
        if (object != node) found.push_back(at + "load head of another object");
      }
    }
  }
  if (walked != nodes)
    found.push_back("node count " + std::to_string(nodes) + " but " + std::to_string(walked));
  int boundaries = 0, dependencies = 0;
  ANTDAT(pg_layouts().boundary.type, boundaries);
  ANTDAT(TYPDEP, dependencies);
  if (boundaries != with_record) found.push_back("boundary records that no node holds");
  if (dependencies != chained_dependencies) found.push_back("dependency records outside the chains");
  if (!numbers.empty() && (*numbers.begin() != 1 || *numbers.rbegin() != nodes))
    found.push_back("node numbers with gaps");
  int ieqs = 0, chained = 0;
  CNTIEQ(ieqs);
  for (GFINOD(node); node != IPNONE; GNXNOD(node, node))
    chained += static_cast<int>(inequalities_of(node).size());
  if (ieqs != chained) found.push_back("inequality constraints outside the chains");
  int set = IPNONE;
  for (GNXSET(IPNONE, set); set != IPNONE; GNXSET(set, set))
    for (int member : members_of(set, n.type))
      if (!live(member)) found.push_back("set " + std::to_string(set) + " holds a dead node");
  int element = IPNONE;
  for (GFIEL(element); element != IPNONE; GNXEL(element, element)) {
    std::vector<int> at(64, IPNONE);
    int count = 0;
    GELSNP(element, at, count);
    for (int i = 0; i < count && i < 64; ++i)
      if (at[static_cast<std::size_t>(i)] != IPNONE && !live(at[static_cast<std::size_t>(i)]))
        found.push_back("element " + std::to_string(element) + " names a dead node");
  }
  return found;
}

class DeleteCommand : public testkit::LoopSession {
 protected:
  // First run: the free assembly 1 current holds first-level superelement 12 (super nodes at x =
  // 0, 1, 2) twice, the second translated by 2 in x, so that its node 1 is coupled with the first's
  // node 3; all its nodes are super (code 4). With top set, assembly 2 then includes assembly 1,
  // which stays current.
  void build_model(bool top = false) {
    // Each step of the INCLUDE menu ends its line.
    std::vector<std::string> lines = {"INCLUDE 12",
                                      "NOPRINT-CHECK-INCLUDE",
                                      "PERFORM-INCLUDE",
                                      "12",
                                      "TRANSLATE 2 0 0",
                                      "NOPRINT-CHECK-INCLUDE",
                                      "PERFORM-INCLUDE",
                                      "END",
                                      "BOUNDARY SUPER,,,,,, GLOBAL UNTAGGED"};
    if (top)
      lines.insert(lines.end(), {"ASSEMBLY NEW 2", "INCLUDE 1", "NOPRINT-CHECK-INCLUDE", "PERFORM-INCLUDE",
                                 "END", "ASSEMBLY OLD 1"});
    lines.push_back("EXIT");
    start(lines);
    prepare(testkit::ModelState::kFreeAssembly);
    ASSERT_EQ(create_superelement(kIncluded, kOriginRead), 0);
    current(kIncluded);
    for (int n = 1; n <= 3; ++n) {
      const std::array<float, 3> xyz = {static_cast<float>(n - 1), 0.0F, 0.0F};
      int node = IPNONE, record = IPNONE, status = 0;
      NEWNOD({kIncluded, 1, n}, xyz, node, status);
      ASSERT_EQ(status, 0);
      NEWBND(0, kSuper, node, IPNONE, record, status);
      ASSERT_EQ(status, 0);
      PNODIP(node, 0, 2, record);
    }
    current(kAssembly);
    run();
    const std::vector<std::string> out = output();
    ASSERT_EQ(count_holding(out, "SUPER ELEMENT INCLUDED"), top ? 3 : 2) << joined(out);
  }

  // A further run of the model with the terminal's lines; prepare runs before the loop with
  // assembly 1 current (when it exists). The model stays open for the caller to save.
  template <typename Prepare>
  void again(const std::vector<std::string>& lines, Prepare prepare) {
    start(lines, {"/STATUS=OLD"});
    int exists = 0, status = 0;
    EXSSEL(kAssembly, 0, exists, status);
    if (exists != 0) current(kAssembly);
    prepare();
    CURSEL(-1, -1, status);  // as the model open leaves it: the loop makes the stored one current
    MS5820(true);
  }
  void again(const std::vector<std::string>& lines) {
    again(lines, [] {});
  }

  // Reopens the model, checks that every superelement is consistent, and writes the assemblies.
  void reopen_and_write(const std::vector<int>& assemblies) {
    std::vector<std::string> lines;
    for (int type : assemblies) lines.push_back("WRITE " + std::to_string(type));
    lines.push_back("EXIT");
    start(lines, {"/STATUS=OLD"});
    int superelements = 0, instances = 0, status = 0;
    CNTSEL(superelements, instances, status);
    for (int s = 1; s <= superelements; ++s) {
      int type = 0, index = 0;
      GSELNO(s, type, index, status);
      ASSERT_EQ(status, 0);
      current(type);
      EXPECT_EQ(problems(), std::vector<std::string>{}) << "superelement " << type;
    }
    for (int type : assemblies) std::filesystem::remove(folder.file("T" + std::to_string(type) + ".FEM"));
    CURSEL(-1, -1, status);
    run();
    const std::vector<std::string> out = output();
    EXPECT_FALSE(has_text(out, "ABORTED")) << joined(out);
    for (int type : assemblies)
      EXPECT_TRUE(std::filesystem::exists(folder.file("T" + std::to_string(type) + ".FEM"))) << type;
  }
};

// A combination entry of assembly load case number on the superelement element of (type, index).
void combination(int number, int type, int index) {
  int element = IPNONE, record = IPNONE, status = 0;
  GIPEL(type, index, element);
  ASSERT_NE(element, IPNONE);
  NEWLOD(number, 9, element, 1, {}, 1, 1, record, status);
  ASSERT_EQ(status, 0);
  const std::array<std::int32_t, 1> lower = {1};
  const std::array<float, 1> factor = {2.0F};
  PLODAR(record, 1, lower, 1, factor);
}

// The number of load-data records of the current superelement.
int load_records() {
  int count = 0;
  CNTLOD(216, count);
  return count;
}

// DELETE INCLUDED of the second instance: the refused answers first (an index out of range, an
// instance that is no element of the assembly). The nodes that only the instance had go with their
// loads, boundary conditions, dependencies (the whole dependency of a kept node on one of them, the
// codes of its independent nodes back as DELETE LINEAR-DEPENDENT leaves them), inequality
// constraints and set memberships; the set that lost its last node goes, and no other. The coupled
// node keeps its other key with everything it carries; the combination entry on the instance goes.
TEST_F(DeleteCommand, IncludedTakesWhatOnlyTheInstanceHad) {
  build_model();
  // A1, A2 the first instance's own nodes, A3 coupled with the second's node 1, B2 and B3 the
  // second instance's own nodes.
  int a1 = 0, a2 = 0, a3 = 0, b2 = 0, b3 = 0, first_element = IPNONE;
  again({"LINEAR-DEPENDENCY GENERAL 12 1 1 X 12 2 2 X 0.5 END 12 1 2 X 0.5 END END END END END",
         "LINEAR-DEPENDENCY GENERAL 12 2 3 Y 12 1 2 Y 1 END END END END END",
         "LINEAR-DEPENDENCY GENERAL 12 1 3 Z 12 1 1 Z 2 END END END END END",
         "LOAD NODE 1 FORCE TAGGED GLOBAL 0 0 -10 0 0 0 END END END", "DELETE INCLUDED 12 0", "3", "12 2 END",
         "END", "WRITE 1", "EXIT"},
        [&] {
          a1 = node_of(kIncluded, 1, 1);
          a2 = node_of(kIncluded, 1, 2);
          a3 = node_of(kIncluded, 1, 3);
          b2 = node_of(kIncluded, 2, 2);
          b3 = node_of(kIncluded, 2, 3);
          ASSERT_EQ(node_of(kIncluded, 2, 1), a3) << "the include did not couple";
          ASSERT_EQ(std::set<int>({a1, a2, a3, b2, b3}).size(), 5u);
          PNODTG(b2, 1, 1);
          PNODTG(a3, 1, 1);
          inequality(a1, b2);
          inequality(b3, a2);
          inequality(a1, a2);
          GIPEL(kIncluded, 1, first_element);
          make_set("GONE", {b2, b3});
          make_set("MIXED", {b2, a1});
          make_set("EMPTY", {});
          make_set("COUPLED", {a3});
          make_set("BOTH", {b3}, first_element);
          combination(5, kIncluded, 2);
          combination(6, kIncluded, 1);
        });
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "MUST BE BETWEEN 1 AND"), 1) << joined(out);
  EXPECT_EQ(count_holding(out, "DONOT EXIST IN THIS ASSEMBLY"), 1);
  EXPECT_EQ(count_holding(out, "LOADS CREATED"), 1) << joined(out);
  EXPECT_FALSE(has_text(out, "ABORTED"));
  EXPECT_TRUE(std::filesystem::exists(folder.file("T1.FEM"))) << "WRITE did not run after the deletion";

  current(kAssembly);
  int nodes = 0, keys = 0, elements = 0, status = 0, instance = IPNONE;
  CNTNOD(nodes, keys);
  CNTEL(elements);
  EXPECT_EQ(nodes, 3);
  EXPECT_EQ(keys, 3);
  EXPECT_EQ(elements, 1);
  GIPASU(kIncluded, 2, instance, status);
  EXPECT_EQ(instance, IPNONE);
  EXPECT_EQ(node_of(kIncluded, 2, 2), IPNONE);
  EXPECT_EQ(node_of(kIncluded, 2, 1), IPNONE);
  a1 = node_of(kIncluded, 1, 1);
  a2 = node_of(kIncluded, 1, 2);
  a3 = node_of(kIncluded, 1, 3);
  EXPECT_EQ(keys_of(a3), std::vector<std::string>{"12,1,3"});

  EXPECT_EQ(codes_of(a1), (DofCodes{0, 4, 101, 4, 4, 4})) << "A1's dependency on B2 and A2 went whole";
  EXPECT_EQ(codes_of(a2), (DofCodes{0, 0, 4, 4, 4, 4})) << "the factors on A2 were taken back";
  EXPECT_EQ(codes_of(a3), (DofCodes{4, 4, 3, 4, 4, 4}));
  int dependencies = 0;
  ANTDAT(TYPDEP, dependencies);
  EXPECT_EQ(dependencies, 1);

  EXPECT_EQ(load_records(), 2) << "A3's force and the first instance's combination stay";
  int load_case = IPNONE;
  GIPLCA(5, load_case);
  EXPECT_EQ(load_case, IPNONE);
  int head = IPNONE;
  GNODIP(a3, 0, 52, head);
  EXPECT_NE(head, IPNONE);

  int inequalities = 0;
  CNTIEQ(inequalities);
  EXPECT_EQ(inequalities, 1);
  EXPECT_EQ(inequalities_of(a1), (std::vector<std::pair<int, int>>{{a1, a2}}));

  const int node_type = pg_layouts().node.type;
  EXPECT_EQ(set_named("GONE"), IPNONE);
  ASSERT_NE(set_named("MIXED"), IPNONE);
  EXPECT_EQ(members_of(set_named("MIXED"), node_type), std::vector<int>{a1});
  EXPECT_NE(set_named("EMPTY"), IPNONE) << "an empty set that held none of the nodes stays";
  ASSERT_NE(set_named("COUPLED"), IPNONE);
  EXPECT_EQ(members_of(set_named("COUPLED"), node_type), std::vector<int>{a3});
  ASSERT_NE(set_named("BOTH"), IPNONE) << "a set that holds an element stays";
  EXPECT_TRUE(members_of(set_named("BOTH"), node_type).empty());
  EXPECT_EQ(problems(), std::vector<std::string>{});
  save_model();

  reopen_and_write({kAssembly});
}

// In a two-level model DELETE INCLUDED of the lower assembly's instance takes every node that its
// first-level instances gave the top assembly, and the lower assembly is free to change again.
TEST_F(DeleteCommand, IncludedAssemblyTakesTheNodesOfItsWholeSubtree) {
  build_model(true);
  again({"ASSEMBLY OLD 2", "DELETE INCLUDED 1 1 END", "END", "ASSEMBLY OLD 1", "DELETE INCLUDED 12 2 END",
         "END", "EXIT"},
        [&] {
          current(kTop);
          int nodes = 0, keys = 0;
          CNTNOD(nodes, keys);
          ASSERT_EQ(nodes, 5);
          std::vector<int> all;
          int node = IPNONE;
          for (GFINOD(node); node != IPNONE; GNXNOD(node, node)) all.push_back(node);
          make_set("ALL", all);
          const int a1 = node_of(kIncluded, 1, 1);
          int record = IPNONE, status = 0;
          NEWBND(0, {1, 1, 1, 1, 1, 1}, a1, IPNONE, record, status);
          ASSERT_EQ(status, 0);
          PNODIP(a1, 0, 2, record);
        });
  const std::vector<std::string> out = output();
  EXPECT_FALSE(has_text(out, "CAN THUS NOT BE CHANGED")) << joined(out);
  current(kTop);
  int nodes = 0, keys = 0, elements = 0, boundaries = 0;
  CNTNOD(nodes, keys);
  CNTEL(elements);
  ANTDAT(pg_layouts().boundary.type, boundaries);
  EXPECT_EQ(nodes, 0);
  EXPECT_EQ(elements, 0);
  EXPECT_EQ(boundaries, 0);
  EXPECT_EQ(set_named("ALL"), IPNONE);
  int count = 0, status = 0;
  bool used = true;
  USEASU(kAssembly, count, used, status);
  EXPECT_FALSE(used);
  current(kAssembly);
  CNTNOD(nodes, keys);
  EXPECT_EQ(nodes, 3) << "DELETE INCLUDED 12 2 did not reach the freed assembly 1";
  save_model();
  reopen_and_write({kAssembly});
}

// DELETE ASSEMBLY: a superelement included in an assembly is refused (-206) and stays; a type that
// does not exist (-204) or is out of range (-201) is asked again. Deleting the current assembly
// leaves none current at once; deleting another keeps the current one for the run, but the next run
// starts without one. Whatever is left is written and reopened.
TEST_F(DeleteCommand, AssemblyAndTheCurrentSuperelement) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* message;  // a line of the answer
    int deleted;          // the type deleted; 0 none
    bool current_now;     // assembly 1 still current in the run
    std::vector<std::string> logged;
  };
  const Case cases[] = {
      {"included",
       {"DELETE ASSEMBLY 12", "END", "EXIT"},
       "ASSEMBLIES AND CAN THUS NOT BE DELETED",
       0,
       true,
       {" DELETE", " END"}},
      {"refused types",
       {"DELETE ASSEMBLY 9", "0", "END", "END", "EXIT"},
       "SUPER ELEMENT TYPE      9 DONOT EXIST",
       0,
       true,
       {" DELETE ASSEMBLY END", " END"}},
      {"the current one",
       {"DELETE ASSEMBLY 1", "END", "BOUNDARY", "EXIT"},
       "NO CURRENT SUPER ELEMENT",
       1,
       false,
       {" DELETE ASSEMBLY 1", " END", " BOUNDARY"}},
      {"another one", {"DELETE ASSEMBLY 7", "END", "EXIT"}, nullptr, 7, true, {" DELETE ASSEMBLY 7", " END"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build_model();
    again(c.lines, [] { ASSERT_EQ(create_superelement(7, kOriginRead), 0); });
    const std::vector<std::string> out = output();
    std::vector<std::string> log = logged();  // this run's lines follow the first run's BOUNDARY
    for (std::size_t i = log.size(); i-- > 0;)
      if (log[i].starts_with(" BOUNDARY SUPER")) {
        log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        break;
      }
    EXPECT_EQ(log, c.logged);
    if (c.message != nullptr) {
      EXPECT_EQ(count_holding(out, c.message), 1) << joined(out);
    }
    EXPECT_EQ(count_holding(out, "MUST BE BETWEEN 1 AND"), c.lines[1] == "0" ? 1 : 0);
    int type = 0, index = 0, status = 0;
    WHCSEL(type, index, status);
    EXPECT_EQ(type, c.current_now ? kAssembly : -1);
    for (int t : {kAssembly, 7, kIncluded}) {
      int exists = 0;
      EXSSEL(t, 0, exists, status);
      EXPECT_EQ(exists != 0, t != c.deleted) << t;
    }
    int count = 0;
    bool used = false;
    USEASU(kIncluded, count, used, status);
    EXPECT_EQ(used, c.deleted != kAssembly) << "12 is included only while 1 exists";
    save_model();

    // The next run starts without a current superelement after any deletion.
    again({"BOUNDARY", "EXIT"});
    save_model();
    EXPECT_EQ(count_holding(output(), "NO CURRENT SUPER ELEMENT"), c.deleted != 0 ? 1 : 0);
    reopen_and_write(c.deleted == kAssembly ? std::vector<int>{} : std::vector<int>{kAssembly});
  }
}

}  // namespace
}  // namespace korval
