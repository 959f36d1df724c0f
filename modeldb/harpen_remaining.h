// Put/get: Composite data, descriptions and the remaining record kinds.
//
// All routines work in the current directory and carry no status except the creators and CURAUX.
// Data types 250 (ICO), 700, 701 and the ACFD type are never declared by this program's type
// definer: their routines find nothing (counts 0, lookups IPNONE) in directories that do not
// declare them, and their creators stop there through the status exit.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korval {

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

}  // namespace korval
