// Loads of a superelement directory: the load case, head and record made by
// the first load and the records added to the same head, the walk across the
// keys of an index, the chains of heads in the load case and at the object
// kept consistent through every deletion (the emptied head and load case
// going with the last record), the stops of bad kinds, objects and counts,
// and loads on nodes and elements across a reopen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/stops.h"
#include "tests/modeldb/pgfixture.h"

using namespace korval;
using namespace korval::pgtest;

namespace {

using Ints = std::vector<std::int32_t>;
using Reals = std::vector<float>;

// The load-case pointer code of a kind's first head.
int case_code(int kind) {
  return kind == 30 ? 75 : kind == 31 ? 76 : 50 + kind;
}

// The object pointer code of a kind's first head (nodes and elements).
int object_code(int kind) {
  return kind == 31 ? 76 : 50 + kind;
}

bool node_kind(int kind) {
  return kind == 2 || kind == 3 || kind == 5 || kind == 6;
}

bool has_object(int kind) {
  return kind != 1 && kind != 30;
}

// A count by LN (CNTLOD): 213 load cases, 214 heads, 215 index-type instances, 216 records.
int load_count(int ln) {
  int n = -1;
  CNTLOD(ln, n);
  return n;
}

// The emergency save of a refused load sees nothing that the refusal left behind: it reports the
// numbers of load cases, heads, index-type instances and records.
void report_loads() {
  std::fprintf(stderr, "LOADS AT THE STOP: %d %d %d %d\n", load_count(213), load_count(214), load_count(215),
               load_count(216));
}

// The same counts as report_loads prints them.
std::string counts_now() {
  return "LOADS AT THE STOP: " + std::to_string(load_count(213)) + " " + std::to_string(load_count(214)) +
         " " + std::to_string(load_count(215)) + " " + std::to_string(load_count(216)) + "\n";
}

// The NIDX word of a head (no accessor gives it).
int head_nidx(int head) {
  const LoadLayout& l = pg_layouts().load;
  return pg_word(l.head_type, head, l.head_nidx, "TEST");
}

// The first head of kind at an object.
int object_head(int kind, int object) {
  int head = IPNONE;
  if (node_kind(kind))
    GNODIP(object, 0, object_code(kind), head);
  else
    GELIP(object, 0, object_code(kind), head);
  return head;
}

// One load-data record as the walk of its head finds it.
struct Rec {
  int pointer = IPNONE;
  Ints index;  // the NIDX index values (key, then position)
  Ints integers;
  Reals reals;
  bool operator==(const Rec&) const = default;
};

// (load-case number, kind, object) -> the head's records in walk order.
using Loads = std::map<std::tuple<int, int, int>, std::vector<Rec>>;

// What a test made: per (case, kind, object) the records in creation order with their index
// keys; the walk order follows from them (key order, then creation order).
struct Model {
  struct Made {
    int pointer;
    Ints key;
    Ints integers;
    Reals reals;
  };
  std::map<std::tuple<int, int, int>, std::vector<Made>> heads;

  void remove(int pointer) {
    for (auto it = heads.begin(); it != heads.end(); ++it) {
      auto at = std::find_if(it->second.begin(), it->second.end(),
                             [&](const Made& m) { return m.pointer == pointer; });
      if (at == it->second.end()) continue;
      it->second.erase(at);
      if (it->second.empty()) heads.erase(it);
      return;
    }
    ADD_FAILURE() << "no record " << pointer;
  }

  Loads expected() const {
    Loads loads;
    for (const auto& [id, made] : heads) {
      std::vector<Made> order = made;
      std::stable_sort(order.begin(), order.end(),
                       [](const Made& a, const Made& b) { return a.key < b.key; });
      std::vector<Rec>& recs = loads[id];
      for (std::size_t i = 0; i < order.size(); ++i) {
        int position = 1;
        for (std::size_t j = i; j > 0 && order[j - 1].key == order[i].key; --j) ++position;
        Ints index = order[i].key;
        index.push_back(position);
        recs.push_back({order[i].pointer, index, order[i].integers, order[i].reals});
      }
    }
    return loads;
  }

