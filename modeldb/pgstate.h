// The put/get library's state and its internal routines, shared by the files
// of modeldb/ that make up HARPEN: the status exit, the frame state record,
// the directory switching, the multi-way search trees kept in the model file
// and the virtual-array and open-set slot tables. The rest of the program
// includes harpen.h.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/togrim.h"

namespace korval {

struct CoordinateCache;

// One slot of the virtual-array table.
struct ArraySlot {
  bool in_use = false;
  int type = TYPARR;    // data type of the array's instances
  int root = IPNONE;    // root instance pointer
  int root_address = 0; // pool address of the root's data word 0 while fixed
  int root_length = 0;  // the root's record length
  int capacity = 0;     // values per instance (root length - 3; 50 without instance)
  int work1 = 0, work2 = 0;
};

// One slot of the open-set table (filled in by the set routines).
struct OpenSetSlot {
  bool in_use = false;
  int set = IPNONE;        // the set header
  int directory = IPNONE;  // the directory current when the set was opened (none: main)
  int member_types = 0;    // virtual-array slot of the member-type list (fixed while open)
  int entries = 0;         // entries in the member-type list
  int scan_type = 0;       // data type of the scan (POSSET)
  int current_entry = 0;   // entry being scanned; 0 at the end or before POSSET
  int position = 0;        // members of the current entry already returned
  // The lookup of entries 1 to indexed of the member-type list (the set routines bring it up to
  // entries): each entry by (data type, superelement type, superelement index), the entries that
  // stand for every superelement by data type in list order, and the largest entry number.
  int indexed = 0;
  std::map<std::array<int, 3>, int> by_identification;
  std::map<int, std::vector<int>> every_superelement;
  int largest_number = 0;
};

inline constexpr int kArraySlots = 25;
// Virtual-array instance words: the first index held, the step, the entries from word 3 (the
// record length less the capacity); and the capacity of an array that has no instance yet.
inline constexpr int kArrayFirstWord = 1;
inline constexpr int kArrayStepWord = 2;
inline constexpr int kArrayEntryWord = 3;
inline constexpr int kArrayNewCapacity = 50;
inline constexpr int kOpenSetSlots = 3;
inline constexpr int kMainDirectoryKind = 1;
inline constexpr int kSuperelementDirectoryKind = 2;
inline constexpr int kAuxiliaryDirectoryKind = 3;

// What linking elements found for one node (nodes.cpp): the node record, the header of its
// element-link chain and the link behind the header when it was last seen, each with its place.
struct NodeLinkPlace {
  int node = IPNONE, header = IPNONE, first = IPNONE;
  InstancePlace record, head, first_place;
};

inline constexpr std::size_t kNodeLinkPlaces = 4096;  // a power of 2

// The frame's state record.
struct HarpenState {
  int unit = 0, handle = 0;        // the model file, 0 until NPGFIL
  int current_directory = IPNONE;  // record of the current superelement or auxiliary directory; none = main
  int current_sel = IPNONE;        // table record of the current superelement
  int current_aux = IPNONE;        // current auxiliary
  int program_number = 0;                     // kept in a new file's administration record
  int integer_count = 100, real_count = 100;  // global values kept there
  int ni = 1, nr = 1;                         // words per integer and per real
  std::string program_name = std::string(20, ' ');  // the calling program's code, 20 characters
  std::array<int, 9> switches{};                    // words 1-8: -1 true, 0 false
  TypeDefiner type_definer = nullptr;
  // Main-directory records: the lengths of a table record, an instance-tree record and the
  // administration record, and the administration record's words of the program name (its value
  // counts and arrays follow the name).
  int sel_length = 10, asu_length = 21, adm_length = 212;
  int adm_name_words = 5;
  std::array<ArraySlot, kArraySlots + 1> arrays{};    // [1..25]
  std::array<OpenSetSlot, kOpenSetSlots + 1> open_sets{};  // [1..3]
  float (*tolerance_source)() = nullptr;  // the coordinate tolerance; none: 0.1
  // The node-coordinate index is kept up to date by node creation (switched on by NODDST or
  // BLDNXZ; off at start-up).
  bool coordinates_maintained = false;
  // The in-memory companion of the node-coordinate indexes (modeldb/nodeindex.h).
  std::shared_ptr<CoordinateCache> coordinate_cache;
  // By node pointer: what linking elements found for the nodes it linked lately (empty until the
  // first link).
  std::vector<NodeLinkPlace> link_places;
  // Room that linking an element reuses: the nodes it links, the new links and their places.
  std::vector<int> linking_nodes, new_links;
  std::vector<InstancePlace> new_link_places;
  // The node record NEWNOD made last and its place (nodes.cpp): its number is asked for next.
  int made_node = IPNONE;
  InstancePlace made_node_place;
};

// The module's state record.
HarpenState& pg_state();

// The status exit: a negative status other than -12 stops with a system error naming routine (the
// message in the buffer, if any, goes with it); any other status is returned unchanged.
int pg_status_exit(int status, std::string_view routine);

// Creates an instance of words data words of type in the current directory: its pointer, or IPNONE
// with the status that comes back from the status exit (-12, directory overflow); every other
// failure stops naming routine (one that reports no status as -34).
int pg_new_instance(int type, int words, int& status, std::string_view routine);
// pg_new_instance, with what the creation answered for the instance in made.
int pg_new_instance(int type, int words, int& status, MadeInstance& made, std::string_view routine);
// The pool address (and length) of an instance made with made while pool_turnover() was turnover,
// as pg_buffer gives it: from made while the count is the same, through pg_buffer otherwise.
int pg_made_buffer(int type, int pointer, const MadeInstance& made, std::uint64_t turnover, int& length,
                   std::string_view routine);

// Put/get message -12 ("ILLEGAL VALUE OF ...") with the field name and value, then a system error
// naming routine: the end of every bad index, pointer code or data-item code.
[[noreturn]] void pg_illegal_value(std::string_view field, int value, std::string_view routine);

// Put/get message -15 (two names with values that should agree), then a system error naming
// routine.
[[noreturn]] void pg_mismatch(std::string_view first, int first_value, std::string_view second, int second_value,
                              std::string_view routine);

// Makes the main directory current for the life of the scope and the previously current
// superelement or auxiliary directory current again at its end.
class MainDirectoryScope {
 public:
  explicit MainDirectoryScope(std::string_view routine);
  ~MainDirectoryScope();
  MainDirectoryScope(const MainDirectoryScope&) = delete;
  MainDirectoryScope& operator=(const MainDirectoryScope&) = delete;

