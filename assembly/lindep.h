// Linear dependencies of the current assembly: LINEAR-DEPENDENCY defines
// them (a general form, one pair of degrees of freedom at a time, and a
// two-node form for a node lying between two others), CHANGE
// LINEAR-DEPENDENCY changes the factors of existing ones and DELETE
// LINEAR-DEPENDENT removes all dependencies of chosen nodes.
//
// A dependency record belongs to a (dependent node, independent node) pair:
// identified by the dependent node as its pointer and the independent node as
// its one term (both integers 0), it holds a 6 x 6 table of factors, (i, j)
// the factor of dependent degree of freedom i on independent degree of
// freedom j. The records of one dependent node form a chain whose head lives
// in the node's boundary-condition record (node pointer code 2).
//
// The commands keep the DofStatusCode values consistent with the records: a
// dependent degree of freedom has code 3, an independent one 100 + the number
// of non-zero factors that refer to it (101 for the first), and DELETE
// LINEAR-DEPENDENT lowers that count again, freeing the degree of freedom (0)
// when no factor refers to it any more. A node without a boundary-condition
// record counts as all codes 0; one whose codes all become 0 loses its record.
//
// The command loop runs the commands after its current-superelement check.
// Input errors give their numbered message, take the words back and ask
// again; an ended command (TRMNAT) returns at once, and a database status from
// writing a record ends the command.
#pragma once

#include <vector>

namespace korval {

// LINEAR-DEPENDENCY (define true): menu -134 until END, each choice running the general or the
// two-node form. CHANGE LINEAR-DEPENDENCY (define false): the general form once, changing the
// factors of existing dependencies.
void LINDEP(bool define);

// DELETE LINEAR-DEPENDENT: every dependency of the tagged, untagged or selected nodes is deleted and
// the codes of the nodes involved are brought back.
void DLDEP();

// Deletes every dependency of node as DELETE LINEAR-DEPENDENT does: the codes of its independent
// nodes go back and its dependent codes 3 become free; a record left all free leaves its node and
// is appended to emptied, which the caller deletes (DELBNS) once it has done its nodes, so that
// many deletions cost one pass over the records. Nothing happens for a node without dependencies.
void delete_node_dependencies(int node, std::vector<int>& emptied);

}  // namespace korval
