/*
 * Tests how the program identifies itself and opens its first files: its name, the identification
 * lines, the banner page, the message log, the input file and a version record. Facts such as
 * date, computer and user come from an environment variable, so the expected text is exact. A
 * banner goes to a print file, is read back, and is then compared with a golden file or checked
 * line by line. The modules keep process-wide state, so table rows often call start_over first and
 * set batch mode, settings or names after it.
 */
#include "support/ident.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/osfacts.h"
#include "platform/windows.h"
#include "shell/args.h"
#include "shell/registry.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/settings.h"
#include "support/units.h"
#include "tests/testkit/testkit.h"

using namespace korval;
namespace fs = std::filesystem;
using testkit::slurp;
using testkit::spill;

namespace {

constexpr const char* kFacts =
    "clock=2014-12-13 10:20:30;computer=PC17;user=TESTER;processor=586;os=Linux 6.1.0;"
    "adapter=00:11:22:33:44:55";
constexpr const char* kTitle = "Preprocessor for Assembly of Super Elements";
constexpr const char* kMarketing = "Marketing and Support by HBX Software";
constexpr int kUnit = 40;

// Changes the working directory for a scope.
class ScopedCwd {
 public:
  // Saves the old folder before changing to dir. In a test the object is a local, so it goes back
  // before the fixture's temporary folder object is destroyed.
  explicit ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~ScopedCwd() {
    std::error_code ec;
    fs::current_path(old_, ec);
  }
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  fs::path old_;
};

std::vector<std::string> split_lines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  // getline drops the line end and yields no extra line after the last one, but an empty line
  // inside the text is kept as "", which expect_page_shape then reports.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives each test its own folder, the fixed facts and the start state of every module it touches.
class IdentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    // The environment is set before start_over resets the modules, so that nothing they kept from
    // an earlier test's facts lives on.
    env_.set("KORVAL_TEST_FACTS", kFacts).unset("KORVAL_SETTINGS").unset("KORVAL_WINDOW_LOG");
    start_over();
  }
  void TearDown() override { start_over(); }
  // Static and callable from a test body, so table rows can start afresh. It leaves the
  // environment alone: the facts and any window log name stay in force.
  static void start_over() {
    close_all_units();
    reset_ident();
    reset_settings();
    reset_files();
    ResetArguments();
    platform::reset_facts();
    platform::reset_windows();
  }
  // Runs the program in batch mode (before any settings are loaded: it forgets them).
  static void batch_mode() {
    // Call it after start_over, whose ResetArguments would undo the batch argument.
    ParseArguments("KORVAL", "/RUN-MODE=BATCH");
    reset_settings();
  }
  void settings(const std::string& text) {
    // Each call overwrites the same test.set. The result of load_settings_file is ignored, so a
    // line that did not load shows only in the output checked later.
    spill(tmp_.file("test.set"), text);
    load_settings_file(tmp_.file("test.set"));
  }
  static void named(std::string_view name, std::string_view value) {
    std::string v(value);
    NAMPAR("PUT", name, v);
  }
  // The banner page of style, as written to a print file.
  std::string banner(std::string_view style, std::string_view title = kTitle, std::string_view notes = "",
                     std::string_view program = "KORVAL") {
    int st = -7;
    // NEW moves an earlier BANNER.LIS aside, so a test may print several banners and each result
    // holds one page.
    OPNPRT(kUnit, tmp_.prefix(), "BANNER", ".LIS", "NEW", st);
    EXPECT_EQ(st, 0);
    BANNER(kUnit, program, title, "7.5-01", "", notes, "13-MAY-2014", style);
    CLSPRT(kUnit, st);
    return slurp(tmp_.file("BANNER.LIS"));
  }
  // The box lines of the window log.
  std::vector<std::string> boxes() const {
    std::vector<std::string> found;
    for (const std::string& line : testkit::lines_of(tmp_.file("windows.log")))
      if (line.rfind("box ", 0) == 0) found.push_back(line);
    return found;
  }
  // Records the window events of this test (and of its death-test child) in windows.log.
  void log_windows() {
    env_.set("KORVAL_WINDOW_LOG", tmp_.file("windows.log"));
    platform::reset_windows();
  }

  testkit::TempDir tmp_{"ident"};
  testkit::ScopedEnv env_;
};

