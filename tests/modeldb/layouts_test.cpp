// The record layouts fixed by the layout routines: every field position and
// record length for this program's switches, the optional node and element
// fields of other programs' switches, the layouts that follow the words per
// integer and per real, and the stops of the layouts that allow only one word.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/pgstate.h"
#include "support/messages.h"
#include "tests/testkit/reset.h"

namespace korval {
namespace {

// The same unit is handed to start_messages twice in SetUp, so both of its unit arguments lead to
// one log.
constexpr int kLogUnit = 40;
// Position of a field that the current switches leave out. The expected tables compare it like any
// other number, while expect_tiling treats it as a field of no words.
constexpr int kNone = kNoPosition;

// Switches, layouts and slot tables live in state shared by the whole process, reached through
// pg_layouts() and pg_state(). The fixture therefore resets it on both sides of each test, so that
// no test depends on which one ran before.
class Layouts : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::reset_base();
    testkit::start_messages(kLogUnit, kLogUnit);
    // Death tests match their pattern against what the child process writes to stderr. Without
    // this echo the stop messages would not reach the pattern in
    // LayoutsForOneWordOnlyStopOnOtherWordSizes.
    set_log_comment_hook(testkit::echo_to_stderr);
    reset_harpen();
  }
  void TearDown() override {
    // The hook is global and would outlive the test, so it is taken away before the state is
    // reset.
    set_log_comment_hook(nullptr);
    reset_harpen();
    testkit::reset_base();
  }

  // The switches of program, then the layout routines in start-up order.
  static void lay_out(std::string_view program) {
    // The switches come first because the layout routines read them to decide which optional node
    // and element fields exist. In the other order the layouts would follow the switches of the
    // previous program.
    SPGSWT(program);
    // One word per integer and one per real. The last argument comes back unchanged as
    // element.largest_integer, which the first test checks.
    fix_layouts(program, 1, 1, 10000000);
  }
};

// One row of an expected table: a field is read through a function instead of being stored as a
// value, so a table can be built before the layout routines have run.
struct Field {
  const char* name;
  // A plain function pointer is enough because the lambda in FIELD captures nothing.
  // FIELD(node.type, 10) becomes the name "node.type", a function returning l.node.type, and the
  // expected 10.
  int (*get)(const PutGetLayouts&);
  int expected;
};
// clang-format off
#define FIELD(path, value) Field{#path, [](const PutGetLayouts& l) { return l.path; }, value}
// clang-format on

void expect_fields(const std::vector<Field>& fields, std::string_view program) {
  // EXPECT rather than ASSERT, so one run reports every wrong field of the table. The layouts are
  // fetched at this point and thus show the latest call of the layout routines.
  for (const Field& f : fields) EXPECT_EQ(f.get(pg_layouts()), f.expected) << program << ": " << f.name;
}

// Checks that the fields (position, words) cover words 0 to length - 1 once each.
void expect_tiling(const std::vector<std::pair<int, int>>& fields, int length, const std::string& what) {
  // One counter per word of the record, raised by each field that occupies the word.
  std::vector<int> cover(static_cast<std::size_t>(length), 0);
  for (auto [at, words] : fields) {
    // Must come before the range checks, since the marker is no position in the record and an
    // omitted field is not an error.
    if (at == kNone) continue;
    // The two ASSERTs keep the index into cover within bounds. A failure leaves only this
    // function: the calling test goes on with its next check.
    ASSERT_GE(at, 0) << what;
    ASSERT_LE(at + words, length) << what << ": field at " << at;
    // A field (2, 3), such as the node coordinates, raises the counters of words 2, 3 and 4.
    for (int w = at; w < at + words; ++w) ++cover[static_cast<std::size_t>(w)];
  }
  // A count of 0 is a gap between fields and a count of 2 is an overlap. Either one means that a
  // position or the record length disagrees with the other fields.
  for (int w = 0; w < length; ++w) EXPECT_EQ(cover[static_cast<std::size_t>(w)], 1) << what << ": word " << w;
}

