// The pieces the model listings of PRINT (lstnodes, lstsupers, lstcpu,
// lsttrans, lstloads) share around their rows: text at a column, the sub and
// table headings, the forced new page, the paging prompt with the abort test,
// the listings' own CONTINUE OR END page on the screen, writing to the print
// window or file, the empty-table reports, the heading lines that name the
// current superelement, the level of an instance, the tag selection of nodes
// and the guard that restores the current superelement. Internal to the
// interface library.
//
// Every listing writes through the print module (support/print.h) as its
// caller has set it up, for the print window (screen true) or the print file.
// Where the listings differ (line and title widths, message source and
// severity, how a missing level shows) the caller says so by a parameter.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "modeldb/harpen.h"
#include "modeldb/togrim.h"

namespace korval::lstframe {

// The width of a listing line unless a listing says otherwise.
inline constexpr std::size_t kListingWidth = 79;

// A blank line of width characters.
std::string blank_line(std::size_t width = kListingWidth);

// Puts text into line from column (counted from 1), cut at the line's end.
void place(std::string& line, int column, std::string_view text);

// Sets the sub heading: in the print file a blank line, the title and a line of "=" as long as the
// title, each width characters; on the screen none.
void set_sub_heading(bool screen, std::string_view title, std::size_t width);

// Sets the table heading to lines (none when empty); the print module repeats it on every page.
void set_table_heading(std::span<const std::string> lines);

// Forces a new page of the print window or the print file (before a listing's first row).
void new_page(bool screen);

// The paging prompt (PRIPAG) and the abort test (TRMNAT) before the next lines lines; false when
// the listing is to end.
bool go_on(bool screen, int lines = 1);

// The listings' own page on the screen: once more than page_length - 2 lines are used, the
// subcommand is marked done and the menu CONTINUE OR END asked; true when END or the abort test
// ends the listing, else a new screen page is started. Always false for the print file; without a
// person at the terminal (screen_pages_ask) the new page starts unasked.
bool screen_page_ends(bool screen, int page_length);

// Writes line (a copy: the print module may blank what it is given) to the print window or file.
void write_line(bool screen, std::string line);

// Writes lines in order.
void write_lines(bool screen, std::span<const std::string> lines);

// The empty table on the screen: message number put by put (PRIMSG for the listings' messages,
// SPGMSG for the put/get library's), text added as its field when given, issued with severity 0.
// Nothing in the print file.
void report_empty(bool screen, void (*put)(int), int number, std::string_view text = {});

// The empty table whose message is already in the buffer: issued with severity on the screen; in
// the print file three blank lines and the message's line, each width characters.
void report_buffered_empty(bool screen, int severity, std::size_t width);

// How the superelement heading shows the level when the current superelement has no instance 1.
enum class MissingLevel { zero, blank };

// The first three table-heading lines of a listing of the current superelement: blank,
// "SUPER ELEMENT TYPE: " with its type in columns 21-28 and "  LEVEL: " with the level of its
// instance 1 in columns 38-45, blank; 79 characters each. status a database status.
std::array<std::string, 3> superelement_heading(MissingLevel missing, int& status);

// The level (height in the instance tree) of the instance record pointer.
int instance_level(int pointer, int& status);

// The level of instance (type, instance); false with level 0 when the instance tree does not hold
// it or on a database status.
bool level_of(int type, int instance, int& level, int& status);

// Whether node passes the tag selection: tag number 0 passes every node, any other only the nodes
// whose tag of that number equals tag_value.
bool tag_matches(int node, int tag_number, int tag_value);

// Calls each(sequence, node) for the nodes of the current superelement in node sequence that pass
// the tag selection; false as soon as each returns false (the listing ends).
template <typename Each>
bool each_chosen_node(int tag_number, int tag_value, Each each) {
  int nodes = 0, keys = 0;
  CNTNOD(nodes, keys);
  for (int sequence = 1; sequence <= nodes; ++sequence) {
    int node = IPNONE;
    GSQNOD(sequence, node);
    if (tag_matches(node, tag_number, tag_value) && !each(sequence, node)) return false;
  }
  return true;
}

// Calls each(entry, node) for the node-pointer entries in key order whose node passes the tag
// selection; false as soon as each returns false (the listing ends).
template <typename Each>
bool each_chosen_entry(int tag_number, int tag_value, Each each) {
  constexpr int kEntryNode = 5;
  int entry = IPNONE;
  for (GIPNDF(entry); entry != IPNONE; GIPNPN(entry, entry)) {
    int node = IPNONE;
    GNPTIP(entry, kEntryNode, node);
    if (tag_matches(node, tag_number, tag_value) && !each(entry, node)) return false;
  }
  return true;
}

// Makes the superelement that was current at construction current again when it goes out of scope,
// whatever way the listing ends; a failing switch back is the listing's status unless it has one.
class KeepCurrent {
 public:
  explicit KeepCurrent(int& status);
  ~KeepCurrent();
  KeepCurrent(const KeepCurrent&) = delete;
  KeepCurrent& operator=(const KeepCurrent&) = delete;

  // Whether (type, index) is the superelement to restore.
  bool is(int type, int index) const { return type == type_ && index == index_; }

 private:
  int& status_;
  bool known_ = false;
  int type_ = -1;
  int index_ = -1;
};

}  // namespace korval::lstframe
