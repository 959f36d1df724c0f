// The screen window driver DVWIND: device type 57, device code 72, the
// display device "WINDOWS". It draws the core's orders into up to 30
// numbered device windows of the graphics window layer (gwlayer.h), answers
// the core's inquiries for the current window, manages the windows on the
// device-window orders (class 2) and performs the graphic input of the tools
// 3 (the windows themselves), 201 and 211 (locators) and 401-405 (button
// samples), with the window functions 801, 802, 901, 902, 911 and 912.
//
// At the open window 1 is made from the device options (hidden, background,
// x and y ranges, units, backing, border, title; "KOLP-F 01" without a
// title) as a top-level window of the desktop; integer options 14 and 15, the
// handles of a desktop that has none, are ignored. Feature words 4, 417, 37:
// the core fills library patterns itself, as pixel runs. 'A' answers 27
// capability words and six reals for the current window. Texts are the
// layer's stroke texts at the height the baseline and up vector give, with
// the national characters of the set in place; 'J' measures them with the
// fixed pitch. A clear with value 0 clears every window, with n window n.
// Failures are pending statuses for 'C': 234 the open, 1001-1071 the window
// orders, 411 a tool the driver does not have.
#pragma once

namespace korval {

inline constexpr int kWindowsType = 57;
inline constexpr int kWindowsCode = 72;

// The driver entry.
void DVWIND(int& request);

}  // namespace korval