// The numbers hold for one word per integer and per real. Rows named type are record type numbers,
// not positions, so node.type and node.pointer_load_kind3 can both be 10. A length_base is the
// fixed part of a record whose length varies: a dependency of 3 terms takes 42 + 2 * 3 = 48 words.
TEST_F(Layouts, ThisProgramsLayoutsHoldEveryFieldOfTheRecordTables) {
  lay_out("QZ5820");
  // The two element kinds share words 0 to 5 and use the words from 6 on differently, which is why
  // superelement_type and element_number are both 6. The kind-1 record ends after a matrix of 12
  // words, 9 + 12 = 21.
  expect_fields(
      {
          // Nodes (19 words) and their companions.
          FIELD(node.type, 10),
          FIELD(node.pointer_type, 11),
          FIELD(node.mass_type, 12),
          FIELD(node.link_type, 13),
          FIELD(node.coordinate_type, 14),
          FIELD(node.pointer_first_entry, 0),
          FIELD(node.number, 1),
          FIELD(node.coordinates, 2),
          FIELD(node.pointer_bnd, 5),
          FIELD(node.pointer_initial_displacement, 6),
          FIELD(node.pointer_initial_velocity, 7),
          FIELD(node.pointer_transformation, 8),
          FIELD(node.pointer_load_kind2, 9),
          FIELD(node.pointer_load_kind3, 10),
          FIELD(node.pointer_load_kind5, 11),
          FIELD(node.pointer_load_kind6, 12),
          FIELD(node.pointer_code4, 13),
          FIELD(node.tags, 14),
          FIELD(node.pointer_mass, 15),
          FIELD(node.pointer_link_header, 16),
          FIELD(node.link_count, 17),
          FIELD(node.pointer_ieq, 18),
          FIELD(node.length, 19),
          FIELD(node.extra_reals, kNone),
          FIELD(node.pointer_code120, kNone),
          FIELD(node.pointer_code121, kNone),
          FIELD(node.pointer_code122, kNone),
          FIELD(node.pointer_code123, kNone),
          FIELD(node.item_220, kNone),
          FIELD(node.switch7_words, kNone),
          FIELD(node.switch8_word, kNone),
          FIELD(node.entry_key_words, 3),
          FIELD(node.entry_next, 0),
          FIELD(node.entry_previous, 1),
          FIELD(node.entry_node, 2),
          FIELD(node.entry_words, 3),
          FIELD(node.link_next, 0),
          FIELD(node.link_previous, 1),
          FIELD(node.link_element, 2),
          FIELD(node.link_length, 3),
          FIELD(node.mass_values, 0),
          FIELD(node.mass_length, 6),
          // Elements: both kinds, the kind-1 record of 21 words, the kind-2 node list from word 17.
          FIELD(element.type, 20),
          FIELD(element.sub_type, 21),
          FIELD(element.kind, 0),
          FIELD(element.sequence, 1),
          FIELD(element.node_count, 2),
          FIELD(element.pointer_subrecords, 3),
          FIELD(element.pointer_code6, 4),
          FIELD(element.tags, 5),
          FIELD(element.second_word, 7),
          FIELD(element.superelement_type, 6),
          FIELD(element.instance, 7),
          FIELD(element.pointer_load_kind9, 8),
          FIELD(element.matrix, 9),
          FIELD(element.superelement_length, 21),
          FIELD(element.element_number, 6),
          FIELD(element.number_value, 7),
          FIELD(element.further_number, 8),
          FIELD(element.pointer_material, 9),
          FIELD(element.pointer_composite, 10),
          FIELD(element.pointer_transformation, 11),
          FIELD(element.pointer_code31, 12),
          FIELD(element.pointer_load_kind4, 13),
          FIELD(element.pointer_load_kind7, 14),
          FIELD(element.pointer_load_kind8, 15),
          FIELD(element.pointer_load_kind31, 16),
          FIELD(element.switch7_word, kNone),
          FIELD(element.switch8_word, kNone),
          FIELD(element.nodes, 17),
          FIELD(element.ordinary_length_base, 17),
          FIELD(element.words_per_node, 1),
          FIELD(element.sub_key_words, 1),
          FIELD(element.sub_node, 0),
          FIELD(element.sub_zvector, 0),
          FIELD(element.largest_integer, 10000000),
          // Sections and materials, in the order their creators store the fields.
          FIELD(section.type, 30),
          FIELD(section.number, 0),
          FIELD(section.kind, 1),
          FIELD(section.data_word, 2),
          FIELD(section.count, 3),
          FIELD(section.pointer_code114, 4),
          FIELD(section.pointer_code115, 5),
          FIELD(section.reals, 6),
          FIELD(section.length_base, 6),
          FIELD(material.type, 40),
          FIELD(material.number, 0),
          FIELD(material.kind, 1),
          FIELD(material.count, 2),
          FIELD(material.pointer_code114, 3),
          FIELD(material.pointer_code115, 4),
          FIELD(material.pointer_code116, 5),
          FIELD(material.pointer_code3, 6),
          FIELD(material.pointer_coded, 7),
          FIELD(material.code_word, 8),
          FIELD(material.reals, 9),
          FIELD(material.length_base, 9),
          // Boundary conditions (10 words), linear dependencies (2 n + 42), transformations (17).
          FIELD(boundary.type, 50),
          FIELD(boundary.number, 0),
          FIELD(boundary.pointer_dependencies, 1),
          FIELD(boundary.codes, 2),
          FIELD(boundary.unused, 8),
          FIELD(boundary.pointer_node, 9),
          FIELD(boundary.length, 10),
          FIELD(dependency.type, 60),
          FIELD(dependency.running_count, 0),
          FIELD(dependency.first_integer, 1),
          FIELD(dependency.term_count, 2),
          FIELD(dependency.pointer_identifying, 3),
          FIELD(dependency.second_integer, 4),
          FIELD(dependency.pointer_next, 5),
          FIELD(dependency.coefficients, 6),
          FIELD(dependency.terms, 42),
          FIELD(dependency.length_base, 42),
          FIELD(dependency.words_per_term, 2),
          FIELD(transformation.type, 70),
          FIELD(transformation.number, 0),
          FIELD(transformation.pointer_code114, 1),
          FIELD(transformation.pointer_code115, 2),
          FIELD(transformation.kind, 3),
          FIELD(transformation.integer, 4),
          FIELD(transformation.matrix, 5),
          FIELD(transformation.length, 17),
          // Eccentricities (10 words) and hinges.
          FIELD(eccentricity.type, 80),
          FIELD(eccentricity.number, 0),
          FIELD(eccentricity.integer, 1),
          FIELD(eccentricity.pointer_first, 2),
          FIELD(eccentricity.pointer_second, 3),
          FIELD(eccentricity.reals, 4),
          FIELD(eccentricity.length, 10),
          FIELD(hinge.type, 90),
          FIELD(hinge.number, 0),
          FIELD(hinge.integers, 1),
          FIELD(hinge.pointer, 3),
          FIELD(hinge.reals, 4),
          FIELD(hinge.length_base, 4),
          // Loads: load case (28 words), head (9), index entry, load data (11 + NI + NR).
          FIELD(load.case_type, 110),
          FIELD(load.head_type, 111),
          FIELD(load.index_type, 112),
          FIELD(load.data_type, 113),
          FIELD(load.case_number, 0),
          FIELD(load.case_integer, 1),
          FIELD(load.case_heads, 2),
          FIELD(load.case_heads_20, 20),
          FIELD(load.case_head_30, 25),
          FIELD(load.case_head_31, 26),
          FIELD(load.case_head_code14, 27),
          FIELD(load.case_slots, 26),
          FIELD(load.case_length, 28),
          FIELD(load.head_kind, 0),
          FIELD(load.head_nidx, 1),
          FIELD(load.head_case, 2),
          FIELD(load.head_next_in_case, 3),
          FIELD(load.head_previous_in_case, 4),
          FIELD(load.head_next_at_object, 5),
          FIELD(load.head_previous_at_object, 6),
          FIELD(load.head_object, 7),
          FIELD(load.head_data, 8),
          FIELD(load.head_length, 9),
          FIELD(load.index_first_record, 0),
          FIELD(load.index_words, 1),
          FIELD(load.data_case, 0),
          FIELD(load.data_head, 1),
          FIELD(load.data_index_entry, 2),
          FIELD(load.data_next, 3),
          FIELD(load.data_previous, 4),
          FIELD(load.data_item_integer, 5),
          FIELD(load.data_item_pointer, 6),
          FIELD(load.data_item_pointer2, 7),
          FIELD(load.data_ni, 8),
          FIELD(load.data_zero, 9),
          FIELD(load.data_nr, 10),
          FIELD(load.data_values, 11),
          FIELD(load.data_length_base, 11),
          // ICO records (11 words), virtual arrays, sets.
          FIELD(ico.type, 250),
          FIELD(ico.number, 0),
          FIELD(ico.kind, 1),
          FIELD(ico.pointers, 2),
          FIELD(ico.values, 4),
          FIELD(ico.length, 11),
          FIELD(array.type, 230),
          FIELD(array.first_index, 1),
          FIELD(array.step, 2),
          FIELD(array.entries, 3),
          FIELD(array.new_capacity, 50),
          FIELD(array.slots, 25),
          FIELD(set.type, 170),
          FIELD(set.member_type, 171),
          FIELD(set.pointer_name, 0),
          FIELD(set.pointer_member_types, 1),
          FIELD(set.member_type_count, 2),
          FIELD(set.kind, 3),
          FIELD(set.length, 4),
          FIELD(set.entry_words, 9),
          FIELD(set.entry_data_type, 1),
          FIELD(set.entry_superelement_type, 2),
          FIELD(set.entry_superelement_index, 3),
          FIELD(set.entry_word4, 4),
          FIELD(set.entry_word5, 5),
          FIELD(set.entry_number, 6),
          FIELD(set.entry_member_tree, 7),
          FIELD(set.entry_member_list, 8),
          FIELD(set.open_slots, 3),
      },
      "QZ5820");
}

