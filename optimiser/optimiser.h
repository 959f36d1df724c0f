// Node-numbering optimiser: renumbers the nodes of a superelement for a
// smaller bandwidth or profile of its stiffness matrix. The numbering methods
// work on arrays only; the drivers of OPTIMIZE (last section) read the
// current superelement of the model, run a method and write an accepted
// numbering back. This header is the optimiser's contract.
//
// - GPSKCA works on a node adjacency graph: the Gibbs-Poole-Stockmeyer
//   reduction (bandwidth first) or the Gibbs-King reduction (profile first).
// - OPTELB and OPTELP work on the element-node lists: the bandwidth method
//   and the priority-queue profile method. They number the deferred nodes of
//   each connected component after its other nodes.
//
// Conventions:
// - Nodes are numbered 1 to N. Arrays are spans indexed from 0 (entry k - 1
//   belongs to node k), but the values they hold are 1-based: node numbers,
//   new numbers and positions in a list (a row start of 1 is the first entry).
// - Numbering arrays give the new number of each node: perm[k - 1] is the new
//   number of node k.
// - Two measures, kept apart because the methods report them differently.
//   The row width of node k under a numbering p is max(0, p(k) - min p(j))
//   over its neighbours j, 0 without neighbours. measure_graph (GPSKCA's
//   figures) gives bandwidth = the largest row width and profile = the sum of
//   the row widths: the diagonal is not counted. OPTMES (the element methods'
//   figures) counts it: bandwidth = 1 + the largest row width, profile = N +
//   the sum of the row widths. Profiles are 64-bit: they exceed 32 bits on
//   large models.
// - Nothing is kept between calls, nothing is written to the model, and every
//   failure comes back as an error code or a status; no routine stops the
//   program. Running time is linear in N plus the size of the lists, apart
//   from sorts of small groups by degree.
#pragma once

#include <cstdint>
#include <span>

