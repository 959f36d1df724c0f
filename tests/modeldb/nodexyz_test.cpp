// The node-coordinate index and search: nodes within the tolerance of a point,
// bucket borders, the order of the scan, moved and deleted nodes, rebuilding,
// tolerance 0 and extreme values, the index across a restart, and the
// in-memory companion against the scan of the index in the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/nodeindex.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "modeldb/xyzcache.h"
#include "tests/modeldb/pgfixture.h"

using namespace korval;
using namespace korval::pgtest;

namespace {

using Point = std::array<float, 3>;
using Hits = std::vector<std::pair<int, float>>;  // node and distance, in search order

float tolerance_value = 0.1f;
float current_tolerance() {
  return tolerance_value;
}

double distance_of(const Point& a, const Point& b) {
  return std::hypot(double{a[0]} - b[0], double{a[1]} - b[1], double{a[2]} - b[2]);
}

class NodeIndex : public PutGet {
 protected:
  void SetUp() override {
    PutGet::SetUp();
    new_model();
    use_tolerance(0.1f);
    open_superelement(1);
    NODDST(true);
  }

  static void use_tolerance(float t) {
    tolerance_value = t;
    set_tolerance_source(current_tolerance);
  }

  static void open_superelement(int type) {
    int status = -99;
    NEWSEL(type, 0, status);
    ASSERT_EQ(status, 0);
    CURSEL(type, 0, status);
    ASSERT_EQ(status, 0);
  }

  // A fresh program on the saved model (maintenance off), with superelement type current, the
  // tolerance and the companion switch as before.
  void restart(int type = 1) {
    ASSERT_EQ(reopen(), 0);
    use_tolerance(tolerance_value);
    xyz_use_companion(companion_);
    int status = -99;
    CURSEL(type, 0, status);
    ASSERT_EQ(status, 0);
  }

  int make(const Point& p) {
    int node = IPNONE, status = -99;
    NEWNOD({1, 0, ++external_}, p, node, status);
    EXPECT_EQ(status, 0);
    return node;
  }

  static void remove(int node) {
    int status = -99;
    DELNOD(node, status);
    ASSERT_EQ(status, 0);
  }

  // Every node that the search for p returns, in its order.
  static Hits search(const Point& p) {
    Hits hits;
    CoordinateScan scan;
    int node = IPNONE;
    float distance = -1.0f;
    GIPNXZ(p, node, distance, scan);
    while (node != IPNONE) {
      hits.emplace_back(node, distance);
      SRCNXZ(p, scan, distance, node);
    }
    SRCNXZ(p, scan, distance, node);  // an exhausted scan stays exhausted
    EXPECT_EQ(node, IPNONE);
    return hits;
  }

  static std::vector<int> nodes_of(const Hits& hits) {
    std::vector<int> nodes;
    for (const auto& hit : hits) nodes.push_back(hit.first);
    return nodes;
  }

  static std::array<int, 3> keys_of(const Point& p) {
    std::array<int, 3> k{};
    XYZKEY(p, tolerance_value, k[0], k[1], k[2]);
    return k;
  }
  static int bucket_of(const Point& p) { return keys_of(p)[1]; }

  // The search results for each point three ways: with the companion as it stands, with the scan
  // alone, and with a companion built anew from the file.
  std::array<std::vector<Hits>, 3> three_ways(const std::vector<Point>& points) {
    std::array<std::vector<Hits>, 3> results;
    for (int way = 0; way < 3; ++way) {
      xyz_use_companion(way != 1);
      for (const Point& p : points) results[static_cast<std::size_t>(way)].push_back(search(p));
      EXPECT_EQ(xyz_companion_built(), way != 1) << way;
    }
    return results;
  }

