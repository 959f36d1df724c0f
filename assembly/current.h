// The current superelement: the check that the model commands pass before
// they run, the ASSEMBLY command that chooses the current superelement (and
// creates assembly superelements), and the small steps that ASSEMBLY and READ
// share when they create a superelement.
//
// The current superelement is the one whose directory the put/get library has
// made current, always with index 0 (the superelement itself). The type last
// chosen with ASSEMBLY is kept in administration item 7, so that the next run
// starts with it current again. The origin item (313) of a superelement's
// first instance tells how it came into being: read from an interface file
// (a first-level superelement, which the model commands may not edit) or
// created by ASSEMBLY.
#pragma once

namespace korval {

// Origin item values of a superelement's first instance.
inline constexpr int kOriginRead = 1;      // read by READ: a first-level superelement
inline constexpr int kOriginAssembly = 2;  // created by ASSEMBLY

// Data item of an instance record that holds the origin.
inline constexpr int kOriginItem = 313;

// True when a current superelement exists and, as asked, is an assembly (-208 otherwise) that is
// not included in a higher-level assembly (-207 otherwise); no current one gives -205. A database
// status on the way gives false without a message.
bool CURCHK(bool need_assembly, bool need_free);

// The ASSEMBLY command's dialogue: NEW creates an assembly superelement and makes it current, OLD
// makes an existing superelement current; either stores the type as the one to restore at the next
// run. Returns false when the command loop must end (a failed SET pick-table refill, or a failed
// look-up of the instance tree).
bool assembly_command();

// True when type lies in 1 .. the largest type (program parameter 118); else message -201 with the
// limit.
bool type_in_range(int type);

// True when a new superelement of type may be created: message -203 when it exists, -999 when its
// first instance is still in the instance tree although the superelement is gone. status gets a
// database status (the message then is not issued).
bool type_is_free(int type, int& status);

// Creates superelement (type, 0) and its first instance below the root of the instance tree with
// the given origin; when the instance cannot be made the superelement is deleted again. Returns 0 or
// the first failing database status.
int create_superelement(int type, int origin);

// Deletes superelement (type, 0) and its first instance with the subtree below it; 0 or the first
// failing database status.
int delete_superelement(int type);

// Makes superelement (type, 0) current and refills the SET pick table; when rescale is set a
// rescale of the display is requested; the display mode becomes 1. status gets the database status
// of the switch (nothing else is done then). Returns false when the pick table could not be
// refilled, which ends the command loop.
bool make_current(int type, bool rescale, int& status);

// Stores type in administration item 7 as the superelement to make current at the next run.
void store_current(int type);

}  // namespace korval
