// The picture module VIMO: what the program calls to set up the display
// devices, keep the picture settings, draw the model and run the graphics
// commands, and the two records it shares with the program (the model display
// state and the graphics error note).
//
// This build has no picture module and no graphics library behind it: the
// routines below are a recording stand-in. Every call the program makes is
// recorded as one line (see picture_calls()); the settings, the device slots,
// the button panel table and the shared records keep what is put into them;
// nothing is drawn. The device lists hold one display device, "DUMMY" (device
// number 1), and no hardcopy device: of the fixed device tables only the dummy
// device's driver is part of this build. The graphics commands (DISPLAY,
// LABEL, ROTATE, ZOOM, PLOT, SET GRAPHICS, SET PLOT) read no words: each
// answers that it is not available in this build.
//
// A recorded line is the routine's name followed by its arguments, each after
// one blank: integers in decimal, reals in their shortest form (%g), logicals
// as T or F, texts in double quotes without their trailing blanks, arrays and
// lists element by element. Arguments that only receive a result (counts,
// statuses, returned names) are left out; those that are also read are
// recorded as they came in, and DEVLST records the number it is given (0 when
// none).
// Calls the module makes to itself are not recorded. The record keeps the
// latest 50000 lines: when it is full the older half is dropped. The observer
// (set_picture_call_observer) is handed each line after it is recorded and may
// call the module itself.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korval {