// Kinds 1 to 18 start at case_heads, word 2, and kinds 20 to 24 at case_heads_20, word 20; kinds
// 30 and 31 have a word each. The table tests the ends of these ranges and the kinds just outside
// them.
TEST_F(Layouts, LoadCaseSlotsFollowTheLoadKinds) {
  lay_out("QZ5820");
  // Kind 18 gives 2 + 18 - 1 = 19, the last word before the second range, and kind 24 gives 20 +
  // 24 - 20 = 24. Kind 25 must give no position: continuing the count would reach word 25, which
  // belongs to kind 30. Kinds 0 and 32 lie beyond both ends.
  const std::vector<std::pair<int, int>> slots = {{1, 2},   {2, 3},   {18, 19},    {19, kNone},
                                                  {20, 20}, {24, 24}, {25, kNone}, {29, kNone},
                                                  {30, 25}, {31, 26}, {0, kNone},  {32, kNone}};
  for (auto [kind, word] : slots) EXPECT_EQ(pg_layouts().load.head_slot(kind), word) << "load kind " << kind;
}

// Node and element fields under each known program's switches; every layout covers its record
// exactly, and a second start-up with other switches leaves no field of the first.
TEST_F(Layouts, OptionalNodeAndElementFieldsFollowTheSwitches) {
  // A program name, which selects the switches, and the fields worth stating by number; the tiling
  // checks in the loop cover the remaining ones.
  struct Case {
    const char* program;
    std::vector<Field> fields;
  };
  // The order of the cases matters. GANDOR places pointer_load_kind5 at 11 and FOSKI then expects
  // it gone; QZ5820 comes last and expects none of the optional fields set before it. The lengths
  // follow from the basic 19 words: GANDOR adds 3 pointers and a field of 2 words, giving 24,
  // while FOSKI adds 4 + 4 + 1 words and drops 3, giving 25.
  const std::vector<Case> cases = {
      {"QZ5842",
       {FIELD(node.pointer_bnd, 5), FIELD(node.pointer_ieq, 18), FIELD(node.switch8_word, 19),
        FIELD(node.length, 20), FIELD(node.pointer_code120, kNone), FIELD(element.switch7_word, kNone),
        FIELD(element.switch8_word, 17), FIELD(element.nodes, 18)}},
      {"GANDOR",
       {FIELD(node.pointer_load_kind5, 11), FIELD(node.pointer_code4, 13), FIELD(node.pointer_ieq, 18),
        FIELD(node.pointer_code120, 19), FIELD(node.pointer_code121, kNone), FIELD(node.pointer_code122, 20),
        FIELD(node.pointer_code123, 21), FIELD(node.switch7_words, 22), FIELD(node.item_220, kNone),
        FIELD(node.length, 24), FIELD(element.switch7_word, 17), FIELD(element.nodes, 18),
        FIELD(element.ordinary_length_base, 18)}},
      {"FOSKI",
       {FIELD(node.coordinates, 2), FIELD(node.extra_reals, 5), FIELD(node.pointer_bnd, 9),
        FIELD(node.pointer_load_kind3, 14), FIELD(node.pointer_load_kind5, kNone),
        FIELD(node.pointer_load_kind6, kNone), FIELD(node.pointer_code4, kNone),
        FIELD(node.pointer_code120, 15), FIELD(node.pointer_code121, 16), FIELD(node.pointer_code122, 17),
        FIELD(node.pointer_code123, 18), FIELD(node.item_220, 19), FIELD(node.tags, 20),
        FIELD(node.pointer_ieq, 24), FIELD(node.length, 25), FIELD(element.nodes, 17)}},
      {"BIRNAKELT", {FIELD(node.pointer_load_kind6, 12), FIELD(node.length, 19), FIELD(element.nodes, 17)}},
      {"QZ5820",
       {FIELD(node.extra_reals, kNone), FIELD(node.item_220, kNone), FIELD(node.switch7_words, kNone),
        FIELD(node.switch8_word, kNone), FIELD(node.length, 19), FIELD(element.switch7_word, kNone),
        FIELD(element.switch8_word, kNone), FIELD(element.nodes, 17)}},
  };
  // The fixture resets the state only around the whole test, so each case here starts from the
  // layouts the previous one left behind.
  for (const Case& c : cases) {
    lay_out(c.program);  // after the previous case: stale fields would show
    expect_fields(c.fields, c.program);
    const NodeLayout& n = pg_layouts().node;
    // The second numbers are widths for one word per integer and real. A new optional node field
    // needs a row here too, otherwise its word counts as a gap under the programs that have it.
    // Under FOSKI the extra reals cover words 5 to 8 and push pointer_bnd to 9.
    expect_tiling({{n.pointer_first_entry, 1},
                   {n.number, 1},
                   {n.coordinates, 3},
                   {n.extra_reals, 4},
                   {n.pointer_bnd, 1},
                   {n.pointer_initial_displacement, 1},
                   {n.pointer_initial_velocity, 1},
                   {n.pointer_transformation, 1},
                   {n.pointer_load_kind2, 1},
                   {n.pointer_load_kind3, 1},
                   {n.pointer_load_kind5, 1},
                   {n.pointer_load_kind6, 1},
                   {n.pointer_code4, 1},
                   {n.pointer_code120, 1},
                   {n.pointer_code121, 1},
                   {n.pointer_code122, 1},
                   {n.pointer_code123, 1},
                   {n.item_220, 1},
                   {n.tags, 1},
                   {n.pointer_mass, 1},
                   {n.pointer_link_header, 1},
                   {n.link_count, 1},
                   {n.pointer_ieq, 1},
                   {n.switch7_words, 2},
                   {n.switch8_word, 1}},
                  n.length, std::string(c.program) + " node");
    const ElementLayout& e = pg_layouts().element;
    // The fixed part of an ordinary element ends where its node list begins, so e.nodes serves as
    // the length and the nodes themselves are not counted. With a switch word at 17 the list moves
    // to 18.
    expect_tiling({{e.kind, 1},
                   {e.sequence, 1},
                   {e.node_count, 1},
                   {e.pointer_subrecords, 1},
                   {e.pointer_code6, 1},
                   {e.tags, 1},
                   {e.element_number, 1},
                   {e.number_value, 1},
                   {e.further_number, 1},
                   {e.pointer_material, 1},
                   {e.pointer_composite, 1},
                   {e.pointer_transformation, 1},
                   {e.pointer_code31, 1},
                   {e.pointer_load_kind4, 1},
                   {e.pointer_load_kind7, 1},
                   {e.pointer_load_kind8, 1},
                   {e.pointer_load_kind31, 1},
                   {e.switch7_word, 1},
                   {e.switch8_word, 1}},
                  e.nodes, std::string(c.program) + " ordinary element");
    // Checked apart from the ordinary element because both kinds use the words from 6 on, and a
    // joint count would show them as overlaps. The switch words are no part of this record, so its
    // length stays the same for all the programs above.
    expect_tiling({{e.kind, 1},
                   {e.sequence, 1},
                   {e.node_count, 1},
                   {e.pointer_subrecords, 1},
                   {e.pointer_code6, 1},
                   {e.tags, 1},
                   {e.superelement_type, 1},
                   {e.instance, 1},
                   {e.pointer_load_kind9, 1},
                   {e.matrix, 12}},
                  e.superelement_length, std::string(c.program) + " superelement element");
  }
}

