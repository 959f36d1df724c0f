// The READ command over a real model and real interface files: what a good file leaves in the
// model, the refused answers, the readings that fail or are aborted (the model as before), the
// progress reports, and what a later run finds in the model file.
#include "assembly/readcmd.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assembly/current.h"
#include "graphics/drivers/windows/gwindow.h"
#include "interface/interface.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "platform/windows.h"
#include "support/files.h"
#include "support/messages.h"
#include "tests/assembly/session.h"
#include "tests/cmdinput/feed.h"
#include "tests/testkit/program.h"

namespace korval {
namespace {

using testkit::count_holding;
using testkit::has_text;
using testkit::ModelState;

using Read = testkit::LoopSession;

using Records = std::vector<std::pair<std::string, std::vector<float>>>;

constexpr int kWriteUnit = 30;

// A first-level superelement of type with nodes 1..nodes (external numbers 100 + n) on the x axis.
Records superelement(int type, int nodes) {
  Records records = {{"IDENT", {1, static_cast<float>(type)}}};
  for (int n = 1; n <= nodes; ++n) records.push_back({"GNODE", {100.0F + n, float(n), 6, 123456}});
  for (int n = 1; n <= nodes; ++n) records.push_back({"GCOORD", {float(n), float(n), 0, 0}});
  records.push_back({"IEND", {0}});
  return records;
}

// Writes records as the formatted interface file T<type>.FEM in folder.
void write_interface(const testkit::TempDir& folder, int type, const Records& records) {
  int iostat = 0;
  OPNUNI(kWriteUnit, folder.prefix(), "T" + std::to_string(type), ".FEM", "UNKNOWN", "FORMATTED", iostat);
  ASSERT_EQ(iostat, 0);
  int lines = 0;
  for (const auto& [name, values] : records) {
    std::vector<float> padded = values;
    padded.resize((values.size() + 3) / 4 * 4);
    WRCARD(kWriteUnit, true, name, padded, static_cast<int>(values.size()), {}, lines, iostat);
    ASSERT_EQ(iostat, 0);
  }
  CLSUNI(kWriteUnit, iostat);
}

// The current superelement type (-1 the main directory).
int current_type() {
  int type = 0, index = 0, status = 0;
  WHCSEL(type, index, status);
  return type;
}

// The origin item of type's first instance; 0 when it has none.
int origin_of(int type) {
  int pointer = IPNONE, origin = 0, status = 0;
  GIPASU(type, 1, pointer, status);
  if (pointer != IPNONE) GASUDT(pointer, kOriginItem, origin, status);
  return origin;
}

// The number of nodes of superelement type; the current superelement is kept.
int nodes_of(int type) {
  int before = current_type(), status = 0, nodes = 0, keys = 0;
  CURSEL(type, 0, status);
  CNTNOD(nodes, keys);
  CURSEL(before, before == -1 ? -1 : 0, status);
  return nodes;
}

// The internal number of the node that the coordinate index of superelement type finds at (x, 0, 0);
// 0 when it finds none. The current superelement is kept.
int node_found_at(int type, float x) {
  int before = current_type(), status = 0, node = IPNONE, number = 0;
  CURSEL(type, 0, status);
  const float point[3] = {x, 0.0F, 0.0F};
  float distance = 0.0F;
  CoordinateScan scan;
  GIPNXZ(point, node, distance, scan);
  if (node != IPNONE) GNODID(node, 201, number);
  CURSEL(before, before == -1 ? -1 : 0, status);
  return number;
}

// The numbers of superelements and instance records.
std::pair<int, int> model_size() {
  int superelements = 0, instances = 0, status = 0;
  CNTSEL(superelements, instances, status);
  return {superelements, instances};
}

// A good file becomes a first-level superelement with its nodes; the reader's summary is shown and
// the superelement current before READ is current again, also when there was none.
TEST_F(Read, AGoodFileBecomesAFirstLevelSuperelement) {
  for (ModelState state : {ModelState::kNoCurrent, ModelState::kFreeAssembly}) {
    SCOPED_TRACE(static_cast<int>(state));
    start({"READ 12", "END"});
    write_interface(folder, 12, superelement(12, 4));
    prepare(state);
    MS5820(true);
    std::vector<std::string> out = output();
    EXPECT_EQ(count_holding(out, "HAVE YOU REMEMBERED TO OPTIMIZE"), 1);
    EXPECT_EQ(count_holding(out, "4 NODES READ"), 1);
    EXPECT_FALSE(has_text(out, "ILLEGAL"));
    EXPECT_EQ(origin_of(12), kOriginRead);
    EXPECT_EQ(nodes_of(12), 4);
    EXPECT_EQ(node_found_at(12, 3.0F), 3);  // the coordinate index is built after the reading
    EXPECT_EQ(current_type(), state == ModelState::kNoCurrent ? -1 : 1);
    save_model();
    EXPECT_EQ(logged(), (std::vector<std::string>{" READ 12", " END"}));
  }
}

// A refused type or a file that does not open gives its message and the READ menu again, which END
// then ends; the model keeps what it had.
TEST_F(Read, RefusedAnswersAskAgainAndLeaveTheModel) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> messages;
    std::vector<std::string> logged;  // the refused answer is not among them
  };
  const std::string missing = "T14.FEM";
  const std::vector<std::string> refused = {" READ END"};
  const std::vector<Case> cases = {
      {"type 0", {"READ 0", "END"}, {"MUST BE BETWEEN 1 AND  10000000"}, refused},
      {"the same type again",
       {"READ 12", "12", "END"},
       {"SUPER ELEMENT TYPE     12 ALREADY EXISTS"},
       {" READ 12", " END"}},
      {"a type whose instance is left",
       {"READ 3", "END"},
       {"THIS SUPER ELEMENT TYPE NUMBER CANNOT BE REUSED"},
       refused},
      {"no file",
       {"READ 14", "END"},
       {"ERROR WHEN OPENING INTERFACE  FILE", missing, "FILE NOT FOUND"},
       refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.lines);
    write_interface(folder, 12, superelement(12, 2));
    int status = 0, instance = 0;
    NEWSEL(3, 0, status);
    NEWASU(0, 3, instance, status);
    DELSEL(3, 0, status);
    ASSERT_EQ(status, 0);
    std::pair<int, int> before = model_size();
    MS5820(true);
    std::vector<std::string> out = output();
    for (const std::string& message : c.messages) EXPECT_EQ(count_holding(out, message), 1) << message;
    EXPECT_FALSE(has_text(out, "ILLEGAL"));
    std::pair<int, int> after = model_size();
    const int read = c.lines[0] == "READ 12" ? 1 : 0;  // the first READ 12 stands
    EXPECT_EQ(after.first, before.first + read);
    EXPECT_EQ(after.second, before.second + read);
    save_model();
    EXPECT_EQ(logged(), c.logged);
  }
}

