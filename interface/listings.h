// The model listings of PRINT (module RANKO): nodes, superelements,
// transformations, linear dependencies, inequalities, loads and the matrix
// reduction estimates of the current superelement or of the whole model.
//
// Every listing writes through the print module (support/print.h), which its
// caller has set up for the print window (screen true) or for the print file
// (set_up_print_page), and follows the frame of listing.h: a sub heading in
// file mode, a table heading that the print module repeats on every page, a
// forced new page before the first row, PRIPAG and the abort test TRMNAT
// before each row or group of rows, and an empty-table message when nothing
// was listed. Columns are counted from 1; integers go right-justified through
// INTFLD and reals through REAFLD with the number letter (E, F or G) and
// decimals the caller passes.
//
// Node listings choose nodes by a tag selection: tag number 0 lists every
// node, otherwise only the nodes whose tag of that number equals the value.
// A listing with a status argument passes a non-zero model-database status
// back and ends at once; the superelement listings that make other
// superelements current restore the current one on every way out.
#pragma once

#include <array>
#include <span>

namespace korval {

// ---- Nodes ----

// Node coordinates. Mode 1: by node sequence with every triplet of a node; mode 2: by node
// sequence with external numbers, Cartesian (coordinate kind 0) or cylindrical about the X, Y or Z
// axis (kinds 1, 2, 3); mode 3: by the node-pointer tree in key order. Kind 4, in any mode,
// transforms each point forward by matrix (R by columns, then t) before it is printed.
void PRINDC(int mode, bool screen, int page_length, char letter, int decimals, int tag_number, int tag_value,
            int coordinate_kind, std::span<const float> matrix);

// Node boundary conditions with their local transformations; modes 1 to 6 (odd: the codes as texts,
// even: as numbers; 1-2 triplets, 3-4 external numbers, 5-6 external and internal numbers). Any other
// mode is a system error naming "PRINDB".
void PRINDB(int mode, bool screen, int page_length, int tag_number, int tag_value);

// The super-node coupling: every entry of the node-pointer tree in key order with its node's
// internal number, "NOT-COUPLE" when the node's tag 5 is 1.
void PRICPL(bool screen, int page_length, int tag_number, int tag_value);

// ---- Superelements ----

// The table of superelements; option 1 to 6 chooses the columns (levels or indexes, sizes, materials
// and sections). Any other option is a system error naming "PRISEL".
void PRISEL(bool screen, int option, int page_length, int& status);

// The tree of actual superelements below (type, index) drawn as a hierarchy; layout: the column
// width of one level, the number of spacer lines after each branch and the line width (131 or 79).
void PRIASU(int type, int index, bool screen, std::array<int, 3> layout, int page_length, int& status);

// The lower-level superelements included in the current assembly: level, mirror flag, rotation
// angles (angle letter and decimals) and origin (number letter and decimals); the tolerances go to
// the angle decomposition.
void PRIASS(bool screen, int page_length, char letter, int decimals, char angle_letter, int angle_decimals,
            float first_tolerance, float second_tolerance);

// ---- Transformations, linear dependencies, inequalities ----

// The transformations of the current superelement, or only the one of instance pointer
// transformation (all for -1): mode 1 decoded into mirror flag, angles and translation, mode 2 as
// the 3 x 4 matrix. With names only those that have a name, with the name.
void PRITRN(int mode, bool screen, int page_length, char letter, int decimals, float first_tolerance,
            float second_tolerance, int transformation, bool names);

// The linear dependencies of the chosen nodes with the 6 x 6 factors towards each independent node;
// mode 1 with triplets, modes 2, 3 and 5 with external numbers.
void PRIDEP(int mode, bool screen, int page_length, char letter, int decimals, int tag_number, int tag_value);

// The inequality data of the chosen nodes; only mode 1 prints.
void PRIIEQ(int mode, bool screen, int page_length, char letter, int decimals, int tag_number, int tag_value);

// ---- Loads ----

// The node loads value by value: modes 1, 3, 5 by load case, 2 and 4 by node (1-2 external, 3-4
// internal node numbers, 5 with the node's triplet). reserved must be false; zeros prints zero
// values too; kind 0 lists every kind; with case_selection only the load cases whose selection mark
// equals mark. capacity bounds a batch of heads; heads and keys hold capacity + 1 entries.
void PRILND(int mode, bool screen, bool reserved, int page_length, char letter, int decimals, bool zeros, int kind,
            int tag_number, int tag_value, bool case_selection, int mark, int capacity, std::span<int> heads,
            std::span<int> keys);

// The loads overview: the number of load records of each load case by kind; mode 1 general, 2 node
// loads, 3 element loads, 4 inertia loads. zeros prints zero counts; with selection only the load
// cases whose selection mark equals mark.
void PRILOV(int mode, bool screen, int page_length, bool zeros, bool selection, int mark);

// The load-case combinations: for each load case of the current assembly the lower-level load cases
// with their factors, superelement by superelement.
void PRILCO(bool screen, int page_length, char letter, int decimals);

// ---- Matrix reduction estimates ----

// The free, super and bandwidth counts and the work and time estimates of reducing each
// superelement (type 0: every superelement and a TOTAL row; else only that type). solver 1 or 2
// chooses the heading's words. The third and fifth arguments are not read.
void PRICPU(bool screen, int solver, int unused3, int type, int unused5, int& status);

}  // namespace korval
