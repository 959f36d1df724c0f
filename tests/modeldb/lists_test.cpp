#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "modeldb/togrim.h"
#include "support/files.h"
#include "support/stops.h"
#include "support/units.h"
#include "support/utility.h"
#include "tests/modeldb/fsfixture.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

using namespace korval;

namespace {

constexpr int kLogUnit = fstest::kLogUnit;
constexpr int kModelUnit = fstest::kUnit;

// Two-way list elements: backward link, id, forward link.
constexpr int kList = 20, kBack = 0, kForth = 2;
// Post-order deletion: first link, id, second link, up link.
constexpr int kPost = 30, kFirst = 0, kSecond = 2, kUp = 3;
// Walks: first child, next sibling, parent (or link back), id.
constexpr int kWalk = 40, kChild = 0, kSibling = 1, kParent = 2;
constexpr int kId = 1;  // list and post-order types
constexpr int kWalkId = 3;

// Opens the model file in dir with the message log beside it; a new file gets the main directory
// and the three types. Used in death-test children too, so it reports through its result only.
bool open_model(const testkit::TempDir& dir, bool fresh) {
  if (!fstest::open_main_directory(dir, fresh)) return false;
  int status = 0;
  if (!fresh) return true;
  for (int type : {kList, kPost, kWalk}) {
    NEWTYP(type, 1, true, true, false, false, 0, false, status);
    if (status != 0) return false;
  }
  return true;
}

void close_model() {
  int iostat = 0;
  CLSFIL(kModelUnit, -1);
  CLSUNI(kModelUnit, iostat);
  unit_close(kLogUnit);
  reset_togrim();
  testkit::reset_base();
}

std::int32_t get(int type, int pointer, int word) {
  int address = 0, length = 0;
  BUFDAT(type, pointer, address, length);
  std::int32_t value = 0;
  GEINVA(address, word, length, value);
  return value;
}

void put(int type, int pointer, int word, std::int32_t value) {
  int address = 0, length = 0;
  BUFDAT(type, pointer, address, length);
  PUINVA(address, word, length, value);
}

// A new instance of words words, all -1 but the id.
int make(int type, int words, int id_word, int id) {
  int status = -1;
  int pointer = NEWDAT(type, words, status);
  EXPECT_EQ(status, 0);
  for (int w = 0; w < words; ++w) put(type, pointer, w, w == id_word ? id : -1);
  return pointer;
}

int make_element(int id) {
  return make(kList, 3, kId, id);
}

// The ids of a two-way list from head on, checking every backward link; empty with a failure
// noted when a link is wrong.
std::vector<int> list_ids(int head, std::string& error) {
  std::vector<int> ids;
  int previous = -1;
  for (int e = head; e != -1 && ids.size() < 1000; e = get(kList, e, kForth)) {
    if (get(kList, e, kBack) != previous) {
      error = "backward link of " + std::to_string(get(kList, e, kId));
      return {};
    }
    ids.push_back(get(kList, e, kId));
    previous = e;
  }
  return ids;
}

std::string stop_line(const std::string& routine) {
  return "***** SYSTEM ERROR IN ROUTINE: " + routine + " *****";
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The emergency save of the program writes the model file as the stop leaves it.
void save_model() {
  SAVFIL();
}

class Linked : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(open_model(dir_, true)); }
  void TearDown() override { close_model(); }
  testkit::TempDir dir_{"lists"};
};

}  // namespace

// Random inserts after any member and removals against a std::list; the model file is closed and
// opened again half-way.
TEST_F(Linked, TwoWayListBehavesAsAList) {
  constexpr int kElements = 30;
  int head = make_element(0);
  std::vector<int> element(kElements + 1);
  std::map<int, int> id_of;
  for (int id = 1; id <= kElements; ++id) id_of[element[id] = make_element(id)] = id;
  std::list<int> model{0};
  std::mt19937 rng(5);
  for (int step = 0; step < 1200; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    if (step == 600) {
      int iostat = 0, status = 0, owner = 0, previous = 0, next = 0;
      SAVFIL();
      CLSFIL(kModelUnit, -1);
      CLSUNI(kModelUnit, iostat);
      reset_togrim();
      TOGRIM(4, 4, 4, 4, 4, 8);
      OPNDAF(kModelUnit, dir_.prefix(), "MODEL", ".DAT", "OLD", kRecordWords, iostat);
      ASSERT_EQ(iostat, 0);
      CURDIR(kModelUnit, -1, 1, owner, previous, next, status);
      ASSERT_EQ(status, 0);
    }
    int id = 1 + static_cast<int>(rng() % kElements);
    auto at = std::find(model.begin(), model.end(), id);
    if (at == model.end()) {
      auto after = std::next(model.begin(), static_cast<long>(rng() % model.size()));
      INSTWL(kList, kForth, kBack, *after == 0 ? head : element[*after], element[id]);
      model.insert(std::next(after), id);
    } else {
      REMTWL(kList, kForth, kBack, element[id]);
      model.erase(at);
      ASSERT_EQ(get(kList, element[id], kForth), -1);
      ASSERT_EQ(get(kList, element[id], kBack), -1);
    }
    std::string error;
    ASSERT_EQ(list_ids(head, error), std::vector<int>(model.begin(), model.end())) << error;
  }
}