  std::set<int> numbers() const {
    std::set<int> n;
    for (const auto& entry : heads) n.insert(std::get<0>(entry.first));
    return n;
  }

  int records() const {
    int n = 0;
    for (const auto& entry : heads) n += static_cast<int>(entry.second.size());
    return n;
  }
};

// A record as GLODIX and GLODAR give it; its index values lead back to it through GIPLDI.
Rec read(int record, int head) {
  Rec rec;
  rec.pointer = record;
  const int nidx = head_nidx(head);
  rec.index.assign(static_cast<std::size_t>(nidx), -99);
  GLODIX(record, nidx, rec.index);
  int back = IPNONE;
  GIPLDI(head, nidx, rec.index, back);
  EXPECT_EQ(back, record);
  // The stored counts first, then the values with room for one more of each.
  int ni = 0, nr = 0;
  GLODAR(record, ni, {}, nr, {});
  Ints integers(static_cast<std::size_t>(ni) + 1, -99);
  Reals reals(static_cast<std::size_t>(nr) + 1, -99.0f);
  int asked_ni = ni + 1, asked_nr = nr + 1;
  GLODAR(record, asked_ni, integers, asked_nr, reals);
  EXPECT_EQ(std::tie(asked_ni, asked_nr), std::tie(ni, nr));
  EXPECT_EQ(integers.back(), -99);
  EXPECT_EQ(reals.back(), -99.0f);
  rec.integers.assign(integers.begin(), integers.begin() + ni);
  rec.reals.assign(reals.begin(), reals.begin() + nr);
  return rec;
}

// Every load as the load cases' chains give it, each head checked against its neighbours, its
// load case and GIPLHH; the objects' chains must hold exactly the heads that name them.
Loads walk(const std::vector<int>& kinds, const std::vector<int>& objects) {
  Loads loads;
  std::set<int> case_heads, object_heads;
  int lc = IPNONE;
  for (GFILCA(lc); lc != IPNONE; GNXLCA(lc, lc)) {
    int number = 0;
    GLCADT(lc, 218, number);
    for (int kind : kinds) {
      int previous = IPNONE, head = IPNONE;
      for (GLCAIP(lc, case_code(kind), head); head != IPNONE; GLHDIP(head, 16, head)) {
        int back = 0, owner = 0, object = 0, found = 0;
        GLHDIP(head, 17, back);
        GLHDIP(head, 15, owner);
        GLHDIP(head, 20, object);
        EXPECT_EQ(back, previous);
        EXPECT_EQ(owner, lc);
        GIPLHH(lc, kind, object, found);
        EXPECT_EQ(found, head);
        if (has_object(kind)) case_heads.insert(head);
        std::vector<Rec>& recs = loads[{number, kind, object}];
        int record = IPNONE;
        for (GIPLDF(head, record); record != IPNONE; GNXLOD(record, record))
          recs.push_back(read(record, head));
        EXPECT_FALSE(recs.empty());
        previous = head;
      }
    }
  }
  for (int object : objects)
    for (int kind : kinds) {
      if (!has_object(kind) || node_kind(kind) != (object < 0)) continue;
      const int pointer = object < 0 ? -object : object;
      int element_kind = 0;
      if (object > 0) GELIDT(pointer, 203, element_kind);
      if (object > 0 && (kind == 9) != (element_kind == 1)) continue;  // kind 9 on superelement elements
      int previous = IPNONE;
      for (int head = object_head(kind, pointer); head != IPNONE; GLHDIP(head, 18, head)) {
        int back = 0, named = 0;
        GLHDIP(head, 19, back);
        GLHDIP(head, 20, named);
        EXPECT_EQ(back, previous);
        EXPECT_EQ(named, pointer);
        object_heads.insert(head);
        previous = head;
      }
    }
  EXPECT_EQ(case_heads, object_heads);
  return loads;
}

class Loading : public InSuperelement<4> {
 protected:
  // The load counts by LN; hides the base's instance count.
  static int count(int ln) { return load_count(ln); }

  static int node(int number) {
    int n = IPNONE, status = -99;
    const std::array<float, 3> xyz{static_cast<float>(number), 0, 0};
    NEWNOD({4, 0, number}, xyz, n, status);
    EXPECT_EQ(status, 0);
    return n;
  }

