// The record layouts of the put/get library: per kind of model data its data
// type identifiers, field positions (data words counted from 0) and record
// lengths, fixed once at start-up by the layout routines NCM* (harpen.h) from
// the words per integer and per real and the program feature switches. The
// record-kind routines of modeldb/ read their positions here.
//
// Until its layout routine has run, a kind's positions are kNoPosition, its
// lengths 0 and its identifiers that are not constants 0. A field that the
// layout of the current switches does not have stays kNoPosition.
//
// The positions noted below are those of one word per integer and per real.
// Boundary conditions, transformations, eccentricities and the pointers of
// sections, materials and hinges follow the word sizes: a pointer field takes
// ni words, a real nr words, an integer one word. The other kinds keep their
// positions whatever the sizes; linear dependencies, sequence records, ICO
// records, virtual arrays and sets stop on any sizes but one word each.
#pragma once

#include "modeldb/harpen.h"

namespace korval {

// The position of a field that a layout does not have.
inline constexpr int kNoPosition = -1;

// Node records and their companions (NCMNOD). The optional fields follow the program switches:
// switch 4 adds two pairs of reals after the coordinates; switch 5 puts pointer codes 120-123 and
// data item 220 in place of codes 55, 56 and 4; switch 7 adds codes 120, 122 and 123 and two more
// words, and switch 8 one more word, both at the end of the record.
struct NodeLayout {
  int type = 0;             // TYPNOD (10)
  int pointer_type = 0;     // TYPNPT (11), node-pointer AVL entries
  int mass_type = 0;        // TYPNMS (12), node masses
  int link_type = 0;        // TYPNEL (13), node-element links
  int coordinate_type = 0;  // TYPNXZ (14), node-coordinate search tree

  // Node record (type 10).
  int pointer_first_entry = kNoPosition;           // first node-pointer entry, pointer code 1
  int number = kNoPosition;                        // internal node number (search key 1), data item 201
  int coordinates = kNoPosition;                   // x, y, z (3 reals)
  int extra_reals = kNoPosition;                   // switch 4: pair 1 here, pair 2 two reals further (GNODXD)
  int pointer_bnd = kNoPosition;                   // boundary-condition record, pointer code 2
  int pointer_initial_displacement = kNoPosition;  // initial-condition record, pointer code 135
  int pointer_initial_velocity = kNoPosition;      // initial-condition record, pointer code 136
  int pointer_transformation = kNoPosition;        // the node's local transformation, pointer code 3
  int pointer_load_kind2 = kNoPosition;            // first load head of load kind 2, pointer code 52
  int pointer_load_kind3 = kNoPosition;            // load kind 3, pointer code 53
  int pointer_load_kind5 = kNoPosition;            // load kind 5, pointer code 55 (not under switch 5)
  int pointer_load_kind6 = kNoPosition;            // load kind 6, pointer code 56 (not under switch 5)
  int pointer_code4 = kNoPosition;        // further pointer field, pointer code 4 (not under switch 5)
  int pointer_code120 = kNoPosition;      // pointer code 120 (switch 5 or 7)
  int pointer_code121 = kNoPosition;      // pointer code 121 (switch 5)
  int pointer_code122 = kNoPosition;      // pointer code 122 (switch 5 or 7)
  int pointer_code123 = kNoPosition;      // pointer code 123 (switch 5 or 7)
  int item_220 = kNoPosition;             // data item 220 (switch 5)
  int tags = kNoPosition;                 // tag word, five one-digit tags, data item 200
  int pointer_mass = kNoPosition;         // node-mass record (none without switch 2)
  int pointer_link_header = kNoPosition;  // header of the element-link chain (none without switch 3)
  int link_count = kNoPosition;           // number of element links, data item 202
  int pointer_ieq = kNoPosition;          // inequality-constraint chain, pointer code 124
  int switch7_words = kNoPosition;        // switch 7: two more words
  int switch8_word = kNoPosition;         // switch 8: one more word
  int length = 0;                         // words of a node record

  // Node-pointer entry (type 11): an AVL entry keyed by the node-number triplet; its own data words.
  int entry_key_words = 0;           // 3
  int entry_next = kNoPosition;      // next entry of the same node, pointer code 23
  int entry_previous = kNoPosition;  // previous entry of the same node, pointer code 24
  int entry_node = kNoPosition;      // the node, pointer code 5
  int entry_words = 0;               // own data words of an entry

