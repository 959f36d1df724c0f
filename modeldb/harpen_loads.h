// Put/get: Loads.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korval {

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

}  // namespace korval
