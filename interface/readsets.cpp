// The set and set-name readers: GSETMEMB makes its set in pass 3 and adds its
// members in pass 4, TDSETNAM names a set and gives it description lines.
//
// The set-number tree of the reader's state maps the set numbers of the file
// to the model's sets. A member is named by its internal number: the node's
// (member kind 1) or the element's sequence number (member kind 2).
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "interface/readstate.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "support/btree.h"
#include "support/messages.h"

namespace korval {

namespace {

constexpr int kError = -1;  // the message module's error level

// Reader messages used here.
constexpr int kNoNode = 15, kMissingItem = 33;

// Member kinds of GSETMEMB.
constexpr int kNodes = 1, kElements = 2;

// The first member's position in a GSETMEMB record.
constexpr int kFirstMember = 6;

// The most characters of a set name and of a text line.
constexpr int kNameWidth = 64;
constexpr int kLineWidth = 72;

// The set of a file's set number; IPNONE when the tree has none.
int set_of(int number) {
  const std::array<std::int32_t, 1> key{number};
  std::array<std::int32_t, 1> record{IPNONE};
  int sequence = 0;
  bool found = false;
  BTRGET(reader_state().sets, key, sequence, record, found);
  return found ? record[0] : IPNONE;
}

// The quotient and remainder of a TD count value: lines and characters per line.
void td_count(float value, int& lines, int& width) {
  int v = std::max(round_value(value), 0);
  lines = v / 100;
  width = v % 100;
}

// The first width characters of a text line.
std::string_view cut(const std::string& line, int width) {
  return std::string_view(line).substr(0, std::min(static_cast<std::size_t>(width), line.size()));
}

}  // namespace

// GSETMEMB, pass 3: makes the set of value 2 unless the tree has it.
void RGSETM(int, std::span<const float> values, int count, bool& record_ok, int&) {
  int number = 0;
  if (!record_integer(values, count, 2, "ISREF", number, record_ok)) return;
  if (set_of(number) != IPNONE) return;
  int set = IPNONE;
  NEWSET(set);
  if (set == IPNONE) {
    record_ok = false;
    return;
  }
  const std::array<std::int32_t, 1> key{number}, record{set};
  bool inserted = false;
  BTRINS(reader_state().sets, key, record, inserted);
  if (!inserted) {
    // No room in the tree: the set could never be found again.
    DMDEL(set);
    record_ok = false;
  }
}

// GSETMEMB, pass 4: the members at positions 6 to value 1 go into the set of value 2, read on
// into the next pieces of a longer record; value 3 = 1 also enters the member type. A member that
// names no node or element refuses the record (message 15 or 33); the members before it stay.
void RSETMB(int, std::span<float> values, int count, bool& record_ok, int& status) {
  int last = 0, number = 0, flag = 0, kind = 0;
  if (!record_integer(values, count, 1, "NFIELD", last, record_ok) ||
      !record_integer(values, count, 2, "ISREF", number, record_ok) ||
      !record_integer(values, count, 3, "INDEX", flag, record_ok) ||
      !record_integer(values, count, 4, "ISTYPE", kind, record_ok))
    return;
  const int set = set_of(number);
  if (set == IPNONE) {
    // Pass 3 enters every set number; one missing here is a set that could not be made.
    record_error(kMissingItem, "SET", number, kError, record_ok);
    return;
  }
  if (kind != kNodes && kind != kElements) return;
  int type = 0, index = 0, current = 0;
  WHCSEL(type, index, current);
  const int data_type = kind == kNodes ? pg_layouts().node.type : pg_layouts().element.type;
  if (flag == 1) PTYSET(set, type, index, data_type);

  RecordValues record(values, count);
  OPNSET(set);
  for (int k = kFirstMember; k <= last; ++k) {
    int internal = 0;
    if (!record.get_integer(k, "MEMBER", internal, record_ok, status)) break;
    int member = IPNONE;
    if (kind == kNodes)
      member = node_of_number(internal);
    else
      member = element_of_number(internal).element;
    if (member == IPNONE) {
      if (kind == kNodes)
        record_error(kNoNode, internal, kError, record_ok);
      else
        record_error(kMissingItem, "ELEMENT", internal, kError, record_ok);
      break;
    }
    NEWMBR(set, type, index, data_type, member);
  }
  CLSSET(set);
}

// TDSETNAM: names the set of value 2 with the name line (value 3 mod 100 characters) and attaches
// its description lines; a set number without a set is reported as an empty set and passed over.
void RTDSET(int, std::span<const float> values, int count, std::span<const std::string> text, bool& record_ok,
            int& status) {
  int number = 0;
  if (!record_integer(values, count, 2, "ISREF", number, record_ok)) return;
  int name_lines = 0, name_width = 0, further = 0, width = 0;
  td_count(record_value(values, count, 3), name_lines, name_width);
  td_count(record_value(values, count, 4), further, width);
  name_width = std::min(name_width, kNameWidth);
  const std::string_view name =
      name_lines >= 1 && !text.empty() ? cut(text[0], name_width) : std::string_view();
  const int set = set_of(number);
  if (set == IPNONE) {
    MSGPUT("Empty set skipped:");
    MSGADD(1, name);
    MSGUSE(1);
    return;
  }
  if (name.empty()) return;
  const int length = static_cast<int>(name.size());
  DMPNAM(set, name, length);
  if (further < 1) return;
  int record = IPNONE;
  bool found = false;
  GPENAM(name, length, record, found);
  if (record == IPNONE) return;
  // The lines held after the name line, as many as the record announces.
  const std::size_t from = std::min(text.size(), std::size_t{1});
  const std::size_t held = std::min(text.size() - from, static_cast<std::size_t>(further));
  int made = 0;
  attach_descriptions(record, text.subspan(from, held), std::min(width, kLineWidth), made);
  if (made != 0) put_get_error(made, record_ok, status);
}

// Attaches description lines to a name record, each cut to width characters.
void attach_descriptions(int name, std::span<const std::string> lines, int width, int& status) {
  int previous = IPNONE;
  for (const std::string& line : lines) {
    int description = IPNONE;
    NEWDES(cut(line, width), description, status);
    if (status != 0 || description == IPNONE) return;
    if (previous == IPNONE)
      PFIDES(name, description);
    else
      PNXDES(previous, description);
    previous = description;
  }
}

}  // namespace korval
