// What the interface-file reader REASEL shares with its record readers: the
// reader's state for one READ and the record readers' entries. Internal to
// the interface library.
//
// Every record reader takes the record group, the record's values and count,
// the record-OK flag and the status (last). A reader that finds an error in
// its record issues its message and clears record_ok; one that must stop the
// whole reading sets status non-zero. Integers are taken from values by
// round_value (nearest, halves away from zero); a value that is NaN or beyond
// the 32-bit range is refused by value_to_int, never converted.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "modeldb/togrim.h"
#include "support/btree.h"

namespace korval {

// Capacity of the reader's value buffer and number of its text lines.
inline constexpr int kReaderValues = 1024;
inline constexpr int kReaderTextLines = 5;
inline constexpr int kRecordNames = 117;

// What the reader has met, by internal number (from 1): a record and its details. A reading makes
// records in the order of their numbers, and records of one kind made one after another lie at equal
// steps, so the memo keeps runs of consecutive numbers whose records step evenly and whose details
// agree, with any number put out of that order on its own: it grows with the runs, not with the
// records. Where the runs stay short it keeps every number in blocks instead.
template <typename Details>
class MetByNumber {
 public:
  struct Met {
    int record = IPNONE;
    [[no_unique_address]] Details details{};
  };
  static constexpr std::size_t kBlock = 4096;

  // What number was put with; record IPNONE when it was not.
  Met find(int number) const {
    if (number < 1) return Met{};
    if (dense_) {
      const auto at = static_cast<std::size_t>(number);
      return at / kBlock < blocks_.size() ? (*blocks_[at / kBlock])[at % kBlock] : Met{};
    }
    if (!loose_.empty())
      if (auto it = loose_.find(number); it != loose_.end()) return it->second;
    const Run* r = run_of(number);
    if (r == nullptr) return Met{};
    return Met{static_cast<int>(r->record + (number - r->first) * r->step), r->details};
  }

  void put(int number, int record, const Details& details) {
    if (number < 1) return;
    if (dense_) {
      put_dense(number, Met{record, details});
      return;
    }
    ++puts_;
    if (!runs_.empty()) {
      Run& r = runs_.back();
      const long long end = static_cast<long long>(r.first) + r.count;
      if (number < end) {
        const Met held = find(number);
        if (held.record != record || !(held.details == details)) loose_[number] = Met{record, details};
      } else if (number == end && details == r.details &&
                 (r.count == 1 || record == r.record + r.count * r.step)) {
        if (r.count == 1) r.step = static_cast<long long>(record) - r.record;
        ++r.count;
        return;
      } else {
        runs_.push_back(Run{number, 1, record, 0, details});
      }
    } else {
      runs_.push_back(Run{number, 1, record, 0, details});
    }
    // Runs of fewer than four numbers on average hold more than the blocks would.
    if (runs_.size() + loose_.size() > 1024 && 4 * (runs_.size() + loose_.size()) > puts_) go_dense();
  }

  void clear() {
    runs_.clear();
    loose_.clear();
    blocks_.clear();
    dense_ = false;
    puts_ = 0;
    last_ = before_ = 0;
  }

  // Empties the memo and gives its memory back.
  void release() {
    clear();
    runs_.shrink_to_fit();
    blocks_.shrink_to_fit();
    loose_ = {};
  }

 private:
  struct Run {
    int first = 0, count = 0, record = IPNONE;
    long long step = 0;
    [[no_unique_address]] Details details{};
  };

  const Run* run_of(int number) const {
    auto covers = [number](const Run& r) { return number >= r.first && number - r.first < r.count; };
    if (last_ < runs_.size() && covers(runs_[last_])) return &runs_[last_];
    // The run found before it: an element's nodes lie in two rows of a grid.
    if (before_ < runs_.size() && covers(runs_[before_])) {
      std::swap(last_, before_);
      return &runs_[last_];
    }
    auto it = std::upper_bound(runs_.begin(), runs_.end(), number,
                               [](int n, const Run& r) { return n < r.first; });
    if (it == runs_.begin() || !covers(*--it)) return nullptr;
    before_ = last_;
    last_ = static_cast<std::size_t>(it - runs_.begin());
    return &*it;
  }

  void put_dense(int number, const Met& met) {
    const auto at = static_cast<std::size_t>(number);
    while (blocks_.size() <= at / kBlock) blocks_.push_back(std::make_unique<std::array<Met, kBlock>>());
    (*blocks_[at / kBlock])[at % kBlock] = met;
  }

