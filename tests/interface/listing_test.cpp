#include "interface/listing.h"
#include "interface/writestate.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "platform/windows.h"
#include "shell/registry.h"
#include "shell/textwin.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/numbra.h"
#include "support/print.h"
#include "support/stops.h"
#include "support/units.h"
#include "tests/cmdinput/feed.h"
#include "tests/modeldb/pgfixture.h"
#include "tests/testkit/reset.h"

namespace korval {
namespace {

const std::vector<std::string> kHeading = {"  NODE  STATUS", "  ----  ------"};

// The print module set up as PRINT sets it up (a 24 x 79 print window with a two-line table
// heading, or a 60 x 131 print file), command input reading the given answers.
class Page {
 public:
  Page(bool screen, const std::vector<std::string>& answers) : feed_(answers) {
    reset_print();
    reset_listing();
    CreatePrintWindow("KORVAL  7.5-01", 0);
    platform::set_terminal_is_screen(true);  // a person at the terminal answers the paging prompt
    INIPRT();
    if (!screen) {
      int iostat = -1;
      OPNPRT(kPrintUnit, feed_.dir().prefix(), "OUT", ".LIS", "NEW", iostat);
      EXPECT_EQ(iostat, 0);
      INIUNI(kPrintUnit);
    }
    INIPAG(screen ? 24 : 60, screen ? 79 : 131, 1, 1);
    TABHDG(kHeading, 2);
    if (screen)
      CHGSCR(0);
    else
      CHGPAG(0);
  }
  ~Page() { reset_print(); }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // Writes rows until used lines of the page are in use.
  void fill_to(bool screen, int used) {
    while (PRTLIN() < used) {
      std::string row = "  1     FREE";
      screen ? WRSCR(row) : WRLINE(row);
    }
  }
  // The answers come from a command-input file holding them instead of the terminal.
  void answers_from_file(const std::vector<std::string>& answers) {
    UnitOpen in;
    in.status = UnitStatus::Old;
    ASSERT_EQ(unit_open(kFileUnit, feed_.command_file("ANSWERS.JNL", answers), in), 0);
    CIFSET(kFileUnit, 10);
  }
  // The next word of the input, read as a text.
  std::string next_word() {
    std::string text(8, ' ');
    int length = 0;
    NXTTXT(text, length, " ", "NEXT", 8);
    return std::string(fixtext::trim(text));
  }
  // Whether the paging menu was offered.
  bool asked() { return testkit::has_text(feed_.output(), "CONTINUE or END"); }
  // The number of page starts in the print file.
  int form_feeds() {
    unit_flush(kPrintUnit);
    return testkit::count_of(testkit::lines_of(feed_.dir().file("OUT.LIS")), "\f");
  }

 private:
  static constexpr int kPrintUnit = 14;
  static constexpr int kFileUnit = 8;
  testkit::CommandFeed feed_;
};

// On the screen the prompt comes when the next lines would leave fewer than two free lines (or
// for 0 lines); END stops without a page change, CONTINUE starts a page with the heading, an
// abort leaves stop false and the page as it was.
TEST(Paging, ScreenAsksWhenTheRowsDoNotFitAndActsOnTheAnswer) {
  struct Case {
    int used, lines;
    const char* answer;
    bool asked, stop;
    int used_after;
  };
  const Case cases[] = {
      {20, 2, "END", false, false, 20},   {20, 3, "END", true, true, 20}, {20, 3, "CONTINUE", true, false, 2},
      {5, 0, "CONTINUE", true, false, 2}, {5, 0, "E", true, true, 5},     {20, 3, "$", true, false, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.used) + " + " + std::to_string(c.lines) + " " + c.answer);
    Page page(true, {c.answer});
    page.fill_to(true, c.used);
    bool stop = !c.stop;
    PRIPAG(true, c.lines, stop);
    EXPECT_EQ(page.asked(), c.asked);
    EXPECT_EQ(stop, c.stop);
    EXPECT_EQ(PRTLIN(), c.used_after);
  }
}

// Only a person at the terminal is asked: without a terminal that stands in for the screen, or
// with the answers in a command-input file, a full page starts the next one with its heading, and
// the word that would have been the answer is left for the next question.
TEST(Paging, NobodyElseIsAskedAndNoWordIsTaken) {
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "command-input file" : "no terminal");
    Page page(true, {"END"});
    if (terminal) page.answers_from_file({"END"});
    platform::set_terminal_is_screen(terminal);
    page.fill_to(true, 23);
    bool stop = true;
    PRIPAG(true, 3, stop);
    EXPECT_FALSE(stop);
    EXPECT_FALSE(page.asked());
    EXPECT_EQ(PRTLIN(), 2);
    EXPECT_EQ(page.next_word(), "END");
  }
}

