// The INCLUDE command through the command loop over a real model: the type dialogue, the steps
// that build the transformation (and END in their sub-menus), what the inspection steps print, the
// display, the refused PERFORM-INCLUDE, and the named locations: END-DO-NOT-INCLUDE and an abort
// leave the model as it was, and an include takes over only the locations the command copied.
#include "assembly/include.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "picture/model/model.h"
#include "picture/picture.h"
#include "tests/assembly/session.h"

namespace korval {
namespace {

using testkit::count_holding;
using testkit::has_text;
using testkit::ModelState;

constexpr int kAssembly = 1;
constexpr int kIncluded = 12;

// Makes superelement type current (index 0).
void current(int type) {
  int status = 0;
  CURSEL(type, 0, status);
  ASSERT_EQ(status, 0);
}

// A named location of the current superelement: one entry (first, 0, 0), uses added to its count.
int location(const std::string& name, int first, int uses) {
  int soc = IPNONE, record = IPNONE, status = 0;
  bool found = false;
  NEWSOC(1, first, 0, 0, soc);
  AUSSOC(soc, uses);
  NEWNAM(name, static_cast<int>(name.size()), record, found, status);
  PNAMP(record, TYPSOC, soc);
  PNMSOC(soc, record);
  return soc;
}

// The model of every test: the free assembly 1 current, holding the location "KEEP.1" that NAME
// made (pending, use count 0); the first-level superelement 12 with super nodes at x = 1 .. nodes,
// its own location "PLATE" and the location "P." of superelement 5 taken over already (use count
// 1), which INCLUDE copies.
void build_model(int nodes) {
  ASSERT_EQ(create_superelement(kIncluded, kOriginRead), 0);
  current(kIncluded);
  const DofCodes super = {4, 4, 4, 4, 4, 4};
  for (int n = 1; n <= nodes; ++n) {
    const std::array<float, 3> xyz = {static_cast<float>(n), 0.0F, 0.0F};
    int node = IPNONE, record = IPNONE, status = 0;
    NEWNOD({kIncluded, 1, n}, xyz, node, status);
    ASSERT_EQ(status, 0);
    NEWBND(0, super, node, IPNONE, record, status);
    ASSERT_EQ(status, 0);
    PNODIP(node, 0, 2, record);
  }
  location("PLATE", kIncluded, 0);  // 12's own location
  location("P.", 5, 1);
  current(kAssembly);
  location("KEEP.1", kAssembly, 0);
}

// What superelement type holds that INCLUDE may change: its nodes, elements, locations with their
// entries and names with their owners. The assembly is current afterwards.
std::vector<std::string> contents(int type) {
  std::vector<std::string> lines;
  current(type);
  int nodes = 0, keys = 0, elements = 0;
  CNTNOD(nodes, keys);
  CNTEL(elements);
  lines.push_back("nodes " + std::to_string(nodes) + " keys " + std::to_string(keys) + " elements " +
                  std::to_string(elements));
  int soc = IPNONE;
  for (GFISOC(soc); soc != IPNONE; GNXSOC(soc, soc)) {
    int uses = 0, n = 0, name = IPNONE;
    GUSSOC(soc, uses);
    GNUSOC(soc, n);
    GNMSOC(soc, name);
    std::string line =
        "location " + std::to_string(soc) + " name " + std::to_string(name) + " uses " + std::to_string(uses);
    for (int i = 1; i <= n; ++i) {
      int a = 0, b = 0, c = 0;
      GSUSOC(soc, i, a, b, c);
      line += " (" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ")";
    }
    lines.push_back(line);
  }
  int name = IPNONE;
  for (GFINAM(name); name != IPNONE; GNXNAM(name, name)) {
    std::string text(64, ' ');
    int length = 0, owner_type = 0, owner = IPNONE;
    GDANAM(name, text, length);
    GNAMP(name, owner_type, owner);
    lines.push_back("name " + std::to_string(name) + " " + text.substr(0, length) + " owner " +
                    std::to_string(owner_type) + "/" + std::to_string(owner));
  }
  current(kAssembly);
  return lines;
}

// The model as both superelements and the instance tree hold it.
std::vector<std::string> model() {
  std::vector<std::string> lines = contents(kIncluded);
  std::vector<std::string> assembly = contents(kAssembly);
  lines.insert(lines.end(), assembly.begin(), assembly.end());
  int superelements = 0, instances = 0, status = 0;
  CNTSEL(superelements, instances, status);
  lines.push_back("superelements " + std::to_string(superelements) + " instances " +
                  std::to_string(instances));
  return lines;
}

// The location of the assembly named name: its use count and entries; empty when there is none.
std::vector<int> location_of(const std::string& name) {
  current(kAssembly);
  int record = IPNONE, owner_type = 0, soc = IPNONE;
  bool found = false;
  GPENAM(name, static_cast<int>(name.size()), record, found);
  if (!found) return {};
  GNAMP(record, owner_type, soc);
  if (owner_type != TYPSOC) return {};
  int uses = 0, n = 0;
  GUSSOC(soc, uses);
  GNUSOC(soc, n);
  std::vector<int> values = {uses};
  for (int i = 1; i <= n; ++i) {
    int a = 0, b = 0, c = 0;
    GSUSOC(soc, i, a, b, c);
    values.insert(values.end(), {a, b, c});
  }
  return values;
}

// The loop over a model of build_model.
class Include : public testkit::LoopSession {
 protected:
  // Runs the loop over lines on the model of build_model with that many super nodes.
  void run_include(const std::vector<std::string>& lines, int nodes = 2) {
    start(lines);
    prepare(ModelState::kFreeAssembly);
    build_model(nodes);
    MS5820(true);
  }