TEST_F(Linked, EndsOfATwoWayList) {
  int h = make_element(0), a = make_element(1), b = make_element(2);
  INSTWL(kList, kForth, kBack, h, b);
  INSTWL(kList, kForth, kBack, h, a);
  std::string error;
  EXPECT_EQ(list_ids(h, error), (std::vector<int>{0, 1, 2}));
  REMTWL(kList, kForth, kBack, h);  // the first element: its successor starts the list
  EXPECT_EQ(list_ids(a, error), (std::vector<int>{1, 2}));
  REMTWL(kList, kForth, kBack, b);  // the last element
  EXPECT_EQ(list_ids(a, error), (std::vector<int>{1}));
  EXPECT_EQ(get(kList, a, kForth), -1);
  REMTWL(kList, kForth, kBack, a);  // an element alone: nothing changes
  EXPECT_EQ(get(kList, a, kForth), -1);
  EXPECT_EQ(get(kList, a, kBack), -1);
  INSTWL(kList, kForth, kBack, b, h);
  EXPECT_EQ(list_ids(b, error), (std::vector<int>{2, 0}));
  EXPECT_EQ(error, "");
}

// A stop inside a list routine leaves the list as it was: the emergency save writes the file, and
// the parent reads it back.
TEST(LinkedStops, ListChecksComeBeforeAnyChange) {
  struct Case {
    std::function<void(const std::vector<int>&)> body;  // on the list 0, 1, 2, 3 (pointers by id)
    std::string routine, text;
    std::vector<int> forward;  // the ids from element 0 on afterwards
  } cases[] = {
      {[](const std::vector<int>& e) { INSTWL(kList, kForth, kBack, e[1], e[3]); },
       "INSTWL",
       "NEW ELEMENT CONTAINED IN TWO-WAY LIST.",
       {0, 1, 2, 3}},
      {[](const std::vector<int>&) {  // an element alone, after itself
         int alone = make_element(9);
         INSTWL(kList, kForth, kBack, alone, alone);
       },
       "INSTWL",
       "NEW ELEMENT CONTAINED IN TWO-WAY LIST.",
       {0, 1, 2, 3}},
      {[](const std::vector<int>& e) {  // the successor of after does not point back
         put(kList, e[2], kBack, e[0]);
         INSTWL(kList, kForth, kBack, e[1], make_element(9));
       },
       "INSTWL",
       "INCONSISTENCY IN TWO-WAY LIST.",
       {}},
      {[](const std::vector<int>& e) {  // the predecessor skips the element
         put(kList, e[1], kForth, e[3]);
         put(kList, e[3], kBack, e[1]);
         REMTWL(kList, kForth, kBack, e[2]);
       },
       "REMTWL",
       "INCONSISTENCY IN TWO-WAY LIST.",
       {0, 1, 3}},
      {[](const std::vector<int>& e) {  // an element linked to itself
         put(kList, e[3], kForth, e[3]);
         REMTWL(kList, kForth, kBack, e[3]);
       },
       "REMTWL",
       "INCONSISTENCY IN TWO-WAY LIST.",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine + ": " + c.text);
    testkit::TempDir dir("liststop");
    EXPECT_EXIT(
        {
          if (!open_model(dir, true)) PGSTOP(0);
          std::vector<int> e;
          for (int id = 0; id < 4; ++id) e.push_back(make_element(id));
          for (int id = 3; id > 0; --id) INSTWL(kList, kForth, kBack, e[0], e[id]);
          SAVFIL();
          set_emergency_save_hook(save_model);
          c.body(e);
          PGSTOP(0);
        },
        ::testing::ExitedWithCode(1), "");
    auto log = testkit::lines_of(dir.file("KORVAL.MLG"));
    EXPECT_TRUE(has_line(log, stop_line(c.routine)));
    EXPECT_TRUE(has_line(log, "      " + c.text));
    if (c.forward.empty()) continue;
    ASSERT_TRUE(open_model(dir, false));
    // The elements are the first four instances of the type.
    std::vector<int> e;
    for (int p = GPTNXT(kList, 1); p != -1 && e.size() < 4; p = GPTNXT(kList, p)) e.push_back(p);
    auto head = std::find_if(e.begin(), e.end(), [](int p) { return get(kList, p, kId) == 0; });
    ASSERT_NE(head, e.end());
    std::vector<int> forward;
    for (int p = *head; p != -1 && forward.size() < 10; p = get(kList, p, kForth))
      forward.push_back(get(kList, p, kId));
    EXPECT_EQ(forward, c.forward);
    if (c.routine == "REMTWL") {  // the element taken out keeps both its links
      auto two = std::find_if(e.begin(), e.end(), [](int p) { return get(kList, p, kId) == 2; });
      EXPECT_NE(get(kList, *two, kForth), -1);
      EXPECT_NE(get(kList, *two, kBack), -1);
    }
    close_model();
  }
}