// Compares page with the golden file name; with KORVAL_REFRESH_GOLDEN=1 and write set, writes it first.
void expect_golden(const std::string& name, const std::string& page, bool write = true) {
  const std::string path = std::string(KORVAL_GOLDEN_DIR) + "/" + name;
  const char* refresh = std::getenv("KORVAL_REFRESH_GOLDEN");
  // Rows that borrow another style's page pass write as false; a refresh then cannot overwrite the
  // page they are meant to match.
  if (write && refresh != nullptr && std::string_view(refresh) == "1") {
    fs::create_directories(KORVAL_GOLDEN_DIR);
    spill(path, page);
  }
  std::string want = slurp(path);
  // An empty file counts as missing. The ASSERT leaves only this function, so the caller goes on
  // with its other checks.
  ASSERT_FALSE(want.empty()) << "no golden file " << path << " (KORVAL_REFRESH_GOLDEN=1 writes it)";
  EXPECT_EQ(page, want) << "banner differs from " << path;
}

// Checks what every banner page shares: the first line (page eject or not), lines cut to their
// trimmed length within the width, and the marketing line.
void expect_page_shape(const std::string& page, std::size_t width, bool eject, bool upper = false) {
  std::vector<std::string> lines = split_lines(page);
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(lines[0], eject ? "1" : " ");
  bool marketing = false;
  for (const std::string& line : lines) {
    // A blank page line is a single " " for the carriage control column, so no line is empty, and
    // the check for trailing blanks applies only to longer ones.
    EXPECT_FALSE(line.empty());
    EXPECT_LE(line.size(), width) << line;
    if (line.size() > 1) {
      EXPECT_NE(line.back(), ' ') << line;
      EXPECT_EQ(line[0], ' ') << "column 1 is carriage control: " << line;
    }
    std::string text(fixtext::strip(line));
    marketing = marketing || text == (upper ? fixtext::upper(kMarketing) : std::string(kMarketing));
  }
  EXPECT_TRUE(marketing) << page;
}

// True when a line holds more "*" than a frame side pair, without being a frame bar.
bool has_block_letters(const std::string& page) {
  for (const std::string& line : split_lines(page)) {
    std::string_view text = fixtext::strip(line);
    bool bar = !text.empty() && text.find_first_not_of('*') == std::string_view::npos;
    if (!bar && std::count(text.begin(), text.end(), '*') > 4) return true;
  }
  return false;
}

// True when some line of page, stripped (and inside the frame without its sides), equals text.
bool has_line(const std::string& page, std::string_view text) {
  for (const std::string& line : split_lines(page)) {
    std::string_view content = fixtext::strip(line);
    bool framed = content.size() > 4 && content.starts_with("**") && content.ends_with("**") &&
                  content.find_first_not_of('*') != std::string_view::npos;
    if (framed) content = fixtext::strip(content.substr(2, content.size() - 4));
    if (content == text) return true;
  }
  return false;
}

}  // namespace

TEST_F(IdentTest, ProgramNamePutAndGet) {
  std::string name(kProgramNameWidth, '#');
  PRGNAM("GET", name);
  EXPECT_EQ(name, std::string(kProgramNameWidth, ' ')) << "blank until set";

  struct Step {
    const char* op;
    std::string value;
    std::string stored;  // trimmed name seen by GET afterwards
  };
  const Step steps[] = {
      {"PUT", "KORVAL", "KORVAL"},
      {"put", "OTHER", "OTHER"},  // the second PUT replaces the first; lower-case p is PUT
      {"PUT", "    ", "OTHER"},   // a blank name is ignored
      {"PUT", "A_NAME_LONGER_THAN_TWENTY", "A_NAME_LONGER_THAN_T"},
  };
  // The rows run in order on one stored name: the blank PUT expects OTHER from the row before, and
  // the last name is cut to its first 20 characters.
  for (const Step& s : steps) {
    std::string value = s.value;
    PRGNAM(s.op, value);
    std::string got(30, '#');
    PRGNAM("GET", got);
    EXPECT_EQ(got, fixtext::pad(s.stored, 30)) << s.op << " " << s.value;
  }
  std::string word(kProgramNameWidth, ' ');
  PRGNAM("XYZ", word);  // any other word is a GET
  EXPECT_EQ(fixtext::trim(word), "A_NAME_LONGER_THAN_T");
}

