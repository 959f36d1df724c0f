// The property records of the current superelement directory: sections,
// materials, eccentricities and hinges. Each is found by its number (search
// key 1) and stores its values unchanged; pointer fields take ni words and
// reals nr words (positions from pg_layouts()).
//
// Section (type 30): number, kind, data word, count n, pointer codes 114 and
// 115, n reals (ARRSCT). The record keeps room for the n reals it was created
// with; a rewrite may store fewer.
// Material (type 40): number, kind, count n, pointer codes 114, 115, 116 and
// 3, a coded pointer and its code word (codes 117, 130-133 stand for code
// words 20, 120, 130, 140, 150; 0 when created), n reals.
// Eccentricity (type 80): number, kind, two pointers (an element and a
// transformation), six reals.
// Hinge (type 90): number, option and kind, a transformation, the reals to the
// record's end.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

constexpr int kEccentricityReals = 6;
constexpr int kMaterialExists = -1090;
constexpr int kEccentricityExists = -1080;
constexpr int kHingeExists = -1100;
constexpr int kCodedInitial = 0;

// Stops with message -12 ("N" and the count) unless 0 <= count <= the values given.
void require_count(int count, std::size_t given, std::string_view routine) {
  if (count < 0 || static_cast<std::size_t>(count) > given) pg_illegal_value("N", count, routine);
}

// The record of type with number (search key 1); IPNONE when absent.
int numbered(int type, int number) {
  int sequence = 0;
  return GPTKEY(type, 1, number, sequence);
}

// The record at position sequence of the number order; IPNONE when none.
int in_sequence(int type, int sequence) {
  int key = 0;
  return GPTSEQ(type, 1, sequence, key);
}

// The number of instances of type.
int count_of(int type) {
  int count = 0;
  ANTDAT(type, count);
  return count;
}

// The section layout.
const SectionLayout& section_layout() {
  return pg_layouts().section;
}

// The word of section pointer code 114 or 115; another stops with message -12 ("LIP").
int section_pointer(int lip, std::string_view routine) {
  const SectionLayout& s = section_layout();
  if (lip == 114) return s.pointer_code114;
  if (lip == 115) return s.pointer_code115;
  pg_illegal_value("LIP", lip, routine);
}

// The material layout.
const MaterialLayout& material_layout() {
  return pg_layouts().material;
}

// A material pointer code: its field, or the coded pointer with the code word it stands for.
struct MaterialCode {
  int lip;
  int MaterialLayout::*field;
  int code_word;  // 0: a field of its own
};

constexpr MaterialCode kMaterialCodes[] = {
    {3, &MaterialLayout::pointer_code3, 0},     {114, &MaterialLayout::pointer_code114, 0},
    {115, &MaterialLayout::pointer_code115, 0}, {116, &MaterialLayout::pointer_code116, 0},
    {117, &MaterialLayout::pointer_coded, 20},  {130, &MaterialLayout::pointer_coded, 120},
    {131, &MaterialLayout::pointer_coded, 130}, {132, &MaterialLayout::pointer_coded, 140},
    {133, &MaterialLayout::pointer_coded, 150},
};

// The material code lip; another stops with message -12 ("LIP").
const MaterialCode& material_code(int lip, std::string_view routine) {
  for (const MaterialCode& code : kMaterialCodes)
    if (code.lip == lip) return code;
  pg_illegal_value("LIP", lip, routine);
}

}  // namespace

// ---- Sections ----

// Creates a section with number, kind, data word and count reals, keyed by its number.
void NEWSCT(int number, int kind, int data_word, std::span<const float> reals, int count, int& section,
            int& status) {
  const SectionLayout& s = section_layout();
  section = IPNONE;
  status = 0;
  require_count(count, reals.size(), "NEWSCT");
  int record = pg_new_numbered(s.type, number, s.length_base + count * pg_state().nr, 0, status, "NEWSCT");
  if (record == IPNONE) return;
  int length = 0;
  int address = pg_buffer(s.type, record, length, "NEWSCT");
  PUINVA(address, s.number, length, number);
  PUINVA(address, s.kind, length, kind);
  PUINVA(address, s.data_word, length, data_word);
  PUINVA(address, s.count, length, count);
  PUINVA(address, s.pointer_code114, length, IPNONE);
  PUINVA(address, s.pointer_code115, length, IPNONE);
  PUREAR(address, s.reals, length, reals, count);
  section = record;
}

// Reads a section; count is the stored count limited to the room in reals.
void GSCTP(int section, int& number, int& kind, int& data_word, std::span<float> reals, int& count) {
  const SectionLayout& s = section_layout();
  int length = 0;
  int address = pg_buffer(s.type, section, length, "GSCTP");
  GEINVA(address, s.number, length, number);
  GEINVA(address, s.kind, length, kind);
  GEINVA(address, s.data_word, length, data_word);
  std::int32_t stored = 0;
  GEINVA(address, s.count, length, stored);
  count = std::min(static_cast<int>(stored), static_cast<int>(reals.size()));
  GEREAR(address, s.reals, length, reals, count);
}