// The model display record shared by the program and the drawing.
struct ModelDisplayState {
  std::array<int, 7> options{};            // display option words; words 1 and 2 are cleared by CLRDSM
  int draw_type = 0;                       // superelement to draw: type
  int draw_index = 0;                      // and index
  int load_word = 0;                       // not 0: the drawing adds a "Loads" sub-picture
  bool flag = false;                       // used by the drawing
  bool drawing_set_up = false;             // the drawing draws nothing while false (DRWINI sets it)
  std::array<int, 3> further{};            // used by the drawing and LABEL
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
// code, 25 real settings and the number of views. Leaves the display device in slot 1, chosen but
// not yet opened, sets integer word 0 to 0 and real word 0 to 1, and defines the views.
void PICNIT(int device, const std::array<float, 3>& eye, const std::array<int, 25>& integer_settings,
            const std::array<int, 10>& line_types, int up_axis, const std::array<float, 25>& real_settings,
            int views);
// Stores the default eye direction.
void SETEYE(const std::array<float, 3>& eye);
// Defines count views (0 or less: none), each with one eye-direction triple of directions and the
// up-axis code, and sets the rescale request.
void SETCTB(std::span<const float> directions, int up_axis, int count);
// Device-list inquiry. numbers[0] is the input of the default and name functions; names and numbers
// grow to hold what is returned, and a name goes into an element of non-zero size as a field (cut or
// padded to it), else as 20 characters.
//   "DISPLAY-LIST", "HARDCOPY-LIST": at most capacity entries; count the number returned; status the
//       position of the list's default (1 when it is not in the list), -1 when capacity is too small.
//   "DISPLAY-DEFAULT", "HARDCOPY-DEFAULT": a number above 0 becomes the default; returns the default's
//       name and number with status 0, or "UNKNOWN" and status -2 when the default is not listed.
//   "DEVICE-NAME": the name of device numbers[0], status 1 a display, 2 a hardcopy device, or
//       "UNKNOWN" and status -3.
//   Any other function: status -99.
void DEVLST(std::string_view function, std::vector<std::string>& names, std::vector<int>& numbers,
            int capacity, int& count, int& status);
// Sets the hardcopy colour option (1 on, 0 off, 2 greyscale).
void SETPCO(int option);
// The paper sizes of the hardcopy default device, their count and the default's position; a
// system error naming "GPISIZ" when capacity is too small for the device's list.
void GPISIZ(std::vector<std::string>& names, int& count, int& default_position, int capacity);
// The orientations of the hardcopy default device, their count and the default's position; a
// system error naming "GPIORI" when capacity is too small for the device's list.
void GPIORI(std::vector<std::string>& names, int& count, int& default_position, int capacity);
// Sets the hardcopy orientation ("P" or "L") and paper size; a blank argument leaves that one unchanged.
void SETPAG(std::string_view orientation, std::string_view paper);
// Registers the redraw routine under "VIMO-REDRAW" and puts the button bar, LEARN and the three
// built-in command buttons into the button panel table.
void PWDBAR(void (*redraw)());
// Stores the program name and version (10 characters each) for the headings.
void SETPRG(std::string_view program, std::string_view version);
// Releases the open devices whose device code is number modulo 100; 0 releases all of them.
void ENDDEV(int number);
// The current device number; a system error naming "IGDEV" when no device is set up.
int IGDEV();
// Makes that device the current output device; message -1012 (severity 4) when no slot can take it.
void ACTDEV(int device);
// Takes the device of the first chosen slot as open and makes it current (no device is opened in
// this build); a system error naming "INIDEV" when no device is chosen.
void INIDEV();
// Real setting index (0-25) of the picture settings; a system error naming "GPIREA" outside.
float GPIREA(int index);
// Integer setting index (0-25) of the picture settings; a system error naming "GPIINT" outside.
int GPIINT(int index);
// Stores real setting index (0-25); a system error naming "SPIREA" outside.
void SPIREA(int index, float value);
// Stores integer setting index (0-25); a system error naming "SPIINT" outside.
void SPIINT(int index, int value);
// Adds a panel entry once the bar is complete: kind 1 a separator, 2 a separator and a label, 3 a
// label (8 characters); any other kind adds nothing.
void PANLAB(std::string_view text, int kind);
// Adds a button (name of 8 characters) that sends its command lines (80 characters each).
void PANBUT(std::string_view name, std::span<const std::string> lines);
// Adds a toggle pair of buttons once the bar is complete, each with its command lines; with on true
// the second button is the one shown, else the first.
void PANTGL(std::string_view on_name, std::span<const std::string> on_lines, std::string_view off_name,
            std::span<const std::string> off_lines, bool on);

// ---- Drawing ----

// With -1 resets the sub-area counter of the drawing loop (done false); otherwise done is true:
// there are no sub-areas to draw.
void NXTSUB(int mode, int value, bool& done);
// The model display mode (1-6) for the drawing; with no drawing in this build only recorded.
void SETDSM(int mode);
// Clears display option words 1 and 2 of the model display record.
void CLRDSM();
// Sets the superelement to draw and the third word, sets the drawing-set-up flag, and resets the
// drawing transformation to the identity.
void DRWINI(int type, int index, int third);
// Draws the model on the current devices from the model display record (nothing in this build).
void DRWMOD(bool draw, int mode, bool picture);
// The hidden-line presentation flag.
bool GHIDDN();
// Sets the hidden-line presentation flag.
void SHIDDN(bool flag);
// End-of-drawing hook; does nothing.
void PICEND();
// A text line in the device's text area (at the device's text position when x is -1); no device of
// this build has a text area, so nothing is written.
void WRILIN(float& x, float& y, int lines);
// The rescale request.
bool GSCLRQ();
// Sets or clears the rescale request.
void SCLREQ(bool flag);
// Centre and size (the diagonal, at least 1.0) of the bounding box of superelement type's model;
// with no model drawing in this build every extent is size 1.0 about the origin, status 0.
void DRWEXT(int type, int index, int third, float& size, std::array<float, 3>& centre, int& status);
// The sphere that view number (from 1) shows: the one SCLTRN last gave it, else size 1.0 about the
// origin.
void GSPHRE(int view, float& size, std::array<float, 3>& centre);
// The number of views of the current picture.
int GNVIEW();
// Scales view number so that a sphere of size about centre fills it.
void SCLTRN(float size, const std::array<float, 3>& centre, int view);

// ---- Picking ----

// Picking for /INTERFACE=PICK; there are no pick tables in this build, so it is only recorded.
void INIPCK(int mode);
// Would fill the SET pick table with the current superelement's sets; with no pick tables it only
// sets status 0.
void PCKSET(int& status);
// Switches picking of one kind of item in the graphics window on (value -1) or off (0) while a
// prompt is read: code 10 picks nodes, 170 sets. With no graphics window it is only recorded.
void PCKVAL(int code, int value);
// Sets (on true) or clears the pick filter: a table name and an item name of up to 8 characters
// each. With no graphics window it is only recorded.
void PCKFLT(bool on, std::string_view table, std::string_view item);
// Adds a name to a named pick table (DEFINE SET adds to "SET"). With no pick tables it is only
// recorded.
void PCKADD(std::string_view table, std::string_view name);
// Removes a name from a named pick table (DELETE SET removes from "SET"). With no pick tables it is
// only recorded.
void PCKDEL(std::string_view table, std::string_view name);

// ---- Progress display ----

// The progress display of a long loop, drawn only while the graphics window is shown and total
// exceeds threshold. Mode 1 starts it (counter 1, mode 2), mode 2 steps it (counter + 1), mode 3
// ends it; modes 11 to 13 the same in the second layout. With no graphics window in this build it
// only keeps the counter and mode; the start and the end are recorded (with the counter as it came
// in), the steps are not, so that a loop over a large model does not fill the record.
void PRGBAR(std::string_view text, int& counter, int total, int threshold, int& mode);

// ---- Graphics commands ----
// Each records its call and answers not_available(); none reads words, draws or changes its
// arguments.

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

// The module's version routine: "VIMO", "TAVEX Picture Module", "7.1-03", the build date.
void VRSVIM(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date);

// ---- Inspection, for tests ----

// One device slot: the device number (-1 free) and its state (0 free, 1 open, 2 chosen as current
// but not yet opened, 3 open and current).
struct DeviceSlot {
  int number = -1;
  int state = 0;
};

// The four device slots.
const std::array<DeviceSlot, 4>& device_slots();

// One entry of the button panel table. Kinds: 1 bar button or LEARN, 2 built-in command button, 3
// program-defined button, 4 separator, 5 and 6 the shown first or second half of a toggle pair, -5
// and -6 the hidden half, 7 label, 8 separator and label. Codes: 4074-4092 the bar's view actions,
// 4085 toggle, 4086 LEARN, 4093 command button, 0 none.
struct ButtonPanelEntry {
  std::string name;  // 8 characters
  int kind = 0;
  int code = 0;
  std::vector<std::string> lines;  // the command lines, 80 characters each
  int partner = 0;                 // toggles: the other half's entry number (from 1)
};

// The button panel table in order of definition.
const std::vector<ButtonPanelEntry>& button_panels();

// The calls recorded since the last reset, one line each: the routine's name, then its arguments.
std::span<const std::string> picture_calls();

// Called with each line as it is recorded (nullptr: none); lets a test act in the middle of a call
// sequence.
void set_picture_call_observer(void (*observer)(std::string_view line));

// Returns the module to its load state: no calls, settings 0, every slot free, the panel table
// empty, the records cleared, no observer.
void reset_picture();

}  // namespace korval