bool abort_posted = false;

// A log-comment hook that posts the abort key (and the user's YES) at the reader's first pass.
void abort_at_first_pass(int kind, std::string_view text) {
  LOGCMT(kind, text);
  if (text.find("READING PASS  1.") == std::string_view::npos || abort_posted) return;
  abort_posted = true;
  platform::register_window_class("KorvalDevice");
  platform::WindowHandle window = platform::create_window(
      "KorvalDevice", "Display", 0, platform::Rect{0, 0, 100, 100}, platform::ShowState::Normal);
  GwRegisterAbortKey(window);
  platform::post_hot_key(window, kAbortHotKey);
  platform::queue_box_answer(platform::BoxAnswer::Yes);
}

// A reading with record errors, one that fails as a whole and one that is aborted delete the new
// superelement and its instance again: the model is as before, with the superelement current before
// READ current again, and the type can be used again.
TEST_F(Read, AFailedOrAbortedReadingLeavesTheModelAsBefore) {
  struct Case {
    const char* what;
    Records records;
    bool abort;
    const char* message;
  };
  Records record_error = superelement(13, 2);
  record_error.insert(record_error.end() - 1, {"GCOORD", {9, 1, 0, 0}});
  Records wrong_type = superelement(13, 2);
  wrong_type[0].second[1] = 99;
  const std::vector<Case> cases = {
      {"a record error", record_error, false, "ERRORS DURING READ OF SUPER ELEMENT"},
      {"another type in IDENT", wrong_type, false, "ERRORS DURING READ OF SUPER ELEMENT"},
      {"the abort key", superelement(13, 2), true, "ABORTED READING OF SUPER ELEMENT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = {"READ 13"};
    if (!c.abort) lines.push_back("END");
    start(lines);
    write_interface(folder, 13, c.records);
    prepare(ModelState::kFreeAssembly);
    std::pair<int, int> before = model_size();
    abort_posted = false;
    if (c.abort) set_log_comment_hook(abort_at_first_pass);
    MS5820(true);
    std::vector<std::string> out = output();
    EXPECT_EQ(count_holding(out, c.message), 1);
    EXPECT_EQ(count_holding(out, "SUPER ELEMENT IS DELETED"), 1);
    EXPECT_FALSE(has_text(out, "ILLEGAL"));
    EXPECT_EQ(model_size(), before);
    int exists = -1, status = 0, pointer = 0;
    EXSSEL(13, 0, exists, status);
    EXPECT_EQ(exists, 0);
    GIPASU(13, 1, pointer, status);
    EXPECT_EQ(pointer, IPNONE);
    EXPECT_EQ(current_type(), 1);
    save_model();
  }
}

// SHOW-PROGRESS makes the reader report every 400 records; without it the reader is quiet.
TEST_F(Read, ShowProgressReportsTheRecordsRead) {
  struct Case {
    const char* line;
    bool reports;
  };
  for (const Case& c : {Case{"READ 12", false}, Case{"READ SHOW-PROGRESS 12", true}}) {
    SCOPED_TRACE(c.line);
    start({c.line, "END"});
    write_interface(folder, 12, superelement(12, 300));
    MS5820(true);
    std::vector<std::string> out = output();
    EXPECT_EQ(has_text(out, "CARDS READ =     400"), c.reports);
    EXPECT_EQ(nodes_of(12), 300);
    save_model();
  }
}

// Whole runs: what the first run read and chose is in the model file that a later run opens.
TEST_F(Read, ALaterRunFindsWhatWasRead) {
  write_interface(folder, 12, superelement(12, 4));
  auto args = [this](const char* status) {
    return std::vector<std::string>{"/INTERFACE=COMMAND", "/PREFIX=" + folder.prefix(), "/NAME=M",
                                    std::string("/STATUS=") + status};
  };
  ASSERT_EQ(testkit::run_program(folder, args("NEW"), "ASSEMBLY NEW 5\nREAD 12\nEND\nEXIT\n"), 0);
  ASSERT_EQ(
      testkit::run_program(folder, args("OLD"), "BOUNDARY END\nREAD 12\nEND\nASSEMBLY OLD 12\nBOUNDARY\nEXIT\n"),
      0);
  std::vector<std::string> out = testkit::lines_of(folder.file("KORVAL.MLG"));  // the second run's
  // The first BOUNDARY runs and reads its END: assembly 5 is current again.
  EXPECT_EQ(count_holding(out, "BOUNDARY END"), 1);
  EXPECT_EQ(count_holding(out, "SUPER ELEMENT TYPE     12 ALREADY EXISTS"), 1);
  EXPECT_EQ(count_holding(out, "SUPER ELEMENT IS FIRST LEVEL SUPER ELEMENT"), 1);
  start({}, {"/STATUS=OLD"});
  EXPECT_EQ(nodes_of(12), 4);
  EXPECT_EQ(origin_of(12), kOriginRead);
  save_model();
}

}  // namespace
}  // namespace korval
