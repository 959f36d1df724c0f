// SET PLOT and SET GRAPHICS, and the picking set-up.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "graphics/core/dispatch.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "picture/model/drawstate.h"
#include "picture/picture.h"
#include "picture/state.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

using model::draw_state;
using vimo::Recorded;

namespace {

// The numbers from here to kShrink are handed to the program's parameter services; the tolerance
// and the shrink factor are read as reals. kDeviceItem is an item for PDBVDT instead, and
// kListCapacity limits the device lists.
constexpr int kHardcopyDevice = 111;
constexpr int kBasicMode = 146;
constexpr int kCharacterType = 148;
constexpr int kAlternativeScreen = 153;
constexpr int kPlotFileOpen = 155;
constexpr int kPlotUnit = 156;
constexpr int kPlotColour = 157;
constexpr int kNodeSelection = 158;
constexpr int kScalingAutomatic = 159;
constexpr int kUnitVectorTolerance = 202;
constexpr int kShrink = 209;
constexpr int kDeviceItem = 6;
constexpr int kListCapacity = 20;

// 1 for ON, 2 for OFF: the default that is the opposite of a state.
int opposite(bool on) {
  // The menus number ON as 1 and OFF as 2, so accepting the default flips the setting.
  return on ? 2 : 1;
}

// Reads a device from a device list (names as alternatives, a number accepted in place); a typed
// number must name a device of the list's kind whose driver is loaded, else message text with the
// number and the question again. 0 when the command ended.
int read_device(std::string_view title, std::string_view list, int kind, std::string_view refusal,
                int default_index) {
  std::vector<std::string> names(kListCapacity, std::string(20, ' '));
  std::vector<int> numbers(kListCapacity, 0);
  int count = 0, status = 0;
  DEVLST(list, names, numbers, kListCapacity, count, status);
  // A negative status stops with the name of the command that asked: kind 2 comes from KRVSPL, the
  // other from KRVSEG.
  if (status < 0) SYSERR(kind == 2 ? "KRVSPL" : "KRVSEG");
  // The list was filled to capacity with blanks. Cutting it to count keeps empty entries from
  // being offered as alternatives.
  names.resize(static_cast<std::size_t>(count));
  for (;;) {
    INTON();
    int choice = default_index;
    NXTALT(choice, default_index, title, names);
    INTOFF();
    if (TRMNAT()) return 0;
    // A positive choice is the place in the list, counted from 1, and needs no further check.
    // Otherwise the typed number is fetched with ALTINT and tested below.
    if (choice > 0) return numbers[static_cast<std::size_t>(choice - 1)];
    const int number = ALTINT();
    std::vector<std::string> name = {std::string(20, ' ')};
    std::vector<int> asked = {number};
    int n = 1, found = 0, loaded = 0;
    // Looks up the typed number on its own. found receives the kind of device, which is then
    // compared with the kind wanted.
    DEVLST("DEVICE-NAME", name, asked, 1, n, found);
    // The character and clear-text encodings of CGM have no name: they are reached by number.
    if (kind == 2 && (number == 235 || number == 435)) found = 2;
    // Only the last two digits name the driver: 235 and 435 both ask about 35. loaded stays 0 when
    // the kind is wrong, so the driver is not queried for such a number.
    if (found == kind) INQDRV(number % 100, loaded);
    if (found == kind && loaded == 1) return number;
    model::literal_message(refusal, number, -1);
    NEWTRY(1);
  }
}

// SET GRAPHICS SIZE-SYMBOLS: each size to its parameter, picture setting and the model file.
bool set_sizes() {
  struct Size {
    int parameter, setting;
  };
  // Row c - 1 belongs to menu choice c, so the rows must keep the order of menu 603. The first
  // number is the real parameter and the second the picture setting; choice 7 comes after the six
  // rows and ends the loop.
  static constexpr Size kSizes[] = {{211, 1}, {213, 2}, {215, 3}, {219, 4}, {212, 8}, {221, 9}};
  for (;;) {
    const int c = model::read_menu(603);
    if (c < 0) return false;
    if (c == 7) return true;
    const Size& z = kSizes[c - 1];
    float value = 0.0F;
    for (;;) {
      if (!model::read_real(model::program().prompt(5503), model::real_parameter(z.parameter), value))
        return false;
      // Both limits are allowed. A value such as 1.5 brings the message and the question again,
      // and nothing is stored until a value passes.
      if (value >= 2.0F && value <= 100.0F) break;
      model::dialogue_message(-702, -1);
      NEWTRY(1);
    }
    model::program().put_real(z.parameter, value);
    SPIREA(z.setting, value);
    int status = 0;
    // The item in the model file is the setting number plus 4, so setting 9 is written as item 13.
    PDBVDT(0, 0, value, z.setting + 4, status);
  }
}

// SET GRAPHICS EYE-DIRECTION: three components, the direction given to every view.
bool set_eye(bool& report) {
  std::array<float, 3> eye{};
  // View 1 supplies the default for each component, even though the result goes to every view.
  VWGEYE(1, eye);
  std::array<float, 3> direction{};
  for (;;) {
    static constexpr std::string_view kAxes[] = {"X", "Y", "Z"};
    for (std::size_t k = 0; k < 3; ++k)
      if (!model::read_real(model::prompt_filled(5501, kAxes[k]), eye[k], direction[k])) return false;
    // This is the squared length, without a root: (3, 4, 0) gives 25. The tolerance parameter is
    // compared with the square, and the test turns away a direction too close to zero to point
    // anywhere.
    const float length =
        direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2];
    if (length >= model::real_parameter(kUnitVectorTolerance)) break;
    model::dialogue_message(-703, -1);
    // All three components are asked for again, again with the direction of view 1 as defaults.
    NEWTRY(3);
  }
  // The caller is told of a change only if the direction differs from that of view 1. The views
  // are set in either case, and only after all three components were accepted, so an abandoned
  // dialogue changes none of them.
  if (direction != eye) report = true;
  for (int v = 1; v <= GNVIEW(); ++v) VWEYE(v, direction, 3);
  return true;
}