  // Node-element link (type 13).
  int link_next = kNoPosition;      // next link of the node's circular chain
  int link_previous = kNoPosition;  // previous link
  int link_element = kNoPosition;   // the element (none in the header link)
  int link_length = 0;

  // Node-mass record (type 12).
  int mass_values = kNoPosition;  // six reals
  int mass_length = 0;
};

// Element records and sub-records (NCMEL). Kind 1 is the superelement element of an included
// instance, kind 2 an ordinary element; words 0-7 mean the same in both. Switches 7 and 8 each
// insert one word before the node list of an ordinary element.
struct ElementLayout {
  int type = 0;      // TYPEL (20)
  int sub_type = 0;  // TYPELS (21), sub-record AVL entries

  // Both kinds.
  int kind = kNoPosition;                // element kind IELKD, data item 203
  int sequence = kNoPosition;            // sequence number (search key 1), data item 208
  int node_count = kNoPosition;          // number of nodes, data item 209
  int pointer_subrecords = kNoPosition;  // root of the sub-record tree (type 21)
  int pointer_code6 = kNoPosition;       // pointer field, pointer code 6
  int tags = kNoPosition;                // tag word, four one-digit tags, data item 210
  int second_word = kNoPosition;         // second identifying word compared by GIPEL

  // Kind 1: superelement element.
  int superelement_type = kNoPosition;   // data item 204
  int instance = kNoPosition;            // instance number, data item 205
  int pointer_load_kind9 = kNoPosition;  // load head of load kind 9, pointer code 59
  int matrix = kNoPosition;              // TransformationMatrix (12 reals)
  int superelement_length = 0;           // words of a kind-1 record

  // Kind 2: ordinary element.
  int element_number = kNoPosition;          // IELNX, data item 206
  int number_value = kNoPosition;            // data item 207
  int further_number = kNoPosition;          // data item 211
  int pointer_material = kNoPosition;        // pointer code 7
  int pointer_composite = kNoPosition;       // pointer code 138
  int pointer_transformation = kNoPosition;  // pointer code 3
  int pointer_code31 = kNoPosition;          // pointer code 31
  int pointer_load_kind4 = kNoPosition;      // first load head of load kind 4, pointer code 54
  int pointer_load_kind7 = kNoPosition;      // load kind 7, pointer code 57
  int pointer_load_kind8 = kNoPosition;      // load kind 8, pointer code 58
  int pointer_load_kind31 = kNoPosition;     // load kind 31, pointer code 76
  int switch7_word = kNoPosition;            // switch 7: one more word
  int switch8_word = kNoPosition;            // switch 8: one more word
  int nodes = kNoPosition;                   // node pointers, node i at nodes + i - 1 (pointer code 5)
  int ordinary_length_base = 0;              // words of a kind-2 record without its node pointers
  int words_per_node = 0;                    // words added per node

  // Sub-record entry (type 21): an AVL entry keyed by the node position IXNOD; its own data words.
  int sub_key_words = 0;           // 1
  int sub_node = kNoPosition;      // kind 1: the node of that position, pointer code 5
  int sub_zvector = kNoPosition;   // kind 2: the node's z-vector (3 reals)
  int sub_pointers = kNoPosition;  // kind 2: pointer codes 8-12 (position 0: the element's own section)
  int sub_node_words = 0;          // own data words of a kind-1 entry
  int sub_ordinary_words = 0;      // own data words of a kind-2 entry