namespace korval {

// ---- Measures ----

// Bandwidth and profile of numbering perm of a graph in adjacency-list form (arguments as GPSKCA's),
// the diagonal not counted. Rows outside connec and neighbour entries outside 1..N are ignored.
void measure_graph(int n, std::span<const int> degree, std::span<const int> rstart,
                   std::span<const int> connec, std::span<const int> perm, int& bandwidth,
                   std::int64_t& profile);

// Bandwidth and profile of numbering perm of the nodes of the element-node lists (arguments as
// OPTELB's, xel as OPTELB checks it), the diagonal counted. Node entries outside 1..N are ignored.
void OPTMES(int e, int n, std::span<const int> xel, std::span<const int> eln, std::span<const int> perm,
            int& bandwidth, std::int64_t& profile);

// ---- GPSKCA: reduction on the adjacency graph ----
//
// Arguments:
// - n: the number of nodes.
// - degree[i]: the number of neighbours of node i + 1 (0: an isolated node).
// - rstart[i]: the position in connec of that node's first neighbour; its neighbours are
//   connec[rstart[i] - 1 .. rstart[i] + degree[i] - 2]. Gaps between rows are allowed. The lists
//   must be symmetric (j lists i when i lists j); the method finds the faults that asymmetry causes
//   (codes 30, 61, 62) but not every asymmetry.
// - optpro: false Gibbs-Poole-Stockmeyer (bandwidth first), true Gibbs-King (profile first).
// - wrklen: the number of words of work that may be used (at most work.size() are).
// - permut: in, an alternative numbering (the identity when there is none); out, the better of the
//   numbering found and the one given (below).
// - work: scratch; on success its first N words list the nodes in the order found (reversed when
//   the reverse is returned).
// - bandwd, profil: the measures (measure_graph) of the returned numbering; -1 after an error.
// - error: 0 on success, else one of the codes below.
// - space: on success the largest number of work words used; after a shortage of work the words
//   still missing; after another error -1.
// The degree list, row starts and neighbour lists are read only, so a caller may run the routine
// several times on one graph.
//
// Order of work: isolated nodes are numbered first in increasing node order; then, component by
// component, the unnumbered node of smallest degree (the first on ties) starts the search for a
// pseudo-diameter (end nodes u and v), the rooted level structures of u and v are combined into one
// of small width, and the component is numbered level by level: by increasing degree within the
// blocks that each numbered node opens (bandwidth), or always with the node that adds the fewest
// nodes to the front (profile). The component is numbered so from the end of smaller degree and
// from the other end over the combined structure, and from its root over the narrower rooted
// structure; of these numberings and their reverses it keeps the one of smallest bandwidth, then
// profile (profile variant: profile, then bandwidth), the first on ties.
//
// Final choice. Bandwidth variant: the numbering found stays unless the given one has a strictly
// smaller bandwidth. Profile variant: of the numbering found F, the given G and the reverse R of F
// (N + 1 - F), F stays when its profile is not larger than G's and R's, else G when its profile is
// smaller than R's, else R.
//
// Work words that the phases hold, for a component of n nodes and d levels (6N + 3 words always
// suffice): pseudo-diameter N + 3n + 1 (the order list, one level structure, the candidates),
// combination and numbering N + 3n + 2d + 2 (the order list, both levels of each node, the parts,
// two level counts), final step 2N (the order list and the numbering found).
void GPSKCA(int n, std::span<const int> degree, std::span<const int> rstart, std::span<const int> connec,
            bool optpro, int wrklen, std::span<int> permut, std::span<int> work, int& bandwd,
            std::int64_t& profil, int& error, int& space);

// GPSKCA error codes: codes 1 to 99 are faults of the input, codes of 100 and more a work area too
// small for a phase.
inline constexpr int kGpsNegativeDegree = 1;   // a degree below 0
inline constexpr int kGpsBadRow = 2;           // a row outside connec, or an array shorter than N
inline constexpr int kGpsBadNeighbour = 3;     // a neighbour number outside 1..N
inline constexpr int kGpsBadCount = 4;         // N below 0
inline constexpr int kGpsFinalSpace = 10;      // fewer than 2N words at the final step
inline constexpr int kGpsLevelsDisagree = 30;  // the two rooted level structures span different nodes
inline constexpr int kGpsFarNeighbour = 61;    // numbering met a neighbour two or more levels away
inline constexpr int kGpsEmptyLevel = 62;      // a level left the next one empty
inline constexpr int kGpsDiameterSpace = 101;  // work too small for the pseudo-diameter
inline constexpr int kGpsCombineSpace = 110;   // work too small for the combination and numbering

// ---- Element-based methods ----
//
// Common arguments: e, n, t the numbers of elements, nodes and node entries; xel (E + 1) and eln
// (T) the element-node lists, the nodes of element i at eln[xel[i - 1] - 1 .. xel[i] - 2] with
// xel[0] = 1; flag[k - 1] = 1 for a deferred node; marker_limit the stamp at which the visit marks
// are cleared (at least 2; OPTSEL passes 2000000000); work and length the work area; perm (out) the
// numbering. The methods keep their scratch in arrays of their own: the work area is checked for
// its length only and not written. Two nodes are neighbours when they share an element; node entries
// outside 1..N are ignored. The start numbering S numbers the non-deferred nodes 1, 2, ... in node order and
// then the deferred ones; "before" is S measured by OPTMES, "after" the numbering found. The method falls
// back to S when it measures strictly worse by the deciding measure (after values stay those of the numbering
// found).
//
// Status: 0; -1 length shorter than required; -2 marker limit below 2; -3 inconsistent element
// lists (xel not rising from 1 to at most T + 1, an array shorter than its count) or, for OPTELB,
// a failed consistency check of the numbering found.

// Bandwidth method: the Gibbs-Poole-Stockmeyer procedure on the element-node lists, deferred nodes of
// each component numbered after its other nodes. Needs T + 9N + 2 words of work. The bandwidth
// decides the fall-back when criterion is false, the profile when it is true.
void OPTELB(int e, int n, int t, int marker_limit, bool criterion, std::span<const int> xel,
            std::span<const int> eln, std::span<const int> flag, std::span<int> perm, std::span<int> work,
            int length, std::int64_t& profile_before, std::int64_t& profile_after, int& bandwidth_before,
            int& bandwidth_after, int& status);

// Profile method: a priority-queue numbering from one end of a pseudo-diameter, deferred nodes of
// each component numbered after its other nodes. Needs T + 6N + 2 words of work. The profile
// decides the fall-back.
void OPTELP(int e, int n, int t, int marker_limit, std::span<const int> xel, std::span<const int> eln,
            std::span<const int> flag, std::span<int> perm, std::span<int> work, int length,
            std::int64_t& profile_before, std::int64_t& profile_after, int& status);

// ---- Drivers of OPTIMIZE ----
//
// The drivers work on the current superelement of the model and report through the message
// module. A node's number is its data item 201; the drivers renumber the N nodes 1 to N. They keep
// every working numbering in memory and write only an accepted one back into the model, so that a
// refused or failed optimisation leaves the earlier numbering as it was. Writing N numbers back
// costs N log N plus the number of node pairs whose order changes (each re-key moves the node's
// entry in the key list past the nodes it overtakes).

// Puts optimiser message -number into the message buffer (the caller fills its fields and issues
// it). A number that is not negative, or one without a message, is a misuse report.
void OPTMSG(int number);

// OPTIMIZE BANDWIDTH (method 0) and PROFILE (method 1): builds the element-node lists and the
// deferred-node flags of the current superelement, runs OPTELB (the bandwidth deciding its
// fall-back) or OPTELP with marker_limit, measures the numbering it returns (OPTMES, after a
// fall-back too) and writes it back when its profile is smaller than that of the start numbering.
// The work block of 4 (E + 2T + 11N + 4) bytes is refused when the memory-size setting for
// OPTIMIZE is positive and smaller (message 18). With report on the figures are reported. Status:
// 0; -3 work space refused or not obtained; -7 the profile method failed; -8 the bandwidth method
// failed; a database status from making superelements current.
void OPTSEL(int method, bool report, int marker_limit, int& status);

// The option record of OPTGPS: 13 integer words, numbered from 1 (options[word - 1]).
inline constexpr int kOptRecordLength = 13;
enum OptionWord {
  kOptNodes = 1,         // out: N
  kOptMaxDegree = 2,     // out: the largest degree found (the row capacity after an overflow)
  kOptWorkUsed = 3,      // out: work words used
  kOptError = 4,         // out: ERROR of the last GPSKCA run
  kOptSpace = 5,         // out: SPACE of the last GPSKCA run
  kOptCriterion = 6,     // in: 0 bandwidth, 1 profile
  kOptInitial = 7,       // in: 1 start from the nodes numbered in storage order, else in number order
  kOptConnectivity = 8,  // in: 0 the assembly's own elements, 3 those of its lower-level superelements
  kOptMissing = 9,       // out: lower-level node entries without a node in the assembly
  kOptIterations = 10,   // in: the most GPSKCA runs
  kOptUseful = 11,       // out: runs that improved the criterion
  kOptFillLimit = 12,    // in: the largest fill factor accepted, in percent
  kOptFill = 13,         // out: the matrix fill factor in percent
};
inline constexpr int kConnectAssembly = 0;
inline constexpr int kConnectLowerLevel = 3;

// OPTIMIZE OPTIONS: builds the node adjacency graph of the current superelement in work (l words
// used) from its elements (connectivity 0, superelement elements by their node positions) or from
// the elements of its included lower-level superelements (connectivity 3, each node entry mapped
// to the assembly node of its key; an entry without one counts in word 9), refuses it when the
// fill factor exceeds the limit, and runs GPSKCA while the chosen criterion strictly improves, each
// run starting from the best numbering so far. The before figures are those of the start numbering,
// the after figures those of the last accepted run (the before figures when none was). Only the
// numbering of the last accepted run is written back, also when a later run fails. record_length
// must be at least 13. mode is not used (OPTIMIZE passes 2). Status: 0; -1 work too small for two
// neighbours a node; -2 a node with more neighbours than a row holds; -3 too little work left for
// GPSKCA; -4 GPSKCA ran short of work; -5 GPSKCA found an input error; -6 a database status while
// the graph was built; -7 fill factor above the limit.
void OPTGPS(int mode, int record_length, std::span<int> options, bool report, int l, std::span<int> work,
            int& bandwidth_before, int& bandwidth_after, std::int64_t& profile_before,
            std::int64_t& profile_after, int& status);

// The numbers of nodes N, of elements E and of element node entries T (data item 209 summed) of
// the current superelement.
void OPTCNT(int& n, int& e, int& t);

// The element-node lists of the current superelement in element sequence order: xel (E + 1) and eln
// (T) as OPTELB takes them, each entry its node's number (0 for a position without a node; should
// the numbers have gaps, a node's place in number order).
// Ordinary elements are read as one list, other kinds position by position. status: 0, or a
// database status from making the superelement current again.
void OPTINC(int e, int n, int t, std::span<int> xel, std::span<int> eln, int& status);

// flag[k - 1] = 1 when the node numbered k has a boundary condition with a DOF status code of 3
// or more (a deferred node), else 0.
void OPTFLG(int e, int n, std::span<int> flag, int& status);

// Builds the adjacency rows from node lists: every pair of different positions of a list whose
// entries a and b are both in 1..N makes b a neighbour of a, once (a node that a list holds twice
// becomes its own neighbour). List i is lists[starts[i] .. starts[i + 1] - 1]. The rows begin
// empty at rstart (N + 1 entries, rstart[N] the end of the last row); degree gets the counts. Each
// row is filled in list order, in time linear in the sum over lists of their squared lengths.
// status: 0, or -2 when a node has more neighbours than its row holds.
void OPTADJ(int n, std::span<const int> starts, std::span<const int> lists, std::span<int> degree,
            std::span<const int> rstart, std::span<int> connec, int& status);

// Closes the gaps between the rows of connec: row i + 1 moves down to the end of row i when the
// gap is larger than the row (so that it never moves onto itself), its start updated.
void OPTCMP(int n, std::span<const int> degree, std::span<int> rstart, std::span<int> connec);

}  // namespace korval