  int external_ = 0;
  bool companion_ = true;
};

TEST_F(NodeIndex, FindsTheNodesWithinTheTolerance) {
  struct Case {
    float t;
    Point point, node;
    bool found;
  } cases[] = {
      {0.5f, {10, 0, 0}, {10.5f, 0, 0}, true},  // exactly t along each axis
      {0.5f, {10, 0, 0}, {10, -0.5f, 0}, true},
      {0.5f, {10, 0, 0}, {10, 0, 0.5f}, true},
      {5.0f, {0, 0, 0}, {3, 4, 0}, true},
      {0.1f, {0, 0, 0}, {0.1f, 0, 0}, true},
      {0.5f, {10, 0, 0}, {10 + 0.5f * 1.0001f, 0, 0}, false},  // 1.0001 t
      {5.0f, {0, 0, 0}, {3 * 1.0001f, 4 * 1.0001f, 0}, false},
      {0.1f, {0, 0, 0}, {0.1f * 1.0001f, 0, 0}, false},
      {0.1f, {10.0f, 0, 0}, {10.05f, 0, 0}, true},  // the same or neighbouring buckets, both ways
      {0.1f, {10.05f, 0, 0}, {10.0f, 0, 0}, true},
  };
  int type = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t << " (" << c.node[0] << "," << c.node[1] << "," << c.node[2]
                                    << ")");
    use_tolerance(c.t);
    open_superelement(++type);
    int node = make(c.node);
    Hits hits = search(c.point);
    if (!c.found) {
      EXPECT_TRUE(hits.empty());
      continue;
    }
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].first, node);
    EXPECT_FLOAT_EQ(hits[0].second, static_cast<float>(distance_of(c.point, c.node)));
  }
}

// With t = 0.5 the reference point is (15.7, 0, 0); points lie along y from (15.7, 0, 0).
TEST_F(NodeIndex, BorderPointMeetsItsNeighbouringBuckets) {
  use_tolerance(0.5f);
  float x = 31.4f * 0.5f;
  Point border{x, 2.5f, 0}, below{x, 2.3f, 0}, above{x, 3.0f, 0};
  ASSERT_LT(bucket_of(below), bucket_of(border));
  ASSERT_LT(bucket_of(border), bucket_of(above));
  int b = make(border), l = make(below), a = make(above);
  EXPECT_EQ(nodes_of(search(border)), (std::vector<int>{a, b, l}));  // the higher bucket first
  EXPECT_EQ(nodes_of(search(below)), (std::vector<int>{b, l}));
  EXPECT_EQ(nodes_of(search(above)), (std::vector<int>{a, b}));
}

TEST_F(NodeIndex, HigherBucketFirstThenInsertionOrder) {
  use_tolerance(0.5f);
  float x = 31.4f * 0.5f;
  Point point{x, 2.4f, 0}, upper{x, 2.6f, 0}, far{x, 2.2f, 0}, near{x, 2.3f, 0};
  ASSERT_GT(bucket_of(upper), bucket_of(far));
  ASSERT_EQ(bucket_of(far), bucket_of(near));
  // The two in one bucket come in the order they were entered, whatever their distance.
  for (bool far_first : {true, false}) {
    SCOPED_TRACE(far_first);
    open_superelement(far_first ? 2 : 3);
    int f = IPNONE, n = IPNONE, u = IPNONE;
    if (far_first) {
      f = make(far);
      u = make(upper);
      n = make(near);
    } else {
      n = make(near);
      f = make(far);
      u = make(upper);
    }
    std::vector<int> expected = far_first ? std::vector<int>{u, f, n} : std::vector<int>{u, n, f};
    EXPECT_EQ(nodes_of(search(point)), expected);
  }
}

TEST_F(NodeIndex, MovedNodeIsFoundAtItsNewPositionOnly) {
  Point from{1, 1, 1}, to{5, -2, 0.5f};
  for (bool maintained : {true, false}) {
    SCOPED_TRACE(maintained);
    open_superelement(maintained ? 2 : 3);
    NODDST(true);
    int node = make(from);
    int other = make({1.05f, 1, 1});
    NODDST(maintained);
    PNODXZ(node, to);
    Point stored{};
    GNODCO(node, stored);
    EXPECT_EQ(stored, to);
    EXPECT_EQ(nodes_of(search(from)), std::vector<int>{other});
    EXPECT_EQ(nodes_of(search(to)), std::vector<int>{node});
    if (!maintained) {
      // A node made while maintenance is off has no entry and stays out of the index.
      int outside = make({7, 7, 7});
      PNODXZ(outside, Point{7.5f, 7, 7});
      EXPECT_TRUE(search({7.5f, 7, 7}).empty());
    }
  }
}

