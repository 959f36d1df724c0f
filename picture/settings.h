// The picture module's start, its settings and its messages.
//
// PICNIT starts the whole module once: the defaults of every part (views,
// colours, devices, picking, the sub-area counter), then the settings the
// program hands it, then the views of SETCTB. The settings are what the
// program saves with the model: 25 integers (colour numbers of the picture
// elements: positions in the named colour table of picture/primitives.h) and
// 25 reals (sizes), each array with a word 0 in front that is the module's own and never
// saved (integer word 0 the develop-mode flag, real word 0 an internal 1.0).
//
// PICMSG puts one of the module's numbered messages into the message buffer;
// the caller fills its '$' fields and issues it. A number outside the table
// stops the program naming "PICMSG".
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace korval {

// Starts the module: display device, eye direction, 25 integer settings, 10 line types, up-axis code,
// 25 real settings and the number of views (see the comment at the top).
void PICNIT(int device, const std::array<float, 3>& eye, const std::array<int, 25>& integer_settings,
            const std::array<int, 10>& line_types, int up_axis, const std::array<float, 25>& real_settings,
            int views);

// Stores the program name and version (10 characters each), the title of the screen window.
void SETPRG(std::string_view program, std::string_view version);

// The module's version record: "VIMO", "TAVEX Picture Module", "7.1-03", two blanks, "13-MAY-2014".
void VRSVIM(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date);

// Stores the default eye direction.
void SETEYE(const std::array<float, 3>& eye);

// The default eye direction.
std::array<float, 3> default_eye();

// Defines count views (0 or less: none) from one eye-direction triple and one up-axis code each
// (see picture/views.h), marks them for scaling to fit, clears develop mode and the zoom and sets
// the rescale request.
void SETCTB(std::span<const float> directions, std::span<const int> up_axes, int count);

// Sets the hardcopy colour option: 0 off, 1 on, 2 greyscale.
void SETPCO(int option);

// Sets or clears the rescale request (the next drawing rescales every view).
void SCLREQ(bool flag);

// The rescale request.
bool GSCLRQ();

// Real setting index (0-25); a system error naming "GPIREA" outside.
float GPIREA(int index);

// Integer setting index (0-25); a system error naming "GPIINT" outside.
int GPIINT(int index);

// Stores real setting index (0-25); a system error naming "SPIREA" outside.
void SPIREA(int index, float value);

// Stores integer setting index (0-25); a system error naming "SPIINT" outside.
void SPIINT(int index, int value);

// Line type n (1-10) of the picture elements; 1 outside.
int GPILTY(int n);

// What the module reads through command input, which lies above it: the program's start-up sets
// these to the command-input library's routines. Without them the module reads nothing: a read
// leaves its default and counts as an abort.
struct PictureInput {
  void (*read_real)(float& value, float default_value, std::string_view prompt) = nullptr;   // NXTREA
  void (*choose)(int& alternative, int default_alternative, std::string_view title,
                 std::span<const std::string> list) = nullptr;  // NXTALT
  void (*choose_marked)(int& alternative, int default_alternative, int mode, std::string_view title,
                        std::span<const std::string> list, std::span<const int> numbers,
                        std::span<const int> flags) = nullptr;  // NXTALT with old alternatives
  bool (*ended)() = nullptr;                                    // TRMNAT
  int (*retry)(int words) = nullptr;                            // NEWTRY
  void (*log_word)(std::string_view text) = nullptr;            // LOGTXT
};

// Sets the command-input routines the module reads through.
void set_picture_input(const PictureInput& input);

// The command-input routines the module reads through.
const PictureInput& picture_input();

// Puts the lines of message number (negative) into the message buffer; a number outside the table
// prints "ILLEGAL MESSAGE NUMBER" and "MSGNUM = " with it and stops naming "PICMSG".
void PICMSG(int number);

}  // namespace korval
