#include "assembly/params.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "assembly/dialogue.h"
#include "assembly/taskcmd.h"
#include "picture/model/model.h"
#include "picture/picture.h"
#include "shell/registry.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

// Numbers of the three tables: texts 1-92, integers 101-159, reals 201-221 (not every number in
// these ranges is a parameter).
constexpr int kLastText = 92;
constexpr int kFirstInteger = 101;
constexpr int kLastInteger = 159;
constexpr int kFirstReal = 201;
constexpr int kLastReal = 221;

struct TextDefault {
  int number;
  std::size_t width;
  std::string_view text;
};

// Every text parameter with its width and default. 25 and 26 (version and date) are filled from
// the registry by set_program_defaults().
constexpr std::array kTextTable = {
    TextDefault{1, 6, "KORVAL"},      TextDefault{3, 260, "TAVEX:"}, TextDefault{4, 260, ""},
    TextDefault{5, 260, "KORVAL"},    TextDefault{6, 260, "PRINT"},  TextDefault{7, 260, "T"},
    TextDefault{8, 260, "KORVAL"},    TextDefault{9, 260, "KORVAL"}, TextDefault{10, 260, "KORVAL"},
    TextDefault{12, 11, "FORMATTED"}, TextDefault{13, 10, ".LIS"},   TextDefault{14, 10, ".FEM"},
    TextDefault{15, 10, ".MOD"},      TextDefault{17, 10, ".JNL"},   TextDefault{19, 10, ".MSG"},
    TextDefault{20, 10, ".INI"},      TextDefault{25, 7, ""},        TextDefault{26, 11, ""},
    TextDefault{28, 1, "F"},          TextDefault{31, 24, ""},       TextDefault{32, 24, ""},
    TextDefault{33, 24, ""},          TextDefault{34, 24, ""},       TextDefault{35, 260, ""},
    TextDefault{36, 260, "KORVAL"},   TextDefault{37, 10, ".PLO"},   TextDefault{91, 8, "TAVEX"},
    TextDefault{92, 6, "QZ5820"},
};

struct IntegerDefault {
  int number;
  int value;
};

// Every integer parameter with its default. 110 is the picture module's display default, set by
// set_program_defaults(). 142 and 143 hold 1 (SCREEN, NAME) or 0 (FILE, LINEPRINTER): SET stores
// 0 for the second choice and PRINT tests for 1. 155 has no start-up value: set_program_defaults()
// leaves it alone, so that a plot file PLOT opened stays known across SET MODEL-FILE.
constexpr std::array kIntegerTable = {
    IntegerDefault{101, 5},        IntegerDefault{102, 6},     IntegerDefault{103, 4},
    IntegerDefault{104, 8},        IntegerDefault{105, 9},     IntegerDefault{106, 10},
    IntegerDefault{107, 11},       IntegerDefault{108, 12},    IntegerDefault{109, -1},
    IntegerDefault{110, 0},        IntegerDefault{111, 13},    IntegerDefault{113, 5},
    IntegerDefault{114, 4},        IntegerDefault{115, 2},     IntegerDefault{117, 10},
    IntegerDefault{118, 10000000}, IntegerDefault{120, 14},    IntegerDefault{125, 4},
    IntegerDefault{126, 4},        IntegerDefault{127, 4},     IntegerDefault{128, 4},
    IntegerDefault{129, 4},        IntegerDefault{130, 8},     IntegerDefault{131, 1},
    IntegerDefault{132, 1},        IntegerDefault{133, 16384}, IntegerDefault{134, 70401},
    IntegerDefault{137, 24},       IntegerDefault{138, 79},    IntegerDefault{139, 60},
    IntegerDefault{140, 131},      IntegerDefault{142, 1},     IntegerDefault{143, 1},
    IntegerDefault{144, 1},        IntegerDefault{145, 16},    IntegerDefault{146, 0},
    IntegerDefault{147, 0},        IntegerDefault{148, 0},     IntegerDefault{150, 1},
    IntegerDefault{151, 1},        IntegerDefault{152, 0},     IntegerDefault{153, -33},
    IntegerDefault{155, 0},        IntegerDefault{156, 15},    IntegerDefault{157, 0},
    IntegerDefault{158, 1},        IntegerDefault{159, 1},
};

constexpr int kDisplayDevice = 110;
constexpr int kPlotFileOpen = 155;
constexpr int kFirstSettableInteger = 137;  // PUTI takes these and later ones, and 108, 110, 111

struct RealDefault {
  int number;
  float value;
};

// Every real parameter with its default.
constexpr std::array kRealTable = {
    RealDefault{201, 0.1F}, RealDefault{202, 0.001F}, RealDefault{203, 0.001F}, RealDefault{204, 0.001F},
    RealDefault{209, 1.0F}, RealDefault{210, 1.0F},   RealDefault{211, 1.5F},   RealDefault{212, 2.0F},
    RealDefault{213, 7.5F}, RealDefault{214, 10.0F},  RealDefault{215, 20.0F},  RealDefault{216, 4.0F},
    RealDefault{217, 4.0F}, RealDefault{218, 4.0F},   RealDefault{219, 10.0F},  RealDefault{220, 5.0F},
    RealDefault{221, 2.0F},
};

// Width of each text number, 0 for a number that is no text parameter.
constexpr auto kWidths = [] {
  std::array<std::size_t, kLastText + 1> w{};
  for (const TextDefault& t : kTextTable) w[static_cast<std::size_t>(t.number)] = t.width;
  return w;
}();

// Whether each number of the integer range is an integer parameter.
constexpr auto kIsInteger = [] {
  std::array<bool, kLastInteger - kFirstInteger + 1> is{};
  for (const IntegerDefault& i : kIntegerTable) is[static_cast<std::size_t>(i.number - kFirstInteger)] = true;
  return is;
}();

