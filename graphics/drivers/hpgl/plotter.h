// The HPGL pen-plotter driver: one body behind five entries, DV7475 (device
// type 5, code 4), DV7470 (type 10, code 9), DV7580 (type 18, code 18),
// DV7550 (type 44, code 80, the hardcopy device HPGL-7550) and DV7440 (type
// 47, code 83). The model comes from the device code at the open (the 7580
// family's 7585, 7586 and 9001 from open option 5).
//
// It writes HP-GL with the plotters' device-control instructions (escape, ".",
// letter): the plotter switched on ("ESC .(") and off ("ESC .)") around its
// output, the handshake, the defaults, then per drawing the pen (SP), the line
// type (LT) and absolute (PA) or relative (PR) coordinate lists with the pen
// lifted and lowered (PU, PD), arcs (AA), labels (LB, with the character set
// CS, size SI, direction DI, spacing ES and slant SL), markers in strokes (the
// small models) or as letters of the alternate set (SA), and the new sheet or
// page at the next drawing after a device clear.
//
// Two settings, by open option 3:
//   direct (0): the descriptor is the plotter's line. The driver pauses with
//     DrvSleep, asks the plotter for its limits (OH), status (OS, ESC .O) and
//     digitised points (OD) and reads the replies. A plotter that does not
//     answer is given up after the settings key PLOTTER-TIMEOUT (seconds,
//     default 30) of waiting and pausing in one question or polling loop;
//     the next 'C' answers 233, and the plotter is not asked again until the
//     next open. A reply field keeps at most nine digits.
//   file (not 0): the output goes to the plot file the picture module opened;
//     no pause, no question, no sheet change on the models up to the 7475;
//     the plotting area comes from the model and the paper code (option 4).
//
// Open options: 1 the descriptor (at least 1; the option digit of the status
// word when at least as large); 3 the setting; 4 the paper code; 5 the model
// of the 7580 family; 6 pen changes (0: adaptive pattern lengths). Feature
// words 0, 1, 1. A national character-set index outside 1-11 selects the
// open's set (2). A text of no characters moves the current position to its
// end. The release with a hand-held pen still in the 7470 writes out what the
// buffer holds and nothing more.
#pragma once

namespace korval {

inline constexpr int k7475Type = 5;
inline constexpr int k7475Code = 4;
inline constexpr int k7470Type = 10;
inline constexpr int k7470Code = 9;
inline constexpr int k7580Type = 18;
inline constexpr int k7580Code = 18;
inline constexpr int k7550Type = 44;
inline constexpr int k7550Code = 80;
inline constexpr int k7440Type = 47;
inline constexpr int k7440Code = 83;

// The driver entries, one per device type.
void DV7475(int& request);
void DV7470(int& request);
void DV7580(int& request);
void DV7550(int& request);
void DV7440(int& request);

}  // namespace korval
