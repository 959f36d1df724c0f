// What the interface-file writer WRISEL shares with its record writers: the
// writer's state for one WRISEL call, the helpers that write records, and the
// record writers' entries. Internal to the interface library.
//
// A record writer reads the current superelement through the put/get library,
// builds each record's values in the state's value buffer (or, for a record
// longer than the buffer, in a buffer of its own) and writes it with
// write_record. It takes what WRISEL passed (unit, form, tolerance, model
// dimension, node-numbering option ...) from writer_state(). Values are reals
// on file: integers, codes and counts are written as their real value.
//
// Every writer ends with status: 0 when it wrote its group (or stopped at an
// abort: the abort test per node or element returns at once with status 0,
// and WRISEL's own abort test then ends the file), otherwise the status of
// its failure, which it has already reported: a failed write is message -99
// ("FAILED TO EXPAND INTERFACE FILE") with the I/O-status line at severity 3,
// which write_record issues; a database failure ends the writer with the
// database's status.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interface/listing.h"
#include "modeldb/togrim.h"

namespace korval {

// Size of the value buffer that every record writer fills.
inline constexpr int kWriterValues = 599;

// The degree-of-freedom status of a node (node_dof_status below).
struct NodeDofStatus {
  int boundary = IPNONE;        // the node's boundary-condition record (pointer code 2); IPNONE for none
  std::array<int, 6> codes{};   // status codes of TX .. RZ; -1: the node has no such degree of freedom
  int dependency_head = IPNONE; // the first linear-dependency record; only defined with a boundary record
  int ndof = 0;                 // codes other than -1
  std::int8_t raw_free = 6, raw_super = 0;  // of the record's own codes: 0, and 4 or more
};

// The state of one WRISEL call (set at its start).
struct InterfaceWriterState {
  std::vector<float> values = std::vector<float>(kWriterValues, 0.0F);  // the record being built
  int line_counter = 0;        // lines written, handed to WRCARD
  bool inverse_matrix = true;  // GELMNT2 writes the inverse of each element's transformation
  int superelement_elements = 0;  // GELMNT2 records written (out of WGELM2)
  int basic_elements = 0;         // GELMNT1 records written (out of WGELM1)
  int node_numbering = 1;      // 1: internal node numbers; else external ones where held (3 also names origins)
  float tolerance = 0.001F;    // the unit-vector tolerance
  int type = 0;                // type of the superelement written (the current superelement)
  int level = 1;               // its level (1 = first level)
  int dimension = 3;           // 3: six degrees of freedom per node; 2: plane model (TX, TZ, RY)
  std::string program;         // the calling program's name (compared with "WOLKENTA")
  int unit = 0;                // the output unit, opened by the caller
  bool formatted = true;       // the form flag
  // Scratch for the pieces of records longer than the value buffer.
  std::vector<float> piece = std::vector<float>(kWriterValues + 3, 0.0F);
  // The node table (see below): filled on first use.
  bool nodes_read = false;
  std::vector<int> nodes;                  // node pointers by sequence number - 1
  std::vector<int> node_status;            // index into bounded_status; -1 without a boundary record
  std::vector<NodeDofStatus> bounded_status;
  NodeDofStatus free_status;               // the status of every node without a boundary record
  bool any_super = false;
  std::vector<std::array<int, 2>> by_pointer;  // (node pointer, sequence number), sorted; on first use
  std::size_t next_by_pointer = 0;             // the entry after the one found last
};

// The writer's state.
InterfaceWriterState& writer_state();

// ---- Writing records

// Message -99 ("FAILED TO EXPAND INTERFACE FILE") with the I/O-status line of io_status, severity 3.
void report_write_failure(int io_status);

// Writes values[0 .. n) as one record named name (blank-padded to 8; a blank name writes
// continuation lines of the record before) with WRCARD on the state's unit and form, counting its
// lines in line_counter. A record of more values than the value buffer is written in pieces: the
// first under name, the rest under a blank name, each a whole number of lines, so the file holds
// exactly what one record of n values holds. A negative zero is written as 0. Returns the I/O
// status (0 for success); no message.
int put_record(std::string_view name, std::span<const float> values, int n, int& line_counter);

// put_record with the state's line counter; on failure report_write_failure. Returns true when the
// record was written; status gets the I/O status.
bool write_record(std::string_view name, std::span<const float> values, int n, int& status);

// write_record of the first n values of the state's value buffer.
bool write_record(std::string_view name, int n, int& status);

// ---- Node degree-of-freedom status (shared by the node, dependency and nodal-load writers)

// The status of node in the model dimension: without a boundary record six codes 0 (dimension 3)
// or 0, -1, 0, -1, 0, -1 (dimension 2); with one its codes, 100 and above taken as 4, and in
// dimension 2 codes 2, 4 and 6 as -1.
NodeDofStatus node_dof_status(int node, int dimension);

// ---- The node table (wrnodes.cpp)
// The nodes of the current superelement with their status in the writer's dimension, read from
// the database once per WRISEL call, on first use, and shared by every node group: a group visits
// all nodes, so reading each node's pointer and status once saves several reads per node. Valid
// while the current superelement's nodes stay as they are, which they do during one WRISEL call.

// The number of nodes in the table.
int table_node_count();

// The node of sequence number i (1 to table_node_count()).
int table_node(int i);

// The status of the node of sequence number i in the writer's dimension.
const NodeDofStatus& table_node_status(int i);

// Whether a node has a super degree of freedom: a raw status code of 4 or more on any of its six
// degrees of freedom, whatever the dimension.
bool table_has_super();

// What ESTDOF counts of the node of sequence number i, from the table.
NodeDofCounts table_dof_counts(int i);

// ESTDOF of the table's superelement (current), its nodes taken from the table.
void table_estimate_dofs(int& free, int& bandwidth, int& super, int& constrained, int& status);

// The sequence number of a node of the table; 0 for a node outside it.
int table_sequence_of(int node);

// The internal number of node (its sequence number, data item 201), found in the table; a node
// outside it is asked of the database.
int table_internal_number(int node);

// ---- Progress display (wrnodes.cpp)

// The progress display "Writing " + record over total items (PRGBAR, shown only for more than 100):
// started by the constructor, stepped once per item, finished by finish() after the last.
class WriteProgress {
 public:
  WriteProgress(std::string_view record, int total);
  void step();
  void finish();