 private:
  std::string routine_;
  int saved_directory_;
};

// Makes directory record current in the file system (1 the main directory); any failure stops with
// a system error naming routine.
void pg_make_current(int record, std::string_view routine);

// ---- Put/get message table ----

// One message of the put/get table: its number (negative) and lines.
struct PutGetMessage {
  int number;
  std::array<std::string_view, 3> lines;
  int count;
};

// Every put/get message in ascending order of -number.
std::span<const PutGetMessage> putget_messages();

// ---- Search trees kept in the model file ----
// A tree is named by the pointer of its root node, which never changes. Node layout (data words):
// 0 leaf flag (1 leaf), 1 entry count, 2 key length k, 3 backward and 4 forward link of the tree's
// node chain (-1 none), 5 integers i and 6 reals r per entry, entries from word 7. A leaf entry is k
// key words, a duplicate number, i integers, r reals; an inner entry is k key words, a duplicate
// number, a child pointer. At most 22 entries per node.

inline constexpr int kTreeOrder = 22;
inline constexpr int kTreeMaxLevels = 32;

// The path of a tree search: node pointer, entry count and index per level, the root first.
struct TreePath {
  int levels = 0;
  std::array<int, kTreeMaxLevels> node{};
  std::array<int, kTreeMaxLevels> count{};
  std::array<int, kTreeMaxLevels> index{};
};

// The data words of a node of a tree with key length k, i integers and r reals per entry.
int tree_node_words(int k, int i, int r);

// Declares a tree node type in the current directory (mode 2: declare or check); status through
// the caller's status exit.
void NTPBTR(int type, int& status);

// Creates an empty tree: a root leaf with count 0 and links -1; root IPNONE with status on failure.
void NEWBTR(int type, int& root, int k, int i, int r, int& status);

// Searches key with duplicate number (0 any, -2 before every equal entry, -1 after); the path ends
// at the leaf with the position found (or the entry after which key would go).
void SRCBTR(int type, int root, std::span<const std::int32_t> key, int duplicate, TreePath& path, bool& found);

// Inserts an entry behind all equal keys, numbering it; status -12 (nothing inserted, the tree
// unchanged) when a split finds the directory full, else 0.
void PUTBTR(int type, int root, std::span<const std::int32_t> key, std::span<const std::int32_t> integers,
            std::span<const float> reals, int& status);
// Inserts count entries in turn, as PUTBTR of each (keys, integers and reals one entry after the
// other); sorted keys go in without a search each. Status as PUTBTR's, at the first that fails.
void PUTBTS(int type, int root, int count, std::span<const std::int32_t> keys,
            std::span<const std::int32_t> integers, std::span<const float> reals, int& status);

// Inserts only when no entry with key exists; inserted 1 or 0; status as PUTBTR's.
void PNWBTR(int type, int root, std::span<const std::int32_t> key, std::span<const std::int32_t> integers,
            std::span<const float> reals, int& inserted, int& status);

// Looks up key with duplicate (0 any); duplicate receives the entry's number, integers and reals
// its values.
void GETBTR(int type, int root, std::span<const std::int32_t> key, int& duplicate, std::span<std::int32_t> integers,
            std::span<float> reals, bool& found);

// The entry after key and duplicate; both receive it; found false after the last.
void NXTBTR(int type, int root, std::span<std::int32_t> key, int& duplicate, bool& found);

// Deletes the entry with key and duplicate (no effect when absent).
void DELBTR(int type, int root, std::span<const std::int32_t> key, int duplicate);

// Deletes the entry with key and duplicate; returns whether one was deleted.
bool DLFBTR(int type, int root, std::span<const std::int32_t> key, int duplicate);

// Deletes every node after the root and resets the root to an empty leaf.
void EMPBTR(int type, int root);

// Empties the tree and deletes its root; root becomes IPNONE.
void DELTRE(int type, int& root);

// The node-coordinate key of a point: bucket key of its distance from (31.4 t, 0, 0) and the
// neighbouring buckets within the tolerance.
void XYZKEY(std::span<const float> point, float tolerance, int& low_key, int& key, int& high_key);
// XYZKEY's key alone.
int xyz_bucket(std::span<const float> point, float tolerance);

// ---- Data-kind accessors ----

// Makes an instance of type addressable: its pool address, with length its length in words. A
// pointer that addresses no live instance of type stops in BUFDAT, naming it; a negative length (a
// type without length word) stops with message -10 naming routine.
int pg_buffer(int type, int pointer, int& length, std::string_view routine);

// One integer word of an instance of type, with pg_buffer's checks naming routine.
std::int32_t pg_word(int type, int pointer, int position, std::string_view routine);

// Puts one integer word of an instance of type, with pg_buffer's checks naming routine.
void pg_put_word(int type, int pointer, int position, std::int32_t value, std::string_view routine);

// The number of search keys of type, -1 when the current directory does not declare it.
int pg_declared_keys(int type);

// The first instance of type in storage order; IPNONE when there is none or the current directory
// does not declare the type.
int pg_first_instance(int type);

// One of the own words (word 0 the first) of an entry of an AVL tree of type.
std::int32_t pg_entry_word(int type, int entry, int word);

// Puts one of the own words of an entry of an AVL tree of type.
void pg_put_entry_word(int type, int entry, int word, std::int32_t value);

// Tag tag_number of a tag word of tags one-digit tags (tag 1 the units digit); a tag number outside
// 1 to tags stops with message -21 ("ITAGNO") naming routine.
int pg_get_tag(std::int32_t word, int tag_number, int tags, std::string_view routine);

// The tag word with tag tag_number replaced by tag (putting tag 4 or 5 drops the digits above it);
// a tag outside 0-9 stops with message -21 and value_field ("ITAGA", "ITAGN"), a tag number outside
// 1 to tags with "ITAGNO", both naming routine.
std::int32_t pg_put_tag(std::int32_t word, int tag_number, int tag, int tags, std::string_view value_field,
                        std::string_view routine);

// The coordinate tolerance from the tolerance source (0.1 without one).
float pg_tolerance();

// ---- Node internals ----

// The head of the node-pointer AVL tree of the current directory (its first type-11 instance); none
// stops with message -13 naming "GNPTR".
int GNPTR();

// Adds a node-element link for element to the node's chain and counts it in the node (switch 3).
void NEWNEL(int node, int element, int& status);

// Links element at each of its nodes (IPNONE skipped), leaving what NEWNEL of each node in turn
// leaves; the links are made together. A failed creation (-12 in status) leaves no link behind.
void link_element_nodes(std::span<const int> nodes, int element, int& status);

// Removes the node's link to element and uncounts it; a missing link stops with a message naming
// "IPEL" and a system error "DELNEL".
void DELNEL(int node, int element);

// ---- Keyed records ----

// True when program feature switch word is on (logical words: the lowest bit).
bool pg_switch_on(int word);

// Sets search key 1 of a record to value unless it holds it already.
void pg_rekey(int type, int record, int value);

// Creates a record of type with words words keyed (key 1) by number. With exists nonzero a number
// that is there already gives status exists and IPNONE; a failed creation gives IPNONE with the
// status the status exit handed back.
int pg_new_numbered(int type, int number, int words, int exists, int& status, std::string_view routine);

// ---- Superelement table lookups ----

// Lookup by key: the instance of type whose search key 1 is value and whose data word position
// holds word; the last instance with that key is tried first, then the ones before it with the
// same key. IPNONE when there is none.
int pg_find_keyed(int type, int value, int position, std::int32_t word);

// The table record of superelement (type, index) (IPNONE when absent); the main directory must be
// current.
int find_superelement(int type, int index);

// ---- Open sets ----

// Frees the open-set slots of the sets of directory (one that is being deleted), releasing their
// member-type lists without writing them back.
void release_open_sets(int directory);

// ---- Virtual arrays ----

// Fixes and deletes the virtual array of data type (-1 for 230) with root pointer (none: nothing
// to delete); pointer becomes IPNONE. Status 0.
void delete_virtual_array(int type, int& pointer, int& status);

}  // namespace korval
