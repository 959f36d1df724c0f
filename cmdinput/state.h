// The command-input library's state and its inner routines.
//
// One record, CommandInputState, holds everything the library knows about the
// words being read: the input line and where reading stands in it, the word
// buffer, the command-log line with its pending comments, the special keys and
// the switches that the readers and the abort test share. A second record
// holds the letter-case option, the graphics-input switch, the help topics and
// the abort-test counter. Both belong to the library (cmdinput/*.cpp) and are
// reached only through the routines of this header and of cmdinput.h; the
// rest of the program includes cmdinput.h alone.
//
// Positions and lengths count characters from 1 as the command language does:
// input_position 0 means no character of input_line has been taken yet and
// 513 that the line is used up (its end, read as a comma, was taken);
// log_length characters of log_line are in use, at most 511, so that a log
// record (a blank and the line) fits the 512 characters that input reads of a
// line. No other length passes 512.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace korval {

inline constexpr int kInputLineWidth = 512;
inline constexpr int kCommentWidth = 80;
inline constexpr int kCommentLimit = 5;
inline constexpr int kMaxHelpTopics = 20;
inline constexpr int kHelpTopicWidth = 60;

// Line state: what GETPAR does before the next word.
inline constexpr int kLineNormal = 0;     // go on where the last word ended
inline constexpr int kLineSkipToSemi = 1; // skip to the next ";" first
inline constexpr int kLineNew = 2;        // read a new line first

// A record of the command log held until the command it belongs to is carried out: the command's
// words (a blank and the accepted part of the log line) or a comment line.
struct HeldRecord {
  std::string text;
  bool words = false;
};

// A command-input file waiting for the one being read to end: its unit and command count.
struct QueuedSource {
  int unit = 0;
  int count = 0;
};

struct CommandInputState {
  bool log_active = false;
  bool log_attached = false;
  bool integer_accepted = false;
  bool real_accepted = false;
  bool text_accepted = false;
  bool default_offered = true;
  bool default_taken = false;
  bool trmnat_called = true;
  bool command_active = true;
  bool word_since_retry = false;
  bool terminal_ended = false;
  bool data_line = false;  // the last line read is data (a picked name): no system command, comment or abort
  int output_unit = 6;
  int terminal_unit = 5;
  int log_unit = -1;
  int input_unit = 5;
  int retry_limit = 10;
  double largest_integer = 10000000.0;
  int commands_left = -1;
  int line_state = kLineNew;
  int integer_value = 0;
  double real_value = 0.0;
  int text_length = 0;
  int input_position = 0;
  int word_start = 0;
  int accepted_end = -1;
  int log_length = 0;
  int word_length = 0;
  int comment_count = 0;
  int comment_limit = kCommentLimit;
  std::string message_text = std::string(72, ' ');
  std::string default_text = std::string(256, ' ');
  std::string abort_key = "$";
  std::string command_abort_key = "..";
  std::string many_defaults_key = ";";
  char separator = ' ';
  std::string input_line = std::string(kInputLineWidth, ' ');
  std::string log_line = std::string(kInputLineWidth, ' ');
  std::string word = std::string(kInputLineWidth, ' ');
  std::string text_answer = std::string(80, ' ');
  std::array<std::string, kCommentLimit> comments;
  std::vector<QueuedSource> queued;  // files that follow the one being read, first one first
  std::vector<HeldRecord> held;      // records of the command in hand not written yet
  bool command_abandoned = false;    // the command in hand ended on an input error or an abort: its
                                     // pending words never reach the command log
  bool command_logged = false;       // words of the command in hand went to the command log
  bool abandon_marked = false;       // the abort record that ends such a command in the log is written
};

// The library's second record.
struct CommandInputSettings {
  int letter_case = 1;             // 1 UPPER, 2 INPUT
  bool graphics_not_source = true; // the graphics window is not the input source
  int help_count = 0;
  std::array<std::string, kMaxHelpTopics> help_topics;  // 60 characters, upper case
  int help_default = 1;            // topic chosen last
  int abort_calls = 50;            // abort-test call counter; at the period from load, so the
                                   // first abort test polls at once
  int abort_period = 50;           // calls between interrupt polls, doubled up to 10000
  int forced_exit = -1;            // /FORCED-EXIT: -1 not read yet, 0 off, 1 on
  bool (*end_test)() = nullptr;    // the program's reason to end every command (set_command_end_test)
  bool input_file_replaces_terminal = false;  // the /INPUT file is read in the terminal's place
};

// The library's state record.
CommandInputState& cmd_state();

// The library's second record.
CommandInputSettings& cmd_settings();

// Reads the next word into word/word_length; help is true when it ended with "?".
void GETPAR(std::string_view prompt, bool& help);

// Delivers the next character of the input line; quotes counts quote characters seen, in_quote
// tells whether the character stands inside a quoted text.
void GETCAI(char& c, int& quotes, bool& in_quote);

// Builds the prompt line into line: prompt + "? /" + default + "/ ", or prompt + "? ".
void PRMBLD(std::string& line, int& length, std::string_view prompt, std::string_view default_text,
            bool default_offered);

// Writes a prompt to the output unit while the graphics window is not the input source.
void PRMOUT(int unit, std::string_view text);

// Reads one input line from unit (graphics window first); eof set at end of file, iostat the
// read's status.
void LINRED(int unit, std::string& line, bool& eof, int& iostat);

// Appends the pending quotes and the character to the log line, and the character to the word.
void PUTCAR(char c, int& quotes);

// Replaces the current word in the log line by text in its full, quoted form.
void FULLOG(std::string_view text);

// Appends the pending quotes to the log line only: the quotes that close a word.
void put_log_quotes(int& quotes);

// Takes the last character off the log line.
void GETCAO(char& c, bool in_quote);

// Writes one record to the command log and through to the file; a failed write is reported and
// detaches the log (false).
bool write_log_record(std::string_view record);

// Moves the accepted part of the log line and the buffered comments to the held records (when the
// log is attached and active), the accepted part shown at the terminal; with commit (FLULOG), the
// held records are written. Flushes in the middle of a command do not commit.
void flush_log(bool commit);

// Holds a record for the command log until the command in hand is carried out.
void hold_log_record(std::string_view record, bool words);

// Writes the held records: the words of an abandoned command are dropped, and when some of its
// words were written before, the abort record ".." follows them.
void commit_log();

// Shows the text of I/O status iostat as a line, after indent.
void show_iostat(int iostat, std::string_view indent);

// True when text must be quoted in the command log.
bool NEEDQT(std::string_view text);

// The abort test's interrupt-poll hook; does nothing in this program.
void poll_interrupt();

// Forgets the command-input files queued behind the one being read, closing their units.
void drop_queued_sources();

// A new command starts: nothing of it logged or abandoned yet, its lines kept afresh.
void start_command();

// The command in hand is abandoned (an input error or an abort ends it): its pending words are
// dropped from the command log, and when part of it was logged already an abort record ends it
// there, so that the log replays to the same model.
void abandon_command();

// An input error that leaves a command not carried out (a command-input file stopped by it, an
// illegal command, a command abandoned): unless a person at the terminal goes on, the command's
// input failed (shell/console.h). Called before input returns to the terminal.
void note_input_failure();

}  // namespace korval