 private:
  std::string text_;
  int counter_ = 0;
  int total_ = 0;
  int mode_ = 1;
};

// ---- Local axes of elements (wrelems.cpp; also used by the load writers)
// An axis matrix holds the rows x, y, z of an element's local system, each as three consecutive
// reals. Errors are 0 for success, else negative as each routine says.

using AxisMatrix = std::array<float, 9>;

// The local axes of a two-node element: x from node 1 to node 2, z the element's z-vector 1 (or,
// when that is no unit vector within tolerance, a default z, and default set), y = z x x. Error -3
// for an element without exactly two nodes, -2 for coincident nodes, -1 when no default z exists.
void two_node_axes(int element, float tolerance, AxisMatrix& axes, bool& default_axes, int& error);

// The local systems of a beam (mode 0: between its eccentric ends; the guide vector serves modes 1
// and 2 only): one for a two-node beam, one or three for a three-node beam. Error -3 for another
// node count, -2 for a two-node beam not longer than the tolerance.
void GLCELM(int element, float tolerance, const std::array<float, 3>& guide, int mode,
            std::array<AxisMatrix, 3>& axes, int& systems, bool& default_axes, int& error);

// The end points of a two-node element: its nodes moved by their eccentricities (mode 0), or the
// nodes projected onto the line through the eccentric ends (mode 1), or the nodes themselves (mode
// 2). Error -1 for another node count, -2 for an eccentricity of a kind other than 1 (modes 0 and
// 1), -3 for another mode.
void element_end_points(int element, int mode, std::array<float, 3>& first, std::array<float, 3>& second,
                        int& error);

// The distance between the end points of element_end_points; 0 on error.
float element_length(int element, int mode, int& error);

// ---- Record writers (names after their records), in WRISEL's order

// Identification and hierarchy records (wrhier.cpp).
// IDENT: the level and type of the superelement.
void WIDENT(int level, int type, int& status);
// The hierarchy group (HSUPSTAT, HSUPTRAN, HIERARCH) of the superelement of type and level; nothing
// for level 1 or for a superelement that keeps super degrees of freedom.
void WHIERA(int type, int level, int& status);
// IEND: the record that ends every file.
void WIEND(int& status);

// Node records.
void WGNODE(int& status);  // GNODE: numbers and degrees of freedom of every node (message -5 after)
void WGCORD(int& status);  // GCOORD: node coordinates
void WBNMAS(int& status);  // BNMASS: node masses (only called when the model holds them)
void WBNINC(int& status);  // BNINCO: initial displacements and velocities
void WBNBCD(int& status);  // BNBCD: boundary conditions (message -33 after, once)
void WBNTRC(int& status);  // BNTRCOS: the transformations nodes refer to
void WBNDOF(int& status);  // BNDOF: the transformation of each node's degrees of freedom

// Linear-dependency and inequality-constraint records (wrdeps.cpp).
void WBLDEP(int& status);  // BLDEP: each node's linear dependencies (a record without a term stops)
void WBNIEQ(int& status);  // BNIEQ: the inequality constraints

// Element records.
void WGELM2(int& status);  // GELMNT2: superelement elements; count into superelement_elements
void WGELM1(int& status);  // GELMNT1: basic elements; count into basic_elements
void WGECCE(int& status);  // GECCEN / GECC: eccentricities
void WBELFI(int& status);  // BELFIX: hinges
void WGUNIV(int& status);  // GUNIVEC: unit vectors of beam local axes
void WGELR1(int& status);  // GELREF1: each basic element's references

// Section, material and name records (wrsects.cpp).
void WSECT(int& status);  // the section group: GBEAMG, GELTH, the profile records and TDSECT
void WMAT(int& status);   // the material group: TDMATER and each material's record
// The name kinds of the TD name records: the data type of the owner.
inline constexpr int kSectionName = 30, kMaterialName = 40, kSetName = 170;
// Writes the TD name record of owner (a section, material or set pointer, by kind): TDSECT,
// TDMATER or TDSETNAM with number as value 2, the name (at most 8 characters for sections and
// materials, 64 for sets) and up to four description lines of its name record; nothing for an
// owner without a name. Another kind puts "UNKNOWN NAME TYPE : " with the kind (severity 3) and
// gives status -1.
void WTDNAM(int kind, int owner, int number, int& status);
// Writes the TD name record named record of a name record of the current directory: number as
// value 2, the name cut to width characters and up to four description lines; nothing for IPNONE.
void write_name_record(std::string_view record, int name, int number, int width, int& status);

// Load records (wrloads.cpp).
void WBSELL(int& status);  // BSELL: each load case's combinations of lower load cases (assemblies)
void WGRAV(int& status);   // BGRAV, BRIGAC, BRIGVE and the BNACCLO records of a rotation
void WNLOAD(int& status);  // nodal loads: BNDISPL, BNLOAD, BNACCLO, BNTEMP
void WELOAD(int& status);  // element loads: BEUSLO, BELLO2, BEUVLO, BELOAD1, BEISTE (message -8 after)

// Composite-layer and set records (wrsets.cpp).
void WGSLAY(int& status);  // GSLAYER, GSLPLATE, GSLSTIFF, GSEPSPEC of the composite data
void WSET(int& status);    // TDSETNAM and GSETMEMB of every named set of nodes or elements

// ACFD records (wracfd.cpp), written only for the sibling programs that hold ACFD data.
void WACFD1(int& status);

// Concept records (wrconcept.cpp), written only for the program "WOLKENTA".
void WCONCP(int& status);

}  // namespace korval
