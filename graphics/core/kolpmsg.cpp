/*
 * Looks up the text of a numbered library message in a table fixed at compile time. The number is
 * searched for by halving, so the table's rows must stay in rising order of number, with no number
 * used twice. The filled lines of the row found are handed out as a view into the table itself,
 * and nothing is copied or allocated. A number without a row gives an empty span, so a caller can
 * test for a missing text without a separate flag. Nothing here changes after start, so calls need
 * no set-up and no particular order.
 */
#include "graphics/core/kolpmsg.h"

#include <algorithm>
#include <array>

namespace korval {

namespace {

// One message: its number and up to four lines.
struct KolpMessage {
  // The search key: rows are ordered by it, and gaps between numbers are allowed. The four line
  // slots beside it are filled from the front, and slots a row does not name become empty views.
  // An empty view therefore marks the end of a message, so a blank line placed between two texts
  // would hide the lines after it.
  int number;
  std::array<std::string_view, 4> lines;
};

// The message table, by number.
constexpr KolpMessage kMessages[] = {
    {1, {"End of medium - buffer limit exceeded."}},
    {2, {"Buffer not initialized or buffer already initialized."}},
    {3, {"No current buffer."}},
    {4, {"No device.", "Graphical output generated but no device is \"current\"."}},
    {5, {"Undefined device facility requested.", "Driver cannot fulfil request."}},
    {6, {"Segment reference not allowed for this device."}},
    {7, {"Picture segment open.", "The previous picture segment should be closed."}},
    {8, {"No picture segment open.", "Graphical output generated but no picture segment is open."}},
    {9, {"Picture segment does not exist.", "This is not a pseudo or retained segment."}},
    {10, {"Picture segment already exist.", "Identifier is used before."}},
    {11, {"Illegal value of argument.", "Argument outside allowable range."}},
    {12, {"Illegal area - argument indicates illegal area."}},
    {13, {"Illegal device number, unknown or not usable"}},
    {14, {"No background device has been selected."}},
    {15, {"Undefined arithmetic operation.", "Error in floating data."}},
    {16, {"Stack error - too many nested levels or unmatched calls."}},
    {17, {"String error - illegal character or control command."}},
    {18, {"Too large array."}},
    {19, {"System error. Contact system people."}},
    {20, {"Illegal routine call. NITBUF and ALOBUF may not be mixed."}},
    {21, {"System resources exceeded - some table has overflowed."}},
    {22, {"Recursive picture segment reference in pseudo picture."}},
    {23, {"Driver error. Contact system people."}},
    {24, {"Unmatched calls - end before begin."}},
    {25, {"Illegal command. Something is rotten in device independant", "picture code."}},
    {26, {"Inconsistend end of picture segment. Error when fetching", "picture segment from buffer or file. May be buffer crash", "or overwritten buffer. Contact system people."}},
    {27, {"Buffer inconsistency.", "Buffer area crashed, overwritten etc."}},
    {30, {"Library not initialized.", "Attempt to use library file without NITLIB."}},
    {31, {"Library already initialized.", "Attempt to NITLIB a library twice."}},
    {32, {"Too many libraries open", "Max 4 library files allowed open."}},
    {33, {"No current library."}},
    {34, {"File access error.", "I/O on file that is not opened, or illegal access", "(read/write not permitted)."}},
    {35, {"Unexpected I/O error - contact system people."}},
    {36, {"Library not properly closed.", "May be inconsistency in the library file because it was not", "closed in last run."}},
    {37, {"Segment table full, cannot store more segments."}},
    {38, {"Writing past end-of-file."}},
    {39, {"Library file not compatible with current KOLP-F version."}},
    {40, {"No tool active - infinite wait."}},
    {41, {"Illegal class number - input tool does not exist."}},
    {42, {"Too many tools enabled for event input."}},
    {44, {"Tool enabled for event input.", "Tool used in request or sample mode, or tool to be enabled", "is already set to event mode."}},
    {45, {"Tool not enabled for event input.", "Tool to be disabled from event mode was not enabled."}},
    {46, {"Current event report is of illegal type.", "Data in current event report is not of the requested type."}},
    {47, {"No current event.", "Event report data requested, but no current event."}},
    {50, {"Singular transformation matrix.", "Cannot invert the matrix."}},
    {51, {"Too many vertices in hatched or patterned polygon.", "Too 'large' polygon, polygon is closed."}},
    {52, {"Degenerate polygon.", "Cannot compute the polygon plane normal."}},
    {53, {"Too complex polygon.", "Cannot hold all intersections between line through the", "polygon and vertices. Internal table overflow."}},
    {54, {"Internal error when scanconverting the polygon."}},
    {61, {"Missing definition of axis.", "Both axes must be defined before drawing the axis", "or plotting data."}},
    {62, {"Illegal area dimensioning.", "Illegal length of axis, page etc."}},
    {63, {"No current axis.", "Drawing axis, title, ticks, grids etc. without SELAX."}},
    {64, {"No previous axis defined when drawing axis", "\"next to previous\"."}},
    {65, {"Illegal angle for axis title. Axis title must be either", "parallel or perpendicular (normal) to the axis."}},
    {66, {"Pie chart not defined. PIEDEF must be called before using", "Too many blanked areas.", "Internal storage in the blanking system has overflowed.", "Either too many points or too many areas added."}},
    {67, {"Too many blanked areas.", "Internal storage in the blanking system has overflowed.", "Either too many points or too many areas added."}},
    {68, {"Illegal option name.", "The text string given to select an option did not match", "any of the legal choises."}},
    {69, {"One axis must be discrete.", "Some of the bar plotting routines requires a discrete axis."}},
    {71, {"Too small working array.", "Working array supplied to PLUMVARTE must be extended."}},
    {72, {"No viewing transformation present."}},
    {73, {"Illegal subarea - area or subarea have min length 2."}},
    {74, {"No 3-D surface present.", "Adding features without drawing a surface."}},
    {75, {"Singular matrix for inversion.", "Transformation matrix (KOLP-F + PLUMVARTE) is singular."}},
    {76, {"Undefined points mismatch.", "The same points must be undefined in two surfaces."}},
    {90, {"HLHS module has not been initiated."}},
    {91, {"Too many polygons added to HLHS module."}},
    {92, {"Too many vertices added to HLHS module."}},
    {93, {"Too many vertices in polygon  added to HLHS module."}},
    {94, {"Too complex polygon in HLHS module.", "Cannot hold all intersections between two polygons."}},
    {95, {"Internal error when splitting HLHS polygon."}},
    {96, {"Too many lines added to HLHS module."}},
    {100, {"Device Window does not exist."}},
    {101, {"Device Window already exists."}},
    {102, {"Illegal Device Window. Attempt to close Device Window 1,", "or a window not created by KOLP-F."}},
    {103, {"Parent Device Window does not exist."}},
    {104, {"Illegal reparent command.", "A top-level window may not be reparented."}},
    {105, {"Illegal Device Window identifier."}},
    {106, {"Illegal operation for this type of Device Window."}},
    {107, {"Referenced Device Window does not exist."}},
};

}  // namespace

// Finds the row by binary search, confirms that it really carries the number, then counts its
// filled lines. No range check is needed first: zero, negative numbers and numbers above the last
// row all end in the empty result. For number 26 the search stops on that row, the count reaches
// 3, and the span covers its three lines.
std::span<const std::string_view> kolp_message(int number) {
  // One past the last row. It bounds the search and is also what the search returns when every row
  // has a smaller number, so it must be compared against before anything is read through the
  // result.
  const auto* end = std::end(kMessages);
  // Gives the first row whose number is not below the one asked for. Asked for 44, it passes 42
  // and stops on 44; asked for 43, it stops on 44 as well, because 43 has no row. A new row put
  // out of order could make this search miss it, or miss its neighbours, without any error.
  const auto* it = std::lower_bound(std::begin(kMessages), end, number,
                                    [](const KolpMessage& m, int n) { return m.number < n; });
  // The search yields a neighbour when the number has no row: 28 lands on row 30, and 0 lands on
  // row 1. Comparing the numbers turns such a near hit into an empty span. The test for the end
  // comes first because a number such as 200 leaves no row to read.
  if (it == end || it->number != number) return {};
  // Counts lines up to the first empty slot. The size test stands before the index so that a row
  // using all four slots stops at 4 without reading a fifth. Number 3 has one line, so the count
  // goes from 0 to 1 and stops at the empty second slot.
  std::size_t count = 0;
  while (count < it->lines.size() && !it->lines[count].empty()) ++count;
  // The span points into the table, which lasts as long as the program, as do the literals its
  // views refer to. Callers may keep the result, and must not free it.
  return {it->lines.data(), count};
}

}  // namespace korval