  int largest_integer = 0;  // program parameter 118, the element-number limit
};

// Sections (NCMSCT); search key 1 = section number.
struct SectionLayout {
  int type = 0;                       // TYPSCT (30)
  int number = kNoPosition;           // section number
  int kind = kNoPosition;             // section kind
  int data_word = kNoPosition;        // data word
  int count = kNoPosition;            // n, the number of reals
  int pointer_code114 = kNoPosition;  // pointer code 114
  int pointer_code115 = kNoPosition;  // pointer code 115
  int reals = kNoPosition;            // ARRSCT, n reals
  int length_base = 0;                // words without the reals (nr words per real)
};

// Materials (NCMMAT); search key 1 = material number.
struct MaterialLayout {
  int type = TYPMAT;                  // 40
  int number = kNoPosition;           // material number
  int kind = kNoPosition;             // material kind
  int count = kNoPosition;            // n, the number of reals
  int pointer_code114 = kNoPosition;  // pointer code 114
  int pointer_code115 = kNoPosition;  // pointer code 115
  int pointer_code116 = kNoPosition;  // pointer code 116
  int pointer_code3 = kNoPosition;    // pointer code 3
  int pointer_coded = kNoPosition;    // coded pointer, pointer codes 117 and 130-133
  int code_word = kNoPosition;        // code word of the coded pointer
  int reals = kNoPosition;            // n reals
  int length_base = 0;                // words without the reals (nr words per real)
};

// Boundary conditions (NCMBND); search key 1 = number when not 0.
struct BoundaryLayout {
  int type = 0;                     // TYPBND (50)
  int number = kNoPosition;         // number (0 = unnumbered)
  int pointer_dependencies = kNoPosition;  // head of the node's linear-dependency chain, none when created
  int codes = kNoPosition;          // six DofStatusCode values TX ... RZ
  int unused = kNoPosition;         // not used
  int pointer_node = kNoPosition;   // the node
  int length = 0;
};

// Linear dependencies (NCMDEP): a record of n terms.
struct DependencyLayout {
  int type = TYPDEP;                      // 60
  int running_count = kNoPosition;        // the chain's running count (first record of a chain)
  int first_integer = kNoPosition;        // first identifying integer
  int term_count = kNoPosition;           // n, the number of terms
  int pointer_identifying = kNoPosition;  // identifying pointer
  int second_integer = kNoPosition;       // second identifying integer
  int pointer_next = kNoPosition;         // next record of the chain
  int coefficients = kNoPosition;         // 36 reals, (i, j) at coefficients + 6 (j - 1) + i - 1
  int terms = kNoPosition;                // n term integers, then n term pointers from terms + n
  int length_base = 0;                    // words without the terms
  int words_per_term = 0;
};

// Transformations and coordinate systems (NCMTRN); search key 1 = number.
struct TransformationLayout {
  int type = 0;                       // TYPTRN (70)
  int number = kNoPosition;           // transformation number
  int pointer_code114 = kNoPosition;  // pointer code 114
  int pointer_code115 = kNoPosition;  // pointer code 115
  int kind = kNoPosition;             // 1 when created; COORDINATE-SYSTEM stores 1, 2 or 3
  int integer = kNoPosition;          // integer, 0 when created
  int matrix = kNoPosition;           // TransformationMatrix (12 reals)
  int length = 0;
};

// Eccentricities (NCMECC); search key 1 = number.
struct EccentricityLayout {
  int type = 0;                      // TYPECC (80)
  int number = kNoPosition;          // number, the first of the two integers
  int integer = kNoPosition;         // the second integer
  int pointer_first = kNoPosition;   // first pointer
  int pointer_second = kNoPosition;  // second pointer
  int reals = kNoPosition;           // six reals
  int length = 0;
};

// Hinges (NCMHNG); search key 1 = number.
struct HingeLayout {
  int type = 0;                // TYPHNG (90)
  int number = kNoPosition;    // number
  int integers = kNoPosition;  // two further integers
  int pointer = kNoPosition;   // the pointer
  int reals = kNoPosition;     // the real array, up to the record's end
  int length_base = 0;         // words without the reals (nr words per real)
};

// Loads (NCMLOD): load cases, load heads, load-data index entries and load-data records.
struct LoadLayout {
  int case_type = 0;   // TYPLCA (110)
  int head_type = 0;   // TYPLHD (111)
  int index_type = 0;  // TYPLIX (112), AVL entries
  int data_type = 0;   // TYPLOD (113)

  // Load case (search key 1 = load-case number).
  int case_number = kNoPosition;       // load-case number, data item 218
  int case_integer = kNoPosition;      // integer, data item 217
  int case_heads = kNoPosition;        // first load heads of kinds 1-18, pointer codes 51-68
  int case_heads_20 = kNoPosition;     // first load heads of kinds 20-24, pointer codes 70-74
  int case_head_30 = kNoPosition;      // first load head of kind 30, pointer code 75
  int case_head_31 = kNoPosition;      // first load head of kind 31, pointer code 76
  int case_head_code14 = kNoPosition;  // further head slot, pointer code 14
  int case_slots = 0;                  // head slots, case_heads onward
  int case_length = 0;

  // Load head.
  int head_kind = kNoPosition;                // load kind
  int head_nidx = kNoPosition;                // NIDX, number of index values, 1-10
  int head_case = kNoPosition;                // the load case, pointer code 15
  int head_next_in_case = kNoPosition;        // next head of this kind in the load case, pointer code 16
  int head_previous_in_case = kNoPosition;    // pointer code 17
  int head_next_at_object = kNoPosition;      // next head of this kind at the object, pointer code 18
  int head_previous_at_object = kNoPosition;  // pointer code 19
  int head_object = kNoPosition;              // the loaded object, pointer code 20
  int head_data = kNoPosition;                // NIDX 1: first load-data record; else index tree root
  int head_length = 0;