// In the print file a page starts when the rows do not fit or for 0 lines, and nothing is asked.
TEST(Paging, FileChangesPageWithoutAsking) {
  struct Case {
    int used, lines;
    bool new_page;
  };
  for (const Case& c : {Case{56, 3, false}, Case{58, 3, true}, Case{10, 0, true}}) {
    SCOPED_TRACE(std::to_string(c.used) + " + " + std::to_string(c.lines));
    Page page(false, {"END"});
    page.fill_to(false, c.used);
    bool stop = true;
    PRIPAG(false, c.lines, stop);
    EXPECT_FALSE(stop);
    EXPECT_FALSE(page.asked());
    EXPECT_EQ(page.form_feeds(), c.new_page ? 2 : 1);
    EXPECT_EQ(PRTLIN(), c.new_page ? 2 : c.used);
  }
}

// The lines of the message buffer, trimmed.
std::vector<std::string> buffer() {
  const MessageBuffer& b = message_buffer();
  std::vector<std::string> lines;
  for (int i = 0; i < b.count; ++i) lines.emplace_back(fixtext::trim(b.lines[static_cast<std::size_t>(i)]));
  return lines;
}

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_listing();
    MSGCLR();
  }
  void TearDown() override { reset_listing(); }
  testkit::CommandFeed feed_{{}};
};

TEST_F(Messages, PrimsgPutsTheLinesOfItsTable) {
  struct Case {
    int number;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {-1, {"UNKNOWN LOAD KIND / TYPE"}},
      {-13, {"ILLEGAL COMBINATION OF NALT AND MALT", "NALT = $$$$$$$$  MALT = $$$$$$$$"}},
      {-504, {"SUPERELEMENT TYPE=$$$$$$$$ INDEX= $$$$$$$$", "             DOES NOT EXIST"}},
      {-518, {"OUTPUT IS NOT COMPLETELY SORTED"}},
      {-524, {"RIGID-BODY-VELOCITY          TABLE IS EMPTY"}},
  };
  for (const Case& c : cases) {
    MSGCLR();
    PRIMSG(c.number);
    EXPECT_EQ(buffer(), c.lines) << c.number;
  }
  // The fields take the caller's values.
  MSGCLR();
  PRIMSG(-504);
  MSGINT(12);
  MSGINT(3);
  EXPECT_EQ(buffer().front(), "SUPERELEMENT TYPE=      12 INDEX=        3");
}