TEST_F(NodeIndex, MovesWhileMaintenanceIsOffFollowWhatTheIndexTookSince) {
  // A move with maintenance off finds the index empty; then entries come in by a build or by a
  // creation while maintained, and later moves with maintenance off take the old entry out.
  Point a{1, 1, 1}, b{5, -2, 0.5f}, c{-3, 4, 2};
  for (bool build : {true, false}) {
    SCOPED_TRACE(build);
    open_superelement(build ? 4 : 5);
    NODDST(false);
    int node = make(a);
    PNODXZ(node, b);
    EXPECT_TRUE(search(b).empty());
    int other = IPNONE;
    if (build) {
      BLDNXZ();
    } else {
      NODDST(true);
      other = make(a);
    }
    NODDST(false);
    PNODXZ(build ? node : other, c);
    EXPECT_TRUE(search(build ? b : a).empty());
    EXPECT_EQ(nodes_of(search(c)), std::vector<int>{build ? node : other});
  }
}

TEST_F(NodeIndex, RebuildEntersEveryNodeUnderTheNewTolerance) {
  std::vector<std::pair<int, Point>> grid;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      Point p{static_cast<float>(i), static_cast<float>(j), 0.5f * static_cast<float>(i % 2)};
      grid.emplace_back(make(p), p);
    }
  use_tolerance(1.5f);
  auto within = [&](const Point& p) {
    std::vector<int> nodes;
    for (const auto& [node, q] : grid)
      if (distance_of(p, q) <= 1.5) nodes.push_back(node);
    std::sort(nodes.begin(), nodes.end());
    return nodes;
  };
  auto found = [&](const Point& p) {
    std::vector<int> nodes = nodes_of(search(p));
    std::sort(nodes.begin(), nodes.end());
    return nodes;
  };
  // The buckets entered under 0.1 do not serve the wider tolerance.
  EXPECT_TRUE(std::any_of(grid.begin(), grid.end(),
                          [&](const auto& g) { return found(g.second) != within(g.second); }));
  NODDST(false);
  BLDNXZ();
  for (const auto& [node, p] : grid) EXPECT_EQ(found(p), within(p)) << node;
  // The rebuild switched maintenance on.
  int added = make({9, 9, 9});
  EXPECT_EQ(nodes_of(search({9, 9, 9.5f})), std::vector<int>{added});
}

// The index's entries in order: bucket, duplicate number and node.
std::vector<std::array<int, 3>> index_entries() {
  std::vector<std::array<int, 3>> out;
  const int root = coordinate_tree_root();
  std::array<std::int32_t, 1> key{INT_MIN};
  int duplicate = -2;
  bool found = true;
  for (NXTBTR(pg_layouts().node.coordinate_type, root, key, duplicate, found); found;
       NXTBTR(pg_layouts().node.coordinate_type, root, key, duplicate, found)) {
    std::array<std::int32_t, 1> node{};
    int d = duplicate;
    bool there = false;
    GETBTR(pg_layouts().node.coordinate_type, root, key, d, node, {}, there);
    out.push_back({key[0], duplicate, node[0]});
  }
  return out;
}

// Small limits take every way of a large model: ranges of groups, groups of several buckets split
// again, and a bucket of more nodes than a range gathers, entered as they come.
TEST_F(NodeIndex, BuildingInRangesEntersWhatOneRangeEnters) {
  NODDST(false);
  for (int k = 0; k < 40; ++k) make({static_cast<float>(k % 13) * 0.37f, static_cast<float>(k / 13), 0.0f});
  for (int k = 0; k < 9; ++k) make({3.14f, 0.0f, 0.0f});  // one bucket of nine nodes
  for (int k = 0; k < 20; ++k) make({static_cast<float>(k) * 0.05f, 0.0f, 0.0f});
  BLDNXZ();
  const auto whole = index_entries();
  ASSERT_EQ(whole.size(), 69u);
  EXPECT_TRUE(std::is_sorted(whole.begin(), whole.end()));
  for (auto [chunk, groups] : {std::pair<std::size_t, std::size_t>{5, 3}, {8, 2}, {1, 2}}) {
    xyz_build_limits(chunk, groups);
    BLDNXZ();
    EXPECT_EQ(index_entries(), whole) << chunk << " " << groups;
  }
  xyz_build_limits(0, 0);
}