  // Moves every number into blocks, the loose ones over the runs.
  void go_dense() {
    for (const Run& r : runs_)
      for (int k = 0; k < r.count; ++k)
        put_dense(r.first + k, Met{static_cast<int>(r.record + k * r.step), r.details});
    for (const auto& [number, met] : loose_) put_dense(number, met);
    runs_.clear();
    loose_.clear();
    dense_ = true;
  }

  std::vector<Run> runs_;  // by first number, none overlapping
  std::unordered_map<int, Met> loose_;
  std::vector<std::unique_ptr<std::array<Met, kBlock>>> blocks_;
  bool dense_ = false;
  std::size_t puts_ = 0;  // numbers put while in runs
  mutable std::size_t last_ = 0, before_ = 0;  // the runs found last and before it
};

// Nodes met carry no details.
struct NoDetails {
  bool operator==(const NoDetails&) const = default;
};

// The type and node count of an element that the reader made (-1: not noted).
struct ElementDetails {
  std::int16_t type = -1;
  std::int16_t nodes = -1;
  bool operator==(const ElementDetails&) const = default;
};

// The state of one REASEL call.
struct InterfaceReaderState {
  int group = 1;           // record group: the mode's units digit
  int progress = 0;        // the mode's tens digit; 0 reports progress
  int pass = 1;            // 1 to 4
  bool need_pass2 = false; // a MORSSOL record was met in pass 1
  bool concept_stop = false;
  int unit = 0;
  bool formatted = true;
  float tolerance = 0.0F;  // the unit-vector tolerance
  int type = 0;            // the superelement type the IDENT record must carry
  int record_count = 0;    // records of this pass found in the table
  int line_counter = -1;   // number of the current record's last line in this pass
  int errors = 0;          // record errors
  int nodes_read = 0;      // GNODE records
  int elements_read = 0;   // GELMNT1 records
  int node_counter = 0;    // the internal number the next GNODE must carry; 0 at each pass start
  std::array<bool, kRecordNames + 1> not_interpreted{};  // by table index
  BTreeHandle sets = 0;    // set number -> set pointer, for the set readers
  // GELREF1's search for free numbers: no dummy fixation number below free_fixation and no zero
  // eccentricity number below free_eccentricity is free (numbers are only taken during a read).
  int free_fixation = 1;
  int free_eccentricity = 1;
  // The nodes and elements met, by internal number, kept while met_mark holds: internal numbers are
  // key positions, which only a deletion or another directory moves (creations append). The count
  // of elements, which the reader alone changes while it reads, is kept with them (-1: not known).
  MetByNumber<NoDetails> nodes_met;
  MetByNumber<ElementDetails> elements_met;
  int element_count = -1;
  InstanceMark met_mark;

  // The record buffers handed to RDCARD.
  std::string name = std::string(8, ' ');
  std::vector<float> values = std::vector<float>(kReaderValues + 3, 0.0F);
  int count = 0;
  int values_used = 0;     // values may be non-zero up to here: cleared beyond count after each read
  std::vector<std::string> text = std::vector<std::string>(kReaderTextLines, std::string(72, ' '));
  bool eof = false;
  bool complete = true;
  int io_status = 0;