// A misuse that is let through falls back on the last valid number; a number without message stops.
TEST_F(Messages, PrimsgMisuse) {
  PRIMSG(-516);
  MSGCLR();
  MSGILL("NO ABORT", "", 0);
  PRIMSG(7);
  EXPECT_EQ(buffer(), std::vector<std::string>{"NO LOADCASES TO BE PRINTED"});
  EXPECT_EXIT(
      {
        PRIMSG(-2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST_F(Messages, PrinxaGivesTheContinueOrEndMenu) {
  std::string title(20, '?');
  std::array<std::string, 3> alternatives = {"?", "?", "?"};
  int count = -1, default_index = -1;
  PRINXA(-119, 3, default_index, title, alternatives, count, 20, 10);
  EXPECT_EQ(title, fixtext::pad("CONTINUE OR END", 20));
  EXPECT_EQ(alternatives[0], "CONTINUE  ");
  EXPECT_EQ(alternatives[1], "END       ");
  EXPECT_EQ(alternatives[2], "?");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(default_index, 1);
  PRINXA(-119, 2, default_index, title, alternatives, count, 8, 4);
  EXPECT_EQ(title, "CONTINUE");
  EXPECT_EQ(alternatives[0], "CONT");
}

// Every misuse ends in a system error naming KRVNXA, with its message.
TEST_F(Messages, PrinxaMisuseStops) {
  struct Case {
    int number, capacity;
    const char* text;
  };
  const Case cases[] = {
      {5, 2, "IASET IS NOT NEGATIVE, IASET =        5"},
      {-120, 2, "NO ALTERNATIVE SET CORRESPONDING TO"},
      {-119, 1, "NALT =        2  MALT =        1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    auto call = [&c] {
      set_log_comment_hook(testkit::echo_to_stderr);
      std::string title(20, ' ');
      std::array<std::string, 2> alternatives;
      int count = 0, default_index = 0;
      PRINXA(c.number, c.capacity, default_index, title, alternatives, count, 20, 8);
      std::exit(0);
    };
    EXPECT_EXIT(call(), ::testing::ExitedWithCode(1), std::string("IN ROUTINE: KRVNXA(.|\n)*") + c.text);
  }
}

TEST(ListingTexts, VersionRecordAndStatusTexts) {
  testkit::reset_base();
  std::string p(20, ' '), s(60, ' '), v(10, ' '), f4(4, '?'), f5(4, '?'), d(11, ' ');
  VRSRNK(p, s, v, f4, f5, d);
  EXPECT_EQ(fixtext::trim(p), "RANKO");
  EXPECT_EQ(fixtext::trim(s), "TAVEX PUT/GET application routines");
  EXPECT_EQ(fixtext::trim(v), "7.5-03");
  EXPECT_EQ(f4, "    ");
  EXPECT_EQ(d, "13-MAY-2014");
  ASSERT_EQ(kDofStatusTexts.size(), 66u);
  const char* texts[] = {"   X  ", "      ", "FIXED ", "PRESC.", "LINEAR", "SUPER ", "SUPERL"};
  for (int code = -1; code <= 5; ++code) EXPECT_EQ(dof_status_text(code), texts[code + 1]) << code;
  EXPECT_EQ(dof_status_text(6), "      ");
  EXPECT_EQ(dof_label(1), "TX");
  EXPECT_EQ(dof_label(6), "RZ");
}

TEST(ListingTexts, SecdhmSplitsSeconds) {
  struct Case {
    float seconds;
    int days, hours, minutes;
    float rest;
  };
  const Case cases[] = {{90061.5F, 1, 1, 1, 1.5F},
                        {59.25F, 0, 0, 0, 59.25F},
                        {3600.0F, 0, 1, 0, 0.0F},
                        {86399.0F, 0, 23, 59, 59.0F},
                        {172800.0F, 2, 0, 0, 0.0F}};
  for (const Case& c : cases) {
    int days = -1, hours = -1, minutes = -1;
    float rest = -1.0F;
    SECDHM(c.seconds, days, hours, minutes, rest);
    EXPECT_EQ(days, c.days) << c.seconds;
    EXPECT_EQ(hours, c.hours) << c.seconds;
    EXPECT_EQ(minutes, c.minutes) << c.seconds;
    EXPECT_FLOAT_EQ(rest, c.rest) << c.seconds;
  }
}

// A quarter turn about Z (x -> y, y -> -x) followed by the translation (10, 20, 30), applied to
// (1, 2, 3): R p = (-2, 1, 3), R^T p = (2, -1, 3), R^T t = (20, -10, 30).
TEST(ListingTexts, TrnpntForwardInverseAndRotationOnly) {
  const TransformationMatrix t = {0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 20, 30};
  const std::array<float, 3> p = {1, 2, 3};
  struct Case {
    bool rotation_only, inverse;
    std::array<float, 3> want;
  };
  const Case cases[] = {{false, false, {8, 21, 33}},
                        {true, false, {-2, 1, 3}},
                        {false, true, {-18, 9, -27}},
                        {true, true, {2, -1, 3}}};
  for (const Case& c : cases) {
    std::array<float, 3> result{};
    TRNPNT(p, t, c.rotation_only, c.inverse, result);
    EXPECT_EQ(result, c.want) << c.rotation_only << c.inverse;
  }
  // A general matrix: forward, then inverse in place, gives the point back.
  TransformationMatrix r{};
  int status = -1;
  const std::array<float, 3> a = {1, -2, 0.5F}, b = {4, 1, 7};
  ROTAAX(r, 3, 4, a, b, 1.0e-4F, 37.0F, status);
  ASSERT_EQ(status, 0);
  std::array<float, 3> q = {3.5F, -7.25F, 12.0F};
  TRNPNT(q, r, false, false, q);
  TRNPNT(q, r, false, true, q);
  EXPECT_NEAR(q[0], 3.5F, 1e-4F);
  EXPECT_NEAR(q[1], -7.25F, 1e-4F);
  EXPECT_NEAR(q[2], 12.0F, 1e-4F);
}

// ESTDOF on superelement 7 of a fresh model.
class Estimate : public pgtest::InSuperelement<7> {
 protected:
  static int node(int number, const DofCodes* codes) {
    return pgtest::node_with_codes({7, 0, number}, {static_cast<float>(number), 0, 0}, codes);
  }
  static void beam(int number, int a, int b) {
    int element = IPNONE, status = -1;
    const std::array<int, 2> nodes = {a, b};
    NEWELB(15, number, true, nodes, 2, element, status);
    EXPECT_EQ(status, 0);
  }
  struct Counts {
    int free = -1, bandwidth = -1, super = -1, constrained = -1;
  };
  // ESTDOF, and the same estimate from the writer's node table (which WRITE takes for the written
  // superelement): both must agree.
  static Counts estimate() {
    Counts c;
    int status = -1;
    ESTDOF(c.free, c.bandwidth, c.super, c.constrained, status);
    EXPECT_EQ(status, 0);
    for (int dimension : {3, 2}) {  // the table's codes follow the dimension; its counts must not
      InterfaceWriterState& w = writer_state();
      w = InterfaceWriterState{};
      w.dimension = dimension;
      Counts t;
      status = -1;
      table_estimate_dofs(t.free, t.bandwidth, t.super, t.constrained, status);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(t.free, c.free);
      EXPECT_EQ(t.bandwidth, c.bandwidth);
      EXPECT_EQ(t.super, c.super);
      EXPECT_EQ(t.constrained, c.constrained);
    }
    writer_state() = InterfaceWriterState{};
    return c;
  }
};

TEST_F(Estimate, EmptySuperelementGivesZerosAndReleasesItsArray) {
  // More calls than there are virtual-array slots: each call gives its slot back.
  for (int k = 0; k < 30; ++k) {
    Counts c = estimate();
    ASSERT_EQ(c.free, 0);
    ASSERT_EQ(c.bandwidth, 0);
    ASSERT_EQ(c.super, 0);
    ASSERT_EQ(c.constrained, 0);
  }
}

// Nodes 1-4: 6 free; TX-TZ fixed (3 free); all SUPER (none free); TX-TZ SUPERL, RZ missing (2 free).
// Last free equations 6, 9, 9, 11. Beam 1-2 spans equations 1-9 (8), beam 2-4 7-11 (4), beam 3-4
// only node 4's 10-11 (1); the superelement element on nodes 4, 3, 1 spans 1-11 (10).
TEST_F(Estimate, CountsDegreesOfFreedomAndTheWidestElement) {
  const DofCodes fixed = {1, 1, 1, 0, 0, 0}, super = {4, 4, 4, 4, 4, 4}, mixed = {5, 5, 5, 0, 0, -1};
  const int n1 = node(1, nullptr), n2 = node(2, &fixed), n3 = node(3, &super), n4 = node(4, &mixed);
  beam(1, n1, n2);
  Counts c = estimate();
  EXPECT_EQ(c.free, 11);
  EXPECT_EQ(c.super, 9);
  EXPECT_EQ(c.constrained, 4);
  EXPECT_EQ(c.bandwidth, 8);

  // Without the first beam the widest is beam 2-4; a beam that only touches a node without free
  // degrees of freedom besides node 4 spans node 4 alone.
  int first = IPNONE, status = -1;
  GFIEL(first);
  DELEL(first, status);
  beam(2, n2, n4);
  beam(3, n3, n4);
  EXPECT_EQ(estimate().bandwidth, 4);

  int element = IPNONE;
  NEWELS(3, 1, 0, 0, 3, element, status);
  ASSERT_EQ(status, 0);
  const std::array<int, 3> nodes = {n4, n3, n1};
  for (int k = 1; k <= 3; ++k) PELIP(element, k, 5, nodes[static_cast<std::size_t>(k - 1)]);
  EXPECT_EQ(estimate().bandwidth, 10);

  // Numbered against the storage order (n4, n3, n2, n1: last free equations 2, 2, 5, 11), the nodes
  // are found by their numbers, not by where they are stored: beam 2 (numbers 3 and 1) spans 1-5
  // (4), beam 3 number 1 alone (1), beam 5 (numbers 4 and 3) 3-11 (8).
  const std::array<int, 4> in_storage_order = {n1, n2, n3, n4};
  for (int k = 1; k <= 4; ++k) PNODNO(in_storage_order[static_cast<std::size_t>(k - 1)], 5 - k);
  DELEL(element, status);
  beam(5, n1, n2);
  Counts c2 = estimate();
  EXPECT_EQ(c2.free, 11);
  EXPECT_EQ(c2.bandwidth, 8);
}

}  // namespace
}  // namespace korval