namespace {

// The binary tree S(A(C, D), B(-, E(F, -))) through the first and second links, with up links;
// returns the pointers by name.
std::map<char, int> make_post_tree() {
  std::map<char, int> p;
  for (char name : std::string("SABCDEF")) p[name] = make(kPost, 4, kId, name);
  auto link = [&](char parent, int word, char child) {
    put(kPost, p[parent], word, p[child]);
    put(kPost, p[child], kUp, p[parent]);
  };
  link('S', kFirst, 'A');
  link('S', kSecond, 'B');
  link('A', kFirst, 'C');
  link('A', kSecond, 'D');
  link('B', kSecond, 'E');
  link('E', kFirst, 'F');
  return p;
}

}  // namespace

TEST_F(Linked, PostOrderDeletionGoesChildrenFirstAndStartLast) {
  auto p = make_post_tree();
  std::map<int, char> name_of;
  for (auto [name, pointer] : p) name_of[pointer] = name;
  DELPOS(kPost, kUp, kFirst, kSecond, p['S']);
  int count = -1;
  ANTDAT(kPost, count);
  EXPECT_EQ(count, 0);
  // Blocks of one size are reused first the one freed first, then the others latest-freed
  // first; so the order of reuse tells the order of deletion.
  std::string reused;
  for (int k = 0; k < 7; ++k) {
    int status = -1;
    reused += name_of[NEWDAT(kPost, 4, status)];
  }
  std::string deleted = reused.substr(0, 1) + std::string(reused.rbegin(), reused.rend() - 1);
  EXPECT_EQ(deleted, "CDAFEBS");
}

TEST_F(Linked, PostOrderDeletionOfASubtreeOrALoneInstance) {
  auto p = make_post_tree();
  DELPOS(kPost, kUp, kFirst, kSecond, p['A']);
  int count = -1;
  ANTDAT(kPost, count);
  EXPECT_EQ(count, 4);
  std::string left;
  for (char name : std::string("SBEF")) left += static_cast<char>(get(kPost, p[name], kId));
  EXPECT_EQ(left, "SBEF");
  DELPOS(kPost, kUp, kFirst, kSecond, p['F']);
  ANTDAT(kPost, count);
  EXPECT_EQ(count, 3);
  DELPOS(kPost, kUp, kFirst, kSecond, -1);
  ANTDAT(kPost, count);
  EXPECT_EQ(count, 3);
}

TEST_F(Linked, WalkStepsInPreorder) {
  // R(A(A1, A2(A2a)), B, C(C1)), linked once by links back (the parent for a first child, else
  // the previous sibling) and once by parent links.
  const std::vector<std::string> names = {"R", "A", "A1", "A2", "A2a", "B", "C", "C1"};
  const std::map<std::string, std::vector<std::string>> children = {
      {"R", {"A", "B", "C"}}, {"A", {"A1", "A2"}}, {"A2", {"A2a"}}, {"C", {"C1"}}};
  const std::map<std::string, std::string> skip = {{"R", ""},    {"A", "B"}, {"A1", "A2"}, {"A2", "B"},
                                                   {"A2a", "B"}, {"B", "C"}, {"C", ""},    {"C1", ""}};
  for (bool links_back : {true, false}) {
    SCOPED_TRACE(links_back ? "links back" : "parent links");
    std::map<std::string, int> p;
    std::map<int, std::string> name_of{{-1, ""}};
    for (std::size_t i = 0; i < names.size(); ++i) {
      p[names[i]] = make(kWalk, 4, kWalkId, static_cast<int>(i));
      name_of[p[names[i]]] = names[i];
    }
    for (const auto& [parent, kids] : children) {
      put(kWalk, p[parent], kChild, p[kids[0]]);
      for (std::size_t k = 0; k < kids.size(); ++k) {
        if (k + 1 < kids.size()) put(kWalk, p[kids[k]], kSibling, p[kids[k + 1]]);
        put(kWalk, p[kids[k]], kParent, p[links_back && k > 0 ? kids[k - 1] : parent]);
      }
    }
    std::vector<std::string> preorder;
    for (int n = p["R"]; n != -1 && preorder.size() < 20; WLKNXT(kWalk, kParent, kChild, kSibling, n, n))
      preorder.push_back(name_of[n]);
    EXPECT_EQ(preorder, names);
    for (const auto& [from, to] : skip) {
      int next = 0;
      WLKSKP(kWalk, kParent, kChild, kSibling, p[from], next);
      EXPECT_EQ(name_of[next], to) << from;
    }
  }
}

