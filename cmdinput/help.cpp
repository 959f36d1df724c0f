// Start-up of the command-input library, its version routine, the HELP
// dialogue and the library's own help topics.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "cmdinput/state.h"
#include "picture/cmdline.h"
#include "shell/registry.h"
#include "shell/shellstate.h"
#include "shell/workstore.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/settings.h"
#include "support/utility.h"

namespace korval {

namespace {

// Name under which a help topic's routine is registered.
std::string topic_call_name(std::string_view topic) {
  return fixtext::pad("HELP MENU " + std::string(fixtext::trim(topic)), 80);
}

// Issues one line of severity 0, the pieces joined by one blank (the message module breaks it).
void line(std::initializer_list<std::string_view> pieces) {
  bool first = true;
  for (std::string_view piece : pieces) {
    if (first) {
      MSGPUT(piece);
      first = false;
    } else {
      MSGADD(1, piece);
    }
  }
  MSGUSE(0);
}

// One line of severity 0 built from a '$' template and the texts of its fields.
void template_line(std::string_view pattern, std::initializer_list<std::string_view> fields) {
  MSGPUT(pattern);
  for (std::string_view field : fields) MSGTXT(field);
  MSGUSE(0);
}

// The installation value of a settings key: its values joined by one blank, blank when not set.
std::string installation_value(std::string_view key) {
  std::vector<std::string> values(20, std::string(70, ' '));
  int count = CFGGET("GET", key, values);
  std::string text;
  for (int k = 0; k < count; ++k) {
    std::string_view value = fixtext::strip(values[static_cast<std::size_t>(k)]);
    if (value.empty() || value == ",") continue;
    if (!text.empty()) text += ' ';
    text += value;
  }
  return text;
}

// The six fields of a version record, blank-padded to their widths.
struct VersionFields {
  std::array<std::string, 6> f;
  VersionFields() {
    for (std::size_t k = 0; k < f.size(); ++k) f[k] = std::string(kVersionFieldWidths[k], ' ');
  }
  std::string_view operator[](std::size_t k) const { return fixtext::strip(f[k]); }
};

// True when a routine is registered under name.
bool registered(std::string_view name) {
  NamedRoutine routine;
  int status = 0;
  GetRoutine(name, routine, status);
  return status == kShellOk;
}

// The version record of the routine registered under name; false when there is none.
bool version_record(std::string_view name, VersionFields& v) {
  if (!registered(name)) return false;
  CALNM6(name, v.f[0], v.f[1], v.f[2], v.f[3], v.f[4], v.f[5]);
  int status = 0;
  CALSTA(1, status);
  return status == kShellOk;
}

// Help topic SUPPORT: how to reach the support desk and what to tell it.
void help_support(std::string& /*topic*/) {
  line({" "});
  line({"For TAVEX support, contact your local TAVEX", "representative or"});
  line({"note the following:"});
  line({" "});
  line({"HBX Software support telephone number:", installation_value("SUPPORT-PHONE")});
  line({"HBX Software telefax number:", installation_value("SUPPORT-FAX")});
  line({"HBX Software support internet address:", installation_value("SUPPORT-MAIL")});
  line({" "});

  VersionFields program;
  if (!version_record("VERSION_0", program)) return;
  line({"Please enclose the following information at a", "support request:"});
  line({" "});
  line({"Program          :", program[0], program[2]});
  line({"Impl. update     :", program[3].empty() ? std::string_view("None") : program[3]});
  line({"Program date     :", program[5]});
  std::string date(11, ' '), time(8, ' ');
  DATTXT(date);
  TIMTXT(time);
  line({"Access time      :", date, time});
  std::string installation(50, ' '), processor(50, ' '), os(50, ' ');
  int machine_id = 0;
  bool letter_case = false;
  SYSIDN(installation, processor, os, machine_id, letter_case);
  line({"Installation     :", installation});
  line({"Operating system :", os});
  line({"Computer         :", processor});
  MSGPUT("CPU id           :");
  MSGADI(1, machine_id);
  MSGUSE(0);
  line({" "});

  bool listed = false;
  for (int n = 1;; ++n) {
    VersionFields module;
    if (!version_record("VERSION_" + std::to_string(n), module)) break;
    if (!listed) line({"Library      Version      Date               Implementation update"});
    listed = true;
    std::string_view update = module[3];
    if (update == "None" || update == "none" || update == "NONE") update = "";
    template_line("$$$$$$$$$$   $$$$$$$$$    $$$$$$$$$$$$$$$$$  $$$$$$$$$$$$$$$$$$$$$$$",
                  {module[0], module[2], module[5], update});
  }
  if (listed) line({" "});
}

// Help topic GENERAL-SYNTAX: matching of alternatives and text input.
void help_general_syntax(std::string& /*topic*/) {
  const CommandInputState& s = cmd_state();
  line({" "});
  line({"--------------------", "Selection between alternatives", "--------------------"});
  line({" "});
  line({"Matching is case insensitive and the alternative", "can be abbreviated up to each hyphen (-) as long",
        "as the abbreviation is unique."});
  line({" "});
  line({"COMMAND-INPUT-FILE may eg. be abbreviated", "as C-I-F or COMM or co-i"});
  line({" "});
  line({"------------------------------", "Text input", "------------------------------"});
  line({" "});
  line({"Text must be given in single quotes ('') if it", "contains blanks or special keys (", s.abort_key,
        s.command_abort_key, s.many_defaults_key, ").", "To insert a quote in a text, type it twice."});
  if (cmd_settings().letter_case == 1) {
    line({"In most or all cases, text input will be", "converted to upper case."});
  }
  line({" "});
  line({"----------------------", "See also HELP SPECIAL-KEYS", "----------------------"});
  line({" "});
}

// Help topic SPECIAL-KEYS: the keys of the command language and what they do.
void help_special_keys(std::string& /*topic*/) {
  const CommandInputState& s = cmd_state();
  constexpr std::string_view kPattern = "  $$     $$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$";
  line({" "});
  line({"KEY(S)   Function"});
  line({"------   ------------------------------------------"});
  template_line(kPattern, {"?", "Give short help text"});
  template_line(kPattern, {"!", "Prefix operating system command"});
  template_line(kPattern, {s.many_defaults_key, "Accept as many defaults as possible"});
  template_line(kPattern, {",", "Accept one default"});
  template_line(kPattern, {s.command_abort_key, "Abort the command"});
  template_line(kPattern, {s.abort_key, "Abort input on command line"});
  line({" "});
}

// Help topic STATUS-LIST: starts the family's status program.
void help_status_list(std::string& /*topic*/) {
  // The status word goes in holding whether the graphics window is the input source.
  int status = cmd_settings().graphics_not_source ? 0 : 1;
  StartStatusProgram(status);
}

}  // namespace

// Puts the library into its start state and installs the four help topics.
void TRMINI(int retry_limit, int largest_integer, int terminal_unit, int output_unit) {
  CommandInputState& s = cmd_state();
  CommandInputSettings& g = cmd_settings();
  s = CommandInputState{};
  s.abort_key = "$";
  s.command_abort_key = "..";
  s.many_defaults_key = ";";
  ABOCLR(0);
  TXTCAS("UPPER");
  s.retry_limit = retry_limit;
  s.largest_integer = static_cast<double>(largest_integer);
  s.terminal_unit = terminal_unit;
  PWDUNT(terminal_unit);
  s.output_unit = output_unit;
  CIFEND();
  LOGOFF();
  s.default_offered = true;
  s.integer_accepted = s.real_accepted = s.text_accepted = false;
  s.line_state = kLineNew;
  s.log_length = 0;
  s.word_start = 0;
  s.accepted_end = -1;
  s.trmnat_called = true;
  s.command_active = true;
  s.word_since_retry = false;
  s.terminal_ended = false;
  s.comment_count = 0;
  s.comment_limit = kCommentLimit;
  g.graphics_not_source = true;
  s.default_text = std::string(256, ' ');
  g.help_count = 0;
  g.help_default = 1;
  int status = 0;
  HLPINS("SUPPORT", help_support, status);
  HLPINS("GENERAL-SYNTAX", help_general_syntax, status);
  HLPINS("SPECIAL-KEYS", help_special_keys, status);
  HLPINS("STATUS-LIST", help_status_list, status);
}

// Installs a help topic; status 0 done, 1 the name exists, 2 the table is full, -1 not registered.
void HLPINS(std::string_view topic, TextRoutine routine, int& status) {
  CommandInputSettings& g = cmd_settings();
  std::string name = fixtext::upper(fixtext::pad(topic, kHelpTopicWidth));
  status = 0;
  for (int k = 0; k < g.help_count; ++k) {
    if (g.help_topics[static_cast<std::size_t>(k)] == name) status = 1;
  }
  if (status == 0 && g.help_count >= kMaxHelpTopics) status = 2;
  if (status == 0) {
    int registered_status = 0;
    RegisterRoutine(routine, topic_call_name(name), registered_status);
    if (registered_status != kShellOk) status = -1;
  }
  if (status == 0) {
    g.help_topics[static_cast<std::size_t>(g.help_count++)] = name;
    return;
  }
  if (status == 1) {
    MSGPUT(fixtext::trim(name));
    MSGADD(1, "command already exists in HELP menu");
  } else if (status == 2) {
    MSGPUT("Too many commands in HELP menu. Max");
    MSGADI(1, kMaxHelpTopics);
    MSGADD(1, "allowed");
  } else {
    MSGPUT("Cannot install command callback routine");
  }
  MSGPUT("Cannot install");
  MSGADD(1, fixtext::trim(name));
  MSGADD(1, "in HELP menu");
  MSGUSE(1);
}

// The HELP dialogue: a menu of the topics, then the chosen topic's routine.
void HLPMNU() {
  CommandInputSettings& g = cmd_settings();
  VersionFields program;
  const bool with_status_list = version_record("VERSION_0", program);
  std::vector<std::string> menu;
  std::vector<int> topic_of;  // table index (from 1) of each menu entry
  for (int k = 0; k < g.help_count; ++k) {
    const std::string& topic = g.help_topics[static_cast<std::size_t>(k)];
    if (!with_status_list && fixtext::trim(topic) == "STATUS-LIST") continue;
    menu.push_back(topic);
    topic_of.push_back(k + 1);
  }
  if (menu.empty()) return;
  int default_entry = 1;
  for (std::size_t k = 0; k < topic_of.size(); ++k) {
    if (topic_of[k] == g.help_default) default_entry = static_cast<int>(k) + 1;
  }
  int choice = default_entry;
  NXTALT(choice, default_entry, "Help", menu);
  if (TRMNAT()) return;
  if (choice < 1 || choice > static_cast<int>(menu.size())) return;
  g.help_default = topic_of[static_cast<std::size_t>(choice - 1)];
  std::string topic = menu[static_cast<std::size_t>(choice - 1)];
  CALNM1(topic_call_name(topic), topic);
  int status = 0;
  CALSTA(1, status);
  if (status != kShellOk) {
    MSGPUT("Cannot execute callback routine for HELP command:");
    MSGADD(1, fixtext::trim(menu[static_cast<std::size_t>(choice - 1)]));
    MSGUSE(1);
  }
}

// The library's version routine.
void VRSINP(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date) {
  FillVersionRecord(program, description, version, field4, field5, date, "BELTUR", "HBXS Command Input Library",
                    "7.1-03", "May 13 2014");
}

}  // namespace korval