// The long names show where each cut falls: "TAVEX " and 14 letters of the name fill 20 columns,
// and a processor cut to 16 leaves room for a blank and LIN. The version loses its trailing blanks
// before the date is added.
TEST_F(IdentTest, IdentificationLinesColumnByColumn) {
  // 8 blanks, label 10, value 20, label 14, value 20.
  auto line = [](std::string_view l1, std::string_view v1, std::string_view l2, std::string_view v2) {
    return std::string(8, ' ') + fixtext::pad(l1, 10) + fixtext::pad(v1, 20) + fixtext::pad(l2, 14) +
           fixtext::pad(v2, 20);
  };
  struct Case {
    const char* facts;
    const char* settings;
    const char* program;
    const char* version;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {kFacts,
       "",
       "KORVAL",
       "7.5-01",
       {line("DATE:", "13-DEC-2014", "TIME:", "10:20:30"),
        line("PROGRAM:", "TAVEX KORVAL", "VERSION:", "7.5-01 13-MAY-2014"),
        line("COMPUTER:", "586 LINUX 6.1.0", "INSTALLATION:", ", PC17"),
        line("USER:", "TESTER", "ACCOUNT:", "")}},
      // Lower case turned to upper; processor cut at 16, installation at 16, values at 20.
      {"clock=2014-01-02 03:04:05;computer=pc9;user=anna;processor=ProcessorTypeNumber8664;os=Linux 6.1.0",
       "INSTALLATION Northern_Test_Laboratory\n",
       "VeryLongProgramName1",
       "12.3-04   ",
       {line("DATE:", "02-JAN-2014", "TIME:", "03:04:05"),
        line("PROGRAM:", "TAVEX VERYLONGPROGRA", "VERSION:", "12.3-04 13-MAY-2014"),
        line("COMPUTER:", "PROCESSORTYPENUM LIN", "INSTALLATION:", "NORTHERN_TEST_LA"),
        line("USER:", "ANNA", "ACCOUNT:", "")}},
  };
  for (const Case& c : cases) {
    env_.set("KORVAL_TEST_FACTS", c.facts);
    reset_settings();
    settings(c.settings);
    std::vector<std::string> lines(4, "#");
    IDLINS(c.program, c.version, "13-MAY-2014", 4, lines, 72);
    EXPECT_EQ(lines, c.want) << c.program;
  }

  // With the second case's facts: a wider line keeps the columns and is blank beyond 72; lines
  // beyond four are only blanked, lines beyond the count are left alone.
  std::vector<std::string> wide(6, "#");
  IDLINS("VeryLongProgramName1", "12.3-04", "13-MAY-2014", 5, wide, 80);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(wide[i], cases[1].want[i] + std::string(8, ' '));
  EXPECT_EQ(wide[4], std::string(80, ' '));
  EXPECT_EQ(wide[5], "#");
}