// Whether each number of the real range is a real parameter.
constexpr auto kIsReal = [] {
  std::array<bool, kLastReal - kFirstReal + 1> is{};
  for (const RealDefault& r : kRealTable) is[static_cast<std::size_t>(r.number - kFirstReal)] = true;
  return is;
}();

// The store: one slot per number of each range (slots of numbers that are no parameter stay
// unused) and the source of the display device default.
struct ParamsState {
  std::array<std::string, kLastText + 1> texts;
  std::array<int, kLastInteger - kFirstInteger + 1> integers{};
  std::array<float, kLastReal - kFirstReal + 1> reals{};
  DisplayDefaultSource display_default = nullptr;
};

// Every parameter at its table default (110 device 0, 25 and 26 blank, 155 0), no source.
ParamsState load_state() {
  ParamsState s;
  for (const TextDefault& t : kTextTable)
    s.texts[static_cast<std::size_t>(t.number)] = fixtext::pad(t.text, t.width);
  for (const IntegerDefault& i : kIntegerTable)
    s.integers[static_cast<std::size_t>(i.number - kFirstInteger)] = i.value;
  for (const RealDefault& r : kRealTable) s.reals[static_cast<std::size_t>(r.number - kFirstReal)] = r.value;
  return s;
}

ParamsState& state() {
  static ParamsState s = load_state();
  return s;
}

// Reports a number the routine does not take and stops: message -1 with the table's name.
[[noreturn]] void refuse(std::string_view table, int number, std::string_view routine) {
  KRVMSG(-1);
  MSGTXT(table);
  MSGINT(number);
  SYSERR(routine);
}

bool is_text(int number) {
  return number >= 1 && number <= kLastText && kWidths[static_cast<std::size_t>(number)] > 0;
}

bool is_integer(int number) {
  return number >= kFirstInteger && number <= kLastInteger &&
         kIsInteger[static_cast<std::size_t>(number - kFirstInteger)];
}

bool is_real(int number) {
  return number >= kFirstReal && number <= kLastReal &&
         kIsReal[static_cast<std::size_t>(number - kFirstReal)];
}

int& integer_slot(int number) {
  return state().integers[static_cast<std::size_t>(number - kFirstInteger)];
}

float& real_slot(int number) {
  return state().reals[static_cast<std::size_t>(number - kFirstReal)];
}

// Stores a text cut or padded to its parameter's width.
void store_text(int number, std::string_view text) {
  state().texts[static_cast<std::size_t>(number)] =
      fixtext::pad(text, kWidths[static_cast<std::size_t>(number)]);
}

}  // namespace

// Copies a text parameter into the caller's field of length characters.
void GETC(int number, std::string& text, int length) {
  if (!is_text(number)) refuse("LSTR", number, "GETC");
  text = fixtext::pad(state().texts[static_cast<std::size_t>(number)],
                      static_cast<std::size_t>(std::max(length, 0)));
}

// Fetches an integer parameter into value and returns it.
int GETI(int number, int& value) {
  if (!is_integer(number)) refuse("LINT", number, "GETI");
  value = integer_slot(number);
  return value;
}

// Fetches a real parameter into value.
void GETR(int number, float& value) {
  if (!is_real(number)) refuse("LREA", number, "GETR");
  value = real_slot(number);
}

// Returns the coordinate tolerance.
float GETTOL() {
  return real_slot(201);
}

// Text parameter number, trimmed.
std::string text_parameter(int number, int width) {
  std::string text(static_cast<std::size_t>(width), ' ');
  GETC(number, text, width);
  return std::string(fixtext::trim(text));
}

// Integer parameter number.
int integer_parameter(int number) {
  int value = 0;
  return GETI(number, value);
}

// Real parameter number.
float real_parameter(int number) {
  float value = 0.0F;
  GETR(number, value);
  return value;
}

// Stores a text parameter; the family prefix (3) and the notice-file extension (19) are fixed.
void PUTC(int number, std::string_view text) {
  if (!is_text(number) || number == 3 || number == 19) refuse("LSTR", number, "PUTC");
  store_text(number, text);
}

// Stores an integer parameter; the units, sizes and limits below 137 are fixed except 108, 110, 111.
void PUTI(int number, int value) {
  bool settable = number == 108 || number == 110 || number == 111 || number >= kFirstSettableInteger;
  if (!is_integer(number) || !settable) refuse("LINT", number, "PUTI");
  integer_slot(number) = value;
}

// Stores a real parameter.
void PUTR(int number, float value) {
  if (!is_real(number)) refuse("LREA", number, "PUTR");
  real_slot(number) = value;
}

// Sets every parameter but 155 to its default, with the display device from the source and the
// version and date of the program's own version record, and clears the two display-option words of
// the model display record; the sub-modelling settings get their defaults too.
void set_program_defaults() {
  ParamsState& s = state();
  int plot_file_open = integer_slot(kPlotFileOpen);
  DisplayDefaultSource source = s.display_default;
  s = load_state();
  s.display_default = source;
  integer_slot(kPlotFileOpen) = plot_file_open;
  integer_slot(kDisplayDevice) = source != nullptr ? source() : 0;
  store_text(25, GetVersionField("VERSION", "VERSION_0").value_or(""));
  store_text(26, GetVersionField("DATE", "VERSION_0").value_or(""));
  CLRDSM();
  set_submodelling_defaults();
}

// Sets where the display device default comes from.
void set_display_default_source(DisplayDefaultSource source) {
  state().display_default = source;
}

// Returns the store to its load state.
void reset_params() {
  state() = load_state();
}

}  // namespace korval
