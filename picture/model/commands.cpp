// The graphics commands DISPLAY, PLOT (with its plot-file dialogue), ZOOM,
// ROTATE and LABEL.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "graphics/core/hidden.h"
#include "graphics/core/pictures.h"
#include "graphics/core/text.h"
#include "graphics/drivers/drvio.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "picture/model/drawstate.h"
#include "picture/picture.h"
#include "picture/state.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/messages.h"

namespace korval {

using model::draw_state;
using model::DrawState;
using vimo::Recorded;

namespace {

// Program parameters.
constexpr int kHardcopyDevice = 111;
// These are parameter numbers, not values: each is passed to model::parameter, real_parameter,
// text_parameter or a put routine, which hold the setting itself.
constexpr int kLargestType = 118;
constexpr int kCharacterType = 148;
constexpr int kPlotFileOpen = 155;
constexpr int kPlotUnit = 156;
constexpr int kScalingAutomatic = 159;
constexpr int kShrink = 209;
constexpr int kBasicMode = 146;
constexpr int kNodeSymbolSize = 211;
constexpr int kNumberSize = 212;
constexpr int kBcSymbolSize = 213;
constexpr int kOneNodeSymbolSize = 215;
constexpr int kOriginSize = 219;
// The text lines take parameters 31 to 34 (kFirstTextLine + k - 1 for k from 1 to 4), directly
// before the plot prefix at 35, so a larger kTextLines would overwrite the prefix.
constexpr int kFirstTextLine = 31;
constexpr int kPlotPrefix = 35;
constexpr int kPlotName = 36;
constexpr int kPlotExtension = 37;
constexpr int kProgramName = 1;
constexpr int kVersion = 25;
constexpr int kFamily = 91;

constexpr int kLevelItem = 312;
constexpr int kTextLineWidth = 24;
constexpr int kTextLines = 4;

// Reads a superelement type for DISPLAY: between 1 and parameter 118 (-201) and existing (-204);
// false when the command ended or the model file failed.
bool read_display_type(int& type) {
  for (;;) {
    if (!model::read_int(5101, type)) return false;
    const int largest = model::parameter(kLargestType);
    if (type < 1 || type > largest) {
      model::dialogue_message(-201, -1, {largest});
      NEWTRY(1);
      continue;
    }
    int exists = 0, status = 0;
    EXSSEL(type, 0, exists, status);
    if (status != 0) return false;
    // EXSSEL reports an existing type as -1, so a plain test for non-zero would not do. A failing
    // status ends the dialogue without a message from here.
    if (exists != -1) {
      model::dialogue_message(-204, -1, {type});
      NEWTRY(1);
      continue;
    }
    return true;
  }
}

// Whether first-level superelement type exists as instance 1 (-214) and is first-level (-215).
bool first_level_type(int type) {
  // The pointer starts as IPNONE, so a lookup that leaves it alone reads as "not found".
  int pointer = IPNONE, status = 0, level = 0;
  GIPASU(type, 1, pointer, status);
  if (status != 0 || pointer == IPNONE) {
    model::dialogue_message(-214, -1, {type});
    NEWTRY(1);
    return false;
  }
  GASUDT(pointer, kLevelItem, level, status);
  if (status != 0 || level != 1) {
    model::dialogue_message(-215, -1, {type});
    NEWTRY(1);
    return false;
  }
  return true;
}

// Whether instance (type, index) exists; else -216 and NEWTRY(words).
bool instance_exists(int type, int index, int words) {
  int pointer = IPNONE, status = 0;
  // An index of 0 or less is not looked up at all; the pointer stays IPNONE and the refusal below
  // follows.
  if (index > 0) GIPASU(type, index, pointer, status);
  if (status == 0 && pointer != IPNONE) return true;
  model::dialogue_message(-216, -1, {type, index});
  // words matches the number of answers the caller reads again: external_numbers passes 2 and goes
  // back to the type, triplet_numbers passes 1 and repeats the index question alone.
  NEWTRY(words);
  return false;
}

// EXTERNAL-NODE-NUMBER: a first-level type and an index of it; kind 6 with both as filters.
bool external_numbers(LabelOptions& l) {
  for (;;) {
    int type = 0, index = 0;
    if (!model::read_int(5102, type)) return false;
    if (!first_level_type(type)) continue;
    if (!model::read_int(5103, index)) return false;
    if (!instance_exists(type, index, 2)) continue;
    // The options are written after both answers have been accepted, so a command ended halfway
    // leaves them as they were.
    l.number_kind = 6;
    l.type_filter = type;
    l.index_filter = index;
    return true;
  }
}

// NODE-NUMBER-TRIPLET: menu -504, or a type in its place followed by menu -505.
bool triplet_numbers(LabelOptions& l) {
  for (;;) {
    const int c = model::read_menu(504, -1, true);
    if (c < 0) return false;
    if (c > 0) {
      l.number_kind = c == 1 ? 5 : 7;
      l.type_filter = l.index_filter = 0;
      return true;
    }
    // A menu result of 0 means that a number was given in place of a choice; ALTINT fetches that
    // number.
    const int type = ALTINT();
    if (!first_level_type(type)) continue;
    // The type is settled here, so a refused index repeats this inner loop and not the type
    // question. Type 3 followed by index 2 gives kind 7 with filters 3 and 2; type 3 followed by a
    // menu choice gives kind 5 with filter 3 and no index.
    for (;;) {
      const int i = model::read_menu(505, -1, true);
      if (i < 0) return false;
      if (i > 0) {
        l.number_kind = 5;
        l.type_filter = type;
        l.index_filter = 0;
        return true;
      }
      const int index = ALTINT();
      if (!instance_exists(type, index, 1)) continue;
      l.number_kind = 7;
      l.type_filter = type;
      l.index_filter = index;
      return true;
    }
  }
}

// The sub-area loop of PLOT and ZOOM over one tree drawing: line type 6 in the colour of picture
// element 4. The device is current again at every exit.
bool draw_tree_in_subareas(int device, int type, bool for_plot, bool keep_display) {
  const float shrink = model::real_parameter(kShrink);
  const int basic = model::parameter(kBasicMode);
  const float symbol_size = model::real_parameter(kOneNodeSymbolSize);
  const bool hidden = GHIDDN();
  int presentation = 0, back_face = 0;
  HIDMOD(hidden, GELFIL(), basic != 0, presentation, back_face);
  // Emptied once before the loop and not inside the callback, which can run for several sub-areas
  // of the same drawing.
  draw_state().unknown_types.clear();
  return model::subarea_loop(device, hidden, [&] {
    BGNPIC(1);
    const int colour = GPIINT(4);
    SETCOL(colour);
    ENDPIC();
    if (keep_display) SETDSM(5);
    int status = 0;
    if (for_plot)
      PLTTRE(kUnitTransformation, type, 0, 0, shrink, 1, back_face, colour, 6, presentation, symbol_size,
             status);
    else
      DRWTRE(kUnitTransformation, type, 0, 0, shrink, 1, back_face, colour, 6, presentation, symbol_size,
             status);
    // False tells the loop that the drawing failed or the command was ended. PLOT then leaves out
    // origin and labels, and ZOOM returns without its zoom box.
    return status == 0 && !TRMNAT();
  });
}

// The whole name of the plot file, as OPNPLT builds it.
std::string plot_file_name(std::string_view prefix, std::string_view name, std::string_view extension) {
  return std::string(fixtext::trim(prefix)) + std::string(fixtext::trim(name)) +
         std::string(fixtext::trim(extension));
}

// Closes the plot file of the hardcopy device: device released, file closed, parameter 155 = 0.
void close_plot_file() {
  const int hardcopy = model::parameter(kHardcopyDevice);
  // The device is released before its file is closed, because the driver was given the file's
  // descriptor or unit when it was opened.
  ENDDEV(hardcopy);
  int status = 0;
  CLSPLT(hardcopy, model::parameter(kPlotUnit), status);
  model::program().put_integer(kPlotFileOpen, 0);
  // A descriptor of 0 keeps PLOTCM from asking for the write status of a file that is closed.
  draw_state().plot_descriptor = 0;
}

// Message -5 for the plot file: its name and the text of the I/O status.
void plot_open_failure(const std::string& file, int iostat) {
  model::program().message(-5);
  MSGTXT("PLOT");
  MSGTXT(file);
  // Both calls in PLOTCM pass 0, for which no operating-system text is added and the message
  // carries just the file name.
  if (iostat != 0) MSGOPR(iostat);
  MSGUSE(-1);
}

}  // namespace

// ---- DISPLAY

void DISPCM(bool& picture_exists) {
  Recorded call("DISPCM", picture_exists);
  int type = 0, index = 0, status = 0;
  WHCSEL(type, index, status);
  if (status != 0) return;
  // From here on an ended or failed dialogue leaves the flag false; DSPRDW sets it again once the
  // picture is drawn. A failing WHCSEL above still leaves the caller's value.
  picture_exists = false;
  DrawState& s = draw_state();
  const int choice = model::read_menu(514);
  if (choice < 0) return;
  switch (choice) {
    case 1:
      SETDSM(2);
      DRWINI(type, index, 0);
      break;
    case 2:
      // DSPLOD chooses the display mode itself, so there is no SETDSM here. It returns no result,
      // and TRMNAT tells whether its dialogue was ended.
      DSPLOD();
      if (TRMNAT()) return;
      DRWINI(type, index, 0);
      break;
    case 3: {
      int shown = 0;
      if (!read_display_type(shown)) return;
      PCKSET(status);
      if (status != 0) return;
      // This only records the request; DSPRDW finds it through GSCLRQ and computes the scale for
      // the type now chosen.
      if (model::parameter(kScalingAutomatic) == 1) SCLREQ(true);
      SETDSM(2);
      DRWINI(shown, 0, 0);
      CURSEL(type, 0, status);
      s.mode.loads_collected = true;
      break;
    }
    case 4: {
      DRWINI(type, index, 0);
      int located = 0;
      if (!read_display_type(located)) return;
      SETDSM(2);
      // The type read here is not the one drawn: DRWINI has already taken the current
      // superelement, and this type becomes the sole entry of the load types.
      s.loads.types = {located};
      s.mode.loads_collected = true;
      s.mode.kind = 4;
      break;
    }
    default:
      return;
  }
  DSPRDW(picture_exists, true);
}

// Choices 1 and 2 ask for a load case, 4 leaves the mode unchanged, and the remaining choice uses
// the active load case. A refused load case repeats the inner question, while a missing active one
// goes back to the menu.
void DSPLOD() {
  for (;;) {
    const int choice = model::read_menu(133);
    if (choice < 0 || choice == 4) return;
    if (choice == 1 || choice == 2) {
      for (;;) {
        const int c = model::read_menu(326, -1, true);
        if (c < 0) return;
        if (c == 1) {
          ENDCOM();
          return;
        }
        const int load_case = ALTINT();
        int pointer = IPNONE;
        GIPLCA(load_case, pointer);
        if (pointer == IPNONE) {
          model::literal_message("Illegal assembly load case", load_case, -1);
          NEWTRY(1);
          continue;
        }
        if (choice == 1) {
          SETDSM(3);
          PDSITM(1, load_case);
        } else {
          SETDSM(4);
          PDSITM(1, load_case);
          PDSITM(2, 0);
        }
        return;
      }
    }
    // Item 1 is where choices 1 and 2 put their load case, so this picks up the one set by an
    // earlier command. It is looked up again because the number alone does not show that the load
    // case exists.
    int active = 0;
    GDSITM(1, active);
    if (active > 0) {
      int pointer = IPNONE;
      GIPLCA(active, pointer);
      if (pointer != IPNONE) {
        SETDSM(6);
        return;
      }
      model::literal_message("Illegal assembly load case", active, -1);
    } else {
      MSGPUT("No active assembly load case");
      MSGUSE(-1);
    }
    NEWTRY(1);
  }
}

// Draws what DRWINI and SETDSM have prepared. The current superelement and device are noted first,
// since drawing moves both, and they are put back before the text line is written. An early return
// leaves picture_exists as it came.
void DSPRDW(bool& picture_exists, bool frame_and_axes) {
  DrawState& s = draw_state();
  bool done = false;
  NXTSUB(1, 0, done);
  int type = 0, index = 0, status = 0;
  WHCSEL(type, index, status);
  if (status != 0) return;
  const int top = s.display.draw_type;
  const int device = IGDEV();
  INIDEV();
  if (GSCLRQ()) {
    float extent = 0.0F;
    std::array<float, 3> centre{};
    DRWEXT(top, 0, 0, extent, centre, status);
    if (status != 0) return;
    // Five per cent is added around the model: an extent of 200 is scaled as 210. The request is
    // cleared after this, so a failing DRWEXT leaves it standing for the next drawing.
    for (int v = 1; v <= GNVIEW(); ++v) SCLTRN(1.05F * extent, centre, v);
    SCLREQ(false);
  }
  // A pending zoom comes after the automatic scale, so its scale and centre are the last ones set
  // when both are waiting. It too is used once and then cleared.
  if (GETZOM()) {
    float scale = 0.0F;
    std::array<float, 3> centre{};
    GSPHRE(1, scale, centre);
    for (int v = 1; v <= GNVIEW(); ++v) SCLTRN(scale, centre, v);
    SETZOM(false);
  }
  // The drawn type is made current just for DRWMOD; the CURSEL after it returns to the
  // superelement noted at the start.
  CURSEL(top, s.display.draw_index, status);
  if (status != 0) return;
  DRWMOD(true, 0, frame_and_axes);
  CURSEL(type, index, status);
  if (status != 0) return;
  if (IGDEV() != device) {
    ACTDEV(device);
    INIDEV();
  }
  PICEND();
  // WRILIN takes the position by reference, so x has to be a variable; -1 asks for the device's
  // own text position.
  float x = -1.0F;
  WRILIN(x, s.text_y, 20);
  picture_exists = true;
}

// ---- PLOT

void PLTFIL() {
  // A part the open would cut or change (a blank in it, a whole name over 120 characters) is
  // refused and asked again.
  const auto read_part = [](int prompt, int parameter_number, int width, std::string& part) {
    const std::string old(fixtext::strip(model::text_parameter(parameter_number, width)));
    for (;;) {
      // The buffer is 40 characters wider than the limit so that an overlong answer arrives whole
      // enough to be refused: for a width of 40, an answer of 50 characters is seen with length 50
      // and not cut to fit.
      std::string text(static_cast<std::size_t>(width) + 40, ' ');
      int length = 0;
      NXTTXT(text, length, old, model::program().prompt(prompt), width + 40);
      if (TRMNAT()) return false;
      part = std::string(fixtext::strip(text));
      if (length <= width && part.find(' ') == std::string::npos) return true;
      model::dialogue_message(-608, -1);
      NEWTRY(1);
    }
  };
  const std::string old_prefix(fixtext::strip(model::text_parameter(kPlotPrefix, 260)));
  const std::string old_name(fixtext::strip(model::text_parameter(kPlotName, 40)));
  std::string prefix, name;
  if (!read_part(5004, kPlotPrefix, 260, prefix)) return;
  for (;;) {
    if (!read_part(5005, kPlotName, 40, name)) return;
    // The test reckons with an extension of five characters, which leaves at most 115 for prefix
    // and name together. On refusal the name is asked again and the prefix kept.
    if (plot_file_name(prefix, name, ".CGMT").size() <= 120) break;
    model::dialogue_message(-608, -1);
    NEWTRY(1);
  }
  // The whole names compared: a change of letter case or of a later word is a new file.
  if (prefix != old_prefix || name != old_name) {
    // Nothing is stored until both parts are accepted, so an ended dialogue leaves the old file
    // name and an open plot file in use.
    model::program().put_text(kPlotPrefix, prefix);
    model::program().put_text(kPlotName, name);
    // The open file still bears the old name. Closing it sets parameter 155 to 0, which makes the
    // next PLOT open a file under the new one.
    if (model::parameter(kPlotFileOpen) == 1) close_plot_file();
  }
  FLULOG();
  if (!TRMNAT()) SKPCOM();
}

void PLOTCM(bool& picture_exists) {
  Recorded call("PLOTCM", picture_exists);
  DrawState& s = draw_state();
  bool done = false;
  NXTSUB(1, 0, done);
  const int mesh = model::read_menu(506);
  if (mesh < 0) return;
  bool origin = false;
  LabelOptions l;
  // Choice 3 plots the present display as it stands, so the questions about origin, symbols and
  // numbers are passed over and the label options keep their defaults.
  if (mesh != 3) {
    const int o = model::read_menu(510);
    if (o < 0) return;
    origin = o == 1;
    const int b = model::read_menu(508);
    if (b < 0) return;
    l.bc_symbols = b == 1 ? 1 : 0;
    const int ns = model::read_menu(507);
    if (ns < 0) return;
    // Menu order and kind differ: the first choice is kind 2, the second kind 1, and anything else
    // means no node symbols.
    l.node_symbol_kind = ns == 1 ? 2 : ns == 2 ? 1 : 0;
    const int nn = model::read_menu(509);
    if (nn < 0) return;
    switch (nn) {
      case 1:
        l.number_kind = 3;
        break;
      case 2:
        l.number_kind = 8;
        break;
      case 3:
        if (!triplet_numbers(l)) return;
        break;
      case 4:
        if (!external_numbers(l)) return;
        break;
      case 5:
        l.number_kind = 1;
        break;
      default:
        l.number_kind = 0;
        break;
    }
  }
  std::vector<std::string> lines;
  for (int k = 1; k <= kTextLines; ++k) {
    const int number = kFirstTextLine + k - 1;
    std::string text(kTextLineWidth, ' ');
    int length = 0;
    NXTTXT(text, length, fixtext::trim(model::text_parameter(number, kTextLineWidth)),
           model::prompt_filled(5504, std::to_string(k)), kTextLineWidth);
    if (TRMNAT()) return;
    // Stored at once, so the lines serve as defaults for the next PLOT even when this one is given
    // up later.
    model::program().put_text(number, text);
    lines.push_back(text);
  }
  float width = 0.0F;
  const int paper = model::read_menu(511);
  if (paper < 0) return;
  if (paper >= 1 && paper <= 5) {
    GPIPSZ(paper, width);
  } else {
    float largest = 0.0F;
    // The size for paper position 1 is the upper limit for a width typed by the user; the lower
    // limit is 0.1, and both limits are allowed.
    GPIPSZ(1, largest);
    for (;;) {
      if (!model::read_real(model::program().prompt(5507), 0.0F, width)) return;
      if (width >= 0.1F && width <= largest) break;
      model::dialogue_message(-704, -1);
      NEWTRY(1);
    }
  }
  // Choice 2 draws no mesh, so without origin, symbols or numbers the sheet would have nothing but
  // its title block. This is refused before a device or file is touched.
  if (mesh == 2 && !origin && l.bc_symbols == 0 && l.node_symbol_kind == 0 && l.number_kind == 0) {
    model::dialogue_message(-705, -1);
    return;
  }
  const int device = IGDEV();
  if (!picture_exists) {
    // With no picture there need be no open window; the dummy device gives the following steps a
    // current device without opening one.
    ACTDEV(vimo::kDummyDevice);
    INIDEV();
  } else {
    INIDEV();
  }
  const int hardcopy = model::parameter(kHardcopyDevice);
  int unit = model::parameter(kPlotUnit);
  const std::string prefix = model::text_parameter(kPlotPrefix, 40);
  const std::string name = model::text_parameter(kPlotName, 40);
  std::string extension = model::text_parameter(kPlotExtension, 40);
  // Back to the screen device; a failure leaves no plot file open.
  const auto back = [&] {
    if (IGDEV() != device) ACTDEV(device);
  };
  // The file stays open between PLOT commands, and further plots go into it until it is closed and
  // parameter 155 returns to 0.
  if (model::parameter(kPlotFileOpen) == 0) {
    FILREG("PUT-IDENT", "KORVAL-PLOT", prefix, name);
    int status = 0;
    OPNPLT(hardcopy, unit, prefix, name, extension, status);
    if (status != 0) {
      plot_open_failure(plot_file_name(prefix, name, extension), 0);
      SKPCOM();
      back();
      return;
    }
    model::program().put_integer(kPlotFileOpen, 1);
    // A unit for the plot file and the clear-text CGM, else the descriptor the open handed over.
    s.plot_descriptor = hardcopy % 100 != 13 && hardcopy != 435 ? unit : 0;
    // Kept in the drawing state because a later PLOT that finds the file open needs the name for
    // its error messages.
    s.plot_file = plot_file_name(prefix, name, extension);
  }
  // The title block names the current superelement on every plot.
  int type = 0, index = 0, status = 0;
  WHCSEL(type, index, status);
  if (status != 0) {
    back();
    return;
  }
  int pointer = IPNONE, level = 0;
  GIPASU(type, 1, pointer, status);
  if (status == 0 && pointer != IPNONE) GASUDT(pointer, kLevelItem, level, status);
  s.plot_type = type;
  s.plot_level = level;
  // For choice 3 the request is left for DSPRDW, which scales for the displayed type. Here the
  // margin is ten per cent, so an extent of 200 becomes 220.
  if (mesh != 3 && GSCLRQ()) {
    float extent = 0.0F;
    std::array<float, 3> centre{};
    DRWEXT(type, 0, 0, extent, centre, status);
    if (status != 0) {
      back();
      return;
    }
    for (int v = 1; v <= GNVIEW(); ++v) SCLTRN(1.1F * extent, centre, v);
    SCLREQ(false);
  }
  ACTDEV(hardcopy);
  INIDEV();
  // INIDEV returns no status; a failed open shows up as driver error 23 in the error note. The
  // note is emptied once read, so that it is not taken for a new failure later.
  if (graphics_error_note()[0] == 23) {
    // The hardcopy device did not open: its file is closed and the next PLOT opens it again.
    graphics_error_note() = {};
    plot_open_failure(s.plot_file, 0);
    close_plot_file();
    back();
    return;
  }
  std::array<float, 6> reals{};
  DEVARE(reals);
  // A device scale of 0 or less is replaced by 1, since the paper width is divided by it below.
  const float r = reals[3] > 0.0F ? reals[3] : 1.0F;
  const bool hidden = GHIDDN();
  // Hidden-line presentation is off while the title block and axes are drawn, and is restored
  // before the mesh.
  SHIDDN(false);
  SUBWIN(1);
  CLRERR();
  int scale_status = 0;
  float scale = 0.0F, factor = 1.0F;
  PLTSCL(width, r, 1, scale_status, scale, factor);
  const float size = width / r;
  std::array<float, 3> text_box{};
  std::array<float, 4> free_area{};
  // The block stands 1.4 sizes high with its texts upright on portrait paper; on landscape paper,
  // whose height is the smaller side, it lies turned a quarter, or it would run off the sheet.
  int paper_width = 0, paper_height = 0, orientation = 1;
  hardcopy_paper(paper_width, paper_height, orientation);
  BGNPIC(1);
  PLTBLK(size, scale, scale_status != 0, s.plot_type, 0, s.plot_level, 0, lines, kTextLines,
         model::text_parameter(kFamily, 8), model::text_parameter(kProgramName, 6),
         model::text_parameter(kVersion, 8), orientation != 0, text_box, free_area);
  ENDPIC();
  Matrix4 saved{};
  // PLTBLK has to come first, as it hands back the free area into which view 1 is now fitted. The
  // former matrix goes into saved and is put back after the plot.
  VWZOOM(free_area, factor, 1, saved);
  // Setting 6 is read before VWPOS and restored after PICAXS, so a change made to it for the axes
  // does not reach the mesh.
  const float axis_setting = GPIREA(6);
  VWPOS(text_box[0], text_box[1], 750.0F * text_box[2] * r, 1);
  PICAXS();
  SPIREA(6, axis_setting);
  SHIDDN(hidden);
  NXTSUB(1, 0, done);
  SUBWIN(1);
  bool finished = true;
  // Choice 2 matches neither branch: finished stays true, and the origin and labels below are the
  // whole drawing.
  if (mesh == 1) {
    CURSEL(type, 0, status);
    finished = status == 0 && draw_tree_in_subareas(hardcopy, type, true, false);
  } else if (mesh == 3) {
    // DSPRDW reports through its argument, so it gets a copy; the caller's flag describes the
    // screen and is settled at the end.
    bool shown = picture_exists;
    DSPRDW(shown, false);
  }
  if (finished && origin) {
    CURSEL(type, 0, status);
    BGNPIC(1);
    DRWORI(3, model::real_parameter(kOriginSize));
    ENDPIC();
  }
  if (finished && (l.node_symbol_kind > 0 || l.bc_symbols > 0 || l.number_kind > 0)) {
    CURSEL(type, 0, status);
    l.node_symbol_size = model::real_parameter(kNodeSymbolSize);
    l.bc_symbol_size = model::real_parameter(kBcSymbolSize);
    l.number_size = model::real_parameter(kNumberSize);
    BGNPIC(1);
    DRWNSY(kUnitTransformation, 0, 0, l);
    ENDPIC();
  }
  // This must run while the hardcopy device is still chosen; after ACTDEV it would act on the
  // screen device.
  PICCLR();
  ACTDEV(device);
  VWSMAT(1, saved);
  CURSEL(type, index, status);
  // The drawing calls above give no write errors back, so the driver is asked once at the end. A
  // descriptor of 0 means a file written through a unit, for which this check is left out.
  const int failed = s.plot_descriptor > 0 ? DrvWriteStatus(s.plot_descriptor) : 0;
  if (failed != 0) {
    MSGPUT("ERROR WHEN WRITING PLOT FILE");
    MSGPUT(s.plot_file);
    MSGOPR(failed);
    MSGUSE(-1);
    // After a write error the file is given up, and the next PLOT opens it anew.
    close_plot_file();
  }
  int window = 0;
  // A non-zero window means that there is a screen picture to bring back, so the program redraws
  // it. Otherwise no picture remains, and the caller is told so.
  GRFMOD(window);
  if (window != 0) {
    INIDEV();
    PICCLR();
  }
  if (failed == 0) model::dialogue_message(-706, 0);
  if (window != 0) {
    PICCLR();
    model::program().redraw();
  } else {
    picture_exists = false;
  }
}

// Unlike close_plot_file, this leaves the hardcopy device's slot alone and just closes the file.
// It does nothing unless parameter 155 is 1, so a second call has no effect.
void close_plot_file_at_end() {
  if (model::parameter(kPlotFileOpen) != 1) return;
  int status = 0;
  CLSPLT(model::parameter(kHardcopyDevice), model::parameter(kPlotUnit), status);
  model::program().put_integer(kPlotFileOpen, 0);
  draw_state().plot_descriptor = 0;
}

// ---- ZOOM, ROTATE, LABEL

void ZOOMCM(int /*ignored*/, bool& zoom_valid) {
  Recorded call("ZOOMCM", zoom_valid);
  DrawState& s = draw_state();
  bool done = false;
  NXTSUB(1, 0, done);
  if (!zoom_valid) {
    model::dialogue_message(-707, -1);
    return;
  }
  const int device = IGDEV();
  INIDEV();
  int type = 0, index = 0, status = 0;
  WHCSEL(type, index, status);
  if (status != 0) return;
  const int choice = model::read_menu(513);
  if (choice < 0) return;
  // Rescaling needs no points: the program redraws the whole picture and the zoom path below is
  // skipped.
  if (choice == 3) {
    RESCAL();
    model::program().redraw();
    return;
  }
  TWOPNT(choice, status);
  // When the two points are not obtained, the present picture stays and just the text line is
  // written.
  if (status == 0) {
    SUBWIN(1);
    PICCLR();
    PICVWS(status);
    PICFRM();
    TXTPOS();
    PICAXS();
    // A failed or ended drawing returns here, before the zoom box and before the CURSEL that
    // selects the noted superelement again.
    if (!draw_tree_in_subareas(device, type, false, true)) return;
    ZOMBOX();
    PICEND();
    CURSEL(type, index, status);
    if (status != 0) return;
  }
  WRILIN(s.zoom_text_x, s.zoom_text_y, 20);
}

void ROTACM(int /*ignored*/, bool& report) {
  Recorded call("ROTACM", report);
  // True is reported once a valid angle has been read, so an ended dialogue tells the caller that
  // no rotation took place.
  report = false;
  const int axis = model::read_menu(604);
  if (axis < 0) return;
  float angle = 0.0F;
  for (;;) {
    if (!model::read_real(model::program().prompt(5203), 0.0F, angle)) return;
    if (angle >= -360.0F && angle <= 360.0F) break;
    model::dialogue_message(-319, -1);
    NEWTRY(1);
  }
  report = true;
  Rotation3 rotation{};
  ROTMAT(axis, angle, rotation);
  // One matrix is built and applied to every view, so the views turn together by the same angle.
  for (int v = 1; v <= GNVIEW(); ++v) VWROT(v, rotation, true);
}

void ANNSYM(int /*ignored*/) {
  Recorded call("ANNSYM");
  // This is a reference to the stored display options, not a copy, so the choices outlast the
  // command. They also add up within it: node symbols chosen first and boundary symbols second
  // give a second pass that draws both. Number kinds replace one another.
  LabelOptions& l = draw_state().display.labels;
  l.node_symbol_kind = l.bc_symbols = l.number_kind = 0;
  l.type_filter = l.index_filter = l.coordinate_form = 0;
  l.node_symbol_size = model::real_parameter(kNodeSymbolSize);
  l.bc_symbol_size = model::real_parameter(kBcSymbolSize);
  l.number_size = model::real_parameter(kNumberSize);
  for (;;) {
    const int choice = model::read_menu(501);
    if (choice < 0 || choice == 8) return;
    switch (choice) {
      case 1: {
        const int c = model::read_menu(502);
        if (c < 0) return;
        l.node_symbol_kind = c == 1 ? 2 : 1;
        break;
      }
      case 2:
        l.bc_symbols = 1;
        break;
      case 3:
        BGNPIC(1);
        DRWORI(2, model::real_parameter(kOriginSize));
        ENDPIC();
        PICEND();
        // The origin is drawn at once and is no label option, so the label drawing after the
        // switch is skipped.
        continue;
      case 4: {
        const int c = model::read_menu(503);
        if (c < 0) return;
        if (c == 1 && !triplet_numbers(l)) return;
        if (c == 2 && !external_numbers(l)) return;
        if (c == 3) {
          l.number_kind = 1;
          l.type_filter = l.index_filter = 0;
        }
        break;
      }
      case 5:
        l.number_kind = 10;
        break;
      case 6:
        l.number_kind = 9;
        break;
      case 7:
        l.number_kind = 2;
        break;
      default:
        return;
    }
    l.labels_on = true;
    const bool hardware = model::parameter(kCharacterType) == 1;
    if (hardware) SOFCHA(0);
    DWESIN(13, 3);
    DWNNSY(kUnitTransformation, 0, 0, l, GPIINT(8));
    PICEND();
    // Runs after every pass, also when SOFCHA(0) was not called, so the setting for character type
    // 1 lasts for this label drawing alone.
    SOFCHA(1);
  }
}

}  // namespace korval
