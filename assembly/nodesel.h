// Node input and node selection of the model commands.
//
// NODINP reads one node by its triplet (superelement type, index, external
// node number) with the type, index and node prompts; PNTINP reads points as
// nodes or coordinates in a chosen coordinate system; SELNOD runs the SELECT
// NODES dialogue and marks the chosen nodes of the current superelement with a
// tag; NAMINP reads a name and checks it character by character. CMNODE, the
// NODE command, is built on them (nodecmd.cpp).
//
// Every reader follows the command-input protocol: an input error gives its
// message, the rejected words are taken back (NEWTRY) and the item is asked
// again; an ended command (TRMNAT) ends the dialogue at once, and callers test
// TRMNAT afterwards. Node picking (and set picking in SELNOD) is switched on in
// the graphics window while these prompts are read and off again on every way
// out.
//
// Coordinate systems: kind 0 is the global system; kinds 1 (Cartesian), 2
// (cylindrical) and 3 (spherical) come with a global-to-local matrix (3 x 4 by
// columns). A point in kind 1 is matrix x (x, y, z, 1); in kind 2 it is
// (R, FI, Z) of that product, FI in radians (0 .. 2 pi); kind 3 keeps global
// coordinates.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "modeldb/harpen.h"
#include "modeldb/togrim.h"

namespace korval {

// Coordinate-system kinds of PNTINP and SELNOD: 0 global, 1 Cartesian, 2 cylindrical, 3 spherical.
inline constexpr int kGlobalSystem = 0;

// Reads one node by its triplet. prompt is the (negated) number of the type prompt; the index and
// node prompts are prompt - 1 and prompt - 2. The default type and index are those of the instance
// reached from instance (ref_type, 1) (the root for 0) by first children. mode 1: END accepted for
// the type (choice 1); mode 2: FORCE-TO-SUPER (choice 1, the triplet is then read on) or END
// (choice 2); mode 3: ")" (choice 1); other modes: an integer only. The type must name a
// first-level superelement and the index one of its instances. node is the node record (IPNONE
// when the triplet has none: message -209 when report is set), key its node-key entry; status a
// database status.
void NODINP(int prompt, int mode, bool report, int ref_type, int& node, int& key, NodeKey& triplet, int& choice,
            int& status);

// Reads count points of coordinates (3) values into points (count x coordinates, point after point)
// as nodes or coordinates in the system of kind with its global-to-local matrix (3 x 4); the points
// come out in that system. tolerance is the radius below which a cylindrical angle is 0.
void PNTINP(int count, int coordinates, float tolerance, int kind, std::span<const float> matrix,
            std::span<float> points);

// The SELECT NODES dialogue: every chosen node of the current superelement gets tag_value under
// tag_number; count is the number of nodes whose tag changed (set members all counted). reset first
// sets that tag of every node to 0.
void SELNOD(int tag_number, int tag_value, bool reset, int& count);

// Reads a name after prefix into name (its width is the name's size(): 8, 60 or 64) with prompt
// (the negated prompt number); length is the trimmed length (0 for an empty answer); wildcard is
// set when the name holds '*' or '&', which only mode 2 admits. Letters and "_-$@" are allowed
// anywhere, digits and one '.' from the second character on; characters outside those tested pass.
// default_text is the prompt's default (blank: an empty answer gives length 0); a default taken is
// checked like a typed name.
void NAMINP(int prompt, std::string_view prefix, int mode, std::string& name, int& length, bool& wildcard,
            std::string_view default_text = " ");

// The character test of NAMINP on a name read otherwise (its trimmed text): false after the two
// lines "Illegal character in " + name and the caret under the first refused character (severity
// 1); the caller takes the word back. wildcard as for NAMINP.
bool name_characters_pass(std::string_view name, int mode, bool& wildcard);

// The set that a name of the current superelement names (its owner is a set); IPNONE when none.
int named_set(std::string_view name, int length);

// A name as a message shows it: in an 8-column field, whole when it is longer.
std::string message_name(std::string_view name);

// Issues "SET name does not exist. Please give a new name" (severity 1).
void missing_set_message(std::string_view name);

// The nodes a WHICH NODES answer chooses: those whose tag tag_number has tag_value.
struct NodeChoice {
  int tag_number = 1;
  int tag_value = 1;
};

// What a WHICH NODES answer came to.
enum class NodeChoiceResult { kChosen, kNoneSelected, kEnd };

// Turns a WHICH NODES answer (menu -111) into the chosen nodes: 1 TAGGED is tag 1 = 1, 2 UNTAGGED
// tag 1 = 0, 3 SELECT runs SELNOD (2, 1, true) and is tag 2 = 1. kNoneSelected when the selection
// chose nothing; kEnd for END, any other answer and an ended command (callers test TRMNAT).
NodeChoiceResult choose_nodes(int answer, NodeChoice& choice);

// Calls visit with every node of the current superelement in storage order whose tag is chosen;
// visit returns false to stop the walk. The next node is read before the visit, which may delete.
template <typename Visit>
void for_chosen_nodes(const NodeChoice& choice, Visit visit) {
  int node = IPNONE;
  GFINOD(node);
  while (node != IPNONE) {
    int next = IPNONE;
    GNXNOD(node, next);
    int tag = 0;
    GNODTG(node, choice.tag_number, tag);
    if (tag == choice.tag_value && !visit(node)) return;
    node = next;
  }
}

// Lists a node by its triplets: message -401 (default severity) for the first, -402 (severity 0)
// for every further triplet of a node coupled from several super nodes.
void list_node_triplets(int node);

// The NODE command: COUPLE, NOT-COUPLE (node tag 5) and INEQUALITY. status gets a database status.
void CMNODE(int& status);

}  // namespace korval