TEST_F(NodeIndex, WithoutTheProgramSwitchMaintenanceStops) {
  EXPECT_EXIT(
      fstest::must_stop([] {
        SPGSWT("QZ5842");
        NODDST(true);
      }),
      ::testing::ExitedWithCode(1),
      "SYSTEM ERROR IN ROUTINE: NODDST.*\n(.*\n)*.*Distance generating not possible\\.\n.* Switch for this "
      "program not set\\.");
}

TEST_F(NodeIndex, ZeroToleranceFindsExactlyTheNodesAtThePoint) {
  use_tolerance(0.0f);
  Point at{1, 2, 3}, next_to{std::nextafter(1.0f, 2.0f), 2, 3}, mirrored{-1, 2, 3}, origin{0, 0, 0};
  std::array<int, 3> keys = keys_of(at);
  EXPECT_EQ(keys[0], keys[1]);  // the search covers one bucket
  EXPECT_EQ(keys[1], keys[2]);
  EXPECT_LT(bucket_of(at), bucket_of({1, 2, 3.001f}));  // buckets follow the distance
  ASSERT_EQ(bucket_of(at), bucket_of(mirrored));        // same distance, other points
  int a1 = make(at), n = make(next_to), m = make(mirrored), a2 = make(at), o = make(origin);
  EXPECT_EQ(search(at), (Hits{{a1, 0.0f}, {a2, 0.0f}}));
  EXPECT_EQ(nodes_of(search(next_to)), std::vector<int>{n});
  EXPECT_EQ(nodes_of(search(mirrored)), std::vector<int>{m});
  EXPECT_EQ(nodes_of(search({-0.0f, 0.0f, -0.0f})), std::vector<int>{o});
  EXPECT_TRUE(search({1, 2, 3.0001f}).empty());
}

TEST_F(NodeIndex, ExtremeCoordinatesAndTinyTolerancesNeitherOverflowNorStop) {
  constexpr float kMax = std::numeric_limits<float>::max();
  const Point points[] = {
      {1e30f, 0, 0}, {-1e30f, 0, 0}, {kMax, kMax, kMax}, {-kMax, 1, -kMax}, {0, 0, 1e-30f}};
  int type = 1;
  for (float t : {1e-6f, 1e-30f, std::numeric_limits<float>::denorm_min(), kMax}) {
    SCOPED_TRACE(t);
    use_tolerance(t);
    open_superelement(++type);
    std::vector<int> nodes;
    for (const Point& p : points) {
      std::array<int, 3> k = keys_of(p);
      EXPECT_TRUE(k[0] <= k[1] && k[1] <= k[2]);
      nodes.push_back(make(p));
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      std::vector<int> found = nodes_of(search(points[i]));
      EXPECT_NE(std::find(found.begin(), found.end(), nodes[i]), found.end()) << i;
      for (int node : found) {
        Point q{};
        GNODCO(node, q);
        EXPECT_LE(distance_of(points[i], q), double{t}) << i;
      }
    }
  }
}

TEST_F(NodeIndex, DeletedNodesLeaveAnExistingIndexAcrossRestarts) {
  for (bool companion : {true, false}) {
    SCOPED_TRACE(companion);
    companion_ = companion;
    xyz_use_companion(companion);
    int type = companion ? 2 : 3;
    open_superelement(type);
    NODDST(true);
    std::vector<Point> points;
    for (int i = 0; i < 8; ++i)
      points.push_back({static_cast<float>(i), 0.5f * static_cast<float>(i % 3), 1});
    std::vector<int> nodes;
    for (const Point& p : points) nodes.push_back(make(p));
    restart(type);
    ASSERT_FALSE(pg_state().coordinates_maintained);
    for (std::size_t i : {1u, 4u, 7u}) remove(nodes[i]);
    restart(type);
    NODDST(true);
    for (std::size_t i = 0; i < points.size(); ++i) {
      bool deleted = i == 1 || i == 4 || i == 7;
      EXPECT_EQ(nodes_of(search(points[i])), deleted ? std::vector<int>{} : std::vector<int>{nodes[i]}) << i;
    }
    // The remaining nodes still have their entries: deleting them with maintenance on goes through.
    for (std::size_t i : {0u, 2u, 3u, 5u, 6u}) remove(nodes[i]);
    for (const Point& p : points) EXPECT_TRUE(search(p).empty());
  }
}

