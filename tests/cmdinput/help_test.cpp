// Start-up of command input, the help topics (their texts against golden
// files), installing topics, the HELP dialogue and the library's version record.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "cmdinput/state.h"
#include "shell/registry.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/settings.h"
#include "tests/cmdinput/feed.h"

namespace korval {
namespace {

namespace fs = std::filesystem;
using testkit::CommandFeed;
using testkit::has_line;

// GoldenTexts puts these facts in KORVAL_TEST_FACTS so that the help texts do not depend on the
// machine or the day; changing one can mean refreshing the golden files.
constexpr const char* kFacts =
    "clock=2014-12-13 10:20:30;computer=PC17;user=TESTER;processor=586;os=Linux 6.1.0;"
    "adapter=00:11:22:33:44:55";

// Compares text with the golden file name; with KORVAL_REFRESH_GOLDEN=1 writes it first.
void expect_golden(const std::string& name, const std::string& text) {
  const std::string path = std::string(KORVAL_GOLDEN_DIR) + "/" + name;
  const char* refresh = std::getenv("KORVAL_REFRESH_GOLDEN");
  // Only the exact value "1" refreshes; "0" or "yes" just compares. The file is written before it
  // is read back, so a refreshing run compares the text with itself and proves nothing about it.
  if (refresh != nullptr && std::string_view(refresh) == "1") {
    fs::create_directories(KORVAL_GOLDEN_DIR);
    testkit::spill(path, text);
  }
  std::string want = testkit::slurp(path);
  // An empty golden file counts as missing. The assertion leaves only this helper, so the loop in
  // GoldenTexts still goes on to its next case.
  ASSERT_FALSE(want.empty()) << "no golden file " << path << " (KORVAL_REFRESH_GOLDEN=1 writes it)";
  EXPECT_EQ(text, want) << "help text differs from " << path;
}

// The message lines added since the first skip lines, joined with line feeds.
std::string lines_since(const std::vector<std::string>& lines, std::size_t skip) {
  std::string text;
  // The last line gets a line feed too, so expected texts must end in one. With skip at or past
  // the end the result is empty.
  for (std::size_t k = skip; k < lines.size(); ++k) text += lines[k] + "\n";
  return text;
}


void test_program_version(std::string& program, std::string& description, std::string& version, std::string& field4,
                          std::string& field5, std::string& date) {
  // The date has two blanks before a one-digit day, the form the compiler's __DATE__ gives.
  FillVersionRecord(program, description, version, field4, field5, date, "KORTEST", "Test program", "1.0-01",
                    "Dec  3 2013");
}
void none_update_version(std::string& program, std::string& description, std::string& version, std::string& field4,
                         std::string& field5, std::string& date) {
  FillVersionRecord(program, description, version, field4, field5, date, "NOUPDATE", "", "2.0-00", "Jan 10 2012");
  // Set after FillVersionRecord, which is handed field4 as well, so nothing it writes there can
  // replace this text.
  fixtext::put(field4, "NONE");
}
void patched_version(std::string& program, std::string& description, std::string& version, std::string& field4,
                     std::string& field5, std::string& date) {
  FillVersionRecord(program, description, version, field4, field5, date, "PATCHED", "", "3.1-02", "Feb 28 2013");
  fixtext::put(field4, "Patch 7 for site X");
}

// Registers the version routines of a small program: VERSION_0 and four modules.
void register_versions() {
  // Registered ahead of the modules; StatusListStartsTheStatusProgram expects the name and version
  // of this record, KORTEST and 1.0-01, on the command line.
  REGVRS(test_program_version);
  REGVRS(VRSINP);
  REGVRS(VRSMSG);
  REGVRS(none_update_version);
  REGVRS(patched_version);
}

void topic_noop(std::string& /*topic*/) {}

// Runs the HELP dialogue with the feed's terminal lines and returns the message lines it added.
std::string run_help(CommandFeed& feed) {
  // The message log keeps growing during a feed's life, so its length is taken first; messages
  // from installing topics or from an earlier dialogue stay out of the result.
  std::size_t before = feed.messages().size();
  HLPMNU();
  EXPECT_FALSE(TRMNAT());
  return lines_since(feed.messages(), before);
}

TEST(HelpStartUp, StartStateAndTopics) {
  CommandFeed feed({});
  // A used library: TRMINI puts everything back.
  CommandInputState& s = cmd_state();
  // Each value set here differs from the one expected after TRMINI, for example log_length 7
  // against 0. Otherwise the checks could pass on what the feed's own TRMINI call left behind.
  s.command_active = false;
  s.trmnat_called = false;
  s.word_since_retry = true;
  s.terminal_ended = true;
  s.integer_accepted = true;
  s.default_offered = false;
  s.log_length = 7;
  s.accepted_end = 3;
  s.comment_count = 2;
  s.line_state = kLineNormal;
  s.abort_key = "#";
  TXTCAS("INPUT");
  CIFSET(8, 3);
  int status = 0;
  // A fifth topic, so that the help_count of 4 checked below shows that TRMINI rebuilds the topic
  // list and does not add to it.
  HLPINS("EXTRA", topic_noop, status);
  ASSERT_EQ(status, 0);

  // All four arguments differ from those the feed passed, so the checks show that they are taken
  // over. The first unit, 15, must end up as both terminal_unit and input_unit.
  TRMINI(7, 5000, 15, 16);
  EXPECT_EQ(s.retry_limit, 7);
  EXPECT_EQ(s.largest_integer, 5000.0);
  EXPECT_EQ(s.terminal_unit, 15);
  EXPECT_EQ(s.input_unit, 15);
  EXPECT_EQ(s.output_unit, 16);
  EXPECT_EQ(s.commands_left, -1);
  EXPECT_EQ(s.log_unit, -1);
  EXPECT_FALSE(s.log_attached);
  EXPECT_FALSE(s.log_active);
  EXPECT_TRUE(s.command_active);
  EXPECT_TRUE(s.trmnat_called);
  EXPECT_FALSE(s.word_since_retry);
  EXPECT_FALSE(s.terminal_ended);
  EXPECT_FALSE(s.integer_accepted || s.real_accepted || s.text_accepted);
  EXPECT_TRUE(s.default_offered);
  EXPECT_EQ(s.line_state, kLineNew);
  EXPECT_EQ(s.log_length, 0);
  EXPECT_EQ(s.accepted_end, -1);
  EXPECT_EQ(s.comment_count, 0);
  EXPECT_EQ(s.comment_limit, 5);
  EXPECT_EQ(s.abort_key, "$");
  EXPECT_EQ(s.command_abort_key, "..");
  EXPECT_EQ(s.many_defaults_key, ";");
  EXPECT_TRUE(fixtext::is_blank(s.default_text));
  EXPECT_EQ(cmd_settings().letter_case, 1);
  EXPECT_TRUE(cmd_settings().graphics_not_source);

  const std::vector<std::string> topics = {"SUPPORT", "GENERAL-SYNTAX", "SPECIAL-KEYS", "STATUS-LIST"};
  ASSERT_EQ(cmd_settings().help_count, 4);
  for (std::size_t k = 0; k < topics.size(); ++k) {
    // Topic names are stored blank-padded to kHelpTopicWidth, so the expected name is padded
    // before comparing.
    EXPECT_EQ(cmd_settings().help_topics[k], fixtext::pad(topics[k], kHelpTopicWidth));
    NamedRoutine routine;
    // A topic's routine is registered under "HELP MENU " plus its name; status 0 means it was
    // found.
    GetRoutine("HELP MENU " + topics[k], routine, status);
    EXPECT_EQ(status, 0) << topics[k];
  }
}

// Topics: a fifth comes after STATUS-LIST (in upper case), a 21st is refused with 2, a name that
// exists with 1; each refusal gives its reason and "Cannot install ... in HELP menu".
TEST(HelpTopics, InstallStatuses) {
  CommandFeed feed({});
  // Starts at a value no check expects, so the 0 below must come from HLPINS.
  int status = -9;
  HLPINS("my-topic", topic_noop, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cmd_settings().help_topics[4], fixtext::pad("MY-TOPIC", kHelpTopicWidth));

  // Lower case on purpose: the name still clashes with SUPPORT, and the messages show it in upper
  // case.
  HLPINS("support", topic_noop, status);
  EXPECT_EQ(status, 1);
  std::vector<std::string> messages = feed.messages();
  EXPECT_TRUE(has_line(messages, "    * SUPPORT command already exists in HELP menu"));
  EXPECT_TRUE(has_line(messages, "      Cannot install SUPPORT in HELP menu"));

  // Four starting topics and MY-TOPIC make five; these fifteen bring the list to exactly 20, so
  // the next one is the first to be refused.
  for (int k = 6; k <= 20; ++k) {
    HLPINS("TOPIC-" + std::to_string(k), topic_noop, status);
    EXPECT_EQ(status, 0) << k;
  }
  HLPINS("ONE-TOO-MANY", topic_noop, status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(cmd_settings().help_count, 20);
  messages = feed.messages();
  EXPECT_TRUE(has_line(messages, "    * Too many commands in HELP menu. Max 20 allowed"));
  EXPECT_TRUE(has_line(messages, "      Cannot install ONE-TOO-MANY in HELP menu"));
  NamedRoutine routine;
  // A refused topic must leave no routine behind either; status 1 here means none is registered.
  GetRoutine("HELP MENU ONE-TOO-MANY", routine, status);
  EXPECT_EQ(status, 1);
}

// The texts of the topics, chosen through the HELP dialogue, against their golden files.
TEST(HelpTopics, GoldenTexts) {
  testkit::ScopedEnv env;
  env.set("KORVAL_TEST_FACTS", kFacts);
  struct Case {
    const char* golden;
    const char* answer;
    bool versions;
    bool settings;
    bool input_case;
  };
  // "supp" and "G-S" also check that a topic can be chosen by a shortened name, in lower case or
  // with each part cut short.
  const Case cases[] = {
      {"support.txt", "SUPPORT", true, true, false},
      {"support_without_program.txt", "supp", false, false, false},
      {"general_syntax.txt", "GENERAL-SYNTAX", true, false, false},
      {"general_syntax_input_case.txt", "G-S", true, false, true},
      {"special_keys.txt", "SPECIAL-KEYS", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    // A new feed for each case resets the library. The second case needs this: it must see neither
    // the version records nor the settings of the first.
    CommandFeed feed({c.answer});
    if (c.versions) register_versions();
    if (c.settings) {
      std::string path = feed.command_file("tavex.set", {"INSTALLATION Test site", "SUPPORT-PHONE +00 12 34 56 78",
                                                         "SUPPORT-FAX +00 12 34 56 79",
                                                         "SUPPORT-MAIL support@example.invalid"});
      // One for each line of the file. A failure here ends the whole test, not just this case.
      ASSERT_EQ(load_settings_file(path), 4);
    }
    // Must follow the feed's construction, because TRMINI sets the letter case back to 1.
    if (c.input_case) TXTCAS("INPUT");
    expect_golden(c.golden, run_help(feed));
  }
}

// The special keys shown are the current ones.
TEST(HelpTopics, SpecialKeysShowTheCurrentKeys) {
  CommandFeed feed({"SPECIAL-KEYS"});
  // Set after the feed is built, since TRMINI puts the abort key back to "$".
  cmd_state().abort_key = "&";
  std::string text = run_help(feed);
  EXPECT_NE(text.find("        &      Abort input on command line\n"), std::string::npos) << text;
}

// The last choice is the next default; without "VERSION_0" the menu has no STATUS-LIST.
TEST(HelpDialogue, DefaultAndMenu) {
  {
    // One answer for each dialogue; the empty second line accepts the default, which the first
    // choice has changed from SUPPORT to SPECIAL-KEYS.
    CommandFeed feed({"SPECIAL-KEYS", ""});
    register_versions();
    run_help(feed);
    std::string second = run_help(feed);
    EXPECT_NE(second.find("KEY(S)   Function"), std::string::npos) << second;
    std::vector<std::string> output = feed.output();
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(fixtext::trim(output[0]), "Help? /SUPPORT/");
    EXPECT_EQ(fixtext::trim(output[1]), "Help? /SPECIAL-KEYS/");
  }
  {
    // One dialogue uses all three lines: "?" lists the menu, STATUS-LIST is refused and asked
    // again, and SPECIAL-KEYS ends it.
    CommandFeed feed({"?", "STATUS-LIST", "SPECIAL-KEYS"});
    std::string text = run_help(feed);
    EXPECT_NE(text.find("       SPECIAL-KEYS\n"), std::string::npos) << text;
    // The leading blanks and the line feed make this match a menu line only, not a mention of the
    // name in an error message.
    EXPECT_EQ(text.find("       STATUS-LIST\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ILLEGAL ALTERNATIVE"), std::string::npos) << text;
    EXPECT_NE(text.find("KEY(S)   Function"), std::string::npos) << text;
  }
}

// A topic whose routine cannot be called is reported and the dialogue ends normally; with no
// topics nothing is asked.
TEST(HelpDialogue, FailedTopicAndNoTopics) {
  {
    CommandFeed feed({"BROKEN"});
    int status = 0;
    HLPINS("BROKEN", topic_noop, status);
    ASSERT_EQ(status, 0);
    PlainRoutine plain = [] {};
    // Replaces the routine HLPINS registered with one that takes no topic argument, so the menu
    // finds the name but cannot call it.
    RegisterRoutine(plain, "HELP MENU BROKEN", status);
    std::string text = run_help(feed);
    EXPECT_EQ(text, "    * Cannot execute callback routine for HELP command: BROKEN\n");
  }
  {
    CommandFeed feed({"SUPPORT"});
    // Cleared after construction, which installs the four standard topics. The waiting answer
    // SUPPORT must stay unused, and the empty output shows that no prompt was written.
    cmd_settings().help_count = 0;
    EXPECT_EQ(run_help(feed), "");
    EXPECT_TRUE(feed.output().empty());
  }
}

// STATUS-LIST starts the family's status program with the program's name and version.
TEST(HelpTopics, StatusListStartsTheStatusProgram) {
  testkit::TempDir tmp("status");
  fs::create_directories(tmp.path() / "ini");
  fs::create_directories(tmp.path() / "home" / "bin");
  testkit::spill(tmp.file("ini/meridola.ini"), "[General]\nMERIDOLA_HOME=" + tmp.file("home") + "\n");
  const std::string args = tmp.file("args.txt");
  const std::string script = tmp.file("home/bin/status");
  // The script writes to a ".part" file and then renames it, so args.txt appears only when
  // complete and the waiting loop cannot read half a line.
  testkit::spill(script, "#!/bin/sh\necho \"$@\" > '" + args + ".part'\nmv '" + args + ".part' '" + args + "'\n");
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  testkit::ScopedEnv env;
  env.set("KORVAL_INIDIR", tmp.file("ini"));

  CommandFeed feed({"STATUS-LIST"});
  register_versions();
  EXPECT_EQ(run_help(feed), "");
  // The started program may still be running when the dialogue returns, so this waits up to 200
  // times 50 ms, about 10 seconds, for its file.
  for (int k = 0; k < 200 && !fs::exists(args); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(testkit::slurp(args), "/program=KORTEST /version=1.0-01\n");
}

TEST(HelpVersion, VersionRecord) {
  std::vector<std::string> f;
  // Fields start full of 'x' at their fixed widths, so a field VRSINP leaves untouched fails the
  // comparison, even where a blank is expected.
  for (std::size_t width : kVersionFieldWidths) f.emplace_back(width, 'x');
  VRSINP(f[0], f[1], f[2], f[3], f[4], f[5]);
  const std::vector<std::string> want = {"BELTUR", "HBXS Command Input Library", "7.1-03", "", "", "13-MAY-2014"};
  for (std::size_t k = 0; k < f.size(); ++k) {
    EXPECT_EQ(f[k].size(), kVersionFieldWidths[k]);
    EXPECT_EQ(fixtext::trim(f[k]), want[k]) << k;
  }
}

}  // namespace
}  // namespace korval