// SET GRAPHICS PRESENTATION: filled elements and coloured superelements until END.
bool set_presentation() {
  for (;;) {
    const int c = model::read_menu(609, 3);
    if (c < 0) return false;
    // END is the default passed to the menu, so accepting it leaves the loop. A true result lets
    // KRVSEG go on with its own menu.
    if (c == 3 || c == 0) return true;
    if (c == 1) {
      const int f = model::read_menu(610, opposite(GELFIL()));
      if (f < 0) return false;
      SETFIL(f == 1);
    } else {
      DisplayModeState& m = draw_state().mode;
      const int f = model::read_menu(615, opposite(m.colour_superelements));
      if (f < 0) return false;
      m.colour_superelements = f == 1;
    }
  }
}

}  // namespace

void KRVSPL() {
  Recorded call("KRVSPL");
  for (;;) {
    const int c = model::read_menu(409);
    if (c < 0 || c == 6) return;
    switch (c) {
      case 1:
        PLTFIL();
        break;
      case 2: {
        const int number = read_device(model::program().prompt(5305), "HARDCOPY-LIST", 2,
                                       "Illegal plot device specified", 1);
        if (number == 0) return;
        std::vector<std::string> names = {std::string(20, ' ')};
        std::vector<int> numbers = {number};
        int count = 1, status = 0;
        DEVLST("HARDCOPY-DEFAULT", names, numbers, 1, count, status);
        // An open plot file belongs to the old device, whose number is read from the parameter. It
        // must therefore be closed before the new number is stored below. The flag and the
        // descriptor are cleared with it, so that the file no longer counts as open.
        if (model::parameter(kPlotFileOpen) == 1) {
          const int old = model::parameter(kHardcopyDevice);
          ENDDEV(old);
          CLSPLT(old, model::parameter(kPlotUnit), status);
          model::program().put_integer(kPlotFileOpen, 0);
          draw_state().plot_descriptor = 0;
        }
        model::program().put_integer(kHardcopyDevice, number);
        // A new device starts with page "P" and "A4", replacing an orientation or size chosen
        // before. A user who wants another page must choose it after the device.
        SETPAG("P", "A4");
        break;
      }
      case 3: {
        const int on = model::read_menu(410);
        if (on < 0) return;
        model::program().put_integer(kPlotColour, on == 1 ? 1 : 0);
        SETPCO(on == 1 ? 1 : 0);
        break;
      }
      case 4:
      // Orientation and size share one dialogue. The query fills the names, their count and the
      // current position, which serves as the default.
      case 5: {
        std::vector<std::string> names(8, std::string(20, ' '));
        int count = 0, position = 1;
        if (c == 4)
          GPIORI(names, count, position, 8);
        else
          GPISIZ(names, count, position, 8);
        names.resize(static_cast<std::size_t>(count));
        int choice = position;
        NXTALT(choice, position, model::program().prompt(c == 4 ? 5306 : 5307), names);
        if (TRMNAT()) return;
        // Leaves only the switch: the page stays as it was and the command goes on.
        if (choice < 1 || choice > count) break;
        const std::string chosen(fixtext::trim(names[static_cast<std::size_t>(choice - 1)]));
        // Only the first letter of the orientation name is passed. The blank stands in the place
        // of the part not being chosen, here the size.
        if (c == 4)
          SETPAG(chosen.substr(0, 1), " ");
        else
          SETPAG(" ", chosen);
        break;
      }
      default:
        return;
    }
    if (TRMNAT()) return;
    SKPCOM();
  }
}