  // Load-data index entry: an AVL entry keyed by NIDX - 1 integers; its own data words.
  int index_first_record = kNoPosition;  // first load-data record with the key
  int index_words = 0;

  // Load-data record (data_length_base + NI + NR words).
  int data_case = kNoPosition;           // the load case
  int data_head = kNoPosition;           // the load head
  int data_index_entry = kNoPosition;    // the index entry (none for NIDX 1)
  int data_next = kNoPosition;           // next record with the same index key
  int data_previous = kNoPosition;       // previous record with the same index key
  int data_item_integer = kNoPosition;   // item integer, 0 when created
  int data_item_pointer = kNoPosition;   // item pointer, none when created
  int data_item_pointer2 = kNoPosition;  // second item pointer, none when created
  int data_ni = kNoPosition;             // NI, number of integer values
  int data_zero = kNoPosition;           // 0
  int data_nr = kNoPosition;             // NR, number of real values
  int data_values = kNoPosition;         // NI integers, then NR reals from data_values + NI
  int data_length_base = 0;

  // The word of a load case holding the first head of load kind (kNoPosition for a kind that
  // does not exist).
  int head_slot(int load_kind) const;
};

// Sequence records (NCMSEQ): this program writes none; the routine checks the word sizes.
struct SequenceLayout {};

// ICO records, initial conditions (NCMICO).
struct IcoLayout {
  int type = 0;                // TYPICO (250)
  int number = kNoPosition;    // number
  int kind = kNoPosition;      // kind: 1 displacement, 2 velocity
  int pointers = kNoPosition;  // two pointers
  int values = kNoPosition;    // six reals
  int length = 0;              // 11: the word after the reals is 0
};

// ACFD descriptions: the identifier that other programs' layouts set; 0 (none) in this program.
struct AcfdLayout {
  int type = 0;
};

// Virtual arrays (NCMARR): instances of a tree whose leaves hold the values.
struct ArrayLayout {
  int type = TYPARR;              // 230 unless the caller names another type
  int first_index = kNoPosition;  // first index held by the instance
  int step = kNoPosition;         // indexes covered by one entry (1 in a leaf)
  int entries = kNoPosition;      // values or lower instances; capacity = length - entries
  int new_capacity = 0;           // capacity of an array without instance
  int slots = 0;                  // arrays in use at a time
};

// Sets (NCMSET): set headers, their member-type lists and the open-set slots.
struct SetLayout {
  int type = TYPSET;         // 170
  int member_type = TYPSMB;  // 171, member search tree

  // Set header.
  int pointer_name = kNoPosition;          // name record (none when unnamed)
  int pointer_member_types = kNoPosition;  // member-type list, a virtual array
  int member_type_count = kNoPosition;     // number of member types
  int kind = kNoPosition;                  // kind word, 0 when created
  int length = 0;

  // Member-type list entry: offsets within the entry, from 1 (entry e begins at array index
  // entry_words (e - 1) + 1).
  int entry_words = 0;                        // 9
  int entry_data_type = kNoPosition;          // data type of the members
  int entry_superelement_type = kNoPosition;  // -1 for every superelement
  int entry_superelement_index = kNoPosition;
  int entry_word4 = kNoPosition;        // 0 when created
  int entry_word5 = kNoPosition;        // -1 when created
  int entry_number = kNoPosition;       // one above the largest entry number of the list
  int entry_member_tree = kNoPosition;  // root of the member search tree (type 171)
  int entry_member_list = kNoPosition;  // member list, a virtual array

  int open_slots = 0;  // sets open at a time
};

// Every layout.
struct PutGetLayouts {
  NodeLayout node;
  ElementLayout element;
  SectionLayout section;
  MaterialLayout material;
  BoundaryLayout boundary;
  DependencyLayout dependency;
  TransformationLayout transformation;
  EccentricityLayout eccentricity;
  HingeLayout hinge;
  LoadLayout load;
  SequenceLayout sequence;
  IcoLayout ico;
  AcfdLayout acfd;
  ArrayLayout array;
  SetLayout set;
};

// The layouts fixed at start-up.
PutGetLayouts& pg_layouts();

}  // namespace korval
