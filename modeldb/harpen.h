// Put/get library HARPEN: stores every kind of model data in the model file
// through the file system (togrim.h). This header is the library's public
// contract; the record kinds of later modules add their routines here.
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

// Returns the put/get library to its load state; for tests.
void reset_harpen();

}  // namespace korval

// Record kinds declared in their own headers while they are being written.
#include "modeldb/harpen_elements.h"
#include "modeldb/harpen_remaining.h"
#include "modeldb/harpen_loads.h"
