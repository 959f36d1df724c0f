// The program's graphics hooks: the model display record's construction, the
// button panels, the redraw callback and the graphics error exit with its
// repeated-error counters.

#include "assembly/graphics.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "assembly/dialogue.h"
#include "assembly/mainprog.h"
#include "assembly/menu.h"
#include "assembly/params.h"
#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvsupport.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/input.h"
#include "graphics/drivers/drvio.h"
#include "graphics/drivers/postscript/postscript.h"
#include "graphics/drivers/windows/dvwind.h"
#include "graphics/drivers/windows/dvwprn.h"
#include "modeldb/harpen.h"
#include "picture/model/model.h"
#include "picture/picture.h"
#include "shell/textwin.h"
#include "support/messages.h"
#include "support/utility.h"

namespace korval {

namespace {

constexpr int kCountedMessages = 200;
constexpr int kRedrawTextLines = 20;
// The text of the Error box shown when a graphics error stops the program.
constexpr std::string_view kGraphicsStopText = "KOLP error, see .MSG file";

// The graphics hooks' module state.
struct GraphicsHooksState {
  std::array<int, kCountedMessages> counts{};  // occurrences of message numbers 1-200
  int last_message = 0;
  float text_x = 0.0f, text_y = 1.0f;  // the redraw's text position
};

// The state record.
GraphicsHooksState& hooks() {
  static GraphicsHooksState state;
  return state;
}

// Overflow messages of a driver store and of the hidden-line module: the drawing redraws in sub-areas.
bool is_overflow(int message) {
  return message == 23 || message == 91 || message == 92 || message == 93 || message == 96;
}

// Errors that go on at severity 2 instead of stopping: a device that NITDEV cannot open (message 013;
// a bad file name is asked again) and a full segment buffer (message 001; storing of the picture ends).
bool goes_on(const GraphicsCallState& state) {
  using namespace callstate;
  return state[kMessage] == 1 || (state[kMessage] == 13 && state[kRoutine] == kNitdevRoutine);
}

// Ends the program after a graphics error: the library shut down, the Error box, the emergency save,
// the walkback, status 1.
[[noreturn]] void graphics_stop() {
  CLSLIB();
  ShowMessageBox(102, kGraphicsStopText);
  WINDUP();
  WALK();
  PGSTOP(1);
}

}  // namespace

void construct_model_display_state() {
  ModelDisplayState& d = model_display_state();
  d.draw_type = 0;
  d.draw_index = 0;
  d.included_type = 0;
  d.drawing_enabled = false;
  d.transformation = kUnitTransformation;
}

void install_drawing_services() {
  ProgramServices s;
  s.get_integer = [](int number) { return integer_parameter(number); };
  s.get_real = [](int number) { return real_parameter(number); };
  s.get_text = [](int number, int width) {
    std::string text(static_cast<std::size_t>(width), ' ');
    GETC(number, text, width);
    return text;
  };
  s.put_integer = [](int number, int value) { PUTI(number, value); };
  s.put_real = [](int number, float value) { PUTR(number, value); };
  s.put_text = [](int number, std::string_view text) { PUTC(number, text); };
  s.menu = [](int number, DialogueMenuText& menu) {
    const Menu m(-number, 16);
    menu.title = m.title;
    menu.alternatives = m.alternatives;
    menu.default_index = m.default_index;
  };
  s.prompt = [](int number) { return prompt_text(-number); };
  s.message = [](int number) { KRVMSG(number); };
  s.redraw = KRVRDW;
  set_program_services(s);
}

void define_button_panels() {
  using Lines = std::vector<std::string>;
  PANLAB("Label:", 3);
  PANBUT("NODE SYM", Lines{"LABEL NODE-SYMBOLS ALL-NODES;;"});
  PANBUT("SUPN SYM", Lines{"LABEL NODE-SYMBOLS SUPER-NODES-ONLY;;"});
  PANBUT("NODE TRI", Lines{"LABEL NODE-NUMBERS NODE-NUMB-TRIP ONE-NODE-NUMBER;;"});
  PANBUT("BOUNDARY", Lines{"LABEL BOUNDARY-CONDITION;;"});
  PANBUT("COUPLED", Lines{"LABEL COUPLED-NODES;;"});
  PANBUT("NONCOUPL", Lines{"LABEL NON-COUPLED-NODES;;"});
  PANLAB("DispMod:", 2);
  PANTGL("Col Sup ", Lines{"SET GRAP PRES COL-SUP ON;;;", "DISPLAY;"}, "Col Sup ",
         Lines{"SET GRAP PRES COL-SUP OFF;;;"}, false);
  PANTGL("Sel node", Lines{"SET GRAP NODE-SELECTION ON;;", "DISPLAY;"}, "Sel node",
         Lines{"SET GRAP NODE-SELECTION OFF;;"}, true);
  PANTGL("Filled ", Lines{"SET GRAP PRES FILLED ON;;;", "DISPLAY;"}, "Wire    ",
         Lines{"SET GRAP PRES FILLED OFF;;;", "DISPLAY;"}, false);
  PANTGL("Hidden ", Lines{"SET GRAP HIDDEN ON;;;", "DISPLAY;"}, "Not hidd",
         Lines{"SET GRAP HIDDEN OFF;;;", "DISPLAY;"}, false);
  PANLAB("Display:", 2);
  PANBUT("Current", Lines{"DISPLAY;"});
  PANBUT("Specify", Lines{"DISPLAY SPEC"});
  PANBUT("Locate", Lines{"DISPLAY loc"});
  PANLAB(" ", 1);
}

void KRVRDW() {
  bool done = false;
  NXTSUB(-1, 0, done);
  int type = 0, index = 0, status = 0;
  WHCSEL(type, index, status);
  if (status != 0) return;
  const int device = IGDEV();
  INIDEV();
  SETDSM(5);
  DRWMOD(true, 1, true);
  if (GHIDDN()) {
    ACTDEV(device);
    INIDEV();
  }
  PICEND();
  WRILIN(hooks().text_x, hooks().text_y, kRedrawTextLines);
  CURSEL(type, index, status);
}

void GRFERR(GraphicsCallState& state) {
  using namespace callstate;
  GraphicsHooksState& h = hooks();
  const int message = state[kMessage];
  if (is_overflow(message)) {
    GraphicsErrorNote& note = graphics_error_note();
    for (std::size_t i = 0; i < note.size(); ++i) note[i] = state[i];
    if (state[kSeverity] <= 3) {
      state[kSeverity] = 1;
      return;
    }
    // A fatal overflow is printed too, so that the log holds what the Error box points to.
    ERRPRT(state);
    graphics_stop();
  }
  h.last_message = message;
  bool first = true;
  if (message >= 1 && message <= kCountedMessages)
    first = ++h.counts[static_cast<std::size_t>(message - 1)] == 1;
  if (first) ERRPRT(state);
  if (state[kSeverity] == 3 && goes_on(state)) state[kSeverity] = 2;
  if (state[kSeverity] >= 3) graphics_stop();
}

void graphics_test_fault(std::string_view what) {
  if (what == "graphics-postscript") {
    constexpr std::string_view kName = "KOLP.PS";
    const int descriptor = OPNFIL(kPostScriptCode, kName, static_cast<int>(kName.size()));
    const std::array<int, 1> options = {descriptor};
    NITOPT(1, options);
    NITDEV(kPostScriptCode);
    BGNPIC(1);
    LINE(0.25F, 0.25F, 0);
    LINE(0.75F, 0.75F, 1);
    ENDPIC();
    RLSDEV(kPostScriptCode);
    if (descriptor > 0) DrvCloseFile(descriptor);
    return;
  }
  if (what == "graphics-screen" || what == "graphics-printer") {
    const int code = what == "graphics-screen" ? kWindowsCode : kPrinterCode;
    NITDEV(code);
    BGNPIC(1);
    LINE(0.25F, 0.25F, 0);
    LINE(0.75F, 0.75F, 1);
    ENDPIC();
    if (code == kWindowsCode) {
      // Input waits on the locator with presses reported, each event written out, up to a
      // character or the close of a window: a typed line, an event of the script, the display
      // server's input, or without any of them the close of window 1.
      ECHTOL(201, std::array<int, 2>{11, 1}, 2, std::array<float, 2>{0.0F, 0.0F}, 2);
      for (int k = 0; k < 10; ++k) {
        std::array<int, 5> integers{};
        std::array<float, 2> reals{};
        const std::array<int, 2> tools = {201, -1};
        if (INWAIT(tools, 0.0F, integers, reals) != 1) break;
        const int kind = integers[1];
        char line[96];
        std::snprintf(line, sizeof line, " INPUT EVENT %d KEY %d FLAG %d AT %.3f %.3f", kind, integers[0] & 0xFFFF,
                      integers[3], static_cast<double>(reals[0]), static_cast<double>(reals[1]));
        MSGPUT(line);
        MSGUSE(-1);
        if (kind == 2 || kind == 13) break;
      }
    }
    RLSDEV(code);
    return;
  }
  const bool whole = what == "graphics-command-file";
  const bool fatal = what == "graphics-fatal";
  if (what == "graphics-stub-device") NITDEV(2);
  if (!whole && !fatal) return;
  constexpr std::string_view kName = "KOLP.CMD";
  OPNFIL(8, kName, static_cast<int>(kName.size()));
  NITDEV(8);
  if (whole) {
    BGNPIC(1);
    LINE(0.25F, 0.25F, 0);
    LINE(0.75F, 0.75F, 1);
    ENDPIC();
    RLSDEV(8);
    return;
  }
  ORDCV(kPictureBoundary, 1);
  ORDPAR(kPointOrder, kMovePoint, std::array<float, 3>{0.25F, 0.25F, 0.0F});
  std::int32_t block = 0;
  DynAlloc(40, block);
  std::int32_t word = 0;
  CopyDynWords(block, 11, &word, 1, 1);
  ORDPAR(kPointOrder, kDrawPoint, std::array<float, 3>{0.75F, 0.75F, 0.0F});
  ORDCV(kPictureBoundary, 0);
  RLSDEV(8);
}

int graphics_error_count(int message) {
  if (message < 1 || message > kCountedMessages) return 0;
  return hooks().counts[static_cast<std::size_t>(message - 1)];
}

int last_graphics_message() {
  return hooks().last_message;
}

void reset_graphics_hooks() {
  hooks() = GraphicsHooksState{};
}

}  // namespace korval
