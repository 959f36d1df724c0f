// Graphic input: locators, buttons, hit tools and text tools of the devices,
// sampled, requested or waited for, with hits resolved against the stored
// pictures; and background drawing.
//
// A tool word is device code * 1024 + tool, tool = class * 100 + number; a
// device code of 0 means the input device (the current device when none is
// set). The driver gets a tool as class * 256 + number in the status word.
// Every routine that takes a tool word checks it with TOOLCHK first: the
// entry check with state 1 (a device must be current), the tool against its
// class's range (class 1 101-199, 2 201-299 the hit tools, 3 301-399, 4
// 400-499 the locators, any other class, buttons too, 2-999; besides, the
// tools the drivers serve count for their kind, kDriverTools) and, for
// request and sample use, against the event table (error 443, message 044,
// when the tool is enabled for event input). Event input itself is not part
// of this system: the event table stays empty unless a test fills it.
//
// Sampling (SMPLOC, SMPBUT, SMPHIT) makes the tool's device current, marks
// the sample as wanted (escape 'I' with one item, -2), reads the tool's data
// (escape 'H') and makes the previous device current again. Each escape ends
// with 'C', whose verdict is reported. A hit tool answers up to ten words in
// its items (the hit record: a picture identifier and its pick path), -1 in
// item 1 when it leaves the hit to the core, and in its reals the position
// (1, 2) and the aperture (3, 4); the item after the data, the reply word,
// names the device window of the input. On a device redrawn from the display
// file (storage class 4) the display file always resolves the position,
// whatever the driver answered.
//
// The wait (INWAIT, REQLOC): in update mode 1 the stored pictures are redrawn
// first; up to 20 tools are taken from the list until -1 (a 21st is error
// 421, message 042, and the list is cut); the first tool's device becomes
// current and the later tools are taken as that device's. No tool is error
// 403 (message 040) and the answer -1. The tools go in the driver's form into
// the items from the order word on; word 1 = their count, the status word 1,
// words 2 and 3 = 0, word 4 = the time (a real; below 0 no limit); 'F' with
// value 5. The driver answers in word 2 the position n (from 1) of the tool
// that fired: its data are read with 'H' into the caller's lists and the
// answer is n; 0 (no tool fired) and -1 (a time-out) answer 0; any other
// value is error 193 (message 019) and -1. The previous device is current
// again at the end.
#pragma once

#include <array>
#include <span>

namespace korval {

// Routine numbers.
inline constexpr int kInwaitRoutine = 80;
inline constexpr int kReatolRoutine = 81;
inline constexpr int kBacdrwRoutine = 172;
inline constexpr int kHitpolRoutine = 218;
inline constexpr int kNxthitRoutine = 219;
inline constexpr int kReqlocRoutine = 223;
inline constexpr int kSmphitRoutine = 226;
inline constexpr int kSmplocRoutine = 228;
inline constexpr int kSmpbutRoutine = 229;
inline constexpr int kEchtolRoutine = 242;
inline constexpr int kReadwiRoutine = 245;

// Tool classes as TOOLCHK checks them.
inline constexpr int kAnyTool = 0;  // 2-999
inline constexpr int kHitTools = 2;
inline constexpr int kLocators = 4;
inline constexpr int kButtons = 6;  // checked as any tool

// TOOLCHK's modes: 1 request and sample use (not enabled for events), 2 enabled for events, any
// other no event check.
inline constexpr int kRequestMode = 1;
inline constexpr int kEventMode = 2;

// The most tools of a wait and of the event table.
inline constexpr int kMostTools = 20;

// The most vertices of a hit polygon, and the most a batch carries.
inline constexpr int kMostVertices = 10000;
inline constexpr int kBatchVertices = 58;

// The hit-polygon tool and the device-window function of the input window list.
inline constexpr int kHitPolygonTool = 3;
inline constexpr int kInputWindowsTool = 802;

// The tools the drivers serve, by kind; each counts for the class of its kind.
enum class ToolKind { Locator, Button, HitPolygon, WindowFunction };
struct DriverTool {
  int tool;
  ToolKind kind;
  int tool_class;
};
inline constexpr std::array<DriverTool, 14> kDriverTools = {{
    {201, ToolKind::Locator, kLocators},
    {211, ToolKind::Locator, kLocators},
    {401, ToolKind::Button, kButtons},
    {402, ToolKind::Button, kButtons},
    {403, ToolKind::Button, kButtons},
    {404, ToolKind::Button, kButtons},
    {405, ToolKind::Button, kButtons},
    {kHitPolygonTool, ToolKind::HitPolygon, kHitTools},
    {801, ToolKind::WindowFunction, kAnyTool},
    {kInputWindowsTool, ToolKind::WindowFunction, kAnyTool},
    {901, ToolKind::WindowFunction, kAnyTool},
    {902, ToolKind::WindowFunction, kAnyTool},
    {911, ToolKind::WindowFunction, kAnyTool},
    {912, ToolKind::WindowFunction, kAnyTool},
}};

// The entry check (state 1) and the checks of a tool word for routine (see the comment at the top);
// false: the routine returns at once.
bool TOOLCHK(int routine, int tool, int tool_class, int mode);

// Waits for locator tool alone and returns its position (routine 223).
void REQLOC(int tool, float& x, float& y);

// Samples locator tool: its position (routine 228).
void SMPLOC(int tool, float& x, float& y);

// Samples button tool: its state (routine 229).
void SMPBUT(int tool, int& state);

// Samples hit tool (routine 226): the hit record's words up to count (1-10), ending at the first 0,
// in identifiers; their number in number.
void SMPHIT(int tool, int count, std::span<int> identifiers, int& number);

// Hands the hit polygon of the first n (3-10000, argument 4) points (x, y) to the hit search
// (routine 218): batches of at most 58, each with escape 'I' for tool 3 (items 3 the index of its
// first point, 4 its count, negated while more follow, from 5 the pairs as reals) and then to the
// display file. A new polygon ends any search running.
void HITPOL(std::span<const float> x, std::span<const float> y, int n);

// The next hit of the running search (routine 219), on the input device when one is set: the hit
// record's words up to count (1-10), ending at the first 0, and their number; -1 when there is none.
void NXTHIT(int count, std::span<int> identifiers, int& number);

// Sets tool's echo (routine 242; tool 2-999, no event check): escape 'I' with n integers and m reals.
void ECHTOL(int tool, std::span<const int> integers, int n, std::span<const float> reals, int m);

// The wait (routine 80; see the comment at the top): tools until -1, the time; the fired tool's data
// in integers and reals (as many as they hold, up to 80 and 40). The position of the tool that
// fired, 0 when none did, -1 after an error.
int INWAIT(std::span<const int> tools, float time, std::span<int> integers, std::span<float> reals);

// The reply word of the last escape that returned data: the device window of the input (routine
// 245).
int READWI();

// Reads text tool with escape 'H' (routine 81): n integers and m reals.
void REATOL(int tool, std::span<int> integers, int n, std::span<float> reals, int m);

// Background drawing (routine 172, entry state 2). Without a background device: error 142
// (message 014). Otherwise the dispatcher drives the background device's driver for the call; a
// viewport set is replaced by the full surface (the viewport order with centres 0.5 and extents 1)
// and sent again at the end; the display file redraws the current device's pictures to it (control
// requests kept out of the display file); on the buffer device (code 0) the stored pictures of the
// current segment buffer are walked.
void BACDRW();

// Fills the event table (at most 20 tool words); for tests, since event input is not part of this
// system.
void set_event_tools(std::span<const int> tools);

}  // namespace korval