// IDLINS writes its four lines in full or not at all. A width of 60 or a count of 3 blanks just
// the lines asked for, so with 3 the fourth keeps its "#", and a count of 0 touches none.
TEST_F(IdentTest, IdentificationLinesTooNarrowOrTooFewAreBlank) {
  struct Case {
    int count, width;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {4, 60, std::vector<std::string>(4, std::string(60, ' '))},
      {3, 72, {std::string(72, ' '), std::string(72, ' '), std::string(72, ' '), "#"}},
      {0, 72, {"#", "#", "#", "#"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines(4, "#");
    IDLINS("KORVAL", "7.5-01", "13-MAY-2014", c.count, lines, c.width);
    EXPECT_EQ(lines, c.want) << c.count << " lines of " << c.width;
  }
}

// Rows that name another style's golden file prove a fallback: an unknown word prints the LONG
// page in batch mode and the SHORT page otherwise, and trailing blanks in the style do not count.
TEST_F(IdentTest, BannerStylesMatchTheirGoldenPages) {
  struct Case {
    const char* style;
    bool batch;
    const char* golden;  // nullptr: nothing is printed
    bool writes;         // the golden file belongs to this case (refresh writes it)
    std::size_t width;
    bool eject;
    bool block_letters;
  };
  const Case cases[] = {
      {"NONE", false, nullptr, false, 0, false, false},
      {"SHORT", false, "banner_SHORT.txt", true, 79, false, true},
      {"SHORT/SMALL", false, "banner_SHORT_SMALL.txt", true, 79, false, false},
      {"NARROW", false, "banner_NARROW.txt", true, 79, true, true},
      {"NARROW/SMALL", false, "banner_NARROW_SMALL.txt", true, 79, true, false},
      {"LONG", false, "banner_LONG.txt", true, 131, true, true},
      {"WIDE", false, "banner_WIDE.txt", true, 131, true, true},
      {"FANCY", true, "banner_LONG.txt", false, 131, true, true},         // unknown word in batch: LONG
      {"FANCY", false, "banner_SHORT.txt", false, 79, false, true},       // else SHORT
      {"SHORT     ", false, "banner_SHORT.txt", false, 79, false, true},  // a blank-padded field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.style) + (c.batch ? " in batch mode" : ""));
    start_over();
    if (c.batch) batch_mode();
    std::string page = banner(c.style);
    if (c.golden == nullptr) {
      EXPECT_EQ(page, "");
      continue;
    }
    expect_golden(c.golden, page, c.writes);
    expect_page_shape(page, c.width, c.eject);
    EXPECT_EQ(has_block_letters(page), c.block_letters);
    EXPECT_TRUE(has_line(page, kTitle));
    // The spaced-out heading is printed only in the styles without block letters, so exactly one
    // of the two forms appears.
    EXPECT_EQ(page.find("T  A  V  E  X") != std::string::npos, !c.block_letters);
    if (c.width == 79) {
      EXPECT_TRUE(has_line(page, "K O R V A L"));
    }
  }
}

TEST_F(IdentTest, BannerWithLongTitleNotesAddressesAndUpperCase) {
  const std::string t1 = "Title part one, " + std::string(64, 'a');       // characters 1-80
  const std::string t2 = "Title part two, " + std::string(64, 'b');       // 81-160
  const std::string t3 = "Title part three in place of the notice line";  // 161-204
  // The first two parts are 50 characters each, the length of one printed notes line, so the cuts
  // at 50 and 100 below fall between the parts.
  const std::string notes = "Notes line one " + std::string(35, 'n') + "Notes line two " +
                            std::string(35, 'm') + "Notes line three";
  struct Case {
    const char* style;
    std::string title;
    std::string settings;
    const char* golden;
    std::size_t width;
    bool upper;
    // The first title part is missing from the NARROW row, because its 80 characters cannot stand
    // on one line of a page 79 wide.
    std::vector<std::string> lines;  // stripped lines the page must hold
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"LONG",
       t1 + t2 + t3,
       "LOCAL-ADDRESSES Support:+47-555-0100 Mail:help@example.org\n , Third_line\n",
       "banner_LONG_extras.txt",
       131,
       false,
       {t1, t2, t3, "Special notes for this program version :", notes.substr(0, 50), notes.substr(50, 50),
        notes.substr(100), "Support:+47-555-0100", "Mail:help@example.org", "Third_line",
        "Installation     : , PC17"},
       {"Licensed program material; use only as licensed to the installation above."}},
      {"NARROW",
       t1 + "  " + t2.substr(0, 20),
       "LETTER-CASE UPPER\nINSTALLATION Test_Site\n",
       "banner_NARROW_upper.txt",
       79,
       true,
       {fixtext::upper(t2.substr(0, 20)),
        "SPECIAL NOTES FOR THIS PROGRAM VERSION :", fixtext::upper(notes.substr(0, 50)),
        "LICENSED PROGRAM MATERIAL; USE ONLY AS LICENSED TO THE INSTALLATION ABOVE."},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    start_over();
    settings(c.settings);
    std::string page = banner(c.style, c.title, notes);
    expect_golden(c.golden, page);
    expect_page_shape(page, c.width, true, c.upper);
    for (const std::string& line : c.lines) EXPECT_TRUE(has_line(page, line)) << line;
    for (const std::string& line : c.absent) EXPECT_FALSE(has_line(page, line)) << line;
    if (c.upper) {
      // Catches any label, name or title left in lower case, in lines the table does not list as
      // well.
      EXPECT_EQ(page, fixtext::upper(page));
    }
  }
}

TEST_F(IdentTest, BannerProgramNameInBlockLetters) {
  // The name is upper-cased first and characters without a glyph are skipped.
  EXPECT_EQ(banner("LONG", kTitle, "", "kor?val"), banner("LONG"));
  // Ten letters (118 columns) fill the frame's inside; a longer name stops there.
  const std::string ten = banner("WIDE", kTitle, "", std::string(10, 'W'));
  expect_page_shape(ten, 131, true);
  EXPECT_EQ(banner("WIDE", kTitle, "", std::string(11, 'W')), ten);
  // Nine letters must differ from ten; otherwise ten and eleven could be equal because the cut
  // came earlier.
  EXPECT_NE(banner("WIDE", kTitle, "", std::string(9, 'W')), ten);
}

TEST_F(IdentTest, BannerFrameStaysWholeAndKeepsEveryTitleCharacter) {
  // Builds words of 1 to 9 equal letters, "a bb ccc ...", and cuts the text at exactly n
  // characters, so wrapping meets many word lengths.
  auto words = [](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i)
      s += (s.empty() ? "" : " ") + std::string(1 + i % 9, 'a' + i % 26);
    return s.substr(0, n);
  };
  const std::string solid = std::string(80, 'x') + std::string(80, 'y') + std::string(95, 'z');
  struct Case {
    const char* style;
    std::string program;
    std::string title;
    std::size_t width;
  };
  const Case cases[] = {
      {"NARROW", "KORVAL", solid.substr(0, 80), 79},  // no blank to wrap at
      {"NARROW", "KORVAL", words(80), 79},
      {"SHORT/SMALL", "KORVAL", words(160), 79},
      {"NARROW", "KORVAL", solid, 79},
      {"NARROW", "ABCDEFGHIJKLMNOPQRST", words(255), 79},
      {"LONG", "KORVAL", solid, 131},
      {"WIDE", std::string(20, 'W'), words(255), 131},
  };
  // With the blanks gone, a title broken across lines can be found as one run of characters,
  // wherever the breaks fell.
  auto squeezed = [](std::string_view text) {
    std::string out;
    for (char c : text)
      if (c != ' ') out += c;
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.style) + " " + c.program + " title of " + std::to_string(c.title.size()));
    start_over();
    std::string page = banner(c.style, c.title, "", c.program);
    expect_page_shape(page, c.width, c.style != std::string("SHORT/SMALL"));
    std::vector<std::string> lines = split_lines(page);
    // Returns the index of the next line made only of stars, or lines.size() when there is none.
    // If no top bar exists, the second search starts past the end and gives lines.size() too, so
    // the ASSERT_LT stops before lines[top] is read.
    auto bar = [&](std::size_t from) {
      for (std::size_t i = from; i < lines.size(); ++i)
        if (std::string_view t = fixtext::strip(lines[i]); t.size() > 4 && t.find_first_not_of('*') == t.npos)
          return i;
      return lines.size();
    };
    const std::size_t top = bar(0);
    const std::size_t bottom = bar(top + 1);
    ASSERT_LT(bottom, lines.size()) << page;
    ASSERT_EQ(lines[top], lines[bottom]);
    const std::size_t left = lines[top].find('*');
    const std::size_t right = lines[top].size();  // one past the frame's last column
    std::string framed;
    for (std::size_t i = top + 1; i < bottom; ++i) {
      // Lines are cut to their trimmed length, so an equal size means that the right side stands
      // in the same column as the bar's end.
      ASSERT_EQ(lines[i].size(), right) << lines[i];
      EXPECT_EQ(lines[i].substr(left, 3), "** ") << lines[i];
      EXPECT_EQ(lines[i].substr(right - 3), " **") << lines[i];
      framed += squeezed(lines[i].substr(left + 2, right - left - 4));
    }
    // The first 160 title characters belong inside the frame and the rest below it: of a
    // 255-character title, 95 are looked for under the bottom bar.
    EXPECT_NE(framed.find(squeezed(c.title.substr(0, 160))), std::string::npos) << page;
    std::string below;
    for (std::size_t i = bottom + 1; i < lines.size(); ++i) below += squeezed(lines[i]);
    if (c.title.size() > 160) {
      EXPECT_NE(below.find(squeezed(c.title.substr(160))), std::string::npos) << page;
    }
  }
}