// Boundary conditions, transformations, eccentricities and the pointers of sections, materials and
// hinges: a pointer takes ni words, a real nr.
TEST_F(Layouts, PointersAndRealsTakeTheirWordsWhereTheLayoutFollowsTheWordSizes) {
  // Words per integer, then words per real. The layout routines take the two in the opposite
  // order.
  struct Case {
    int ni, nr;
    std::vector<Field> fields;
  };
  // With ni 2, the boundary record has its number at 0, a pointer in words 1 and 2, six codes from
  // 3, the unused word at 9 and a pointer in 10 and 11, so its length is 12. With nr 2, the 12
  // reals of a transformation start at 5 and end at 5 + 24 = 29. With both at 2 they start at 7
  // and end at 31.
  const std::vector<Case> cases = {
      {2,
       1,
       {FIELD(boundary.codes, 3), FIELD(boundary.unused, 9), FIELD(boundary.pointer_node, 10),
        FIELD(boundary.length, 12), FIELD(transformation.pointer_code115, 3), FIELD(transformation.kind, 5),
        FIELD(transformation.integer, 6), FIELD(transformation.matrix, 7), FIELD(transformation.length, 19),
        FIELD(eccentricity.pointer_second, 4), FIELD(eccentricity.reals, 6), FIELD(eccentricity.length, 12),
        FIELD(section.count, 3), FIELD(section.pointer_code115, 6), FIELD(section.reals, 8),
        FIELD(section.length_base, 8), FIELD(material.pointer_code115, 5), FIELD(material.pointer_code116, 7),
        FIELD(material.pointer_code3, 9), FIELD(material.pointer_coded, 11), FIELD(material.code_word, 13),
        FIELD(material.reals, 14), FIELD(material.length_base, 14), FIELD(hinge.pointer, 3),
        FIELD(hinge.reals, 5), FIELD(hinge.length_base, 5)}},
      {1,
       2,
       {FIELD(boundary.pointer_node, 9), FIELD(boundary.length, 10), FIELD(transformation.matrix, 5),
        FIELD(transformation.length, 29), FIELD(eccentricity.reals, 4), FIELD(eccentricity.length, 16)}},
      {2, 2, {FIELD(boundary.length, 12), FIELD(transformation.length, 31), FIELD(eccentricity.length, 18)}},
  };
  // The switches are set once and the routines called directly, since lay_out is fixed to one word
  // for both sizes.
  SPGSWT("QZ5820");
  for (const Case& c : cases) {
    // Words per real come before words per integer. Both are plain ints, so the compiler would
    // accept them swapped.
    NCMBND("QZ5820", c.nr, c.ni);
    NCMTRN("QZ5820", c.nr, c.ni);
    NCMECC("QZ5820", c.nr, c.ni);
    NCMSCT("QZ5820", c.nr, c.ni);
    NCMMAT("QZ5820", c.nr, c.ni);
    NCMHNG("QZ5820", c.nr, c.ni);
    // The label names the word sizes, as the program is the same in all the cases.
    expect_fields(c.fields, "ni " + std::to_string(c.ni) + " nr " + std::to_string(c.nr));
  }
}