// The link words are reached through BUFDAT's length: for a type without a length word (-1) the
// first word read is refused by the accessor.
TEST(LinkedStops, TypesWithoutALengthWordAreRefusedByTheAccessor) {
  constexpr int kBare = 50;
  const std::function<void(int, int)> calls[] = {
      [](int a, int b) { INSTWL(kBare, kForth, kBack, a, b); },
      [](int a, int) { REMTWL(kBare, kForth, kBack, a); },
      [](int a, int) { DELPOS(kBare, kUp, kFirst, kSecond, a); },
      [](int a, int) {
        int next = 0;
        WLKNXT(kBare, kParent, kChild, kSibling, a, next);
      },
  };
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(i);
    testkit::TempDir dir("listbare");
    EXPECT_EXIT(
        {
          int status = -1;
          if (!open_model(dir, true)) PGSTOP(0);
          NEWTYP(kBare, 1, false, true, false, false, 0, false, status);
          int a = NEWDAT(kBare, 4, status);
          int b = NEWDAT(kBare, 4, status);
          if (status != 0) PGSTOP(0);
          calls[i](a, b);
          PGSTOP(0);
        },
        ::testing::ExitedWithCode(1), "");
    auto log = testkit::lines_of(dir.file("KORVAL.MLG"));
    EXPECT_TRUE(has_line(log, stop_line("GEINVA")));
    EXPECT_TRUE(has_line(log, "      OUTSIDE RANGE OF DATA-INSTANCE."));
  }
}

TEST(LinkedStops, CyclesInLinksStopTheWalks) {
  struct Case {
    std::function<void()> body;
    std::string routine;
  } cases[] = {
      {[] {  // S and A down through each other's first link
         int s = make(kPost, 4, kId, 1), a = make(kPost, 4, kId, 2);
         put(kPost, s, kFirst, a);
         put(kPost, a, kUp, s);
         put(kPost, a, kFirst, s);
         put(kPost, s, kUp, a);
         DELPOS(kPost, kUp, kFirst, kSecond, s);
       },
       "DELPOS"},
      {[] {  // an instance whose up link leads away from start
         int s = make(kPost, 4, kId, 1), a = make(kPost, 4, kId, 2), b = make(kPost, 4, kId, 3);
         put(kPost, s, kFirst, a);
         put(kPost, a, kUp, b);
         DELPOS(kPost, kUp, kFirst, kSecond, s);
       },
       "DELPOS"},
      {[] {  // x and y link back to each other
         int x = make(kWalk, 4, kWalkId, 1), y = make(kWalk, 4, kWalkId, 2), next = 0;
         put(kWalk, x, kParent, y);
         put(kWalk, y, kParent, x);
         put(kWalk, y, kSibling, x);
         WLKSKP(kWalk, kParent, kChild, kSibling, x, next);
       },
       "WLKSKP"},
      {[] {
         int x = make(kWalk, 4, kWalkId, 1), y = make(kWalk, 4, kWalkId, 2), next = 0;
         put(kWalk, x, kParent, y);
         put(kWalk, y, kParent, x);
         put(kWalk, y, kSibling, x);
         WLKNXT(kWalk, kParent, kChild, kSibling, x, next);
       },
       "WLKNXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    testkit::TempDir dir("walkstop");
    EXPECT_EXIT(
        {
          if (!open_model(dir, true)) PGSTOP(0);
          c.body();
          PGSTOP(0);
        },
        ::testing::ExitedWithCode(1), "");
    auto log = testkit::lines_of(dir.file("KORVAL.MLG"));
    EXPECT_TRUE(has_line(log, stop_line(c.routine)));
    bool told = std::any_of(log.begin(), log.end(), [](const std::string& line) {
      return line.find(": ERROR IN LIST OF DATA-INSTANCES.") != std::string::npos;
    });
    EXPECT_TRUE(told);
  }
}
