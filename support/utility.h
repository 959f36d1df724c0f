// Small utilities that every module calls: the program stop, the wind-up
// flag that marks an emergency save, the walkback report, the timing of
// routines, date and time texts, the texts of I/O status numbers, letter-case
// routines, numbers written into fixed columns of a text, a stable sort with a
// companion array, a few constants and copies of 32-bit patterns.
//
// Texts that receive a result are fields (see support/fixtext.h): the routines
// write into them without changing their size. Columns are counted from 1.
//
// Timing is off unless TIMCTL switches it on; nothing in the program does, so
// TIMBGN and TIMEND return at once. Timing reports go as lines to the timing
// unit, as " TIMING" + the index in 5 columns + two blanks + the routine name
// in 6 columns + two blanks + the message.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korval {

// Closes every file unit, flushes the standard streams and ends the program with status.
[[noreturn]] void PGSTOP(int status);

// Sets the wind-up flag (an emergency save is running).
void WUPSET();

// Clears the wind-up flag.
void WUPCLR();

// The wind-up flag.
bool WUPGET();

// Writes the six walkback lines to the output unit that IOUNIT gives.
void WALK();

// Starts the timing of routine name under index (1 to 200).
void TIMBGN(int index, std::string_view name);

// Ends the timing of routine name under index and adds the times to its sums.
void TIMEND(int index, std::string_view name);

// Switches timing on (unit > 0) or off (unit <= 0) with a limit on the number
// of reports and the threshold word; marks every index not running and clears
// the report count. Nothing in the program calls it.
void TIMCTL(int unit, int report_limit, int threshold);

// One clock of a timing entry, in seconds; the minimum starts at the infinite real.
struct TimingClock {
  float start = 0.0f, sum = 0.0f, min = 0x1p127f, max = 0.0f;
};

// One index of the timing tables: name, call count, and the processor, system
// and elapsed clocks. A negative processor start value means not running.
struct TimingEntry {
  std::string name;
  int count = 0;
  TimingClock clocks[3];
};

// The timing entry of index (1 to 200; an empty entry otherwise), for inspection.
TimingEntry TIMGET(int index);

// Returns the wind-up flag and the timing tables to their start state.
void reset_utility();

// Today's date as dd-MMM-yyyy; the field is blanked first and needs 11 characters.
void DATTXT(std::string& field);

// The current time as hh:mm:ss, cut to the field.
void TIMTXT(std::string& field);

// Converts date between yymmdd and dd-MMM-yy, or between yyyymmdd and
// dd-MMM-yyyy, by the length of its first word (6, 9, 8, 11). Other lengths,
// an unknown month or a result field too short for the result leave result unchanged.
void DATCNV(std::string_view date, std::string& result);

// The text of the I/O status number, cut to the field.
void IOSTXT(int status, std::string& field);

// Turns a-z into A-Z in place.
void UPCASE(std::string& text);

// The upper-case form of c (a-z only).
char UPCHAR(char c);

// Initial capitals: unless text holds a lower-case letter, every letter after a non-blank becomes lower case.
void CAPWRD(std::string& text);

// True when the first words of a and b (up to 150 characters each) are equal without regard to case.
bool CMPWRD(std::string_view a, std::string_view b);

// Length of text without trailing blanks and NULs.
int LENTRM(std::string_view text);

// Position (from 1) of the first character that is neither blank nor NUL; -1 when none.
int NBLPOS(std::string_view text);

// Writes value right-justified into columns first..last of text (width at most
// 99); stars in those columns when it does not fit, the width is above 99 or
// the columns reach outside text (then only the columns inside text are written).
void INTFLD(std::string& text, int first, int last, int value);

// Writes value into columns first..last of text: form 'F' as Fw.d, any other
// letter as 1PEw.d, 1PDw.d or 1PGw.d (letter E, D or G); a starred exponent or
// G form is written again as 1PEw.(w-7) when w > 6; stars when nothing fits,
// the decimals are negative or the columns reach outside text (as INTFLD).
void REAFLD(std::string& text, int first, int last, char form, int decimals, double value);

// Sorts the first count keys in place, ascending or descending, keeping equal
// keys in their order; with move_companion the companion array is permuted
// alike. A count beyond the arrays is cut to them.
void SRTINS(std::span<int> keys, std::span<int> companion, int count, bool ascending, bool move_companion);

// 2 to the power 127, the infinite real.
float BIGREA();

// The real whose bit pattern lies one above that of the least normal real, the zero real.
float SMLREA();

// -2147483647, the lowest key word.
int LOWINT();

// Copies one 32-bit word unchanged.
void WRDCPY(std::int32_t source, std::int32_t& destination);

// Copies the bit pattern of a real into an integer word.
void REABIT(float source, std::int32_t& destination);

// Copies the bit pattern held in an integer word into a real.
void INTBIT(std::int32_t source, float& destination);

// Empty hook that the command-input interrupt check calls at growing intervals.
void INTPOL();

}  // namespace korval
