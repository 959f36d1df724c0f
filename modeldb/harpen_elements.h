// Put/get: Elements, sections, materials, eccentricities and hinges.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace korval {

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

}  // namespace korval