TEST_F(IdentTest, MessageLogNewFileKeepsTheOldOne) {
  ScopedCwd cwd(tmp_.path());
  spill("KORVAL.MLG", "old log\n");
  OPNMLG("KORVAL              ", 30);
  ASSERT_TRUE(unit_is_open(30));
  EXPECT_EQ(unit_write_line(30, "new log"), 0);
  EXPECT_EQ(unit_close(30), 0);
  EXPECT_EQ(slurp("KORVAL.MLG.bak"), "old log\n");
  EXPECT_EQ(slurp("KORVAL.MLG"), "new log\n");
  EXPECT_EQ(message_log_name(), "KORVAL.MLG");
}

TEST_F(IdentTest, MessageLogByOutname) {
  ScopedCwd cwd(tmp_.path());
  // NOOPEN is a word for no log at all: no unit, no file and an empty log name.
  named("OUTNAME", "NOOPEN");
  OPNMLG("KORVAL", 30);
  EXPECT_FALSE(unit_is_open(30));
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
  EXPECT_EQ(message_log_name(), "");

  const std::string log = tmp_.file("RUN.LOG");
  named("OUTNAME", log);
  OPNMLG("KORVAL", 30);
  ASSERT_TRUE(unit_is_open(30));
  EXPECT_EQ(message_log_name(), log);
  EXPECT_EQ(unit_write_line(30, "first"), 0);
  EXPECT_EQ(unit_flush(30), 0);
  OPNMLG("KORVAL", 31);  // open already: nothing is done
  EXPECT_FALSE(unit_is_open(31));
  // A second open would have moved the log aside, so the missing backup shows that none took
  // place.
  EXPECT_FALSE(fs::exists(log + ".bak"));
  EXPECT_EQ(unit_close(30), 0);
  EXPECT_EQ(slurp(log), "first\n");
}

