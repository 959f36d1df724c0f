// Put/get internals: the status exit, the program feature switches, the
// lookup of an instance by key and a data word, and the coordinate key of the
// node-coordinate search tree.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

// One program known to the switches: its code or name and the words it sets besides word 6.
struct ProgramSwitches {
  std::string_view name;
  std::array<int, 5> words;  // 0 ends the list
};

// In the order they are compared; this program's code first.
constexpr std::array<ProgramSwitches, 6> kPrograms{{
    {"QZ5820", {1, 3}},
    {"QZ5842", {2, 3, 8}},
    {"WOLKENTA", {2, 3, 8}},
    {"GANDOR", {1, 2, 3, 7}},
    {"FOSKI", {1, 2, 3, 4, 5}},
    {"BIRNAKELT", {3}},
}};

constexpr int kSwitchWords = 8;
constexpr int kAlwaysOn = 6;

// A bucket number for quotient q (0 for no number), kept inside the integer range with room for the
// neighbours.
int bucket(double q) {
  if (std::isnan(q)) return 0;
  constexpr double kHighest = static_cast<double>(INT_MAX - 1);
  constexpr double kLowest = static_cast<double>(INT_MIN + 1);
  return static_cast<int>(std::clamp(std::trunc(q), kLowest, kHighest));
}

}  // namespace

// Put/get message -12 with the field name and value, then a system error naming routine.
void pg_illegal_value(std::string_view field, int value, std::string_view routine) {
  SPGMSG(-12);
  MSGTXT(field);
  MSGINT(value);
  SYSERR(routine);
}

// Put/get message -15 with two names and values, then a system error naming routine.
void pg_mismatch(std::string_view first, int first_value, std::string_view second, int second_value,
                 std::string_view routine) {
  SPGMSG(-15);
  MSGTXT(first);
  MSGINT(first_value);
  MSGTXT(second);
  MSGINT(second_value);
  SYSERR(routine);
}

// Passes a status on: a negative one other than -12 stops with a system error naming routine.
int pg_status_exit(int status, std::string_view routine) {
  if (status < 0 && status != -12) SYSERR(routine);
  return status;
}

// Creates an instance through the file system; a failure goes to the status exit naming routine.
int pg_new_instance(int type, int words, int& status, std::string_view routine) {
  MadeInstance made;
  return pg_new_instance(type, words, status, made, routine);
}

int pg_new_instance(int type, int words, int& status, MadeInstance& made, std::string_view routine) {
  status = 0;
  int pointer = NEWDAT(type, words, status, made);
  if (pointer >= 0 && status == 0) return pointer;
  status = pg_status_exit(status != 0 ? status : -34, routine);
  return IPNONE;
}

// The instance a creation made, addressed as pg_buffer addresses it: from what the creation
// answered while no buffer changed hands since (turnover then), else through pg_buffer.
int pg_made_buffer(int type, int pointer, const MadeInstance& made, std::uint64_t turnover, int& length,
                   std::string_view routine) {
  if (turnover != pool_turnover() || made.length < 0) return pg_buffer(type, pointer, length, routine);
  length = made.length;
  return made.address;
}

// Sets the switch words from the calling program's code or name; an unknown one stops.
void SPGSWT(std::string_view name) {
  std::array<int, 9>& words = pg_state().switches;
  for (int w = 1; w <= kSwitchWords; ++w) words[static_cast<std::size_t>(w)] = 0;
  words[kAlwaysOn] = -1;
  std::string_view given = fixtext::trim(name);
  for (const ProgramSwitches& program : kPrograms) {
    if (given != program.name) continue;
    for (int w : program.words)
      if (w != 0) words[static_cast<std::size_t>(w)] = -1;
    return;
  }
  SPGMSG(-103);
  MSGTXT(name);
  SYSERR("SPGSWT");
}

// Switch word (1 to 8): -1 true, 0 false; another word number is a system error.
int program_switch(int word) {
  if (word < 1 || word > kSwitchWords) pg_illegal_value("IWORD", word, "program_switch");
  return pg_state().switches[static_cast<std::size_t>(word)];
}