// The result is true only when set_eye found a new direction. It is kept in report, so a later
// choice that ends the command still returns it.
bool KRVSEG() {
  Recorded call("KRVSEG");
  bool report = false;
  for (;;) {
    const int c = model::read_menu(601);
    if (c < 0 || c == 16) return report;
    bool going_on = true;
    switch (c) {
      case 1:
        going_on = set_eye(report);
        break;
      case 2: {
        const int basic = model::parameter(kBasicMode);
        if (basic != 0 && basic != 1) SYSERR("KRVSEG");
        // The default here repeats the present value instead of reversing it. The same holds for
        // the character type in case 5 and the alternative screen in case 7.
        const int m = model::read_menu(602, basic == 1 ? 1 : 2);
        if (m < 0) return report;
        model::program().put_integer(kBasicMode, m == 1 ? 1 : 0);
        break;
      }
      case 3: {
        float shrink = 0.0F;
        for (;;) {
          going_on = model::read_real(model::program().prompt(5502), model::real_parameter(kShrink), shrink);
          // An ended command must leave the loop before the range counts, or the message would
          // appear for a value nobody typed. Both 0.1 and 1.0 are accepted.
          if (!going_on || (shrink >= 0.1F && shrink <= 1.0F)) break;
          model::dialogue_message(-701, -1);
          NEWTRY(1);
        }
        if (going_on) model::program().put_real(kShrink, shrink);
        break;
      }
      case 4:
        going_on = set_sizes();
        break;
      case 5: {
        const int m = model::read_menu(606, model::parameter(kCharacterType) == 1 ? 2 : 1);
        if (m < 0) return report;
        model::program().put_integer(kCharacterType, m == 2 ? 1 : 0);
        break;
      }
      case 6: {
        const int chosen = read_device(model::menu_text(605).title, "DISPLAY-LIST", 1,
                                       "Illegal display device specified", 1);
        if (chosen == 0) return report;
        std::vector<std::string> names = {std::string(20, ' ')};
        std::vector<int> numbers = {chosen};
        int count = 1, status = 0;
        DEVLST("DISPLAY-DEFAULT", names, numbers, 1, count, status);
        const int alternative = model::parameter(kAlternativeScreen);
        // The screen number goes into the hundreds: device 12 with alternative 2 becomes 212. A
        // zero or negative alternative leaves the plain device number.
        const int number = chosen + (alternative > 0 ? 100 * alternative : 0);
        // The device is activated only when the number really changes.
        if (number != IGDEV()) ACTDEV(number);
        PDBVDT(number, kDeviceItem, 0.0F, 0, status);
        if (status != 0) return report;
        break;
      }
      case 7: {
        const int alternative = model::parameter(kAlternativeScreen);
        const int m = model::read_menu(607, alternative > 0 ? 1 : 2);
        if (m < 0) return report;
        // The sign of the parameter is the switch and its size the screen number. Turning off
        // stores 2 as -2, and turning on again brings 2 back. With 0 there is no screen number to
        // restore, so the parameter stays 0.
        if ((m == 1) != (alternative > 0)) {
          const int now = -alternative;
          model::program().put_integer(kAlternativeScreen, now);
          // Removes the hundreds left by an earlier alternative screen before the new ones are
          // added.
          const int code = IGDEV() % 100;
          ACTDEV(code + (now > 0 ? 100 * now : 0));
        }
        break;
      }
      case 8:
        PLTFIL();
        FLULOG();
        break;
      case 9: {
        const int m = model::read_menu(608, opposite(GHIDDN()));
        if (m < 0) return report;
        SHIDDN(m == 1);
        break;
      }
      case 10:
        going_on = set_presentation();
        break;
      case 11: {
        const int m = model::read_menu(611, 1);
        if (m < 0) return report;
        INIPCK(m == 1);
        break;
      }
      case 12: {
        const int m = model::read_menu(612, 1);
        if (m < 0) return report;
        int kept = m == 1 ? 1 : 0;
        PCKKEP(1, kept);
        break;
      }
      case 13:
      case 14: {
        const int number = c == 13 ? kNodeSelection : kScalingAutomatic;
        const int m = model::read_menu(c == 13 ? 613 : 614, opposite(model::parameter(number) == 1));
        if (m < 0) return report;
        // These two parameters store OFF as 2, where the basic mode and the plot colour use 0.
        // Code that reads them should compare with 1, as the default above does.
        model::program().put_integer(number, m == 1 ? 1 : 2);
        break;
      }
      case 15: {
        const std::vector<std::string> names = {"node-symbol",   "boundary-condition", "included-superelem",
                                                "element-lines", "node-number",        "super-nodes"};
        // Names and settings are paired by position, and the 6 passed to CHGCOL must match the
        // length of both lists.
        const std::vector<int> settings = {8, 12, 3, 4, 9, 10};
        CHGCOL(names, settings, 6);
        break;
      }
      default:
        return report;
    }
    if (!going_on || TRMNAT()) return report;
    SKPCOM();
  }
}

