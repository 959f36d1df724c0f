// Program parameters: the numbered store of texts, integers and reals that
// holds every file name, unit number, page size, tolerance and many display
// settings of the program. Texts 1-37, 91 and 92 (fixed widths, blank-padded),
// integers 101-159 and reals 201-221, each with its default; the getters and
// setters accept their own sets of numbers and stop on any other with message
// -1 ("LSTR", "LINT" or "LREA" and the number) and a system error naming the
// routine.
#pragma once

#include <string>
#include <string_view>

namespace korval {

// Copies text parameter number into text, cut or blank-padded to length characters.
void GETC(int number, std::string& text, int length);
// Stores the integer parameter in value and returns it.
int GETI(int number, int& value);
// Stores the real parameter in value.
void GETR(int number, float& value);
// The coordinate tolerance (real parameter 201).
float GETTOL();
// Text parameter number (width characters), without its leading and trailing blanks.
std::string text_parameter(int number, int width);
// Integer parameter number.
int integer_parameter(int number);
// Real parameter number.
float real_parameter(int number);
// Stores text (cut or blank-padded to the parameter's width) in text parameter number.
void PUTC(int number, std::string_view text);
// Stores value in integer parameter number.
void PUTI(int number, int value);
// Stores value in real parameter number.
void PUTR(int number, float value);

// Sets every parameter to its default: the start-up's first step, and SET MODEL-FILE's before it
// opens another model file. Parameter 110 comes from the display-default source, 25 and 26 from the
// registry's "VERSION_0". The sub-modelling settings go back to their defaults with them.
void set_program_defaults();

// Where parameter 110's default comes from: the picture module's display default device.
using DisplayDefaultSource = int (*)();
// Sets the display-default source (nullptr: device 0).
void set_display_default_source(DisplayDefaultSource source);

// Returns the store to its load state (every parameter at its default); for tests.
void reset_params();

}  // namespace korval