TEST_F(IdentTest, MessageLogOpenFailureStops) {
  const std::string log = tmp_.file("missing/RUN.LOG");
  struct Case {
    bool batch;
    // The log shows a line end as the characters \r\n, hence the doubled backslashes. Batch mode
    // leaves out the second box with the reason.
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {false, {"box Error \"Error opening " + log + "\\r\\n\"", "box Error \"    29:FILE NOT FOUND\\r\\n\""}},
      {true, {"box Error \"Error opening " + log + "\\r\\n\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.batch ? "batch mode" : "interactive");
    start_over();
    // Boxes logged by the row before would otherwise be counted in this one.
    fs::remove(tmp_.file("windows.log"));
    log_windows();
    if (c.batch) batch_mode();
    named("OUTNAME", log);
    // The call ends the process, so it runs in a child; its boxes reach this process only through
    // the log file, and no unit is opened here.
    EXPECT_EXIT(OPNMLG("KORVAL", 30), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(boxes(), c.boxes);
  }
}

TEST_F(IdentTest, InputFile) {
  OPNINP("KORVAL", 8);  // no INPNAME: nothing happens
  EXPECT_FALSE(unit_is_open(8));

  const std::string input = tmp_.file("RUN.INP");
  spill(input, "ASSEMBLY\n");
  named("INPNAME", input);
  OPNINP("KORVAL", 8);
  UnitInfo info;
  ASSERT_TRUE(unit_inquire(8, info));
  EXPECT_TRUE(info.read_only);
  std::string line;
  EXPECT_EQ(unit_read_line(8, line, 4096), 0);
  EXPECT_EQ(line, "ASSEMBLY");
  EXPECT_EQ(unit_close(8), 0);

  log_windows();
  // An INPNAME that names no file ends the program, unlike a missing INPNAME, which does nothing.
  named("INPNAME", tmp_.file("NONE.INP"));
  EXPECT_EXIT(OPNINP("KORVAL", 8), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(boxes(),
            (std::vector<std::string>{"box Error \"Error opening " + tmp_.file("NONE.INP") + "\\r\\n\"",
                                      "box Error \"    29:FILE NOT FOUND\\r\\n\""}));
}

TEST_F(IdentTest, UtilityVersionRecord) {
  std::vector<std::string> f;
  // Each field enters at its full width, filled with "#", so the comparison with pad also proves
  // that short and empty values blank the rest.
  for (std::size_t w : kVersionFieldWidths) f.emplace_back(w, '#');
  VRSUTL(f[0], f[1], f[2], f[3], f[4], f[5]);
  const std::vector<std::string> want = {"PELDOR", "Utility module", "8.2-02", "", "", "13-MAY-2014"};
  for (std::size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i], fixtext::pad(want[i], kVersionFieldWidths[i]));
}