void INIPCK(bool on) {
  Recorded call("INIPCK", on);
  GRFINP(on);
  // Switching off ends here, so the registrations below are made only when picking is turned on.
  if (!on) return;
  PCKREG(10, "NODE", GPIINT(9), 1);
  PCKREG(170, "SET", GPIINT(11), 2);
  // The list must be defined under the same number, 170, as the registration above, and before
  // PCKSET adds names to it.
  PCKDEF("SET", 8, 170);
  int status = 0;
  // The status is not passed on. If PCKSET fails, picking stays on and the rest of the set-up
  // still runs.
  PCKSET(status);
  int kept = 1;
  PCKKEP(1, kept);
}

void PCKSET(int& status) {
  Recorded call("PCKSET");
  int type = 0, index = 0;
  status = 0;
  WHCSEL(type, index, status);
  // Returns before the list is cleared, so the names already in it survive when the selection
  // cannot be read or nothing is selected. In the second case status is still 0.
  if (status != 0 || type <= 0) return;
  PCKCLR("SET");
  int set = IPNONE;
  // IPNONE has two roles: as input it asks for the first set, and as output it marks the end. With
  // no sets the body never runs and the list stays empty.
  for (GNXSET(IPNONE, set); set != IPNONE; GNXSET(set, set)) {
    // Eight blanks match the name length given to PCKDEF in INIPCK. A set without a name is passed
    // over, since it could not be picked by name.
    std::string name(8, ' ');
    int length = 0;
    DMGNAM(set, name, length);
    if (length > 0) PCKADD("SET", name);
  }
}

}  // namespace korval