TEST_F(NodeIndex, NodeWithoutEntryStopsWhileMaintained) {
  make({0, 0, 0});  // the index exists
  NODDST(false);
  int outside = make({1, 1, 1});
  NODDST(true);
  struct Case {
    const char* routine;
    void (*act)(int);
  } cases[] = {
      {"DELNOD", [](int node) { remove(node); }},
      {"PNODXZ",
       [](int node) {
         PNODXZ(node, Point{2, 2, 2});
       }},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(fstest::must_stop([&] { c.act(outside); }), ::testing::ExitedWithCode(1),
                std::string("SYSTEM ERROR IN ROUTINE: ") + c.routine);
  NODDST(false);
  remove(outside);  // with maintenance off it simply has no entry
  EXPECT_EQ(search({0, 0, 0}).size(), 1u);
}

TEST_F(NodeIndex, AFileTakenOnStartsWithMaintenanceOff) {
  // The index holds the first node; the second was made while maintenance was off.
  int entered = make({1, 1, 1});
  NODDST(false);
  int outside = make({4, 4, 4});
  NODDST(true);
  // The same file taken on again in the same program: maintenance is off as at start-up, so the
  // node without entry goes without a stop and the index still serves the other.
  CLSFIL(kUnit, -1);
  close();
  ASSERT_EQ(open_model(false), 0);
  EXPECT_FALSE(pg_state().coordinates_maintained);
  int status = -99;
  CURSEL(1, 0, status);
  remove(outside);
  EXPECT_EQ(nodes_of(search({1, 1, 1})), std::vector<int>{entered});
}

TEST_F(NodeIndex, CompanionAnswersAsTheScanDoes) {
  use_tolerance(0.5f);
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> box(0.0f, 3.0f);
  auto random_point = [&] { return Point{box(rng), box(rng), box(rng)}; };
  struct Live {
    int node;
    Point p;
    bool entered;
  };
  std::vector<Live> live;
  auto add = [&](const Point& p) { live.push_back({make(p), p, pg_state().coordinates_maintained}); };
  // A random live node; while maintenance is on one with an entry (another would stop).
  auto pick = [&]() -> std::size_t {
    for (;;) {
      std::size_t at = rng() % live.size();
      if (live[at].entered || !pg_state().coordinates_maintained) return at;
    }
  };
  auto delete_some = [&](int count) {
    for (int k = 0; k < count; ++k) {
      std::size_t at = pick();
      remove(live[at].node);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
    }
  };
  auto move_some = [&](int count) {
    for (int k = 0; k < count; ++k) {
      Live& moved = live[pick()];
      moved.p = random_point();
      PNODXZ(moved.node, moved.p);
    }
  };
  for (int k = 0; k < 150; ++k) add(random_point());
  for (int k = 0; k < 20; ++k) add(live[rng() % live.size()].p);  // nodes at equal points
  auto compare = [&](const char* phase, std::size_t tie) {
    SCOPED_TRACE(phase);
    std::vector<Point> points;
    for (const Live& l : live) points.push_back(l.p);
    for (int k = 0; k < 40; ++k) points.push_back(random_point());
    auto [kept, scanned, fresh] = three_ways(points);
    EXPECT_EQ(kept, scanned);
    EXPECT_EQ(fresh, scanned);
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const Hits& h) { return h.size() >= tie; }));
  };
  compare("entered", 3);
  move_some(30);
  delete_some(25);
  for (int k = 0; k < 25; ++k) add(random_point());
  compare("moved, deleted and added while maintained", 3);
  NODDST(false);
  move_some(30);
  for (int k = 0; k < 15; ++k) add(random_point());  // without entries
  move_some(15);
  delete_some(20);
  compare("changed while not maintained", 3);
  use_tolerance(0.8f);  // the entries keep the buckets of 0.5
  compare("stale buckets", 3);
  NODDST(true);
  for (int k = 0; k < 20; ++k) add(random_point());
  move_some(15);
  delete_some(15);
  compare("stale buckets and new entries", 3);
  use_tolerance(0.0f);
  BLDNXZ();
  for (Live& l : live) l.entered = true;
  for (int k = 0; k < 20; ++k) add(live[rng() % live.size()].p);
  compare("tolerance 0", 2);
  EXPECT_EQ(xyz_fallbacks(), 0);
}

