// The button panel table and the two button panels.

#include "picture/panels.h"

#include <algorithm>

#include "graphics/core/devwindows.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/text.h"
#include "graphics/core/transform.h"
#include "picture/cmdline.h"
#include "picture/gwstate.h"
#include "picture/picks.h"
#include "picture/picture.h"
#include "picture/primitives.h"
#include "shell/registry.h"

namespace korval {

using namespace gw;

namespace {

// True once PWDBAR has completed the bar.
bool bar_complete() {
  return record().built_in > 0;
}

// True when the table has room for that many more entries and lines; else "Button table full".
bool room_for(std::size_t entries, std::size_t lines) {
  const WindowRecord& r = record();
  // Both limits are tested before anything is appended, so a refused button leaves neither an
  // entry nor stray lines. The sums may just reach the limit: with 59 of 60 entries held, one more
  // fits, but a toggle asking for two is refused.
  if (r.panels.size() + entries <= static_cast<std::size_t>(kPanelRoom) &&
      r.lines.size() + lines <= static_cast<std::size_t>(kLineRoom))
    return true;
  PWDMSG("Button table full");
  return false;
}

// Appends an entry with its lines; its number (from 1).
int add_entry(std::string_view name, int kind, int code, std::span<const std::string> lines) {
  WindowRecord& r = record();
  PanelEntry e;
  e.name = fixtext::pad(name.substr(0, std::min<std::size_t>(name.size(), kNameWidth)), kNameWidth);
  e.kind = kind;
  e.code = code;
  e.first_line = static_cast<int>(r.lines.size()) + 1;
  e.line_count = static_cast<int>(lines.size());
  for (const std::string& l : lines)
    r.lines.push_back(fixtext::pad(std::string_view(l).substr(0, std::min<std::size_t>(l.size(), kLineWidth)),
                                   kLineWidth));
  r.panels.push_back(std::move(e));
  return static_cast<int>(r.panels.size());
}

// A command button: kind 2 before the bar is complete, 3 after it.
bool add_button(std::string_view name, std::span<const std::string> lines) {
  if (!room_for(1, lines.size())) return false;
  // The kind decides the panel: PWDPNL draws kind 2 in the first and kind 3 in the second. The
  // built-in command buttons get 2 because PWDLRN adds them before it sets built_in.
  add_entry(name, bar_complete() ? 3 : 2, kCommandCode, lines);
  return true;
}

// The panel's extent and line pitch, after selecting and clearing window w and beginning its
// picture of kind.
struct Panel {
  float width = 1.0F, height = 1.0F, pitch = 1.0F, unit = 0.001F;
  int line = 0;
  float offset = 0.0F;
  int window = 0;
};

// Must be paired with end_panel for the same kind, which closes the picture begun here. The panel
// buffer stays on afterwards; PWDPNL turns it off once both panels are drawn.
Panel begin_panel(int w, int kind) {
  use_panel_buffer(true);
  SELDWI(w);
  CLRDWI(w);
  forget_bands(w);
  Panel p;
  p.window = w;
  float resolution = 0.0F, uy = 0.0F;
  PWDEXT(p.width, p.height, resolution, p.unit, uy);
  const std::array<float, 4> bounds = {0.0F, p.width, 0.0F, p.height};
  WINDW(bounds);
  VPORT(bounds);
  RETAIN(1);
  BGNPIC(segment_of_kind(kind));
  IDEN();
  PWDFRM(0.0F, p.width, 0.0F, p.height, 1);
  SETCOL(vimo::state().window_colours[3]);
  // The panel height is shared out over 35 lines: a height of 0.7 gives a pitch of 0.02.
  p.pitch = p.height / 35.0F;
  PWDCHR(2.5F);
  SOFCHA(1);
  return p;
}

void end_panel(int kind) {
  ENDPIC();
  RETAIN(0);
  // Gives the number begin_panel used only for kinds 1 to 9, which have fixed segments. For
  // another kind each call hands out a new number, and the settings below would miss the picture.
  const int segment = segment_of_kind(kind);
  VISPIC(segment, 1);
  PRIPIC(segment, 10);
  LPSPIC(segment, 1);
}

// One pickable line of a panel with the group names code and n.
void pickable_line(Panel& p, std::string_view text, int style, int code, int n) {
  // Names nest, code outside and n inside, so both must be closed after the text. The same pair
  // goes to keep_band.
  BGNNAM(code);
  BGNNAM(n);
  PWDLIN(++p.line, text, style, p.pitch, p.offset);
  ENDNAM();
  ENDNAM();
  keep_band(p.window, {code, n, 0});
}

}  // namespace

// ---- The table

void PWDBAR(void (*redraw)()) {
  vimo::Recorded call("PWDBAR");
  int status = 0;
  // Registered ahead of the early return, so a later call still passes on its redraw routine
  // though the bar is not built twice.
  RegisterRoutine(NamedRoutine(redraw), "VIMO-REDRAW", status);
  if (bar_complete()) return;
  struct Bar {
    std::string_view name;
    int code;
  };
  static constexpr Bar kBar[] = {{"PAN   ", kPanCode},          {"ROTATE", kRotateCode},
                                 {"X-AXIS", kXAxisCode},        {"Y-AXIS", kYAxisCode},
                                 {"Z-AXIS", kZAxisCode},        {"DEFAULT", kDefaultCode},
                                 {"ZOOM IN", kZoomInCode},      {"ZOOM FR", kZoomFrameCode},
                                 {"REFRESH", kRefreshCode}};
  for (const Bar& b : kBar) PWDBTN(b.name, b.code);
  PWDLRN();
}

void PWDBTN(std::string_view name, int code) {
  if (room_for(1, 0)) add_entry(name, 1, code, {});
}

void PWDLRN() {
  WindowRecord& r = record();
  // On a table that was empty before PWDBAR, the nine bar buttons make this 9, LEARN becomes entry
  // 10 and built_in ends at 13.
  r.before_learn = static_cast<int>(r.panels.size());
  PWDBTN("LEARN", kLearnCode);
  const std::string semicolon[] = {";"}, dots[] = {".."}, blank[] = {" "};
  add_button(";", semicolon);
  add_button("..", dots);
  add_button("//", blank);
  // Set last, since a value above 0 is what marks the bar complete; set earlier, it would turn the
  // three command buttons into kind 3.
  r.built_in = static_cast<int>(r.panels.size());
}

void PANLAB(std::string_view text, int kind) {
  vimo::Recorded call("PANLAB", text, kind);
  // room_for is tested last, so a label that comes too early or has a wrong kind is dropped
  // without the "Button table full" message.
  if (!bar_complete() || kind < 1 || kind > 3 || !room_for(1, 0)) return;
  if (kind == 1) add_entry(" ", 4, 0, {});
  if (kind == 2) add_entry(text, 8, 0, {});
  if (kind == 3) add_entry(text, 7, 0, {});
}

void PANBUT(std::string_view name, std::span<const std::string> lines) {
  vimo::Recorded call("PANBUT", name, lines, static_cast<int>(lines.size()));
  add_button(name, lines);
}

void PANTGL(std::string_view on_name, std::span<const std::string> on_lines, std::string_view off_name,
            std::span<const std::string> off_lines, bool on) {
  vimo::Recorded call("PANTGL", on_name, on_lines, static_cast<int>(on_lines.size()), off_name, off_lines,
                      static_cast<int>(off_lines.size()), on);
  // Room for both halves is asked at once, so a toggle is never left with one half.
  if (!bar_complete() || !room_for(2, on_lines.size() + off_lines.size())) return;
  // A negative kind hides an entry, as PWDPNL draws only 5 and 6. With on true the pair is -5 and
  // 6, so off_name shows; with on false it is 5 and -6, so on_name shows.
  const int first = add_entry(on_name, on ? -5 : 5, kToggleCode, on_lines);
  const int second = add_entry(off_name, on ? 6 : -6, kToggleCode, off_lines);
  WindowRecord& r = record();
  // Partners are entry numbers from 1, hence the subtraction. They are filled in here because the
  // first half is added before the second has a number.
  r.panels[static_cast<std::size_t>(first - 1)].partner = second;
  r.panels[static_cast<std::size_t>(second - 1)].partner = first;
}

bool learned_button(std::string_view name, std::span<const std::string> lines) {
  return add_button(name, lines);
}

void panel_lines(int entry, int& first, int& count) {
  const WindowRecord& r = record();
  // Cleared first, so an entry outside the table yields no lines.
  first = count = 0;
  if (entry < 1 || entry > static_cast<int>(r.panels.size())) return;
  first = r.panels[static_cast<std::size_t>(entry - 1)].first_line;
  count = r.panels[static_cast<std::size_t>(entry - 1)].line_count;
}

const std::string& panel_line(int n) {
  // Static because a reference to it is returned; a number inside the table yields a reference to
  // the stored line, not a copy.
  static const std::string blank(kLineWidth, ' ');
  const WindowRecord& r = record();
  if (n < 1 || n > static_cast<int>(r.lines.size())) return blank;
  return r.lines[static_cast<std::size_t>(n - 1)];
}

const std::vector<ButtonPanelEntry>& button_panels() {
  // One shared vector, refilled at each call, so a reference kept from an earlier call sees the
  // new contents.
  static std::vector<ButtonPanelEntry> view;
  const WindowRecord& r = record();
  view.clear();
  for (const PanelEntry& e : r.panels) {
    ButtonPanelEntry b;
    b.name = e.name;
    b.kind = e.kind;
    b.code = e.code;
    b.partner = e.partner;
    for (int k = 0; k < e.line_count; ++k) b.lines.push_back(panel_line(e.first_line + k));
    view.push_back(std::move(b));
  }
  return view;
}

// ---- Drawing

void PWDSEP(int& line, float& offset, float pitch) {
  float width = 0, height = 0, resolution = 0, ux = 0, uy = 0;
  PWDEXT(width, height, resolution, ux, uy);
  ++line;
  // With height 0.7, pitch 0.02, no offset and line now 5, y is 0.6 plus two device units. The
  // other stroke lies three units higher.
  const float y = height - offset - static_cast<float>(line) * pitch + 2.0F * uy;
  SETCOL(vimo::state().window_colours[2]);
  LINE(2.0F * ux, y + 3.0F * uy, 0);
  LINE(width - 2.0F * ux, y + 3.0F * uy, 1);
  SETCOL(vimo::state().window_colours[1]);
  LINE(2.0F * ux, y, 0);
  LINE(width - 2.0F * ux, y, 1);
  // Added after y is worked out, so it moves later lines but not this separator.
  offset += 5.0F * uy;
}

void PWDPNL() {
  WindowRecord& r = record();
  if (r.layout_ready == 0) return;
  // An empty prompt does not count as command level.
  const bool command_level = fixtext::trim(r.prompt).substr(0, 1) == "#";
  // The first panel.
  Panel p = begin_panel(kFirstPanel, kFirstPanelKind);
  PWDLIN(++p.line, "View:", 36, p.pitch, p.offset);
  for (std::size_t k = 0; k < r.panels.size(); ++k) {
    const PanelEntry& e = r.panels[k];
    // Numbers the entry in the whole table, not among the lines drawn, so a picked name leads back
    // to its entry.
    const int n = static_cast<int>(k) + 1;
    if (e.code == kLearnCode) {
      PWDSEP(p.line, p.offset, p.pitch);
      PWDLIN(++p.line, "Misc:", 36, p.pitch, p.offset);
    }
    if (e.kind == 1) pickable_line(p, e.name, 2, e.code, n);
    if (e.kind == -1) pickable_line(p, e.name, 3, e.code, n);
  }
  // A pass of its own, because a button added before PWDBAR also has kind 2 and stands ahead of
  // the bar in the table; here it still lands under "Misc:".
  for (std::size_t k = 0; k < r.panels.size(); ++k)
    if (r.panels[k].kind == 2) pickable_line(p, r.panels[k].name, 2, r.panels[k].code, static_cast<int>(k) + 1);
  const std::vector<vimo::PickKind>& kinds = vimo::state().kinds;
  if (!kinds.empty()) {
    PWDSEP(p.line, p.offset, p.pitch);
    PWDLIN(++p.line, "Select:", 7, p.pitch, p.offset);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      // An even value adds 32: a selected kind with value 0 gets 35, an unselected one with value
      // 1 gets 2. PCKREG sets the value to 0, so the 32 applies until PCKVAL stores an odd one.
      const int style = (kinds[k].selected ? 3 : 2) + ((kinds[k].value & 1) == 0 ? 32 : 0);
      pickable_line(p, kinds[k].name, style, kSelectCode, static_cast<int>(k) + 1);
    }
  }
  end_panel(kFirstPanelKind);
  // The second panel.
  Panel q = begin_panel(kSecondPanel, kSecondPanelKind);
  // Added to the styles of buttons and toggles only, turning 2 into 34 and 3 into 35; labels keep
  // 36.
  const int marked = command_level ? 0 : 32;
  for (std::size_t k = 0; k < r.panels.size(); ++k) {
    const PanelEntry& e = r.panels[k];
    const int n = static_cast<int>(k) + 1;
    switch (e.kind) {
      case 3:
      case 5:
        pickable_line(q, e.name, 2 + marked, e.code, n);
        break;
      case 6:
        pickable_line(q, e.name, 3 + marked, e.code, n);
        break;
      case 4:
        PWDSEP(q.line, q.offset, q.pitch);
        break;
      case 8:
        PWDSEP(q.line, q.offset, q.pitch);
        PWDLIN(++q.line, e.name, 36, q.pitch, q.offset);
        break;
      case 7:
        PWDLIN(++q.line, e.name, 36, q.pitch, q.offset);
        break;
      // Kinds 1, -1 and 2 belong to the first panel, and -5 and -6 are the hidden halves of
      // toggles.
      default:
        break;
    }
  }
  end_panel(kSecondPanelKind);
  // begin_panel left a panel window selected, so the picture area is selected again for the
  // drawing that follows.
  SELDWI(kPictureArea);
  use_panel_buffer(false);
}

}  // namespace korval