  // Runs INCLUDE 12 with steps on the INCLUDE menu, then END-DO-NOT-INCLUDE and END.
  void run_steps(const std::vector<std::string>& steps, int nodes = 2) {
    std::vector<std::string> lines = {"INCLUDE 12"};
    lines.insert(lines.end(), steps.begin(), steps.end());
    lines.insert(lines.end(), {"END-DO-NOT-INCLUDE", "END"});
    run_include(lines, nodes);
  }
};

constexpr TransformationMatrix kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
// The rotation by 90 degrees about Z (columns: x goes to y, y to -x).
constexpr TransformationMatrix kTurnZ = {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0};

// T with translation t added.
TransformationMatrix with(TransformationMatrix m, float x, float y, float z) {
  m[9] = x;
  m[10] = y;
  m[11] = z;
  return m;
}

// A type that cannot be included is refused with its message and asked again; the refused word
// does not reach the command log.
TEST_F(Include, RefusedTypesAreAskedAgain) {
  struct Case {
    const char* type;
    const char* message;
  };
  const Case cases[] = {
      {"1", "CANNOT INCLUDE CURRENT SUPER ELEMENT"},
      {"0", "MUST BE BETWEEN 1 AND  10000000"},
      {"77", "SUPER ELEMENT TYPE     77 DONOT EXIST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    run_include({std::string("INCLUDE ") + c.type, "END"});
    const std::vector<std::string> out = output();
    EXPECT_EQ(count_holding(out, c.message), 1);
    EXPECT_FALSE(has_text(out, "ILLEGAL"));
    save_model();
    EXPECT_EQ(logged(), std::vector<std::string>{" INCLUDE END"});
  }
}

// Each way of building T gives the transformation that maps an included point p to R p + t; END in
// a sub-menu leaves T and the flags as they were.
TEST_F(Include, StepsBuildTheTransformation) {
  const float s = std::sqrt(0.5F);
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    TransformationMatrix t;
    bool positioning;
    const char* message = nullptr;  // printed once on the way
  };
  const std::vector<Case> cases = {
      {"translate", {"TRANSLATE 1 2 3"}, with(kIdentity, 1, 2, 3), false},
      {"two translations add", {"TRANSLATE 1 2 3", "TRANSLATE 1 1 1"}, with(kIdentity, 2, 3, 4), false},
      {"object axis keeps the translation",
       {"TRANSLATE 1 2 3", "ROTATE OBJECT-AXIS Z-AXIS 90"},
       with(kTurnZ, 1, 2, 3),
       false},
      {"global axis turns the translation",
       {"TRANSLATE 1 2 3", "ROTATE GLOBAL-AXIS Z-AXIS 90"},
       with(kTurnZ, -2, 1, 3),
       false},
      {"mirror", {"TRANSLATE 1 2 3", "MIRROR XY-PLANE"}, {1, 0, 0, 0, 1, 0, 0, 0, -1, 1, 2, -3}, false},
      {"360 degrees", {"ROTATE GLOBAL-AXIS X-AXIS 360"}, kIdentity, false},
      {"angle out of range asked again",
       {"ROTATE GLOBAL-AXIS Y-AXIS 360.5", "45"},
       {s, 0, -s, 0, 1, 0, s, 0, s, 0, 0, 0},
       false,
       "ANGLE OUT OF RANGE"},
      {"arbitrary axis",
       {"ROTATE ARBITRARY-AXIS", "COORDINATES 1 0 0", "COORDINATES 1 0 5", "90"},
       with(kTurnZ, 1, -1, 0),
       false},
      {"reset", {"TRANSLATE 1 2 3", "RESET-T-MATRIX"}, kIdentity, true},
      {"position",
       {"POSITION", "C 1 0 0", "C 1 1 0", "C 1 0 1", "C 0 0 0", "C 1 0 0", "C 0 1 0"},
       {0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0},
       false},
      {"position after reset",
       {"TRANSLATE 1 2 3", "RESET-T-MATRIX", "POSITION", "C 0 0 5", "C 1 0 5", "C 0 1 5", "C 0 0 0",
        "C 1 0 0", "C 0 1 0"},
       with(kIdentity, 0, 0, 5),
       false},
      {"position after translate is refused",
       {"TRANSLATE 1 2 3", "POSITION"},
       with(kIdentity, 1, 2, 3),
       false,
       "\"POSITION\" CANNOT BE PERFORMED AFTER"},
      {"END in the plane menu", {"MIRROR END"}, kIdentity, true},
      {"END in the rotation menu", {"ROTATE END"}, kIdentity, true},
      {"END in the axis menu",
       {"TRANSLATE 1 2 3", "ROTATE GLOBAL-AXIS END"},
       with(kIdentity, 1, 2, 3),
       false},
      {"END in the point menu", {"ROTATE ARBITRARY-AXIS C 0 0 0", "END"}, kIdentity, true},
      {"END in a position point", {"POSITION", "C 1 0 0", "END"}, kIdentity, true},
      {"points too close ask for the rotation type again",
       {"ROTATE ARBITRARY-AXIS", "C 1 1 1", "C 1 1 1", "END"},
       kIdentity,
       true,
       "POINTS TOO CLOSE, DISTANCE:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run_steps(c.steps);
    const IncludeState& state = include_state();
    for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(state.t[i], c.t[i], 1e-5) << i;
    EXPECT_EQ(state.positioning, c.positioning);
    const std::vector<std::string> out = output();
    EXPECT_FALSE(has_text(out, "SYSTEM ERROR"));
    if (c.message != nullptr) {
      EXPECT_EQ(count_holding(out, c.message), 1);
    }
    save_model();
  }
}

// A POSITION whose points do not fit is refused with its message and read again from the start.
TEST_F(Include, PositionOfPointsThatDoNotFitIsAskedAgain) {
  struct Case {
    const char* what;
    std::vector<std::string> points;
    std::vector<std::string> messages;
  };
  const std::vector<std::string> good = {"C 0 0 0", "C 1 0 0", "C 0 1 0"};
  const std::vector<Case> cases = {
      {"included points on a line",
       {"C 0 0 0", "C 1 0 0", "C 0 1 0", "C 0 0 0", "C 1 0 0", "C 2 0 0"},
       {"INCLUDE  POINTS DONOT SPAN A PLANE"}},
      {"assembly points on a line",
       {"C 0 0 0", "C 1 0 0", "C 2 0 0", "C 0 0 0", "C 1 0 0", "C 0 1 0"},
       {"ASSEMBLY POINTS DONOT SPAN A PLANE"}},
      {"triangles of other shapes",
       {"C 0 0 0", "C 3 0 0", "C 0 1 0", "C 0 0 0", "C 1 0 0", "C 0 1 0"},
       {"POINTS IN THE TWO PLANES DONOT MATCH"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> steps = {"POSITION"};
    steps.insert(steps.end(), c.points.begin(), c.points.end());
    for (int i = 0; i < 2; ++i) steps.insert(steps.end(), good.begin(), good.end());
    run_steps(steps);
    const std::vector<std::string> out = output();
    for (const std::string& m : c.messages) EXPECT_EQ(count_holding(out, m), 1) << m;
    for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(include_state().t[i], kIdentity[i], 1e-5);
    EXPECT_FALSE(include_state().positioning);  // the second, good input was taken
    save_model();
  }
}

// The inspection steps print T, its inverse, its decoding and distances without changing T.
TEST_F(Include, InspectionStepsPrint) {
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"T",
       {"TRANSLATE 1 2 3", "PRINT-T-MATRIX"},
       {"T:       1.0000   0.0000   0.0000       1.0000", "         0.0000   1.0000   0.0000       2.0000"}},
      {"inverse",
       {"TRANSLATE 1 2 3", "PRINT-INV-T-MATRIX"},
       {"INV-T:   1.0000   0.0000   0.0000      -1.0000", "         0.0000   1.0000   0.0000      -2.0000",
        "         0.0000   0.0000   1.0000      -3.0000"}},
      {"decoded mirror",
       {"MIRROR XY-PLANE", "DECODE-T-MATRIX"},
       {"MIRROR ABOUT XY-PLANE:                     YES", "TRANSLATION IN Z-DIRECTION:             0.0000"}},
      {"decoded rotation",
       {"ROTATE GLOBAL-AXIS X-AXIS 30", "TRANSLATE 0 0 7", "DECODE-T-MATRIX"},
       {"MIRROR ABOUT XY-PLANE:                      NO", "ROTATION ABOUT GLOBAL X-AXIS:          30.0000",
        "TRANSLATION IN Z-DIRECTION:             7.0000"}},
      {"distance to a moved point",
       {"TRANSLATE 3 0 0", "DISTANCE-CHECK C 0 0 0", "C 0 4 0"},
       {"DISTANCE:                5.000000"}},
      {"distance to a node",
       {"DISTANCE-CHECK C 0 0 0", "NODE 12 1 2"},
       {"DISTANCE:                2.000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run_steps(c.steps);
    const std::vector<std::string> out = output();
    for (const std::string& l : c.lines) EXPECT_EQ(count_holding(out, l), 1) << l;
    save_model();
  }
}

// DISPLAY scales every view to the sphere that holds the assembly and the moved included
// superelement and draws both with T.
TEST_F(Include, DisplayShowsBothWithT) {
  struct Case {
    const char* translate;
    const char* scaled;  // the empty assembly: size 1 at the origin; 12: size 1 about (1.5, 0, 0) + T
  };
  // Spheres of diameter 1 at 0 and at 1.5 + tx: the sphere holding both has diameter 1 + d, its
  // centre half-way; the views take 1.05 times it.
  const Case cases[] = {{"TRANSLATE 0 0 0", "SCLTRN 2.625 0.75 0 0 1"},
                        {"TRANSLATE 3 0 0", "SCLTRN 5.775 2.25 0 0 1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.translate);
    run_steps({c.translate, "DISPLAY"});
    std::vector<std::string> calls(picture_calls().begin(), picture_calls().end());
    EXPECT_TRUE(testkit::has_line(calls, c.scaled));
    EXPECT_TRUE(testkit::in_order(calls, {"INIDEV", "DRWINI 1 0 12", "DRWMOD T 1 T"}));
    EXPECT_EQ(model_display_state().transformation, include_state().t);
    save_model();
  }
}

// PERFORM-INCLUDE is refused until a check of the present T has passed.
TEST_F(Include, PerformNeedsAPassedCheckOfThePresentT) {
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    int nodes;
  };
  const std::vector<Case> cases = {
      {"right after the type", {}, 2},
      {"after a change of T", {"NOPRINT-CHECK-INCLUDE", "TRANSLATE 0 0 1"}, 2},
      {"after a failed check", {"NOPRINT-CHECK-INCLUDE"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> steps = c.steps;
    steps.push_back("PERFORM-INCLUDE");
    run_steps(steps, c.nodes);
    const std::vector<std::string> out = output();
    EXPECT_EQ(count_holding(out, "\"PERFORM-INCLUDE\" CANNOT BE DONE BEFORE"), 1);
    EXPECT_FALSE(has_text(out, "SUPER ELEMENT INCLUDED"));
    save_model();
  }
}

// END-DO-NOT-INCLUDE and an abort of the command leave the model as it was, whatever the command
// copied, created or renamed on the way; the locations made before (by NAME) stay.
TEST_F(Include, GivingUpLeavesTheModelAsItWas) {
  const std::vector<std::vector<std::string>> cases = {
      {"INCLUDE 12", "END-DO-NOT-INCLUDE", "END"},
      {"INCLUDE 12", "TRANSLATE 1 0 0", "LOCATION CREATE NEW.", "LOCATION USE P. Q.", "END-DO-NOT-INCLUDE",
       "END"},
      {"INCLUDE 12", "LOCATION CREATE NEW.", ".."},
      {"INCLUDE 12", "END-DO-NOT-INCLUDE", "12", "LOCATION CHANGE *. R.", ".."},
  };
  for (const std::vector<std::string>& lines : cases) {
    SCOPED_TRACE(lines[1] + " / " + lines.back());
    start(lines);
    prepare(ModelState::kFreeAssembly);
    build_model(2);
    current(kAssembly);
    const std::vector<std::string> before = model();
    MS5820(true);
    const std::vector<std::string> out = output();
    EXPECT_TRUE(has_text(out, "Included locations"));
    EXPECT_EQ(model(), before);
    save_model();
  }
}

// The LOCATION dialogue and the take-over at the include: CREATE refuses a name that exists and
// proposes the included superelement's own name, USE and CHANGE rename by the pattern, DELETE
// removes, a pattern that selects nothing is asked again. The include takes over exactly the
// locations the command copied or created (entry 1 the new instance); a pending location made by
// NAME stays pending, also when its name holds ".". Each name prompt shows its default.
TEST_F(Include, LocationsAreRenamedAndTakenOver) {
  run_include({"INCLUDE 12", "LOCATION CREATE KEEP.1", "A.", "LOCATION CREATE ''", "LOCATION USE ZZ*", "P.",
               "Q.", "LOCATION CHANGE A*", "B.", "LOCATION DELETE PLATE.", "LOCATION CHANGE KEEP.1 K2.",
               "NOPRINT-CHECK-INCLUDE", "PERFORM-INCLUDE", "END"});
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "The name KEEP.1 does already exist"), 1);
  EXPECT_EQ(count_holding(out, "ZZ* does not exist"), 1);
  EXPECT_EQ(count_holding(out, "from P. to Q."), 1);
  EXPECT_EQ(count_holding(out, "from A. to B."), 1);
  EXPECT_EQ(count_holding(out, "from KEEP.1 to K2."), 1);
  EXPECT_EQ(count_holding(out, "SUPER ELEMENT INCLUDED"), 1);
  EXPECT_EQ(count_holding(out, "Super element instance Q. contains:"), 1);
  EXPECT_EQ(location_of("Q."), (std::vector<int>{1, kIncluded, 1, 1, 5, 0, 0}));
  EXPECT_EQ(location_of("B."), (std::vector<int>{1, kIncluded, 1, 1}));
  EXPECT_TRUE(location_of("PLATE.").empty());  // created from the proposal, then deleted
  EXPECT_EQ(count_holding(out, "does not exist"), 1);
  EXPECT_EQ(count_holding(out, "Illegal"), 0);
  EXPECT_EQ(location_of("K2."), (std::vector<int>{0, kAssembly, 0, 0}));
  EXPECT_TRUE(include_state().locations.empty());
  // The prompts asked on a line of their own show their defaults: the proposal, and "*.".
  EXPECT_TRUE(has_text(out, "New location name? /PLATE./"));
  EXPECT_TRUE(has_text(out, "Location name in included superelement? /*./"));
  EXPECT_TRUE(has_text(out, "Location name in this superelement? /*./"));
  EXPECT_TRUE(has_text(out, "New location name? /*./"));
  save_model();
}

}  // namespace
}  // namespace korval