// Rewrites a section: another kind stops with message -11, a count above the room the section was
// created with with message -8 ("ARRSCT", both counts). The number becomes its key.
void PSCTP(int section, int number, int kind, int data_word, std::span<const float> reals, int count) {
  const SectionLayout& s = section_layout();
  require_count(count, reals.size(), "PSCTP");
  int length = 0;
  int address = pg_buffer(s.type, section, length, "PSCTP");
  std::int32_t stored_kind = 0;
  GEINVA(address, s.kind, length, stored_kind);
  if (stored_kind != kind) {
    SPGMSG(-11);
    SYSERR("PSCTP");
  }
  int room = (length - s.length_base) / pg_state().nr;
  if (count > room) {
    SPGMSG(-8);
    MSGTXT("ARRSCT");
    MSGINT(count);
    MSGINT(room);
    SYSERR("PSCTP");
  }
  PUINVA(address, s.number, length, number);
  PUINVA(address, s.data_word, length, data_word);
  PUINVA(address, s.count, length, count);
  PUREAR(address, s.reals, length, reals, count);
  pg_rekey(s.type, section, number);
}

// Deletes a section.
void DELSCT(int section) {
  const int type = section_layout().type;
  int length = 0;
  pg_buffer(type, section, length, "DELSCT");
  DELDAT(type, section);
}

// Pointer field 114 or 115 of a section.
void GSCTIP(int section, int lip, int& pointer) {
  int position = section_pointer(lip, "GSCTIP");
  pointer = pg_word(section_layout().type, section, position, "GSCTIP");
}

// Puts pointer field 114 or 115 of a section.
void PSCTIP(int section, int lip, int pointer) {
  int position = section_pointer(lip, "PSCTIP");
  pg_put_word(section_layout().type, section, position, pointer, "PSCTIP");
}

// The section at position sequence of the number order.
void GSQSCT(int sequence, int& section) {
  section = in_sequence(section_layout().type, sequence);
}

// The section with number.
void GIPSCT(int number, int& section) {
  section = numbered(section_layout().type, number);
}

// The number of sections.
void CNTSCT(int& count) {
  count = count_of(section_layout().type);
}

// ---- Materials ----

// Creates a material; a nonzero number that exists gives -1090 and IPNONE.
void NEWMAT(int number, int kind, std::span<const float> reals, int count, int& material, int& status) {
  const MaterialLayout& m = material_layout();
  material = IPNONE;
  status = 0;
  require_count(count, reals.size(), "NEWMAT");
  int record = pg_new_numbered(m.type, number, m.length_base + count * pg_state().nr,
                            number != 0 ? kMaterialExists : 0, status, "NEWMAT");
  if (record == IPNONE) return;
  int length = 0;
  int address = pg_buffer(m.type, record, length, "NEWMAT");
  PUINVA(address, m.number, length, number);
  PUINVA(address, m.kind, length, kind);
  PUINVA(address, m.count, length, count);
  for (const MaterialCode& code : kMaterialCodes) PUINVA(address, m.*code.field, length, IPNONE);
  PUINVA(address, m.code_word, length, kCodedInitial);
  PUREAR(address, m.reals, length, reals, count);
  material = record;
}

// Reads a material; count is the stored count limited to the room in reals.
void GMATP(int material, int& number, int& kind, std::span<float> reals, int& count) {
  const MaterialLayout& m = material_layout();
  int length = 0;
  int address = pg_buffer(m.type, material, length, "GMATP");
  GEINVA(address, m.number, length, number);
  GEINVA(address, m.kind, length, kind);
  std::int32_t stored = 0;
  GEINVA(address, m.count, length, stored);
  count = std::min(static_cast<int>(stored), static_cast<int>(reals.size()));
  GEREAR(address, m.reals, length, reals, count);
}

// A pointer field of a material; the coded pointer only when its code word is the code's.
void GMATIP(int material, int lip, int& pointer) {
  const MaterialLayout& m = material_layout();
  const MaterialCode& code = material_code(lip, "GMATIP");
  int length = 0;
  int address = pg_buffer(m.type, material, length, "GMATIP");
  if (code.code_word != 0) {
    std::int32_t held = 0;
    GEINVA(address, m.code_word, length, held);
    if (held != code.code_word) {
      pointer = IPNONE;
      return;
    }
  }
  std::int32_t value = 0;
  GEINVA(address, m.*code.field, length, value);
  pointer = value;
}

// Puts a pointer field of a material; a coded code also sets the code word.
void PMATIP(int material, int lip, int pointer) {
  const MaterialLayout& m = material_layout();
  const MaterialCode& code = material_code(lip, "PMATIP");
  int length = 0;
  int address = pg_buffer(m.type, material, length, "PMATIP");
  if (code.code_word != 0) PUINVA(address, m.code_word, length, code.code_word);
  PUINVA(address, m.*code.field, length, pointer);
}