TEST_F(NodeIndex, WrongHintGoesBackToTheScan) {
  Point p{3, 3, 3};
  int first = make(p), second = make({3.05f, 3, 3});
  int bucket = bucket_of(p);
  ASSERT_EQ(bucket_of({3.05f, 3, 3}), bucket);
  EXPECT_EQ(nodes_of(search(p)), (std::vector<int>{first, second}));
  ASSERT_TRUE(xyz_companion_built());
  // Behind the companion's back the first node's entry is made again, now behind the second.
  int type = pg_layouts().node.coordinate_type, root = coordinate_tree_root();
  std::array<std::int32_t, 1> key{bucket}, value{first};
  ASSERT_TRUE(DLFBTR(type, root, key, 1));
  int status = -99;
  PUTBTR(type, root, key, value, {}, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(nodes_of(search(p)), (std::vector<int>{second, first}));
  EXPECT_EQ(xyz_fallbacks(), 1);
  // The same for a removal.
  ASSERT_TRUE(DLFBTR(type, root, key, 2));
  value[0] = second;
  PUTBTR(type, root, key, value, {}, status);
  remove(second);
  EXPECT_EQ(xyz_fallbacks(), 2);
  EXPECT_EQ(nodes_of(search(p)), std::vector<int>{first});
  xyz_use_companion(false);
  EXPECT_EQ(nodes_of(search(p)), std::vector<int>{first});
}

TEST_F(NodeIndex, IndexIsReadFromTheFileAfterARestart) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> box(0.0f, 2.0f);
  std::vector<Point> points;
  for (int k = 0; k < 60; ++k) {
    points.push_back({box(rng), box(rng), box(rng)});
    make(points.back());
  }
  std::vector<Hits> before;
  for (const Point& p : points) before.push_back(search(p));
  restart();
  ASSERT_FALSE(xyz_companion_built());
  std::vector<Hits> after;
  for (const Point& p : points) after.push_back(search(p));
  EXPECT_EQ(after, before);
}

TEST_F(NodeIndex, CompanionIsForgottenWithItsDirectoryAndItsFile) {
  Point p{2, 2, 2};
  make(p);
  ASSERT_EQ(search(p).size(), 1u);
  open_superelement(2);
  int node = make({5, 5, 5});
  ASSERT_EQ(search(p).size(), 0u);
  EXPECT_EQ(xyz_companions(), 2);
  int status = -99;
  CURSEL(-1, 0, status);
  DELSEL(1, 0, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(xyz_companions(), 1);
  CURSEL(2, 0, status);
  SAVFIL();
  std::filesystem::copy_file(path(), path() + ".saved");
  // The node moves in the file given up; the saved one, taken on in the same program, has it at
  // its old place.
  PNODXZ(node, p);
  EXPECT_EQ(nodes_of(search(p)), std::vector<int>{node});
  CLSFIL(kUnit, -1);
  close();
  std::filesystem::rename(path() + ".saved", path());
  std::filesystem::remove(path() + "-journal");
  ASSERT_EQ(open_model(false), 0);
  EXPECT_EQ(xyz_companions(), 0);
  CURSEL(2, 0, status);
  EXPECT_TRUE(search(p).empty());
  EXPECT_EQ(nodes_of(search({5, 5, 5})), std::vector<int>{node});
  EXPECT_EQ(xyz_fallbacks(), 0);
}

}  // namespace
