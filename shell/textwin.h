// Message and print windows, and message boxes.
//
// The shell shows the program's messages and printed output in two text
// windows of class "TextWClass", each a read-only scrolling text with an
// optional row of buttons under it: the message window ("Message", icon
// MSGWIN, 8 rows, trimmed at its limit) and the print window ("Print", icon
// PRINTWIN, 24 rows, buttons " Clear ", " Stop ", " Print All " and
// " Print Selected "). Both hold at most 30000
// characters; a new record holds 10000. The records live in the shell's state
// (shell/shellstate.h); the windows themselves are the platform's
// (platform/windows.h). A window the user closed is made again, at its last
// place, with the next text. The text never passes the window's limit: the
// message window drops its oldest whole lines, the print window takes no more
// than fits (" Clear " makes room again).
//
// " Print All " and " Print Selected " make a hardcopy of the whole text or of
// the selection on the default printer (platform/windows.h): one document
// named after the window ("Hardcopy" for a record without a name), its lines
// cut at carriage-return and line-feed pairs, as many to a page as the
// printable height holds. An empty text or selection, or a printer entry
// without device, driver and port, prints nothing; when a page end fails, the
// printing stops and the document stays unfinished.
//
// When "TextWClass" cannot be registered, the box "witextw:Could not register
// window!" is shown once; the records exist without windows and their text is
// dropped.
//
// Message boxes have no owner window; the kind chooses caption and icon:
//   100 "Information" information   101 "Warning" exclamation
//   102 "Error" stop (a 440 Hz beep of 100 ms first)   110 "Help" question
//   any other kind: empty caption, stop icon.
#pragma once

#include <string>
#include <string_view>

#include "shell/shellstate.h"

namespace korval {

// Declares a button for the next text window created (at most 10 wait).
void AddPendingButton(std::string_view label, std::string_view tip, TextWindowButtonRoutine routine);

// Creates the message window titled title + four blanks + "Message" owned by owner; with an existing
// message window only its title changes.
void CreateMessageWindow(std::string_view title, int owner);

// Creates the print window titled title + four blanks + "Print" with its buttons; with an existing
// print window only its title changes.
void CreatePrintWindow(std::string_view title, int owner);

// Shows the record's window (making it again when it has none) and appends text, each lone line feed
// given a carriage return; the message window drops its oldest whole lines to stay within its limit.
void AppendWindowText(TextWindow& window, std::string_view text);

// Sizes the text windows and stacks them from the desktop's bottom edge upwards in creation order:
// the message window at the bottom, the print window above it.
void ArrangeTextWindows();

// Shows a message box of kind with the text (trailing white space and NULs dropped, then CR LF).
void ShowMessageBox(int kind, std::string_view text);

// Serves a press of button button_id of the text window window (a platform window handle): calls the
// button's routine with the window's record. False when no text window has that window and button.
// The screen driver's graphic input calls it for each waiting press it takes from the queue.
bool DispatchTextWindowClick(int window, int button_id);

// Forgets every text window record and pending button (the platform's windows stay).
void ResetTextWindows();

}  // namespace korval