// Laying out also empties the tables of open arrays and sets, so a new start-up does not take over
// slots that an earlier one left in use.
TEST_F(Layouts, ArrayAndSetLayoutsClearTheirSlots) {
  HarpenState& s = pg_state();
  // The first and last slots of both tables are filled, with different members set, so a clearing
  // loop that misses an end or a member is noticed.
  s.arrays[1].in_use = true;
  s.arrays[25].root = 77;
  s.arrays[25].capacity = 50;
  s.open_sets[1].in_use = true;
  s.open_sets[3].set = 99;
  lay_out("QZ5820");
  // Slots are numbered from 1 and the last number is included, so index 0 is not looked at. An
  // empty slot has IPNONE as its root and a capacity of 0; the 50 set above must be gone.
  for (int slot = 1; slot <= kArraySlots; ++slot) {
    EXPECT_FALSE(s.arrays[static_cast<std::size_t>(slot)].in_use) << slot;
    EXPECT_EQ(s.arrays[static_cast<std::size_t>(slot)].root, IPNONE) << slot;
    EXPECT_EQ(s.arrays[static_cast<std::size_t>(slot)].capacity, 0) << slot;
  }
  // Same numbering for the sets: the slot with only its set pointer filled must be back at IPNONE
  // as well.
  for (int slot = 1; slot <= kOpenSetSlots; ++slot) {
    EXPECT_FALSE(s.open_sets[static_cast<std::size_t>(slot)].in_use) << slot;
    EXPECT_EQ(s.open_sets[static_cast<std::size_t>(slot)].set, IPNONE) << slot;
  }
}

