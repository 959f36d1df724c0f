// Put/get library HARPEN: stores every kind of model data in the model file
// through the file system (togrim.h). This header is the library's public
// contract.
//
// Calling conventions:
// - Integers and reals are 32-bit; texts are fixed-width blank-padded fields.
// - An instance is addressed by its instance pointer; IPNONE (-1) is none.
// - Entries of the superelement and administration family end with a status:
//   0 success; a negative file-system status other than -12 ("DIRECTORY
//   OVERFLOW.") stops the program through the put/get status exit with a
//   system error naming the routine; -12 and positive values come back. The
//   one status outside the file system's range is -2000 from NPGFIL.
// - Inconsistent calls (a missing or duplicate superelement, a bad index, a
//   bad pointer or data-item code) put the put/get message (SPGMSG) and stop
//   with a system error naming the routine.
// - Data-kind routines (nodes, constraints, sets, names and the other record
//   kinds) carry no status; a pointer that addresses no live record of the
//   kind stops the program in the file system's BUFDAT, which the system
//   error names, unless the routine's comment says otherwise.
// - Exactly one directory is current. The frame remembers the current
//   superelement; routines that work in the main directory switch to it and
//   back, so a caller never notices the switch. Data-kind routines work in
//   the current directory: the caller makes a superelement current first.
//
// Start-up order: TOGRIM, then INIMDB and the layout routines NCM* (in the
// order NCMBND, NCMDEP, NCMECC, NCMEL, NCMHNG, NCMLOD, NCMMAT, NCMNOD, NCMSCT,
// NCMTRN, NCMSEQ, NCMICO, NCMARR, NCMSET), then per model file the file
// system's open and NPGFIL.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/btree.h"