  bool record_ok = true;
  int previous_index = 0;  // table index of the previous record's name
};

// The reader's state (set at the start of every REASEL call).
InterfaceReaderState& reader_state();

// The record name of table index 1..117 (8 characters, blank-padded).
std::string_view record_name(int index);

// The table index of a record name (compared with blank padding); 0 when not in the table.
int record_index(std::string_view name);

// A value rounded to the nearest integer, halves away from zero; false (and 0) for NaN or a value
// outside the 32-bit range. Inline: the readers take several from every record.
inline bool value_to_int(float value, int& result) {
  const double v = value;
  // The values that round into the 32-bit range; NaN fails both tests.
  if (!(v > -2147483648.5 && v < 2147483647.5)) {
    result = 0;
    return false;
  }
  // A half added toward the value's side is exact in double for every float of 0.5 or more and
  // leaves any smaller one below 1; the conversion cuts toward zero: halves go away from zero.
  result = static_cast<int>(v + (v < 0 ? -0.5 : 0.5));
  return true;
}

// value_to_int without the check, for values the caller has checked or where any out-of-range
// value may become 0 (it never converts NaN or an out-of-range value).
inline int round_value(float value) {
  int result = 0;
  value_to_int(value, result);
  return result;
}

// Reads the next piece of a record longer than the value buffer into the reader's buffers, for the
// readers that continue long records (BLDEP, GELREF1). Issues message 2 (end of file), 21 (the record
// is already complete) or 51 (read failure, status set) and returns false; true with the next piece
// in values[0 .. count).
bool read_record_piece(std::span<float> values, int& count, bool& record_ok, int& status);

// ---- What the record readers share (readnodes.cpp) ----
// Each helper that refuses a value issues its message and clears record_ok.

// Value k (from 1) of a record; 0 beyond the values held, as the zeros a writer pads records with.
inline float record_value(std::span<const float> values, int count, int k) {
  if (k < 1 || k > count || static_cast<std::size_t>(k) > values.size()) return 0.0F;
  return values[static_cast<std::size_t>(k - 1)];
}

// Issues reader message number at severity: with no field filled, with its first field filled with
// value, or with a text and then value.
void record_error(int number, int severity, bool& record_ok);
void record_error(int number, int value, int severity, bool& record_ok);
void record_error(int number, std::string_view text, int value, int severity, bool& record_ok);

// A put/get creation that failed with pg_status: the record is refused, and a full directory (-12)
// is also handed on in status, which stops the reading; an "exists" answer is the record's fault only.
void put_get_error(int pg_status, bool& record_ok, int& status);

// Message 18 ("ILLEGAL VALUE OF") with the field name and an integer value, at severity.
void illegal_value(std::string_view field, int value, int severity, bool& record_ok);

// Message 18 with the field name and a value that is no 32-bit integer, as a real; false.
bool refuse_integer(float value, std::string_view field, bool& record_ok);

// Value k taken as an integer; false after message 18 with the field name and the value (severity
// -1) when it is NaN or beyond the 32-bit range.
inline bool record_integer(std::span<const float> values, int count, int k, std::string_view field,
                           int& result, bool& record_ok) {
  const float value = record_value(values, count, k);
  return value_to_int(value, result) || refuse_integer(value, field, record_ok);
}

// The node whose internal number value k holds; IPNONE after message 15 with the number at severity
// (message 18 "NODENO" for a value that is no integer).
int record_node(std::span<const float> values, int count, int k, int severity, bool& record_ok);

// The node of an internal number, as GSQNOD gives it; a node just made under its number is noted
// by remember_node. Both go through the reader's memo of nodes met.
int node_of_number(int number);
void remember_node(int number, int node);

// The element of an internal number as GSQEL gives it, through the reader's memo of elements met;
// for an element this reading made, its type and node count too (else -1 for them).
struct ElementMet {
  int element = IPNONE;
  int type = -1, nodes = -1;
};
ElementMet element_of_number(int number);
// Whether an element has the internal number, as GSQEL answers it.
bool element_numbered(int number);
// Notes the element just made by NEWELB (status 0) or a failed creation (any other status).
void remember_new_element(int element, int type, int nodes, int status);

// A node's boundary-condition record (pointer code 2); IPNONE for a node with all six degrees of
// freedom that no BNBCD record has given codes.
int node_boundary(int node);

// The six values of a record that carries one per degree of freedom of the node, from value first
// on: six values without a boundary-condition record, else one per entry that is not -1 (the
// entries that are -1 get 0). taken receives the number of values used.
std::array<float, 6> per_dof_values(int node, std::span<const float> values, int count, int first,
                                    int& taken);

// The values of one record read in order across its pieces, for the readers that continue records
// longer than the value buffer: value k counts from the start of the record, and asking for a value
// past the piece held reads the next piece into the buffer (read_record_piece), so that values
// before it are gone.
class RecordValues {
 public:
  RecordValues(std::span<float> values, int count);
  // Value k (from 1; never below one asked for before a piece was read): false after message 2, 21
  // or 51 (status set) when the record holds no value k.
  bool get(int k, float& value, bool& record_ok, int& status);
  // Value k as an integer; false as get does, or after message 18 with the field name.
  bool get_integer(int k, std::string_view field, int& result, bool& record_ok, int& status);

