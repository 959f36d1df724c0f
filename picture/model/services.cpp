// The model display's state record, the program's services and the dialogue
// readers the commands share.

#include <cmath>
#include <cstddef>
#include <string>

#include "cmdinput/cmdinput.h"
#include "picture/model/drawstate.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace model {

// The one state record, created on first use. The accessors below all return parts of this object,
// so a change made through one is seen through the others.
DrawState& draw_state() {
  static DrawState state;
  return state;
}

const ProgramServices& program() {
  const ProgramServices& s = draw_state().services;
  // set_program_services must have run before a parameter, menu or message is asked for. Otherwise
  // this check ends in SYSERR.
  if (s.get_integer == nullptr || s.menu == nullptr || s.message == nullptr) SYSERR("KRVSRV");
  return s;
}

int parameter(int number) {
  return program().get_integer(number);
}

float real_parameter(int number) {
  return program().get_real(number);
}

std::string text_parameter(int number, int width) {
  return program().get_text(number, width);
}

// The twelve values are stored by columns: 0 to 2, 3 to 5 and 6 to 8 are the images of the axes,
// and 9 to 11 are the shift.
std::array<float, 3> transform_point(const TransformationMatrix& t, const std::array<float, 3>& p) {
  return {t[0] * p[0] + t[3] * p[1] + t[6] * p[2] + t[9], t[1] * p[0] + t[4] * p[1] + t[7] * p[2] + t[10],
          t[2] * p[0] + t[5] * p[1] + t[8] * p[2] + t[11]};
}

// Leaves out the shift in elements 9 to 11, since moving a body does not change a direction.
std::array<float, 3> transform_direction(const TransformationMatrix& t, const std::array<float, 3>& d) {
  return {t[0] * d[0] + t[3] * d[1] + t[6] * d[2], t[1] * d[0] + t[4] * d[1] + t[7] * d[2],
          t[2] * d[0] + t[5] * d[1] + t[8] * d[2]};
}

// The result applies b first and then a. The columns of b are turned as directions, while its
// shift goes through a as a point, so that the shift of a is added once.
TransformationMatrix product(const TransformationMatrix& a, const TransformationMatrix& b) {
  TransformationMatrix c{};
  for (int j = 0; j < 3; ++j) {
    const std::array<float, 3> col = transform_direction(a, {b[3 * j], b[3 * j + 1], b[3 * j + 2]});
    for (int i = 0; i < 3; ++i) c[static_cast<std::size_t>(3 * j + i)] = col[static_cast<std::size_t>(i)];
  }
  const std::array<float, 3> t = transform_point(a, {b[9], b[10], b[11]});
  c[9] = t[0], c[10] = t[1], c[11] = t[2];
  return c;
}

void dialogue_message(int number, int severity, std::initializer_list<int> values) {
  program().message(number);
  for (int v : values) MSGINT(v);
  MSGUSE(severity);
}

void literal_message(std::string_view text, int value, int severity) {
  MSGPUT(text);
  MSGADI(1, value);
  MSGUSE(severity);
}

DialogueMenuText menu_text(int number) {
  DialogueMenuText m;
  program().menu(number, m);
  return m;
}

int read_menu(int number, int default_index, bool integer) {
  const DialogueMenuText m = menu_text(number);
  // A negative default_index selects the default that comes with the menu text; zero or more
  // overrides it.
  const int d = default_index >= 0 ? default_index : m.default_index;
  if (integer) INTON();
  int choice = d;
  NXTALT(choice, d, m.title, m.alternatives);
  // Switched off before the test for an ended command, so that both ways out leave integer input
  // off. A result of -1 means that the command ended, and callers must test for it before using
  // the choice.
  if (integer) INTOFF();
  if (TRMNAT()) return -1;
  return choice;
}

bool read_int(int number, int& value) {
  const std::string prompt = program().prompt(number);
  DEFOFF();
  value = 0;
  NXTINT(value, 0, prompt);
  return !TRMNAT();
}

bool read_real(std::string_view prompt, float default_value, float& value) {
  // Set beforehand so that value starts out as the default.
  value = default_value;
  NXTREA(value, default_value, prompt);
  return !TRMNAT();
}

std::string prompt_filled(int number, std::string_view word) {
  const std::string text = program().prompt(number);
  MSGPUT(fixtext::strip(text));
  MSGTXT(word);
  std::string line(text.size() + word.size(), ' ');
  int length = 0;
  MSGGET(line, length);
  return line;
}

}  // namespace model

void set_program_services(const ProgramServices& services) {
  model::draw_state().services = services;
}

ModelDisplayState& model_display_state() {
  return model::draw_state().display;
}

DisplayModeState& display_mode_state() {
  return model::draw_state().mode;
}

void reset_model_display() {
  model::DrawState& s = model::draw_state();
  // The services are saved across the reset because assigning a fresh DrawState would wipe them,
  // and the next call of program() would then stop in SYSERR. References to the state stay valid,
  // since the same object is overwritten.
  const ProgramServices services = s.services;
  s = model::DrawState{};
  s.services = services;
}

}  // namespace korval