namespace korval {

// The version stamp of a model file's administration record.
inline constexpr int kModelFileStamp = 830903;

// Data-type identifiers that are constants (the others are set by the layout routines and read
// through modeldb/layouts.h).
inline constexpr int TYPSOC = 22;
inline constexpr int TYPMAT = 40;
inline constexpr int TYPDEP = 60;
inline constexpr int TYPIEQ = 61;
inline constexpr int TYPSET = 170;
inline constexpr int TYPSMB = 171;
inline constexpr int TYPNAM = 190;
inline constexpr int TYPNMB = 191;
inline constexpr int TYPDES = 192;
inline constexpr int TYPBLB = 280;
inline constexpr int TYPGSW = 390;
inline constexpr int TYPGSB = 391;
inline constexpr int TYPARR = 230;
inline constexpr int TYPSEL = 1000;
inline constexpr int TYPASU = 1010;
inline constexpr int TYPADM = 1020;
inline constexpr int TYPAUX = 1030;

// ---- Messages ----

// Puts the lines of put/get message number (negative) into the message buffer; 0 or above, or a
// number without entry, is an illegal-use report naming "SPGMSG" (which stops).
void SPGMSG(int number);

// ---- Program feature switches ----

// Sets the 8 switch words from a program code or name (blank-padded comparison); an unknown name
// gives message -103 with the name and a system error "SPGSWT".
void SPGSWT(std::string_view name);

// Switch word (1 to 8): -1 true, 0 false; another word number is a system error.
int program_switch(int word);

// ---- Start-up ----

// Sets the switches from name, keeps the name (20 characters), the program number, the value
// counts and word sizes; clears the file unit and handle, the current directory, superelement and
// auxiliary; fixes the main-directory record layouts.
void INIMDB(std::string_view name, int program_number, int integer_count, int real_count, int words_per_real,
            int words_per_integer, int bytes_per_word);

// Layout routines: each sets the identifier, field positions and record length of its kind.
void NCMBND(std::string_view name, int words_per_real, int words_per_integer);
void NCMDEP(std::string_view name, int words_per_real, int words_per_integer);
void NCMECC(std::string_view name, int words_per_real, int words_per_integer);
void NCMEL(std::string_view name, int words_per_real, int words_per_integer, int largest_integer);
void NCMHNG(std::string_view name, int words_per_real, int words_per_integer);
void NCMLOD(std::string_view name, int words_per_real, int words_per_integer);
void NCMMAT(std::string_view name, int words_per_real, int words_per_integer);
void NCMNOD(std::string_view name, int words_per_real, int words_per_integer);
void NCMSCT(std::string_view name, int words_per_real, int words_per_integer);
void NCMTRN(std::string_view name, int words_per_real, int words_per_integer);
void NCMSEQ(std::string_view name, int words_per_real, int words_per_integer);
void NCMICO(std::string_view name, int words_per_real, int words_per_integer);
void NCMARR(std::string_view name, int words_per_real, int words_per_integer);
void NCMSET(std::string_view name, int words_per_real, int words_per_integer);
// Runs the layout routines in their start-up order, NCMBND to NCMSET, with one set of arguments.
void fix_layouts(std::string_view name, int words_per_real, int words_per_integer, int largest_integer);

// ---- Declaring the data types of a superelement directory ----
// Each declares its types in the current directory in declare-or-check mode; a failing
// declaration ends through the status exit (-12 comes back).

void NTPBND(std::string_view name, int& status);
void NTPDEP(std::string_view name, int& status);
void NTPECC(std::string_view name, int& status);
void NTPEL(std::string_view name, int& status);
void NTPHNG(std::string_view name, int& status);
void NTPLOD(std::string_view name, int& status);
void NTPMAT(std::string_view name, int& status);
void NTPNOD(std::string_view name, int& status);
void NTPSCT(std::string_view name, int& status);
void NTPTRN(std::string_view name, int& status);
void NTPARR(std::string_view name, int type, int& status);
void NTPGSW(int& status);
void NTPNAM(std::string_view name, int& status);
void NTPDES(std::string_view name, int& status);
void NTPSET(std::string_view name, int& status);
void NTPBLB(std::string_view name, int& status);
void NTPSOC(std::string_view name, int& status);
void NTPIEQ(std::string_view name, int& status);

// The type definer that NEWSEL calls with the new superelement's directory current (the main
// program's NTPALL); status 0 or the first failing declaration's status.
using TypeDefiner = void (*)(int& status);

// Sets the type definer (nullptr: none, a new superelement then holds no types).
void set_type_definer(TypeDefiner definer);

// ---- Model file administration ----

// After the file system opened the model file: a new file gets its main directory, the
// administration record and the root of the tree of instances; an old one is checked. Returns
// the creating program's name (cut or padded to the field's size()) and number. Status -2000
// after message -114 (issued) for a file of another version or without administration. A file
// that is not a model file (record 1 unreadable or no main directory) is no stop either: its
// file-system status (-29, -4, or what the directory check finds) comes back after the file
// system's message. A refused file's records are dropped from the buffer pool, so that the unit
// can next be opened on another file. Nothing kept of a file opened before carries over: no set
// is open, no virtual array fixed, and coordinate indexes are not maintained until NODDST or BLDNXZ.
void NPGFIL(int unit, int handle, bool new_file, std::string& program_name, int& program_number, int& status);

// Gets integer value ix_integer and/or real value ix_real of the administration record (an index of
// 0 or below skips that half); an index above the stored count stops with message -12.
void GDBVDT(std::int32_t& integer_value, int ix_integer, float& real_value, int ix_real, int& status);

// Puts integer value ix_integer and/or real value ix_real of the administration record.
void PDBVDT(std::int32_t integer_value, int ix_integer, float real_value, int ix_real, int& status);

// The module's version routine.
void VRSHRP(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date);

// ---- Superelement table and current superelement ----

// Creates superelement (type, index) with its own directory, declared by the type definer.
void NEWSEL(int type, int index, int& status);
// Deletes a superelement's directory with all its data and its table record.
void DELSEL(int type, int index, int& status);
// exists: -1 when the table holds (type, index), else 0.
void EXSSEL(int type, int index, int& exists, int& status);
// Makes superelement (type, index) current; type -1 makes the main directory current.
void CURSEL(int type, int index, int& status);
// The current superelement; -1, -1 while the main directory is current.
void WHCSEL(int& type, int& index, int& status);
// The numbers of superelements and of records in the tree of instances (root included).
void CNTSEL(int& superelements, int& instances, int& status);
// The superelement at position sequence of the table's key order (type ascending, then creation).
void GSELNO(int sequence, int& type, int& index, int& status);
// The stored coordinate box of a superelement; found false (corners untouched) when there is none.
void GCOSEL(int type, int index, std::array<float, 3>& smallest, std::array<float, 3>& largest, bool& found,
            int& status);
// Stores (mode 1, or no box yet) or widens the coordinate box of a superelement.
void PCOSEL(int type, int index, int mode, const std::array<float, 3>& smallest, const std::array<float, 3>& largest,
            int& status);

// ---- Virtual arrays ----
// At most 25 arrays are fixed at a time; the slot number (1 to 25) is the handle.

// Takes the first free slot for the array of data type (-1 for 230) with root instance (IPNONE for
// a new array); "MAX NUMBER OF VIRTUAL ARRAYS EXEEDED" and a system error when none is free.
void FIXARR(int type, int root, int& slot, int& status);
// Stores an integer at index, growing the array as needed.
void PUIARR(int slot, int index, std::int32_t value, int& status);
// The integer at index; 0 for an index never stored.
void GEIARR(int slot, int index, std::int32_t& value);
// Stores a pointer at index, growing the array as needed.
void PUPARR(int slot, int index, int pointer, int& status);
// The pointer at index; IPNONE for an index never stored.
void GEPARR(int slot, int index, int& pointer);
// Frees the slot and returns the root pointer, so that the array can be fixed again later.
void RELARR(int& root, int slot, int& status);
// Deletes the whole array and frees the slot.
void DELARR(int slot, int& status);

// ---- Tree of superelement instances (main directory, type 1010) ----
// Every routine keeps the current directory. Pointer codes: 301 link back (parent of a first
// child, else previous sibling), 302 first child, 303 next sibling. Data items: 204 type, 205
// instance number, 311 sequence among the parent's children, 312 height, 313 kind word, 314 tag
// word.

// Attaches an instance of type as the last child of the single instance of parent_type: the
// prototype (instance 1) below the root for parent type 0, else the prototype moved from the root
// or, when it is included already, a copy of its whole subtree; instance receives its number.
void NEWASU(int parent_type, int type, int& instance, int& status);
// NEWASU that also enters (type, source instance) -> (type, copy instance) into map (2 key words,
// 2 record words) for every record made by copying.
void NW2ASU(int parent_type, int type, int& instance, BTreeHandle& map, int& status);
// Deletes an instance with its subtree; an included prototype instead goes back below the root as
// its last child (moved true).
void DELASU(int type, int instance, bool& moved, int& status);
// The record of (type, instance); IPNONE when absent.
void GIPASU(int type, int instance, int& pointer, int& status);
// The parent of a record; IPNONE for the root.
void PARASU(int pointer, int& parent, int& status);
// A link of a record by pointer code 301, 302 or 303.
void GASUIP(int pointer, int lip, int& result, int& status);
// A data item of a record: 204, 205, 311, 312, 313, 314.
void GASUDT(int pointer, int lidata, int& value, int& status);
// Puts data item 313 or 314 of a record.
void PASUDT(int pointer, int lidata, int value, int& status);
// Tag tag_number (1-4) of a record.
void GASUTG(int pointer, int tag_number, int& tag, int& status);
// Puts tag tag_number (1-4) of a record; the tag must be 0-9.
void PASUTG(int pointer, int tag_number, int tag, int& status);
// The 12 reals of a record's transformation matrix.
void GASUTM(int pointer, std::span<float> matrix, int& status);
// Puts the 12 reals of a record's transformation matrix.
void PASUTM(int pointer, std::span<const float> matrix, int& status);
// The successor in preorder of the whole tree; IPNONE after the last record.
void PREASU(int pointer, int& next, int& status);
// The successor in preorder that skips the record's subtree; IPNONE at the end.
void SPRASU(int pointer, int& next, int& status);
// The number of instances of type; used when there is more than one or the single one is not
// directly below the root.
void USEASU(int type, int& count, bool& used, int& status);
// Translates an instance number of wanted_type between the prototype of reference_type and its
// instance reference_instance: direction true finds actual_instance from prototype_instance, false
// the reverse.
void REFASU(bool direction, int reference_type, int reference_instance, int wanted_type, int& prototype_instance,
            int& actual_instance, int& status);

// ---- Nodes (current directory) ----
// Data-kind routines: no status unless shown; a pointer that addresses no live record of the kind
// stops. Pointer codes: 1 first node-pointer entry, 2 boundary condition, 3 local transformation, 4,
// 52, 53, 55, 56 load heads, 120-123 (layouts of other programs), 124 inequality chain, 135 and 136
// initial conditions, 22 (with an index) the elements at the node. Data items: 200 tag word, 201
// internal number, 202 element links, 220 (layouts of other programs).

// The node key: superelement type, superelement index, external node number.
using NodeKey = std::array<std::int32_t, 3>;

// Where a coordinate search stands, so that SRCNXZ can go on after the node it returned.
struct CoordinateScan {
  int bucket = 0;         // the bucket being scanned
  int low_bucket = 0;     // the last bucket of the range
  int duplicate = 0;      // the entry of the bucket returned last (0 before the first)
  bool finished = true;   // the range is exhausted
};

// Sets where the coordinate tolerance comes from (the program parameter); nullptr for the
// default 0.1.
void set_tolerance_source(float (*source)());
// The coordinate tolerance: the source's value, 0.1 without a source.
float coordinate_tolerance();

// Creates a node with key and three coordinates; status -1020 and node IPNONE when a node with the
// key exists.
void NEWNOD(const NodeKey& key, std::span<const float> coordinates, int& node, int& status);
// Adds key to node; status -1020 and node IPNONE when the key exists.
void NEWNTP(const NodeKey& key, int& node, int& status);
// Deletes a node without elements (status -1000 otherwise); the node with the highest internal
// number takes over the deleted one's number.
void DELNOD(int node, int& status);
// Removes one key of a node; status -1002 for the node's only key.
void DELNPT(int entry, int& status);
// The node with key; IPNONE when absent.
void GIPNOD(const NodeKey& key, int& node);
// The node-pointer entry with key; IPNONE when absent.
void SRCNPT(const NodeKey& key, int& entry);
// The first node-pointer entry in key order.
void GIPNDF(int& entry);
// The node-pointer entry after entry in key order; IPNONE at the end.
void GIPNPN(int entry, int& next);
// The key of a node-pointer entry.
void GNPTKY(int entry, NodeKey& key);
// A pointer of a node-pointer entry: 5 the node, 23 next and 24 previous entry of the node.
void GNPTIP(int entry, int lip, int& pointer);
// The key of a node's first entry; (0, 0, internal number) without one.
void GNODKY(int node, NodeKey& key);
// The first node in storage order.
void GFINOD(int& node);
// The node after node in storage order; IPNONE at the end.
void GNXNOD(int node, int& next);
// The node whose internal number is sequence; IPNONE outside 1 to the node count.
void GSQNOD(int sequence, int& node);
// The number of nodes and of node-pointer entries (the tree's root entry not counted).
void CNTNOD(int& nodes, int& keys);
// The three coordinates of a node.
void GNODCO(int node, std::span<float> coordinates);
// The pair of extra reals selected by which (1 or 2), in layouts that have them.
void GNODXD(int node, int which, std::span<float> values);
// A data item of a node: 200, 201, 202 (220 in layouts that have it).
void GNODID(int node, int lidata, int& value);
// Sets the internal number of a node and its search key.
void PNODNO(int node, int number);
// Sets the internal number of nodes[i] to numbers[i] and re-keys once, as PNODNO of each in turn; a
// dead node stops in CNGKYS before anything changes.
void PNODNS(std::span<const int> nodes, std::span<const int> numbers);
// A pointer field of a node by code; with n above 0 only code 22: the element of the n-th link.
void GNODIP(int node, int n, int lip, int& pointer);
// Puts a pointer field of a node: codes 2, 3, 4, 124, 135, 136, and 120-123 in layouts that have
// them (another code stops).
void PNODIP(int node, int n, int lip, int pointer);
// Tag tag_number (1-5) of a node.
void GNODTG(int node, int tag_number, int& tag);
// Puts tag tag_number (1-5) of a node; the tag must be 0-9.
void PNODTG(int node, int tag_number, int tag);

// ---- Node-coordinate index and search (current directory) ----

// Marks the coordinate index maintained, empties it and enters every node under the present
// tolerance.
void BLDNXZ();
// Switches the maintenance of the coordinate index on or off (no rebuild); stops without program
// switch 1.
void NODDST(bool flag);
// The first node within the tolerance of point; IPNONE when none; scan lets SRCNXZ go on.
void GIPNXZ(std::span<const float> point, int& node, float& distance, CoordinateScan& scan);
// The next node within the tolerance of point after the one scan stands on; IPNONE at the end.
void SRCNXZ(std::span<const float> point, CoordinateScan& scan, float& distance, int& node);
// Puts a node's coordinates and keeps its entry in the coordinate index up to date.
void PNODXZ(int node, std::span<const float> coordinates);

// ---- Boundary conditions (current directory, type 50) ----

// Six DofStatusCode values TX, TY, TZ, RX, RY, RZ.
using DofCodes = std::array<std::int32_t, 6>;

// Creates a boundary condition with its number (0 unnumbered), codes, node and the head of the
// node's linear-dependency chain; status -1050 and record IPNONE for a number that exists.
void NEWBND(int number, const DofCodes& codes, int node, int dependency_head, int& record, int& status);
// Reads a boundary condition.
void GBNDP(int record, int& number, DofCodes& codes, int& node, int& dependency_head);
// Rewrites a boundary condition; a nonzero number becomes its search key.
void PBNDP(int record, int number, const DofCodes& codes, int node, int dependency_head);
// Deletes a boundary condition (the caller unlinks it from its node).
void DELBND(int record);
// Deletes boundary conditions in their order, as DELBND of each in turn does, in time linear in
// the boundary conditions of the superelement however many go.
void DELBNS(std::span<const int> records);

// ---- Linear dependencies (current directory, type 60) ----
// A record is identified by two integers, a pointer (the dependent node) and n terms of a pointer
// (the independent node) and an integer; it holds a 6 x 6 table of coefficients, (i, j) being the
// coefficient of dependent degree of freedom i on independent degree of freedom j. Records of one
// dependent node form a chain from the head kept in its boundary condition.

// Stores coefficient (i, j) in the chain's record with this identification, creating the record at
// the end of the chain (head set when the chain was empty); a creation failure comes back in status.
void NEWDEP(int& head, int first_integer, int pointer, int second_integer, std::span<const int> term_pointers,
            std::span<const std::int32_t> term_integers, int n, float coefficient, int i, int j, int& status);
// The first record of the chain with this identification; IPNONE when none.
void FNDDEP(int head, int first_integer, int pointer, int second_integer, std::span<const int> term_pointers,
            std::span<const std::int32_t> term_integers, int n, int& record);
// Reads a record (nothing for IPNONE): at most max_terms terms (lowered to the stored n), the 36
// coefficients and the chain's running count.
void GDEPP(int record, int& pointer, int& second_integer, std::span<int> term_pointers,
           std::span<std::int32_t> term_integers, int& first_integer, std::span<float> coefficients, int& max_terms,
           int& running_count);
// The next record of the chain.
void GLKDEP(int record, int& next);
// Deletes a record; record becomes its next record (IPNONE stays IPNONE).
void DELDEP(int& record);

// ---- Transformations and coordinate systems (current directory, type 70) ----
// Kind 1 Cartesian, 2 cylindrical, 3 spherical; pointer codes 114 and 115 (115 the name record).

// Creates a transformation with number and matrix (kind 1); status -1060 and record IPNONE for a
// nonzero number that exists.
void NEWTRN(int number, std::span<const float> matrix, int& record, int& status);
// Reads a transformation's number and matrix.
void GTRNP(int record, int& number, std::span<float> matrix);
// Rewrites a transformation's number (its search key) and matrix.
void PTRNP(int record, int number, std::span<const float> matrix);
// A transformation's kind.
void GTRNKD(int record, int& kind);
// Puts a transformation's kind.
void PTRNKD(int record, int kind);
// Puts pointer field 114 or 115 of a transformation.
void PTRNIP(int record, int lip, int pointer);
// Pointer field 114 or 115 of a transformation.
void GTRNPT(int record, int lip, int& pointer);
// The transformation with number; IPNONE when absent.
void GIPTRN(int number, int& record);
// The number of transformations.
void CNTTRN(int& count);
// The transformation at position sequence of the number order.
void GSQTRN(int sequence, int& record);
// Deletes a transformation.
void DELTRN(int record);

// ---- Inequality constraints (current directory, type 61) ----
// Two integers (the dependent and the independent node), the next record of the dependent node's
// chain, 42 integers and 42 reals (7 rows of 6, one column per dependent degree of freedom).

// Creates an inequality constraint (next none).
void NEWIEQ(int first, int second, std::span<const float> reals, std::span<const std::int32_t> integers,
            int& record, int& status);
// Reads an inequality constraint; invalid set to 1 (and nothing else returned) for a pointer that
// addresses no live record.
void GIEQP(int record, int& first, int& second, std::span<float> reals, std::span<std::int32_t> integers,
           int& invalid);
// The next record of the chain.
void GLKIEQ(int record, int& next);
// Puts the next record of the chain.
void PLKIEQ(int record, int next);
// Deletes an inequality constraint (the caller unlinks it from its node's chain).
void DELIEQ(int record);

// ---- Sets (current directory, types 170 and 171) ----
// Set errors ("CANNOT OPEN NONE-SET", "SET ALREADY OPENED", "TOO MANY OPENED SETS", "TOO MANY OPEN
// SETS", "SET NOT OPEN", "TYPES TWICE IN ITYPS") are issued as error messages and the call returns
// without change. At most three sets are open at a time, each in the directory that was current
// when it was opened; a routine that needs a set that is not open opens it for the time of the call.

// Creates an empty set.
void NEWSET(int& set);
// The set after set in storage order (IPNONE gives the first); IPNONE at the end.
void GNXSET(int set, int& next);
// Names a set with the first length characters of text (0: unnamed), replacing its old name.
void DMPNAM(int set, std::string_view text, int length);
// The set's name blank-padded to text's width and its length (0 and blanks when unnamed).
void DMGNAM(int set, std::string& text, int& length);
// Adds the member type (superelement type, index, data type); superelement type -1 stands for
// every superelement.
void PTYSET(int set, int superelement_type, int superelement_index, int data_type);
// Adds a member, adding its member type first when it is missing.
void NEWMBR(int set, int superelement_type, int superelement_index, int data_type, int member);
// Removes a member.
void DELMBR(int set, int superelement_type, int superelement_index, int data_type, int member);
// Opens a set in a free slot.
void OPNSET(int set);
// Positions an open set's scan at the first member of the first entry of data_type.
void POSSET(int set, int data_type);
// The next member of an open set's scan with its entry's identification; member IPNONE at the end.
void NXMSET(int set, int& superelement_type, int& superelement_index, int& data_type, int& member);
// Closes an open set.
void CLSSET(int set);
// Removes from first every member that second holds ("SUBTRACT-BY").
void DIFSET(int first, int second);
// Keeps in first only the members that second holds too ("INTERSECTION-WITH").
void ISCSET(int first, int second, int flag);
// Adds the entries and members of second to first ("UNION-WITH").
void UNISET(int first, int second);
// Deletes a set with its members, member types and name; set becomes IPNONE.
void DMDEL(int& set);

// ---- Names (current directory, types 190 and 191) ----
// Names match regardless of letter case; length is the number of characters used, the width of a
// text is its size().

// Finds the name or creates its record; found tells which.
void NEWNAM(std::string_view text, int length, int& record, bool& found, int& status);
// The record of a name; IPNONE (found false) when there is none.
void GPENAM(std::string_view text, int length, int& record, bool& found);
// The stored name, blank-padded to text's width, and its length.
void GDANAM(int record, std::string& text, int& length);
// Renames a record; status -1 for a name that exists, -2 for a record too short, both unchanged.
void PDANAM(int record, std::string_view text, int length, int& status);
// Puts the owner of a name (data type and pointer).
void PNAMP(int record, int data_type, int pointer);
// The owner of a name.
void GNAMP(int record, int& data_type, int& pointer);
// Deletes a name record and its index entry.
void DELNAM(int record);
// The first name record in storage order.
void GFINAM(int& record);
// The name record after record in storage order; IPNONE at the end.
void GNXNAM(int record, int& next);

// ---- SOC records (current directory, type 22) ----

// Creates a record for n entries: name none, use count 0, entry 1 = (first, second, third).
void NEWSOC(int n, int first, int second, int third, int& record);
// Puts the name record of a SOC.
void PNMSOC(int record, int name);
// The name record of a SOC.
void GNMSOC(int record, int& name);
// The use count of a SOC.
void GUSSOC(int record, int& count);
// Adds increment to the use count of a SOC.
void AUSSOC(int record, int increment);
// The number of entries of a SOC.
void GNUSOC(int record, int& n);
// Puts entry i of a SOC.
void PSUSOC(int record, int i, int first, int second, int third);
// Entry i of a SOC.
void GSUSOC(int record, int i, int& first, int& second, int& third);
// The first SOC in storage order.
void GFISOC(int& record);
// The SOC after record in storage order; IPNONE at the end.
void GNXSOC(int record, int& next);
// Deletes a SOC.
void DELSOC(int record);
// The SOC of the current superelement (one entry whose first integer is its type); IPNONE when none.
void GIPSOC(int& record);

// ---- Elements (current directory, types 20 and 21) ----
// Kind 1 is the superelement element of an included instance (search key 2 = its superelement
// type), kind 2 an ordinary element made by the interface-file reader (search key 2 = its element
// number IELNX less the element-number limit, a negative value). Search key 1 is the sequence
// number. Data items: 203 kind, 208 sequence number, 209 node count, 210 tag word (both kinds);
// 204 superelement type, 205 instance (kind 1); 206 element number, 207 number value (the element
// type), 211 further number word (kind 2). Pointer codes with index 0: 6 and 59 (kind 1); 3, 6, 7,
// 31, 54, 57, 58, 76, 138 and 8 (the element's own section) for kind 2. With a node index n: 5 the
// node of position n; for kind 2 also 8-12, the per-node section, eccentricity, hinge and two
// further pointers (none when unset).

// Creates the superelement element of instance (type, instance) with room for node_count node
// positions (put later through PELIP code 5; flag and third are not used), the unit matrix and an
// empty sub-record tree; status -1002 and element IPNONE when that element exists.
void NEWELS(int type, int instance, int flag, int third, int node_count, int& element, int& status);
// Creates an ordinary element with element number IELNX (0 <= IELNX < the element-number limit) and
// number value (data item 207); the node_count node pointers are stored (and linked from their
// nodes) when nodes_given, else cleared; status -1001 and element IPNONE when the number exists.
void NEWELB(int number_value, int element_number, bool nodes_given, std::span<const int> nodes,
            int node_count, int& element, int& status);
// The element with search key 2 equal to number whose word 7 is second_word; IPNONE when absent.
void GIPEL(int number, int second_word, int& element);
// The ordinary element with element number IELNX; IPNONE when absent.
void GIPELB(int element_number, int& element);
// The element at position sequence of search-key-2 order: kind 1 gives its superelement type and
// instance with element number 0, kind 2 type and instance 0 with its element number; all 0 and
// IPNONE past the end.
void GSQELN(int sequence, int& type, int& instance, int& element_number, int& element);
// The element with sequence number (search key 1) sequence; IPNONE when absent.
void GSQEL(int sequence, int& element);
// The first element in storage order; IPNONE when none.
void GFIEL(int& element);
// The element after element in storage order; IPNONE at the end.
void GNXEL(int element, int& next);
// The number of elements.
void CNTEL(int& count);
// A data item of an element (codes above).
void GELIDT(int element, int lidata, int& value);
// Puts data item 210 of any element, or 206 (re-keyed), 207, 211 of an ordinary element.
void PELIDT(int element, int lidata, int value);
// A pointer field of an element: n 0 the element's own fields, n above 0 node position n.
void GELIP(int element, int n, int lip, int& pointer);
// Puts a pointer field of an element (codes as GELIP); the load-head codes 54, 57, 58, 59, 76 are
// refused (the load routines set them through SELIP).
void PELIP(int element, int n, int lip, int pointer);
// Sets any pointer field of an element, load heads included: with n 0 the codes of the record,
// with n above 0 code 5 (moving the node-element links with it) and codes 8-12.
void SELIP(int element, int n, int lip, int pointer);
// The node pointers of an ordinary element, at most min(capacity, nodes.size()) copied; count is
// the element's node count.
void GELBIP(int element, int capacity, std::span<int> nodes, int& count);
// The node pointers of a superelement element's node positions 1 to its node count, in position
// order (IPNONE where a position names no node), at most nodes.size() copied; count is the node
// count. One walk of the positions in place of a search per position (GELIP code 5). Another kind
// stops with message -12 ("LIP").
void GELSNP(int element, std::span<int> nodes, int& count);
// The 12 reals of a superelement element's transformation matrix.
void GELTMT(int element, std::span<float> matrix);
// Puts the 12 reals of a superelement element's transformation matrix.
void PELTMT(int element, std::span<const float> matrix);
// Tag tag_number (1-4) of an element.
void GELTG(int element, int tag_number, int& tag);
// Puts the z-vector (3 reals) of node position ixnod (1 to the node count) of an ordinary element.
void PELZVC(int element, int ixnod, std::span<const float> vector);
// The z-vector of node position ixnod of an ordinary element; zeros when none was put.
void GELZVC(int element, int ixnod, std::span<float> vector);
// Deletes an element without load heads, unlinking it from its nodes; the element with the
// highest sequence number takes over the deleted one's. IPNONE does nothing. Status 0.
void DELEL(int element, int& status);

// ---- Sections (current directory, type 30; search key 1 = section number) ----

// Creates a section with number, kind, data word and count reals.
void NEWSCT(int number, int kind, int data_word, std::span<const float> reals, int count, int& section,
            int& status);
// Reads a section: number, kind, data word, and count = min(stored count, reals.size()) reals.
void GSCTP(int section, int& number, int& kind, int& data_word, std::span<float> reals, int& count);
// Rewrites a section (same kind, count at most the stored one); the number becomes its key.
void PSCTP(int section, int number, int kind, int data_word, std::span<const float> reals, int count);
// Deletes a section.
void DELSCT(int section);
// Pointer field 114 or 115 of a section.
void GSCTIP(int section, int lip, int& pointer);
// Puts pointer field 114 or 115 of a section.
void PSCTIP(int section, int lip, int pointer);
// The section at position sequence of the number order; IPNONE when none.
void GSQSCT(int sequence, int& section);
// The section with number; IPNONE when absent.
void GIPSCT(int number, int& section);
// The number of sections.
void CNTSCT(int& count);

// ---- Materials (current directory, type 40; search key 1 = material number) ----
// Pointer codes 3, 114, 115, 116 and the coded pointer: 117, 130, 131, 132, 133 (code words 20,
// 120, 130, 140, 150).

// Creates a material with number, kind and count reals; status -1090 and IPNONE for a nonzero
// number that exists.
void NEWMAT(int number, int kind, std::span<const float> reals, int count, int& material, int& status);
// Reads a material: number, kind, and count = min(stored count, reals.size()) reals.
void GMATP(int material, int& number, int& kind, std::span<float> reals, int& count);
// A pointer field of a material; a coded code whose code word differs gives IPNONE.
void GMATIP(int material, int lip, int& pointer);
// Puts a pointer field of a material (a coded code also sets the code word).
void PMATIP(int material, int lip, int pointer);
// Puts a pointer field of a material (as PMATIP).
void PMATPT(int material, int lip, int pointer);
// The material at position sequence of the number order; IPNONE when none.
void GSQMAT(int sequence, int& material);
// The material with number; IPNONE when absent.
void GIPMAT(int number, int& material);
// The number of materials.
void CNTMAT(int& count);

// ---- Eccentricities (current directory, type 80; search key 1 = number) ----

// Creates an eccentricity: number, kind, two pointers (element, transformation) and six reals;
// status -1080 and IPNONE when the number exists.
void NEWECC(int number, int kind, int first_pointer, int second_pointer, std::span<const float> reals,
            int& eccentricity, int& status);
// Reads an eccentricity: number, kind, the two pointers and min(6, reals.size()) reals.
void GECCP(int eccentricity, int& number, int& kind, int& first_pointer, int& second_pointer,
           std::span<float> reals);
// The eccentricity at position sequence of the number order; IPNONE when none.
void GSQECC(int sequence, int& eccentricity);
// The eccentricity with number; IPNONE when absent.
void GIPECC(int number, int& eccentricity);
// The number of eccentricities.
void CNTECC(int& count);

// ---- Hinges (current directory, type 90; search key 1 = number) ----

// Creates a hinge: number, option and kind integers, a transformation and reals.size() reals;
// status -1100 and IPNONE when the number exists.
void NEWHNG(int number, int option, int kind, int transformation, std::span<const float> reals, int& hinge,
            int& status);
// Reads a hinge: number, option, kind, transformation and min(stored count, reals.size()) reals.
void GHNGP(int hinge, int& number, int& option, int& kind, int& transformation, std::span<float> reals);
// The hinge at position sequence of the number order; IPNONE when none.
void GSQHNG(int sequence, int& hinge);
// The hinge with number; IPNONE when absent.
void GIPHNG(int number, int& hinge);
// The number of hinges.
void CNTHNG(int& count);

// ---- Composite data, descriptions and the record kinds of the family's other programs ----
// All routines work in the current directory and carry no status except the creators and CURAUX.
// Data types 250 (ICO), 700, 701 and the ACFD type are never declared by this program's type
// definer: their routines find nothing (counts 0, lookups IPNONE) in directories that do not
// declare them, and their creators stop there through the status exit.

// Coordinate descriptions (concepts) and scalar descriptions (properties).
inline constexpr int TYPSCO = 700;
inline constexpr int TYPSCA = 701;

// The composite record kinds (key word 1 of a composite record).
inline constexpr int kCompositeLayer = 2;
inline constexpr int kCompositePlate = 3;
inline constexpr int kCompositeStiffener = 4;
inline constexpr int kCompositeSeparation = 5;

// ---- Composite data (types 390 and 391) ----
// A composite record is keyed by two words: its kind (2 layer, 3 plate, 4 stiffener, 5
// separation) and its number; the key index holds one entry per key pair. A creator given the
// wrong kind stops with "UNKNOWN TYPE ..." naming its writer (PGSGSW, PPLGSW, PSTGSW, PSPGSW), and
// so does a getter given a record of another kind; a count above the data given to a creator, or
// above the caller's maximum in a getter, stops with its pair of lines. A creator whose key pair
// is present already keeps the new record out of the index and issues the three-line message;
// status is then 0. A positive creation status comes back; a negative one stops; a directory too
// full for the index entry gives -12 with the record removed again.

// The first composite record in key order; IPNONE when there is none.
void GFIGSW(int& entry);
// The composite record after entry in key order; IPNONE at the end.
void GNXGSW(int entry, int& next);
// The two keys of a composite record: its kind and its number.
void GGSWKY(int entry, int& kind, int& key);
// The composite record with the two keys through the key index; IPNONE when absent.
void GIPGSW(int kind, int key, int& entry);
// Creates separation data: an integer and the n + 1 separation reals.
void NSPGSW(int kind, int key, int integer, std::span<const float> reals, int n, int& status);
// Creates stiffener data: material, a real, m eccentricities, k sections, an integer and a
// second real (the references are record pointers).
void NSTGSW(int kind, int key, int material, float real, std::span<const int> eccentricities, int m,
            std::span<const int> sections, int k, int integer, float second_real, int& status);
// Creates plate data: material, a real, m eccentricities and k thickness sections.
void NPLGSW(int kind, int key, int material, float real, std::span<const int> eccentricities, int m,
            std::span<const int> thicknesses, int k, int& status);
// Creates layer data: n layer integers.
void NGSGSW(int kind, int key, std::span<const std::int32_t> layers, int n, int& status);
// Separation data of a record; n above max_n stops.
void GSPGSW(int entry, int max_n, int& integer, int& n, std::span<float> reals);
// Stiffener data of a record; m above max_m or k above max_k stops.
void GSTGSW(int entry, int max_m, int max_k, int& material, float& real, int& m,
            std::span<int> eccentricities, int& k, std::span<int> sections, int& integer, float& second_real);
// Plate data of a record; m above max_m or k above max_k stops.
void GPLGSW(int entry, int max_m, int max_k, int& material, float& real, int& m,
            std::span<int> eccentricities, int& k, std::span<int> thicknesses);
// Layer data of a record; n above max_n stops.
void GGSGSW(int entry, int max_n, int& n, std::span<std::int32_t> layers);

// ---- Descriptions (type 192) ----
// A description holds one text line and the link to the next description of its chain; a name
// record holds the first one. A pointer that addresses no live description stops naming the
// routine (message -14).

// Creates a description holding text (its size() characters), next none.
void NEWDES(std::string_view text, int& description, int& status);
// The text blank-padded or cut to text's width, length the characters returned, and the next
// description; length 0, a blank text and next IPNONE for IPNONE.
void GDADES(int description, std::string& text, int& length, int& next);
// Puts the next description of a description.
void PNXDES(int description, int next);
// Puts the first description of a name record.
void PFIDES(int name, int description);
// The first description of a name record.
void GFIDES(int name, int& description);

// ---- Coordinate descriptions (type 700) ----
// Record: number, the scalar/coordinate pointer, ten pointers (the two member lists, the parent,
// the mesh list, the name record, the property list, four further pointers), four integers (type,
// integer and two list lengths or flags).

// The number of coordinate descriptions.
void CNTSCO(int& count);
// Creates a coordinate description with its number and ten pointers; integers 0, the
// scalar/coordinate pointer none.
void NEWSCO(int number, std::span<const int> pointers, int& record, int& status);
// Puts the two member lists.
void PDSCO1(int record, int first_list, int second_list);
// Puts the type, the integer, the parent and the two list lengths (or flags).
void PDSCO2(int record, int type, int integer, int parent, int first, int second);
// Puts the mesh list.
void PDSCO3(int record, int mesh);
// Puts the name record.
void PDSCO4(int record, int name);
// Puts the property list.
void PDSCO5(int record, int properties);
// Puts the scalar/coordinate pointer.
void PDISCO(int record, int pointer);
// The number, the ten pointers and the four integers of a coordinate description.
void GETSCO(int record, int& number, std::span<int> pointers, std::span<std::int32_t> integers);
// The scalar/coordinate pointer.
void GESCOP(int record, int& pointer);
// The coordinate description with number; IPNONE when none.
void GIPSCO(int number, int& record);

// ---- Scalar descriptions (type 701) ----
// Record: identifying pointer, number, owner, a further pointer, count item, count n, n reals.

// Creates a scalar description: number, owner, count item and n reals; identifying pointer none.
void NEWSCA(int number, int owner, int count_item, std::span<const float> reals, int n, int& record,
            int& status);
// Puts the identifying pointer.
void PDISCA(int record, int pointer);
// The number, owner, count item, identifying pointer and reals (at most reals.size() copied; n
// the stored count).
void GETSCA(int record, int& number, int& owner, int& count_item, int& identifying, std::span<float> reals,
            int& n);
// The scalar description with number and count item; IPNONE when none.
void GIPSCA(int number, int count_item, int& record);
// Deletes a scalar description.
void DELSCA(int record);

// ---- ACFD descriptions (identifier in pg_layouts().acfd, 0 in this program) ----
// Record: superelement type (its number), integers a, b, c, kind k, count n, mode, real count r,
// three pointer arrays of 2, 2 and 4 pointers, the first nodes of two node chains, the head of
// load kind 18 (pointer code 68), then r reals.

// Sets the ACFD identifier (what another program's layout does; 0 again: none).
void set_acfd_type(int type);
// The ACFD description of a superelement type; IPNONE when none (always without identifier).
void GIPACF(int number, int& record);
// The integers a, b, c.
void GACFD1(int record, int& a, int& b, int& c);
// The kind and the count.
void GACFD2(int record, int& kind, int& count);
// The mode and the reals (at most reals.size() copied; count the stored number), and the eight
// pointers of the three pointer arrays when arrays is given.
void GACFD3(int record, int& mode, std::span<float> reals, int& count, std::span<int> arrays = {});
// The first nodes of the two node chains.
void GACFD4(int record, int& first, int& second);
// The number of ACFD records (0 without identifier).
void CNTACF(int& count);
// The ACFD record after record in storage order (IPNONE gives the first); IPNONE at the end.
void GNXACF(int record, int& next);
// Puts a load-head pointer of an ACFD record: code 68 (load kind 18).
void SACFIP(int record, int lip, int pointer);
// A load-head pointer of an ACFD record: code 68.
void GACFIP(int record, int lip, int& pointer);

// ---- ICO records (type 250): number, kind, two pointers, six reals ----

// Creates an ICO record (pointers none).
void NEWICO(int number, int kind, std::span<const float> values, int& record, int& status);
// The number, kind and six values of an ICO record.
void GICOP(int record, int& number, int& kind, std::span<float> values);

// ---- Node masses ----

// The six masses of a node; zeros for a node without mass record.
void GNODMS(int node, std::span<float> masses);
// Puts the six masses of a node into its mass record; a node without one stops.
void PNODMS(int node, std::span<const float> masses);

// ---- Auxiliary directories ----

// Makes auxiliary number current (-1: the main directory, forgetting the auxiliary); a number
// not in the auxiliary table stops with message -112.
void CURAUX(int number, int& status);

// ---- Small accessors ----

// The external node number (third key word) of a node-pointer entry.
int GNPTNO(int entry);
// The kind word of a set header.
void GSETKD(int set, int& kind);
// The number of inequality constraints.
void CNTIEQ(int& count);
// The first inequality constraint in storage order; IPNONE when none.
void GFIIEQ(int& record);
// The inequality constraint after record in storage order; IPNONE at the end.
void GNXIEQ(int record, int& next);
// Returns 1.0.
float DUMONE();

// ---- Load kinds 10-17, missing in this program ----
// Each puts message -116 and stops with a system error naming itself.

// Kind 10 (11 counted): set, get and count.
[[noreturn]] void SPNTIP(int object, int lip, int pointer);
[[noreturn]] void GPNTIP(int object, int lip, int& pointer);
[[noreturn]] void CNTPNT(int& count);
// Kind 12.
[[noreturn]] void SLINIP(int object, int lip, int pointer);
[[noreturn]] void GLINIP(int object, int lip, int& pointer);
[[noreturn]] void CNTLIN(int& count);
// Kind 13.
[[noreturn]] void SSURIP(int object, int lip, int pointer);
[[noreturn]] void GSURIP(int object, int lip, int& pointer);
[[noreturn]] void CNTSUR(int& count);
// Kind 14.
[[noreturn]] void SBODIP(int object, int lip, int pointer);
[[noreturn]] void GBODIP(int object, int lip, int& pointer);
[[noreturn]] void CNTBOD(int& count);
// Kind 15.
[[noreturn]] void STUBIP(int object, int lip, int pointer);
[[noreturn]] void GTUBIP(int object, int lip, int& pointer);
[[noreturn]] void NUMTUB(int& count);
// Kind 16.
[[noreturn]] void SPCHIP(int object, int lip, int pointer);
[[noreturn]] void GPCHIP(int object, int lip, int& pointer);
[[noreturn]] void NUMPCH(int& count);
// Kind 17.
[[noreturn]] void SPBSIP(int object, int lip, int pointer);
[[noreturn]] void GPBSIP(int object, int lip, int& pointer);
[[noreturn]] void NUMPBS(int& count);

// ---- Loads (current directory, types 110 to 113) ----
// A load case (type 110, search key 1 = its number) keeps per load kind the first load head of
// the kind; a load head (type 111) stands for one load kind and one loaded object in one load
// case and holds the load-data records (type 113) of that kind, object and case, through an index
// of load-data index entries (type 112, AVL entries keyed by NIDX - 1 integers) when it has NIDX 2
// to 10 index values. A record is identified in its head by NIDX index values: the key of its
// entry and its position (from 1) in the list of records with that key.
//
// Load kinds, their objects and the pointer code under which an object keeps its first head of
// the kind (the load case keeps it under 50 + kind, 75 for kind 30, 76 for kind 31):
//   1 none; 2, 3, 5, 6 a node (52, 53, 55, 56); 4, 7, 8, 31 an ordinary element (54, 57, 58, 76);
//   9 a superelement element (59); 10-17 kinds whose routines this program lacks (they stop with
//   message -116); 18 an ACFD record, a type this program never declares; 30 none. Kinds 20-24
//   have load-case slots only: no load of those kinds can be made.
// Load-case data items: 218 number, 217 selection mark. Load-case pointer codes: 14, 51-68, 70-76.
// Load-head pointer codes: 15 load case, 16 and 17 next and previous head of the kind in the load
// case, 18 and 19 next and previous head of the kind at the object, 20 the object.
// Count codes (CNTLOD): 213 load cases, 214 load heads, 215 instances of the index type (the
// index trees' heads among them), 216 load-data records.

// Creates a load-data record of NI integers and NR reals (all 0) for load kind, object and index
// key (NIDX - 1 values) at the end of the list for its key, making the load case, the head and the
// index entry when they are missing. Kind 0 only finds or makes the load case (record IPNONE; the
// other arguments are not used). NIDX outside 1-10, or not 1 for kind 30, or differing from an
// existing head's, stops with message -12 ("NIDX"); a kind or object that GIPLHH refuses, and an
// object that cannot hold loads of the kind (a deleted node, an element of the other kind), stop
// before anything is made. Status -12 (directory full) after everything made by the call is undone.
void NEWLOD(int number, int kind, int object, int nidx, std::span<const std::int32_t> index_key, int ni,
            int nr, int& record, int& status);
// Deletes a load-data record; an emptied index entry, head and load case go with it. A head of a
// kind outside the table stops with message -12 ("LODKD").
void DELLOD(int record);
// The head of kind for object in load case, IPNONE when absent; it walks the object's chain of
// heads when there are fewer load cases than objects of the kind, else the load case's chain.
// Kinds 1 and 30 need object IPNONE (else message -12, "IPNOE"); a kind outside 1-18, 30 and 31
// stops with message -12 ("LODKD").
void GIPLHH(int load_case, int kind, int object, int& head);

// The load case with number; IPNONE when absent.
void GIPLCA(int number, int& load_case);
// The first load case in storage order; IPNONE when none.
void GFILCA(int& load_case);
// The load case after load_case in storage order; IPNONE at the end.
void GNXLCA(int load_case, int& next);
// The load case at position sequence of the number order; IPNONE outside 1 to the count.
void GSQLCA(int sequence, int& load_case);
// Data item 218 (number) or 217 of a load case.
void GLCADT(int load_case, int lidata, int& value);
// Puts data item 218 (the number, re-keying the load case) or 217 of a load case.
void PLCADT(int load_case, int lidata, int value);
// The first head of a load case under pointer code 14, 51-68 or 70-76.
void GLCAIP(int load_case, int lip, int& head);
// A pointer field of a load head: codes 15 to 20.
void GLHDIP(int head, int lip, int& pointer);

// The first load-data record of a head (for NIDX above 1 that of the first index entry in key
// order); IPNONE when it has none.
void GIPLDF(int head, int& record);
// The next record of the same head: the next with the same key, else the first of the next index
// entry in key order; IPNONE at the end.
void GNXLOD(int record, int& next);
// The NIDX index values of a record (its key, then its position in the list of its key); NIDX
// must be the head's (else message -15, "NIDX" and "NIDX2").
void GLODIX(int record, int nidx, std::span<std::int32_t> values);
// The record of a head at NIDX index values (the last one of its key when the list is shorter than
// the position); IPNONE when the key is absent.
void GIPLDI(int head, int nidx, std::span<const std::int32_t> values, int& record);
// At most ni integers and nr reals of a record (and no more than the spans hold); ni and nr
// receive the stored counts.
void GLODAR(int record, int& ni, std::span<std::int32_t> integers, int& nr, std::span<float> reals);
// Puts the integers and reals of a record; ni and nr must be the stored counts (else message -15,
// "NI" and "NI2" or "NR" and "NR2").
void PLODAR(int record, int ni, std::span<const std::int32_t> integers, int nr, std::span<const float> reals);
// The item words of a record: the item integer (the system code of the load: 2 element axes, 3 a
// transformation), the item pointer (the element) and the second item pointer (the
// transformation). With nidx above 0 index_values also receives the record's index values as
// GLODIX gives them (the first is the load type when nidx is 2 or more).
void GLODIT(int record, int& item_integer, int& item_pointer, int& item_pointer2, int nidx = 0,
            std::span<std::int32_t> index_values = {});
// The number of instances for count code ln: 213, 214, 215 or 216.
void CNTLOD(int ln, int& count);

// ---- Node pointer setter ----

// Sets a pointer field of a node by code: 2, 3, 4, 52, 53, 55, 56, 120-123 (layouts that have
// them), 135, 136 with n 0; code 22 with n above 0 sets the element of the n-th element link.
void SNODIP(int node, int n, int lip, int pointer);

// Returns the put/get library to its load state; for tests.
void reset_harpen();

}  // namespace korval

