// The printer driver DVWPRN: device type 7, device code 6, the hardcopy
// device "WINDOWS-PRINTER". It draws the core's orders on the pages of the
// printer layer (prlayer.h) as the screen driver draws in its windows, without
// device windows and input. A clear after something was drawn ends the page's
// document and starts the next, so each cleared picture is a job of its own;
// the release ends the last. Without a default printer (name, driver and
// port) the open fails with 234 and the core drops the device. Feature words
// 4, 289, 37; 'A' answers 25 capability words and six reals.
#pragma once

namespace korval {

inline constexpr int kPrinterType = 7;
inline constexpr int kPrinterCode = 6;

// The driver entry.
void DVWPRN(int& request);

}  // namespace korval