using LayoutRoutine = void (*)(std::string_view, int, int);

// A stop ends the process with code 1. EXPECT_EXIT runs each call in a child process, so the loops
// go on to the next routine.
TEST_F(Layouts, LayoutsForOneWordOnlyStopOnOtherWordSizes) {
  // The name is paired with its routine because the stop message must tell which routine found the
  // wrong size.
  const std::vector<std::pair<const char*, LayoutRoutine>> routines = {
      {"NCMDEP", NCMDEP}, {"NCMSEQ", NCMSEQ}, {"NCMICO", NCMICO}, {"NCMARR", NCMARR}, {"NCMSET", NCMSET}};
  // Only one of the two sizes is wrong in each pair, so a routine that checked just the reals or
  // just the integers would fail one of them.
  const std::vector<std::pair<int, int>> sizes = {{1, 2}, {2, 1}};  // (words per real, words per integer)
  SPGSWT("QZ5820");
  for (const auto& [name, routine] : routines) {
    for (auto [nr, ni] : sizes) {
      // The pattern asks for the routine name and, after a line break, the text of the stop. The
      // doubled backslash makes the full stop a literal one instead of a wildcard.
      EXPECT_EXIT(routine("QZ5820", nr, ni), ::testing::ExitedWithCode(1),
                  std::string("SYSTEM ERROR IN ROUTINE: ") + name +
                      ".*\n.*PARAMETER SETTING INCONSISTENCY\\. RECOMPILE")
          << name << " nr " << nr << " ni " << ni;
    }
  }
}

}  // namespace
}  // namespace korval