  static int element(int number, const std::vector<int>& nodes) {
    int e = IPNONE, status = -99;
    NEWELB(5, number, true, nodes, static_cast<int>(nodes.size()), e, status);
    EXPECT_EQ(status, 0);
    return e;
  }

  static int superelement_element(int type) {
    int e = IPNONE, status = -99;
    NEWELS(type, 1, 0, 0, 0, e, status);
    EXPECT_EQ(status, 0);
    return e;
  }

  // A load with its values put, noted in the model.
  int load(int number, int kind, int object, const Ints& key, const Ints& integers, const Reals& reals) {
    int record = IPNONE, status = -99;
    const int nidx = static_cast<int>(key.size()) + 1;
    NEWLOD(number, kind, object, nidx, key, static_cast<int>(integers.size()), static_cast<int>(reals.size()),
           record, status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(record, IPNONE);
    PLODAR(record, static_cast<int>(integers.size()), integers, static_cast<int>(reals.size()), reals);
    model_.heads[{number, kind, object}].push_back({record, key, integers, reals});
    return record;
  }

  // Three load cases over four nodes, two ordinary elements and a superelement element: node
  // loads of kinds 2 (one index value) and 3 (two), gravity (kind 1), element loads of kinds 4
  // (three index values, negative keys among them) and 31, superelement loads (kind 9). With
  // four nodes against three load cases the head search walks the nodes' chains; with three
  // elements it walks the load cases' chains.
  void build() {
    for (int k = 1; k <= 4; ++k) nodes_.push_back(node(k));
    elements_ = {element(11, {nodes_[0], nodes_[1]}), element(12, {nodes_[2], nodes_[3]}),
                 superelement_element(7)};
    int value = 0;
    for (int number : {30, 10, 20}) {
      load(number, 1, IPNONE, {}, {value++}, {9.81f, static_cast<float>(number)});
      for (int k = 0; k < 4; ++k) {
        if ((number + k) % 3 == 0) continue;
        load(number, 2, nodes_[static_cast<std::size_t>(k)], {}, {value++, 0}, {1.0f, static_cast<float>(k)});
        if (k % 2 == 0) load(number, 2, nodes_[static_cast<std::size_t>(k)], {}, {value++, 1}, {2.0f});
        load(number, 3, nodes_[static_cast<std::size_t>(k)], {k % 2}, {value++}, {});
        load(number, 3, nodes_[static_cast<std::size_t>(k)], {1 - k % 2}, {value++}, {3.0f});
      }
      load(number, 4, elements_[0], {-1, 2}, {value++}, {4.0f});
      load(number, 4, elements_[0], {0, 0}, {value++}, {5.0f});
      load(number, 4, elements_[0], {-1, 1}, {value++}, {6.0f});
      load(number, 4, elements_[0], {-1, 2}, {value++}, {7.0f});
      if (number != 20) load(number, 31, elements_[1], {}, {value++}, {8.0f});
      load(number, 9, elements_[2], {}, {number / 10}, {0.5f});
    }
  }

  Loads walk_all() const {
    std::vector<int> objects;
    for (int n : nodes_) objects.push_back(-n);  // negative: a node
    for (int e : elements_) objects.push_back(e);
    return walk(kKinds, objects);
  }

  void expect_counts() const {
    int heads = static_cast<int>(model_.heads.size());
    EXPECT_EQ(count(213), static_cast<int>(model_.numbers().size()));
    EXPECT_EQ(count(214), heads);
    EXPECT_EQ(count(216), model_.records());
  }

  static inline const std::vector<int> kKinds{1, 2, 3, 4, 9, 31};
  std::vector<int> nodes_, elements_;
  Model model_;
};

TEST_F(Loading, FirstLoadMakesCaseHeadAndRecordLaterOnesJoinTheHead) {
  const int n1 = node(1), n2 = node(2);
  for (int ln : {213, 214, 215, 216}) EXPECT_EQ(count(ln), 0) << ln;
  int lc = IPNONE;
  GIPLCA(7, lc);
  EXPECT_EQ(lc, IPNONE);

  const int first = load(7, 2, n1, {}, {1}, {1.5f, 2.5f});
  EXPECT_EQ(count(213), 1);
  EXPECT_EQ(count(214), 1);
  EXPECT_EQ(count(216), 1);
  GIPLCA(7, lc);
  ASSERT_NE(lc, IPNONE);
  int mark = -1, head = IPNONE, record = IPNONE;
  GLCADT(lc, 217, mark);
  EXPECT_EQ(mark, 0);
  GLCAIP(lc, 52, head);
  EXPECT_EQ(object_head(2, n1), head);
  GIPLDF(head, record);
  EXPECT_EQ(record, first);
  int item = -1, pointer = 0, pointer2 = 0;
  GLODIT(first, item, pointer, pointer2);
  EXPECT_EQ(std::tie(item, pointer, pointer2), std::make_tuple(0, IPNONE, IPNONE));

  const int second = load(7, 2, n1, {}, {2}, {});
  EXPECT_EQ(count(213), 1);
  EXPECT_EQ(count(214), 1);
  EXPECT_EQ(count(216), 2);
  int next = IPNONE;
  GNXLOD(first, next);
  EXPECT_EQ(next, second);
  GNXLOD(second, next);
  EXPECT_EQ(next, IPNONE);

  // Another node in the same load case gets its own head; another kind at the same node too.
  load(7, 2, n2, {}, {3}, {});
  load(7, 3, n1, {}, {4}, {});
  EXPECT_EQ(count(213), 1);
  EXPECT_EQ(count(214), 3);
  nodes_ = {n1, n2};
  EXPECT_EQ(walk_all(), model_.expected());
}

TEST_F(Loading, IndexKeysAreWalkedInKeyOrderAndFoundByIndexValues) {
  const int n = node(1);
  const int a = load(1, 2, n, {5}, {1}, {});
  const int b = load(1, 2, n, {3}, {2}, {});
  const int c = load(1, 2, n, {5}, {3}, {});
  const int d = load(1, 2, n, {8}, {4}, {});
  // Three keys: three entries and the head of their tree.
  EXPECT_EQ(count(215), 4);
  const int head = object_head(2, n);
  std::vector<int> order;
  int record = IPNONE;
  for (GIPLDF(head, record); record != IPNONE; GNXLOD(record, record)) order.push_back(record);
  EXPECT_EQ(order, (std::vector<int>{b, a, c, d}));

  struct Case {
    Ints values;
    int record;
  };
  const Case cases[] = {{{5, 1}, a}, {{5, 2}, c},      {{5, 9}, c},
                        {{3, 1}, b}, {{4, 1}, IPNONE}, {{9, 1}, IPNONE}};
  for (const Case& k : cases) {
    GIPLDI(head, 2, k.values, record);
    EXPECT_EQ(record, k.record) << k.values[0] << " " << k.values[1];
  }
  Ints values(2, 0);
  GLODIX(c, 2, values);
  EXPECT_EQ(values, (Ints{5, 2}));
  int item = 0, pointer = 0, pointer2 = 0;
  values.assign(2, 0);
  GLODIT(d, item, pointer, pointer2, 2, values);
  EXPECT_EQ(values, (Ints{8, 1}));

  // The only record of the first key goes with its entry; the walk starts at the next key.
  DELLOD(b);
  EXPECT_EQ(count(215), 3);
  GIPLDF(head, record);
  EXPECT_EQ(record, a);
  DELLOD(a);
  GLODIX(c, 2, values);
  EXPECT_EQ(values, (Ints{5, 1}));
}

TEST_F(Loading, EveryDeletionKeepsTheChainsAndTheLastRecordTakesHeadAndLoadCase) {
  build();
  ASSERT_EQ(walk_all(), model_.expected());
  expect_counts();
  std::vector<int> records;
  for (const auto& entry : model_.heads)
    for (const Model::Made& m : entry.second) records.push_back(m.pointer);
  // A scrambled order that takes firsts, lasts and middles of every list and chain.
  for (std::size_t i = 0; i < records.size(); ++i)
    std::swap(records[i], records[(i * 7 + 3) % records.size()]);
  for (int record : records) {
    DELLOD(record);
    model_.remove(record);
    ASSERT_EQ(walk_all(), model_.expected()) << "after deleting " << record;
    expect_counts();
    for (int number : {10, 20, 30}) {
      int lc = IPNONE;
      GIPLCA(number, lc);
      EXPECT_EQ(lc != IPNONE, model_.numbers().count(number) == 1) << number;
    }
  }
  for (int ln : {213, 214, 215, 216}) EXPECT_EQ(count(ln), 0) << ln;
  for (int n : nodes_)
    for (int kind : {2, 3}) EXPECT_EQ(object_head(kind, n), IPNONE);
  for (int kind : {4, 31}) EXPECT_EQ(object_head(kind, elements_[0]), IPNONE);
  EXPECT_EQ(object_head(9, elements_[2]), IPNONE);
}

TEST_F(Loading, LoadsOnNodesAndElementsSurviveAReopen) {
  build();
  const Loads before = walk_all();
  ASSERT_EQ(before, model_.expected());
  ASSERT_EQ(reopen(), 0);
  select();
  EXPECT_EQ(walk_all(), before);
  expect_counts();
  // The reopened loads go on: a record joins its head, a deletion empties another head.
  load(10, 2, nodes_[0], {}, {99}, {});
  const auto emptied = model_.heads.at({30, 31, elements_[1]});
  ASSERT_EQ(emptied.size(), 1u);
  DELLOD(emptied[0].pointer);
  model_.remove(emptied[0].pointer);
  EXPECT_EQ(walk_all(), model_.expected());
  expect_counts();
}

TEST_F(Loading, LoadCasesByNumberSequenceAndStorageOrder) {
  int record = 0, status = -99;
  for (int number : {30, 10, 20}) {
    NEWLOD(number, 0, IPNONE, 1, {}, 0, 0, record, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(record, IPNONE);
  }
  NEWLOD(10, 0, IPNONE, 1, {}, 0, 0, record, status);
  EXPECT_EQ(count(213), 3);
  EXPECT_EQ(count(214), 0);
  auto numbers_in = [](auto&& next) {
    std::vector<int> numbers;
    for (int k = 1;; ++k) {
      int lc = next(k);
      if (lc == IPNONE) return numbers;
      int number = 0;
      GLCADT(lc, 218, number);
      numbers.push_back(number);
    }
  };
  auto by_sequence = [](int k) {
    int lc = IPNONE;
    GSQLCA(k, lc);
    return lc;
  };
  int walked = IPNONE;
  auto by_storage = [&walked](int k) {
    if (k == 1)
      GFILCA(walked);
    else
      GNXLCA(walked, walked);
    return walked;
  };
  EXPECT_EQ(numbers_in(by_sequence), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(numbers_in(by_storage), (std::vector<int>{30, 10, 20}));

  // A new number re-keys the load case; the mark is kept apart.
  int lc = IPNONE;
  GIPLCA(30, lc);
  PLCADT(lc, 218, 5);
  PLCADT(lc, 217, 1);
  int found = IPNONE, mark = 0;
  GIPLCA(30, found);
  EXPECT_EQ(found, IPNONE);
  GIPLCA(5, found);
  EXPECT_EQ(found, lc);
  GLCADT(lc, 217, mark);
  EXPECT_EQ(mark, 1);
  EXPECT_EQ(numbers_in(by_sequence), (std::vector<int>{5, 10, 20}));
  // A load under the new number goes to that load case.
  const int n = node(1);
  NEWLOD(5, 2, n, 1, {}, 0, 0, record, status);
  int head = IPNONE;
  GLCAIP(lc, 52, head);
  int owner = IPNONE;
  GLHDIP(head, 15, owner);
  EXPECT_EQ(owner, lc);
}

// In a full directory a load whose record finds no room comes back with status -12 and takes the
// load case, head, index tree and entry it made away again; a small record still goes in.
TEST_F(Loading, LoadWithoutRoomComesBackWithNothingMade) {
  nodes_ = {node(1), node(2)};
  const int n = nodes_[0], other = nodes_[1];
  load(1, 2, n, {}, {1}, {});
  load(1, 3, n, {1}, {2}, {});
  // The type table first, then every record slot of the directory, by records of one load.
  int status = 0;
  for (int type = 5000; status == 0 && type < 9000; ++type)
    NEWTYP(type, 1, true, true, false, false, 0, false, status);
  ASSERT_EQ(status, -12);
  status = 0;
  for (int k = 0; status == 0 && k < 1000; ++k) {
    int record = IPNONE;
    NEWLOD(1, 2, n, 1, {}, 0, kRecordWords - 100, record, status);
    if (status == 0) model_.heads[{1, 2, n}].push_back({record, {}, {}, Reals(kRecordWords - 100, 0.0f)});
  }
  ASSERT_EQ(status, -12);

  const std::string before = counts_now();
  struct Case {
    int number, kind, object;
    Ints key;
  };
  const Case cases[] = {
      {2, 3, other, {5}},  // a new load case, head, tree and entry
      {1, 3, n, {9}},      // a new entry
      {1, 2, other, {}},   // a new head
      {1, 3, n, {1}},      // the record only
      {1, 2, n, {}},
  };
  for (const Case& c : cases) {
    int record = 0;
    status = -99;
    NEWLOD(c.number, c.kind, c.object, static_cast<int>(c.key.size()) + 1, c.key, 0, kRecordWords - 100,
           record, status);
    EXPECT_EQ(status, -12) << c.number << " " << c.kind;
    EXPECT_EQ(record, IPNONE);
    EXPECT_EQ(counts_now(), before);
    EXPECT_EQ(walk_all(), model_.expected());
  }
  // What the failed load would have made, with a small record.
  load(2, 3, other, {5}, {7}, {1.0f});
  EXPECT_EQ(walk_all(), model_.expected());
  expect_counts();
}

TEST_F(Loading, ValuesComeBackAsFarAsAskedAndTheSpansHold) {
  const int n = node(1);
  const int record = load(1, 2, n, {}, {11, 12, 13}, {1.0f, 2.0f, 3.0f, 4.0f});
  struct Case {
    int ni, nr;
    std::size_t room_i, room_r;
    Ints integers;
    Reals reals;
  };
  const Case cases[] = {
      {2, 1, 5, 5, {11, 12, -1, -1, -1}, {1.0f, -1, -1, -1, -1}},
      {9, 9, 5, 5, {11, 12, 13, -1, -1}, {1.0f, 2.0f, 3.0f, 4.0f, -1}},
      {9, 9, 1, 2, {11}, {1.0f, 2.0f}},
      {0, -3, 2, 2, {-1, -1}, {-1, -1}},
  };
  for (const Case& c : cases) {
    int ni = c.ni, nr = c.nr;
    Ints integers(c.room_i, -1);
    Reals reals(c.room_r, -1.0f);
    GLODAR(record, ni, integers, nr, reals);
    EXPECT_EQ(ni, 3);
    EXPECT_EQ(nr, 4);
    EXPECT_EQ(integers, c.integers) << c.ni;
    EXPECT_EQ(reals, c.reals) << c.nr;
  }
}

TEST_F(Loading, NodePointerSetterReachesEveryCode) {
  const int n = node(1), other = node(2);
  const int e = element(1, {n, other});
  for (int lip : {2, 3, 4, 52, 53, 55, 56, 135, 136}) {
    SNODIP(n, 0, lip, 1000 + lip);
    int pointer = 0;
    GNODIP(n, 0, lip, pointer);
    EXPECT_EQ(pointer, 1000 + lip);
  }
  int pointer = 0;
  GNODIP(n, 1, 22, pointer);
  EXPECT_EQ(pointer, e);
  SNODIP(n, 1, 22, 77);
  GNODIP(n, 1, 22, pointer);
  EXPECT_EQ(pointer, 77);
  GNODIP(other, 0, 52, pointer);
  EXPECT_EQ(pointer, IPNONE);
}

TEST_F(Loading, StopsName) {
  const int n = node(1);
  const int e = element(1, {n});
  const int plain = load(1, 2, n, {}, {1}, {1.0f, 2.0f});
  const int keyed = load(1, 3, n, {4}, {}, {});
  const int head = object_head(2, n);
  int lc = IPNONE;
  GIPLCA(1, lc);
  const LoadLayout& l = pg_layouts().load;
  auto newlod = [](int number, int kind, int object, int nidx) {
    return [=] {
      int record = 0, status = 0;
      const Ints key(10, 0);
      NEWLOD(number, kind, object, nidx, key, 1, 1, record, status);
    };
  };
  struct Case {
    std::function<void()> act;
    const char* pattern;
  };
  const Case cases[] = {
      {newlod(1, 2, n, 0), "ROUTINE: NEWLOD .*\n +ILLEGAL VALUE OF NIDX += +0\n"},
      {newlod(1, 2, n, 11), "ROUTINE: NEWLOD .*\n +ILLEGAL VALUE OF NIDX += +11\n"},
      {newlod(1, 30, IPNONE, 2), "ROUTINE: NEWLOD .*\n +ILLEGAL VALUE OF NIDX += +2\n"},
      {newlod(1, 2, n, 2), "ROUTINE: NEWLOD .*\n +ILLEGAL VALUE OF NIDX += +2\n"},  // the head has 1
      {newlod(1, 1, n, 1), "ROUTINE: GIPLHH .*\n +ILLEGAL VALUE OF IPNOE += +[0-9]+\n"},
      {newlod(1, 30, e, 1), "ROUTINE: GIPLHH .*\n +ILLEGAL VALUE OF IPNOE += +[0-9]+\n"},
      {newlod(1, 19, n, 1), "ROUTINE: GIPLHH .*\n +ILLEGAL VALUE OF LODKD += +19\n"},
      {newlod(1, 20, n, 1), "ROUTINE: GIPLHH .*\n +ILLEGAL VALUE OF LODKD += +20\n"},
      {newlod(1, 24, IPNONE, 1), "ROUTINE: GIPLHH .*\n +ILLEGAL VALUE OF LODKD += +24\n"},
      {newlod(1, 29, n, 1), "ROUTINE: GIPLHH .*\n +ILLEGAL VALUE OF LODKD += +29\n"},
      {newlod(1, 32, n, 1), "ROUTINE: GIPLHH .*\n +ILLEGAL VALUE OF LODKD += +32\n"},
      {[&] { PLODAR(plain, 1, Ints{1}, 3, Reals(3)); }, "ROUTINE: PLODAR .*\n +NR += +3 <> NR2 += +2\n"},
      {[&] { PLODAR(plain, 2, Ints(2), 2, Reals(2)); }, "ROUTINE: PLODAR .*\n +NI += +2 <> NI2 += +1\n"},
      {[&] {
         Ints values(2);
         GLODIX(keyed, 1, values);
       },
       "ROUTINE: GLODIX .*\n +NIDX += +1 <> NIDX2 += +2\n"},
      {[&] {
         int r = 0;
         GIPLDI(head, 2, Ints{1, 1}, r);
       },
       "ROUTINE: GIPLDI .*\n +NIDX += +2 <> NIDX2 += +1\n"},
      {[&] {
         int v = 0;
         GLCADT(lc, 219, v);
       },
       "ROUTINE: GLCADT .*\n +ILLEGAL VALUE OF LIDATA += +219\n"},
      {[&] { PLCADT(lc, 216, 0); }, "ROUTINE: PLCADT .*\n +ILLEGAL VALUE OF LIDATA += +216\n"},
      {[&] {
         int p = 0;
         GLCAIP(lc, 69, p);
       },
       "ROUTINE: GLCAIP .*\n +ILLEGAL VALUE OF LIP += +69\n"},
      {[&] {
         int p = 0;
         GLCAIP(lc, 77, p);
       },
       "ROUTINE: GLCAIP .*\n +ILLEGAL VALUE OF LIP += +77\n"},
      {[&] {
         int p = 0;
         GLHDIP(head, 21, p);
       },
       "ROUTINE: GLHDIP .*\n +ILLEGAL VALUE OF LIP += +21\n"},
      {[&] {
         int c = 0;
         CNTLOD(217, c);
       },
       "ROUTINE: CNTLOD .*\n +ILLEGAL VALUE OF LN += +217\n"},
      {[&] {
         pg_put_word(l.head_type, head, l.head_kind, 19, "TEST");
         DELLOD(plain);
       },
       "ROUTINE: DELLOD .*\n +ILLEGAL VALUE OF LODKD += +19\n"},
      {[&] {
         pg_put_word(l.head_type, head, l.head_nidx, 11, "TEST");
         int r = 0;
         GIPLDF(head, r);
       },
       "ROUTINE: GIPLDF .*\n +ILLEGAL VALUE OF NIDX += +11\n"},
      {[&] {
         // A record whose list does not hold it.
         pg_put_word(l.head_type, head, l.head_data, IPNONE, "TEST");
         Ints values(1);
         GLODIX(plain, 1, values);
       },
       "ROUTINE: GLODIX .*\n +ILLEGAL VALUE OF IPNXT += +[0-9]+\n"},
      {[&] { SNODIP(n, 0, 1, 0); }, "ROUTINE: SNODIP .*\n +ILLEGAL VALUE OF LIP += +1\n"},
      {[&] { SNODIP(n, 2, 22, 0); }, "ROUTINE: SNODIP .*\n +DATA INSTANCE NOT FOUND\n"},
  };
  for (const Case& c : cases) EXPECT_EXIT(fstest::must_stop(c.act), ::testing::ExitedWithCode(1), c.pattern);
}

TEST_F(Loading, KindsWithoutRoutinesReportTheMissingOne) {
  const int n = node(1);
  const std::pair<int, const char*> kinds[] = {{10, "CNTPNT"}, {11, "CNTPNT"}, {12, "CNTLIN"},
                                               {13, "CNTSUR"}, {14, "CNTBOD"}, {15, "NUMTUB"},
                                               {16, "NUMPCH"}, {17, "NUMPBS"}};
  for (const auto& [kind, routine] : kinds)
    EXPECT_EXIT(
        fstest::must_stop([&] {
          int record = 0, status = 0;
          NEWLOD(1, kind, n, 1, {}, 0, 0, record, status);
        }),
        ::testing::ExitedWithCode(1),
        std::string("ROUTINE: ") + routine + " .*\n +This routine was missing when linking\n +this program.");
}

TEST_F(Loading, RefusedLoadLeavesNoLoadCase) {
  const int n = node(1);
  for (int kind : {1, 22})
    EXPECT_EXIT(fstest::must_stop([&] {
                  set_emergency_save_hook(report_loads);
                  int record = 0, status = 0;
                  NEWLOD(3, kind, n, 1, {}, 0, 0, record, status);
                }),
                ::testing::ExitedWithCode(1), "ROUTINE: GIPLHH (.|\n)*LOADS AT THE STOP: 0 0 0 0\n");
}

// An object that cannot hold loads of the kind (a deleted node, an element of the other kind) is
// refused before anything is made, in a new load case and in one whose chain of the kind is
// searched (more load cases than objects).
TEST_F(Loading, LoadOnAnObjectOfTheWrongKindLeavesNothingBehind) {
  const int n = node(1);
  int dead = node(2), status = -99;
  DELNOD(dead, status);
  ASSERT_EQ(status, 0);
  const int ordinary = element(1, {n}), super = superelement_element(7);
  const std::pair<int, int> refused[] = {{2, dead}, {3, dead}, {9, ordinary}, {4, super}, {31, super}};
  for (int number : {1, 2, 3}) {
    int record = 0;
    NEWLOD(number, 0, IPNONE, 1, {}, 0, 0, record, status);
  }
  for (int kind : {2, 3, 4, 9, 31})
    load(3, kind, kind == 9 ? super : node_kind(kind) ? n : ordinary, {}, {}, {});
  for (int number : {3, 8})
    for (const auto& [kind, object] : refused) {
      const std::string before = counts_now();
      EXPECT_EXIT(fstest::must_stop([&] {
                    set_emergency_save_hook(report_loads);
                    int record = 0;
                    NEWLOD(number, kind, object, 2, Ints{1}, 0, 0, record, status);
                  }),
                  ::testing::ExitedWithCode(1), "ROUTINE: (BUFDAT|GELIP) (.|\n)*" + before)
          << number << " " << kind;
    }
}

}  // namespace