// Puts a pointer field of a material through PMATIP.
void PMATPT(int material, int lip, int pointer) {
  PMATIP(material, lip, pointer);
}

// The material at position sequence of the number order.
void GSQMAT(int sequence, int& material) {
  material = in_sequence(material_layout().type, sequence);
}

// The material with number.
void GIPMAT(int number, int& material) {
  material = numbered(material_layout().type, number);
}

// The number of materials.
void CNTMAT(int& count) {
  count = count_of(material_layout().type);
}

// ---- Eccentricities ----

// Creates an eccentricity; a number that exists gives -1080 and IPNONE.
void NEWECC(int number, int kind, int first_pointer, int second_pointer, std::span<const float> reals,
            int& eccentricity, int& status) {
  const EccentricityLayout& e = pg_layouts().eccentricity;
  eccentricity = IPNONE;
  status = 0;
  if (reals.size() < static_cast<std::size_t>(kEccentricityReals))
    pg_illegal_value("N", static_cast<int>(reals.size()), "NEWECC");
  int record = pg_new_numbered(e.type, number, e.length, kEccentricityExists, status, "NEWECC");
  if (record == IPNONE) return;
  int length = 0;
  int address = pg_buffer(e.type, record, length, "NEWECC");
  PUINVA(address, e.number, length, number);
  PUINVA(address, e.integer, length, kind);
  PUINVA(address, e.pointer_first, length, first_pointer);
  PUINVA(address, e.pointer_second, length, second_pointer);
  PUREAR(address, e.reals, length, reals, kEccentricityReals);
  eccentricity = record;
}

// Reads an eccentricity; at most six reals, as many as reals holds.
void GECCP(int eccentricity, int& number, int& kind, int& first_pointer, int& second_pointer,
           std::span<float> reals) {
  const EccentricityLayout& e = pg_layouts().eccentricity;
  int length = 0;
  int address = pg_buffer(e.type, eccentricity, length, "GECCP");
  GEINVA(address, e.number, length, number);
  GEINVA(address, e.integer, length, kind);
  GEINVA(address, e.pointer_first, length, first_pointer);
  GEINVA(address, e.pointer_second, length, second_pointer);
  GEREAR(address, e.reals, length, reals, std::min(kEccentricityReals, static_cast<int>(reals.size())));
}

// The eccentricity at position sequence of the number order.
void GSQECC(int sequence, int& eccentricity) {
  eccentricity = in_sequence(pg_layouts().eccentricity.type, sequence);
}

// The eccentricity with number.
void GIPECC(int number, int& eccentricity) {
  eccentricity = numbered(pg_layouts().eccentricity.type, number);
}

// The number of eccentricities.
void CNTECC(int& count) {
  count = count_of(pg_layouts().eccentricity.type);
}

// ---- Hinges ----

// Creates a hinge holding every real given; a number that exists gives -1100 and IPNONE.
void NEWHNG(int number, int option, int kind, int transformation, std::span<const float> reals, int& hinge,
            int& status) {
  const HingeLayout& h = pg_layouts().hinge;
  hinge = IPNONE;
  status = 0;
  const int count = static_cast<int>(reals.size());
  int record =
      pg_new_numbered(h.type, number, h.length_base + count * pg_state().nr, kHingeExists, status, "NEWHNG");
  if (record == IPNONE) return;
  int length = 0;
  int address = pg_buffer(h.type, record, length, "NEWHNG");
  PUINVA(address, h.number, length, number);
  PUINVA(address, h.integers, length, option);
  PUINVA(address, h.integers + 1, length, kind);
  PUINVA(address, h.pointer, length, transformation);
  PUREAR(address, h.reals, length, reals, count);
  hinge = record;
}

// Reads a hinge; as many of its reals as reals holds.
void GHNGP(int hinge, int& number, int& option, int& kind, int& transformation, std::span<float> reals) {
  const HingeLayout& h = pg_layouts().hinge;
  int length = 0;
  int address = pg_buffer(h.type, hinge, length, "GHNGP");
  GEINVA(address, h.number, length, number);
  GEINVA(address, h.integers, length, option);
  GEINVA(address, h.integers + 1, length, kind);
  GEINVA(address, h.pointer, length, transformation);
  int stored = (length - h.length_base) / pg_state().nr;
  GEREAR(address, h.reals, length, reals, std::min(stored, static_cast<int>(reals.size())));
}

// The hinge at position sequence of the number order.
void GSQHNG(int sequence, int& hinge) {
  hinge = in_sequence(pg_layouts().hinge.type, sequence);
}

// The hinge with number.
void GIPHNG(int number, int& hinge) {
  hinge = numbered(pg_layouts().hinge.type, number);
}

// The number of hinges.
void CNTHNG(int& count) {
  count = count_of(pg_layouts().hinge.type);
}

}  // namespace korval