 private:
  std::span<float> values_;
  int count_;
  int before_ = 0;  // values of the record before the piece held
};

// ---- Record readers (names after their records) ----

// Node records.
void RGNODE(int group, std::span<const float> values, int count, bool& record_ok, int& status);
void RBNTRC(int group, std::span<const float> values, int count, bool& record_ok, int& status);
void RGCOOR(int group, std::span<const float> values, int count, bool& record_ok, int& status);
void RBNMAS(int group, std::span<const float> values, int count, bool& record_ok, int& status);
void RBNINC(int group, std::span<const float> values, int count, bool& record_ok, int& status);

// Boundary-condition, transformation and dependency records.
void RBNBCD(int group, std::span<const float> values, int count, bool& record_ok, int& status);
void RBNDOF(int group, std::span<const float> values, int count, bool& record_ok, int& status);
void RBLDEP(int group, std::span<float> values, int count, bool& record_ok, int& status);
void RBELFX(int group, std::span<const float> values, int count, bool& record_ok, int& status);

// Element records.
void RGELM1(int group, std::span<const float> values, int count, bool& record_ok, int& status);
void RGELRF(int group, std::span<float> values, int count, bool& record_ok, int& status);
void RGECCN(int group, std::span<const float> values, int count, bool& record_ok, int& status);
void RGECC(int group, std::span<const float> values, int count, bool& record_ok, int& status);
void RGUNIV(int group, std::span<const float> values, int count, bool& record_ok, int& status);

// Load records: gravity and rigid-body loads (pass 1; rigid kind 1 acceleration, 2 velocity), nodal
// loads of kind 1, 3, 4, 5, 6 (pass 3), element loads of kind 1 to 6 (pass 4). For record group 1
// each only makes sure that its load case exists.
void RBGRAV(int group, std::span<const float> values, int count, bool& record_ok, int& status);
void RBRIGA(int group, std::span<const float> values, int count, int kind, bool& record_ok, int& status);
void RNLOAD(int group, std::span<const float> values, int count, int kind, bool& record_ok, int& status);
void RELOAD(int group, std::span<const float> values, int count, int kind, bool& record_ok, int& status);

// Set records: GSETMEMB makes its set in pass 3 (RGSETM) and adds its members in pass 4 (RSETMB,
// which reads on into the next pieces of a record longer than the value buffer); TDSETNAM names a
// set and gives it its description lines (RTDSET, text the record's text lines).
void RGSETM(int group, std::span<const float> values, int count, bool& record_ok, int& status);
void RSETMB(int group, std::span<float> values, int count, bool& record_ok, int& status);
void RTDSET(int group, std::span<const float> values, int count, std::span<const std::string> text,
            bool& record_ok, int& status);

// Attaches the description lines of a TD record to a name record, each cut to width characters:
// the first by PFIDES, each further one to the one before it by PNXDES. Stops at a failed creation
// (status non-zero).
void attach_descriptions(int name, std::span<const std::string> lines, int width, int& status);

// Attaches the description lines of a TD record to a name record (readsects.cpp): value4 = 100 x
// lines + characters per line, the lines taken from text (no more than it holds). A failed creation
// refuses the record (a full directory also sets status).
void attach_descriptions(int name, std::span<const std::string> text, float value4, bool& record_ok,
                         int& status);

// Deletes the unit-vector records (scalar descriptions with count item 0) at the end of a read of
// record groups 2 and 3.
void delete_unit_vectors();

// Section, composite-section and material records (record groups 2 and 3; readsects.cpp).
// RSECT: section kind 1 to 11 (GBEAMG, GPIPE, GIORH, GUSYI, GCHAN, GBOX, GBARM, GELTH, GTONP,
// GLSEC, GDOBO). RGSW: composite kind 2 to 5 (GSLAYER, GSLPLATE, GSLSTIFF, GSEPSPEC). RMAT: the
// material record named record (MORSSEL reads on into the next pieces of a long record).
// RTDSCT, RTDMAT: the names of sections and materials from the TD text lines.
void RSECT(int group, std::span<const float> values, int count, int kind, bool& record_ok, int& status);
void RGSW(int group, std::span<const float> values, int count, int kind, bool& record_ok, int& status);
void RMAT(int group, std::string_view record, std::span<float> values, int count, bool& record_ok, int& status);
void RTDSCT(int group, std::span<const float> values, int count, std::span<const std::string> text,
            bool& record_ok, int& status);
void RTDMAT(int group, std::span<const float> values, int count, std::span<const std::string> text,
            bool& record_ok, int& status);

// Concept records (record group 2 until the concept stop; readconcept.cpp). For group 1 each
// returns at once. RSCON1 and RSCON3: SCONCEPT in passes 1 and 3; RSPROP: the SPRO* records;
// RTDSCO: TDSCONC; RSCMSH: SCONMESH; RSCPLS: SCONPLIS.
void RSCON1(int group, std::span<const float> values, int count, bool& record_ok, int& status);
void RSCON3(int group, std::span<const float> values, int count, bool& record_ok, int& status);
void RSPROP(int group, std::span<const float> values, int count, bool& record_ok, int& status);
void RTDSCO(int group, std::span<const float> values, int count, std::span<const std::string> text,
            bool& record_ok, int& status);
void RSCMSH(int group, std::span<const float> values, int count, bool& record_ok, int& status);
void RSCPLS(int group, std::span<const float> values, int count, bool& record_ok, int& status);

// Whether the current directory declares the data types of concepts and properties (700 and 701);
// this program's does not, and REASEL then reports concept records as not interpreted.
bool concepts_held();

}  // namespace korval