namespace {

// A point's distance from (31.4 t, 0, 0), in double.
double reference_distance(std::span<const float> point, double t) {
  if (point.size() < 3) pg_illegal_value("NPOINT", static_cast<int>(point.size()), "XYZKEY");
  double dx = static_cast<double>(point[0]) - 31.4 * t;
  double dy = point[1];
  double dz = point[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The bucket of distance d under tolerance 0: its bit image as a float.
int exact_bucket(double d) {
  float exact = static_cast<float>(d);
  return std::isnan(exact) ? 0 : std::bit_cast<std::int32_t>(exact);
}

}  // namespace

// The distance bucket of a point from (31.4 t, 0, 0) and the lowest and highest buckets a search
// within t must look at, computed in double and kept inside the integer range; quotients beyond it
// share the outermost bucket. A tolerance of 0 asks for exact matches: the bucket is the bit image
// of the point's distance from the origin as a float (monotone in the distance, the same for equal
// points) and the search covers that one bucket. Any other tolerance that is not a positive number
// (negative: no node can be within it; infinite: every node is) puts every point into bucket 0.
void XYZKEY(std::span<const float> point, float tolerance, int& low_key, int& key, int& high_key) {
  double t = tolerance;
  double d = reference_distance(point, t);
  if (t == 0.0) {
    low_key = key = high_key = exact_bucket(d);
    return;
  }
  if (!(t > 0.0) || !std::isfinite(t)) {
    low_key = key = high_key = 0;
    return;
  }
  key = bucket(d / t);
  low_key = std::max(key - 1, bucket((d - t) / t));
  high_key = std::min(key + 1, bucket((d + t) / t));
}

int xyz_bucket(std::span<const float> point, float tolerance) {
  double t = tolerance;
  double d = reference_distance(point, t);
  if (t == 0.0) return exact_bucket(d);
  if (!(t > 0.0) || !std::isfinite(t)) return 0;
  return bucket(d / t);
}

// Makes an instance addressable; a type without length word stops with message -10.
int pg_buffer(int type, int pointer, int& length, std::string_view routine) {
  int address = 0;
  BUFDAT(type, pointer, address, length);
  if (length < 0) {
    SPGMSG(-10);
    SYSERR(routine);
  }
  return address;
}

// One integer word of an instance of type.
std::int32_t pg_word(int type, int pointer, int position, std::string_view routine) {
  int length = 0;
  int address = pg_buffer(type, pointer, length, routine);
  std::int32_t value = 0;
  GEINVA(address, position, length, value);
  return value;
}

// Puts one integer word of an instance of type.
void pg_put_word(int type, int pointer, int position, std::int32_t value, std::string_view routine) {
  int length = 0;
  int address = pg_buffer(type, pointer, length, routine);
  PUINVA(address, position, length, value);
}

// The search keys of type in the current directory; -1 when it does not declare the type.
int pg_declared_keys(int type) {
  int not_found = 1, keys = 0, zero = 0;
  bool length_word = false, pointer_word = false, links = false, flag4 = false;
  INFTYP(type, not_found, length_word, pointer_word, links, flag4, keys, zero);
  return not_found == 0 ? keys : -1;
}

// The first instance of type in storage order, when the current directory declares the type.
int pg_first_instance(int type) {
  if (int first = 0; known_first_instance(type, first)) return first;
  return pg_declared_keys(type) >= 0 ? GPTNXT(type, 1) : IPNONE;
}

// One of the own words of an AVL-tree entry.
std::int32_t pg_entry_word(int type, int entry, int word) {
  int address = 0, length = 0, position = 0;
  AVLDAT(type, entry, address, length, position);
  std::int32_t value = 0;
  GEINVA(address, position + word, length, value);
  return value;
}

// Puts one of the own words of an AVL-tree entry.
void pg_put_entry_word(int type, int entry, int word, std::int32_t value) {
  int address = 0, length = 0, position = 0;
  AVLDAT(type, entry, address, length, position);
  PUINVA(address, position + word, length, value);
}

namespace {

// Message -21 with the field name and value, then a system error naming routine.
[[noreturn]] void illegal_tag(std::string_view field, int value, std::string_view routine) {
  SPGMSG(-21);
  MSGTXT(field);
  MSGINT(value);
  SYSERR(routine);
}

// 10 to the power of (tag_number - 1).
std::int64_t digit_weight(int tag_number) {
  std::int64_t weight = 1;
  for (int n = 1; n < tag_number; ++n) weight *= 10;
  return weight;
}

}  // namespace

// Tag tag_number of a tag word: its decimal digit.
int pg_get_tag(std::int32_t word, int tag_number, int tags, std::string_view routine) {
  if (tag_number < 1 || tag_number > tags) illegal_tag("ITAGNO", tag_number, routine);
  return static_cast<int>(std::abs(static_cast<std::int64_t>(word)) / digit_weight(tag_number) % 10);
}

// The tag word with one digit replaced; tags 4 and 5 drop the digits above them.
std::int32_t pg_put_tag(std::int32_t word, int tag_number, int tag, int tags, std::string_view value_field,
                        std::string_view routine) {
  if (tag < 0 || tag > 9) illegal_tag(value_field, tag, routine);
  if (tag_number < 1 || tag_number > tags) illegal_tag("ITAGNO", tag_number, routine);
  std::int64_t w = std::abs(static_cast<std::int64_t>(word));
  std::int64_t weight = digit_weight(tag_number);
  if (tag_number >= 4) w %= weight * 10;
  w += (tag - w / weight % 10) * weight;
  return static_cast<std::int32_t>(w);
}

// Lookup by key: the last instance whose key 1 is value, then back over the equal keys, until one
// holds word at position.
bool pg_switch_on(int word) {
  return (program_switch(word) & 1) != 0;
}

void pg_rekey(int type, int record, int value) {
  int key = 0;
  GVAKEY(type, record, 1, key);
  if (key != value) CNGKEY(type, record, 1, value);
}

int pg_new_numbered(int type, int number, int words, int exists, int& status, std::string_view routine) {
  status = 0;
  int sequence = 0;
  if (exists != 0 && GPTKEY(type, 1, number, sequence) != IPNONE) {
    status = exists;
    return IPNONE;
  }
  int record = pg_new_instance(type, words, status, routine);
  if (record != IPNONE) pg_rekey(type, record, number);
  return record;
}

int pg_find_keyed(int type, int value, int position, std::int32_t word) {
  int sequence = 0;
  if (GPTKEY(type, 1, value, sequence) == IPNONE) return IPNONE;
  for (int q = sequence; q >= 1; --q) {
    int key = 0;
    int record = GPTSEQ(type, 1, q, key);
    if (record == IPNONE || key != value) break;
    int address = 0, length = 0;
    BUFDAT(type, record, address, length);
    std::int32_t held = 0;
    GEINVA(address, position, length, held);
    if (held == word) return record;
  }
  return IPNONE;
}

// Sets where the coordinate tolerance comes from.
void set_tolerance_source(float (*source)()) {
  pg_state().tolerance_source = source;
}

// The coordinate tolerance: the source's value, 0.1 without a source.
float pg_tolerance() {
  float (*source)() = pg_state().tolerance_source;
  return source != nullptr ? source() : 0.1f;
}

// The coordinate tolerance the model database works with.
float coordinate_tolerance() {
  return pg_tolerance();
}

}  // namespace korval
