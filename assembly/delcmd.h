// DELETE ASSEMBLY and DELETE INCLUDED: whole superelements, and included
// instances of the current assembly with everything of the assembly that
// belongs to them only.
//
// DELETE ASSEMBLY deletes any superelement that no higher-level assembly
// includes (-206 otherwise): its directory, its table entry and its first
// instance with the subtree below it. The main directory becomes current when
// it was the current one, and the next run starts without a current
// superelement whichever one was deleted.
//
// DELETE INCLUDED (DINCLD) takes one included instance out of the current
// assembly:
// - the loads of its superelement element (the combination entries and load
//   assembly links that name it) go without asking;
// - each node of the element loses the keys that first-level instances of the
//   deleted subtree gave it; a node coupled with another instance keeps its
//   other keys and everything it carries;
// - a node left without keys goes, and before it what refers to it: its node
//   loads, its boundary-condition record, its own linear dependencies and
//   every dependency that names it as independent node (the whole dependency
//   of that dependent node, with the codes of its independent nodes brought
//   back as DELETE LINEAR-DEPENDENT brings them back), every inequality
//   constraint of it or on it, and its set memberships; a set whose last node
//   member went this way, holding no element either, is deleted with its name
//   in the SET pick table;
// - then the element, the nodes and the instance with its subtree.
// The work is linear in the assembly's nodes, set members and inequality
// constraints: the deleted subtree's first-level instances and the nodes to
// delete are kept in in-memory B-trees, and the sets, the dependency chains
// and the inequality constraints are each read once.
#pragma once

namespace korval {

// The DELETE ASSEMBLY sub-command: types until one is deleted, refused as included (-206: the
// words go back) or END.
void delete_assembly();

// The DELETE INCLUDED sub-command; the command loop has checked that the current superelement is an
// assembly included nowhere. Instances until END or an ended command; a database status ends it.
void delete_included();

// Deletes included instance (type, index) from the current assembly, as described above. status
// gets the first failing database status (a node that still has elements gives -1000 and stays).
// A load head of the element without load data stops with a system error naming "DINCLD".
void DINCLD(int type, int index, int& status);

}  // namespace korval
