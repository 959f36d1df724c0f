// The picture module VIMO: what the program calls to set up the display
// devices, keep the picture settings, draw the model and run the graphics
// commands, and the two records it shares with the program (the model display
// state and the graphics error note).
//
// This build has no picture module and no graphics library behind it: the
// routines below are a recording stand-in. Every call is recorded as one line
// (the routine's name and its arguments, see picture_calls()), the settings
// and the shared records keep what is put into them, and there is one display
// device, "DUMMY" (device number 1), and no hardcopy device. The graphics
// commands (DISPLAY, LABEL, ROTATE, ZOOM, PLOT, SET GRAPHICS, SET PLOT) draw
// nothing and read no words: each answers that it is not available in this
// build.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korval {

// The model display record shared by the program and the drawing.
struct ModelDisplayState {
  std::array<int, 7> options{};          // display option words; words 1 and 2 are cleared by CLRDSM
  int draw_type = 0;                     // superelement to draw: type
  int draw_index = 0;                    // and index
  int load_word = 0;                     // not 0: the drawing adds a "Loads" sub-picture
  bool flag = false;                     // used by the drawing
  bool drawing_set_up = false;           // the drawing draws nothing while false (DRWINI sets it)
  std::array<int, 3> further{};          // used by the drawing and LABEL
  std::array<float, 12> transformation{};  // 3 x 4 by columns: rotation, then translation
};

// The model display record.
ModelDisplayState& model_display_state();

// Six words of the last graphics error the program's error exit kept for the drawing: message
// number, routine number, argument number, severity, call number, value (all 0: none).
using GraphicsErrorNote = std::array<int, 6>;

// The graphics error note.
GraphicsErrorNote& graphics_error_note();

// ---- Start-up, devices and settings ----

// Initialises the module: display device, eye direction, 25 integer settings, 10 line types, up-axis
// code, 25 real settings and the number of views.
void PICNIT(int device, const std::array<float, 3>& eye, const std::array<int, 25>& integer_settings,
            const std::array<int, 10>& line_types, int up_axis, const std::array<float, 25>& real_settings,
            int views);
// Stores the default eye direction.
void SETEYE(const std::array<float, 3>& eye);
// Sets the eye direction of each of count views (one triple each, three reals per triple).
void SETCTB(std::span<const float> directions, int three, int count);
// Device-list inquiry: "DISPLAY-LIST", "HARDCOPY-LIST", "DISPLAY-DEFAULT", "HARDCOPY-DEFAULT",
// "DEVICE-NAME" (see the module's lists); numbers is input (a default to set, a device to name)
// and output; status as each function gives it, -99 for an unknown function.
void DEVLST(std::string_view function, std::vector<std::string>& names, std::vector<int>& numbers, int capacity,
            int& count, int& status);
// Sets the hardcopy colour option (1 on, 0 off, 2 greyscale).
void SETPCO(int option);
// The paper sizes of the hardcopy default device, their count and the default's position.
void GPISIZ(std::vector<std::string>& names, int& count, int& default_position, int capacity);
// The orientations of the hardcopy default device, their count and the default's position.
void GPIORI(std::vector<std::string>& names, int& count, int& default_position, int capacity);
// Sets the hardcopy orientation and paper size; a blank argument leaves that one unchanged.
void SETPAG(std::string_view orientation, std::string_view paper);
// Registers the redraw routine under "VIMO-REDRAW" and defines the graphics window's button bar.
void PWDBAR(void (*redraw)());
// Stores the program name and version (10 characters each) for the headings.
void SETPRG(std::string_view program, std::string_view version);
// Releases the open devices whose device code is number modulo 100; 0 releases all of them.
void ENDDEV(int number);
// The current device number; a system error naming "IGDEV" when no device is set up.
int IGDEV();
// Makes that device the current output device.
void ACTDEV(int device);
// Opens (or selects) the current device for drawing.
void INIDEV();
// Real setting index (1-25) of the picture settings.
float GPIREA(int index);
// Integer setting index (1-25) of the picture settings.
int GPIINT(int index);
// Stores real setting index (1-25).
void SPIREA(int index, float value);
// Stores integer setting index (1-25).
void SPIINT(int index, int value);
// Adds a panel entry: kind 1 a separator, kind 2 or 3 a label (8 characters).
void PANLAB(std::string_view text, int kind);
// Adds a button (name of 8 characters) that sends its command lines (80 characters each).
void PANBUT(std::string_view name, std::span<const std::string> lines);
// Adds a toggle pair of buttons, each with its command lines; on is the initial state.
void PANTGL(std::string_view on_name, std::span<const std::string> on_lines, std::string_view off_name,
            std::span<const std::string> off_lines, bool on);

// ---- Drawing ----

// With -1 resets the sub-area counter of the drawing loop; done tells that every sub-area is drawn.
void NXTSUB(int mode, int value, bool& done);
// Sets the model display mode (1-6).
void SETDSM(int mode);
// Clears display option words 1 and 2 of the model display record.
void CLRDSM();
// Sets the superelement to draw and the third word, sets the drawing-set-up flag, and resets the
// drawing transformation to the identity.
void DRWINI(int type, int index, int third);
// Draws the model on the current devices from the model display record.
void DRWMOD(bool draw, int mode, bool picture);
// The hidden-line presentation flag.
bool GHIDDN();
// End-of-drawing hook; does nothing.
void PICEND();
// Writes a text line in the device's text area (at the device's text position when x is -1).
void WRILIN(float& x, float& y, int lines);
// The rescale request.
bool GSCLRQ();
// Sets or clears the rescale request.
void SCLREQ(bool flag);

// ---- Picking ----

// Sets up picking for /INTERFACE=PICK.
void INIPCK(int mode);
// Fills the SET pick table with the current superelement's sets; status 0 on success.
void PCKSET(int& status);

// ---- Graphics commands ----

// The DISPLAY command; sets picture_exists when it has drawn.
void DISPCM(bool& picture_exists);
// The LABEL command.
void ANNSYM(int input_mode);
// The ROTATE command; spoilt tells that the picture shown is no longer valid.
void ROTACM(int input_mode, bool& spoilt);
// The ZOOM command.
void ZOOMCM(int input_mode, bool& zoom_valid);
// The PLOT command.
void PLOTCM(bool& picture_exists);
// The SET GRAPHICS dialogue; true when the picture changed.
bool KRVSEG();
// The SET PLOT dialogue.
void KRVSPL();

// The module's version routine.
void VRSVIM(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date);

// ---- Tests ----

// The calls recorded since the last reset, one line each: the routine's name, then its arguments.
std::span<const std::string> picture_calls();

// Returns the module to its load state (no calls, settings 0, the records cleared).
void reset_picture();

}  // namespace korval
