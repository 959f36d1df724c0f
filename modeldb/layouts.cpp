// The layout routines of the put/get library: each fixes the identifiers,
// field positions and record lengths of one kind of model data in the layout
// record (layouts.h). INIMDB has set the program feature switches before they
// run; the node and element layouts read them.
#include "modeldb/layouts.h"

#include <cstddef>
#include <string_view>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "support/stops.h"

namespace korval {

namespace {

PutGetLayouts layouts;

// Stops with message -301 and a system error naming routine unless one word per integer and per
// real is used: the routine's layout knows no other sizes.
void require_single_words(std::string_view routine, int words_per_real, int words_per_integer) {
  if (words_per_real == 1 && words_per_integer == 1) return;
  SPGMSG(-301);
  SYSERR(routine);
}

}  // namespace

PutGetLayouts& pg_layouts() {
  return layouts;
}

int LoadLayout::head_slot(int load_kind) const {
  if (load_kind >= 1 && load_kind <= 18) return case_heads + load_kind - 1;
  if (load_kind >= 20 && load_kind <= 24) return case_heads_20 + load_kind - 20;
  if (load_kind == 30) return case_head_30;
  if (load_kind == 31) return case_head_31;
  return kNoPosition;
}

// Boundary-condition records: number, a pointer, six codes, a spare word and the node.
void NCMBND(std::string_view, int, int words_per_integer) {
  const int ni = words_per_integer;
  BoundaryLayout& b = layouts.boundary;
  b.type = 50;
  b.number = 0;
  b.pointer_dependencies = 1;
  b.codes = ni + 1;
  b.unused = ni + 7;
  b.pointer_node = ni + 8;
  b.length = 2 * ni + 8;
}

// Linear-dependency records: six header words, 36 coefficients, n integers and n pointers.
void NCMDEP(std::string_view, int words_per_real, int words_per_integer) {
  require_single_words("NCMDEP", words_per_real, words_per_integer);
  DependencyLayout& d = layouts.dependency;
  d.type = TYPDEP;
  d.running_count = 0;
  d.first_integer = 1;
  d.term_count = 2;
  d.pointer_identifying = 3;
  d.second_integer = 4;
  d.pointer_next = 5;
  d.coefficients = 6;
  d.terms = 42;
  d.length_base = 42;
  d.words_per_term = 2;
}

// Eccentricity records: two integers, two pointers, six reals.
void NCMECC(std::string_view, int words_per_real, int words_per_integer) {
  const int ni = words_per_integer, nr = words_per_real;
  EccentricityLayout& e = layouts.eccentricity;
  e.type = 80;
  e.number = 0;
  e.integer = 1;
  e.pointer_first = 2;
  e.pointer_second = 2 + ni;
  e.reals = 2 + 2 * ni;
  e.length = 2 * ni + 6 * nr + 2;
}

// Element records of both kinds and their sub-record entries; keeps the element-number limit.
void NCMEL(std::string_view, int, int, int largest_integer) {
  ElementLayout& e = layouts.element;
  e.type = 20;
  e.sub_type = 21;
  e.kind = 0;
  e.sequence = 1;
  e.node_count = 2;
  e.pointer_subrecords = 3;
  e.pointer_code6 = 4;
  e.tags = 5;
  e.second_word = 7;

  e.superelement_type = 6;
  e.instance = 7;
  e.pointer_load_kind9 = 8;
  e.matrix = 9;
  e.superelement_length = 21;

  e.element_number = 6;
  e.number_value = 7;
  e.further_number = 8;
  e.pointer_material = 9;
  e.pointer_composite = 10;
  e.pointer_transformation = 11;
  e.pointer_code31 = 12;
  e.pointer_load_kind4 = 13;
  e.pointer_load_kind7 = 14;
  e.pointer_load_kind8 = 15;
  e.pointer_load_kind31 = 16;
  int at = 17;
  e.switch7_word = pg_switch_on(7) ? at++ : kNoPosition;
  e.switch8_word = pg_switch_on(8) ? at++ : kNoPosition;
  e.nodes = at;
  e.ordinary_length_base = at;
  e.words_per_node = 1;

  e.sub_key_words = 1;
  e.sub_node = 0;
  e.sub_zvector = 0;
  e.sub_pointers = 3;
  e.sub_node_words = 1;
  e.sub_ordinary_words = 8;

  e.largest_integer = largest_integer;
}

// Hinge records: number, two integers, a pointer, then the reals.
void NCMHNG(std::string_view, int, int words_per_integer) {
  const int ni = words_per_integer;
  HingeLayout& h = layouts.hinge;
  h.type = 90;
  h.number = 0;
  h.integers = 1;
  h.pointer = 3;
  h.reals = 3 + ni;
  h.length_base = 3 + ni;
}

// Load cases, load heads, load-data index entries and load-data records.
void NCMLOD(std::string_view, int, int) {
  LoadLayout& l = layouts.load;
  l.case_type = 110;
  l.head_type = 111;
  l.index_type = 112;
  l.data_type = 113;

  l.case_number = 0;
  l.case_integer = 1;
  l.case_heads = 2;
  l.case_heads_20 = 20;
  l.case_head_30 = 25;
  l.case_head_31 = 26;
  l.case_head_code14 = 27;
  l.case_slots = 26;
  l.case_length = 28;

  l.head_kind = 0;
  l.head_nidx = 1;
  l.head_case = 2;
  l.head_next_in_case = 3;
  l.head_previous_in_case = 4;
  l.head_next_at_object = 5;
  l.head_previous_at_object = 6;
  l.head_object = 7;
  l.head_data = 8;
  l.head_length = 9;

  l.index_first_record = 0;
  l.index_words = 1;

  l.data_case = 0;
  l.data_head = 1;
  l.data_index_entry = 2;
  l.data_next = 3;
  l.data_previous = 4;
  l.data_item_integer = 5;
  l.data_item_pointer = 6;
  l.data_item_pointer2 = 7;
  l.data_ni = 8;
  l.data_zero = 9;
  l.data_nr = 10;
  l.data_values = 11;
  l.data_length_base = 11;
}

// Material records: number, kind, count, five pointers (the last one coded), the code word, reals.
void NCMMAT(std::string_view, int, int words_per_integer) {
  const int ni = words_per_integer;
  MaterialLayout& m = layouts.material;
  m.type = TYPMAT;
  m.number = 0;
  m.kind = 1;
  m.count = 2;
  m.pointer_code114 = 3;
  m.pointer_code115 = 3 + ni;
  m.pointer_code116 = 3 + 2 * ni;
  m.pointer_code3 = 3 + 3 * ni;
  m.pointer_coded = 3 + 4 * ni;
  m.code_word = 3 + 5 * ni;
  m.reals = 4 + 5 * ni;
  m.length_base = 4 + 5 * ni;
}

// Node records with the optional fields of the program switches, node-pointer entries,
// node-element links and node masses.
void NCMNOD(std::string_view, int, int) {
  NodeLayout n;
  n.type = 10;
  n.pointer_type = 11;
  n.mass_type = 12;
  n.link_type = 13;
  n.coordinate_type = 14;

  n.pointer_first_entry = 0;
  n.number = 1;
  n.coordinates = 2;
  int at = 5;
  if (pg_switch_on(4)) {
    n.extra_reals = at;
    at += 4;
  }
  n.pointer_bnd = at++;
  n.pointer_initial_displacement = at++;
  n.pointer_initial_velocity = at++;
  n.pointer_transformation = at++;
  n.pointer_load_kind2 = at++;
  n.pointer_load_kind3 = at++;
  if (pg_switch_on(5)) {
    n.pointer_code120 = at++;
    n.pointer_code121 = at++;
    n.pointer_code122 = at++;
    n.pointer_code123 = at++;
    n.item_220 = at++;
  } else {
    n.pointer_load_kind5 = at++;
    n.pointer_load_kind6 = at++;
    n.pointer_code4 = at++;
  }
  n.tags = at++;
  n.pointer_mass = at++;
  n.pointer_link_header = at++;
  n.link_count = at++;
  n.pointer_ieq = at++;
  if (pg_switch_on(7)) {
    // Codes that switch 5 placed already keep their place; the words stay reserved.
    if (n.pointer_code120 == kNoPosition) n.pointer_code120 = at;
    if (n.pointer_code122 == kNoPosition) n.pointer_code122 = at + 1;
    if (n.pointer_code123 == kNoPosition) n.pointer_code123 = at + 2;
    n.switch7_words = at + 3;
    at += 5;
  }
  if (pg_switch_on(8)) n.switch8_word = at++;
  n.length = at;

  n.entry_key_words = 3;
  n.entry_next = 0;
  n.entry_previous = 1;
  n.entry_node = 2;
  n.entry_words = 3;

  n.link_next = 0;
  n.link_previous = 1;
  n.link_element = 2;
  n.link_length = 3;

  n.mass_values = 0;
  n.mass_length = 6;
  layouts.node = n;
}

// Section records: number, kind, data word, count, two pointers, then the reals.
void NCMSCT(std::string_view, int, int words_per_integer) {
  const int ni = words_per_integer;
  SectionLayout& s = layouts.section;
  s.type = 30;
  s.number = 0;
  s.kind = 1;
  s.data_word = 2;
  s.count = 3;
  s.pointer_code114 = 4;
  s.pointer_code115 = 4 + ni;
  s.reals = 4 + 2 * ni;
  s.length_base = 4 + 2 * ni;
}

// Transformation records: number, two pointers, kind, an integer and the matrix.
void NCMTRN(std::string_view, int words_per_real, int words_per_integer) {
  const int ni = words_per_integer, nr = words_per_real;
  TransformationLayout& t = layouts.transformation;
  t.type = 70;
  t.number = 0;
  t.pointer_code114 = 1;
  t.pointer_code115 = ni + 1;
  t.kind = 2 * ni + 1;
  t.integer = 2 * ni + 2;
  t.matrix = 2 * ni + 3;
  t.length = 12 * nr + 2 * ni + 3;
}

// Sequence records: only the check of the word sizes.
void NCMSEQ(std::string_view, int words_per_real, int words_per_integer) {
  require_single_words("NCMSEQ", words_per_real, words_per_integer);
}

// ICO records: two integers, two pointers and six reals in 11 words.
void NCMICO(std::string_view, int words_per_real, int words_per_integer) {
  require_single_words("NCMICO", words_per_real, words_per_integer);
  IcoLayout& c = layouts.ico;
  c.type = 250;
  c.number = 0;
  c.kind = 1;
  c.pointers = 2;
  c.values = 4;
  c.length = 11;
}

// Virtual-array instances; clears the 25 array slots.
void NCMARR(std::string_view, int words_per_real, int words_per_integer) {
  require_single_words("NCMARR", words_per_real, words_per_integer);
  ArrayLayout& a = layouts.array;
  a.type = TYPARR;
  a.first_index = kArrayFirstWord;
  a.step = kArrayStepWord;
  a.entries = kArrayEntryWord;
  a.new_capacity = kArrayNewCapacity;
  a.slots = kArraySlots;
  HarpenState& s = pg_state();
  for (int slot = 1; slot <= kArraySlots; ++slot) s.arrays[static_cast<std::size_t>(slot)] = ArraySlot{};
}

// Set headers and member-type entries; clears the 3 open-set slots.
void NCMSET(std::string_view, int words_per_real, int words_per_integer) {
  require_single_words("NCMSET", words_per_real, words_per_integer);
  SetLayout& t = layouts.set;
  t.type = TYPSET;
  t.member_type = TYPSMB;
  t.pointer_name = 0;
  t.pointer_member_types = 1;
  t.member_type_count = 2;
  t.kind = 3;
  t.length = 4;
  t.entry_words = 9;
  t.entry_data_type = 1;
  t.entry_superelement_type = 2;
  t.entry_superelement_index = 3;
  t.entry_word4 = 4;
  t.entry_word5 = 5;
  t.entry_number = 6;
  t.entry_member_tree = 7;
  t.entry_member_list = 8;
  t.open_slots = kOpenSetSlots;
  HarpenState& s = pg_state();
  for (int slot = 1; slot <= kOpenSetSlots; ++slot)
    s.open_sets[static_cast<std::size_t>(slot)] = OpenSetSlot{};
}

// Runs the layout routines in their start-up order.
void fix_layouts(std::string_view name, int words_per_real, int words_per_integer, int largest_integer) {
  NCMBND(name, words_per_real, words_per_integer);
  NCMDEP(name, words_per_real, words_per_integer);
  NCMECC(name, words_per_real, words_per_integer);
  NCMEL(name, words_per_real, words_per_integer, largest_integer);
  NCMHNG(name, words_per_real, words_per_integer);
  NCMLOD(name, words_per_real, words_per_integer);
  NCMMAT(name, words_per_real, words_per_integer);
  NCMNOD(name, words_per_real, words_per_integer);
  NCMSCT(name, words_per_real, words_per_integer);
  NCMTRN(name, words_per_real, words_per_integer);
  NCMSEQ(name, words_per_real, words_per_integer);
  NCMICO(name, words_per_real, words_per_integer);
  NCMARR(name, words_per_real, words_per_integer);
  NCMSET(name, words_per_real, words_per_integer);
}

}  // namespace korval
