// The short texts the device drivers write into the headers of their output
// files: the creator, the date, the time, and the date with the time. The only
// place where the graphics core reads the clock (through DateTimeText).
//   item 1  "TAVEX(KOLP-F)"
//   item 3  the date "Www Mmm dd yyyy", the day blank-padded ("Fri Dec  5 2014")
//   item 4  the time "hh:mm:ss"
//   item 5  "Www Mmm dd hh:mm:ss yyyy"
//   others  "?"
#pragma once

#include <string>

namespace korval {

// Writes item's text at the start of text, cut to capacity and to the text's size, and its length
// (the characters written); the rest of text is left as it was.
void SYSTXT(int item, std::string& text, int capacity, int& length);

}  // namespace korval
