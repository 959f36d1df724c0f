// The rollback journal of a model file.
//
// Beside the model file lies, between two save points, its journal (the
// file's path + "-journal"). It begins with a header that holds the model
// file's length at the last save point; then, for every record overwritten
// since, one entry with the record's old image. Each entry (and the header)
// carries its own length and checksum, so that a journal torn by a crash is
// read up to its last whole entry: an entry that is not whole belongs to a
// record that was not yet overwritten. Order of events:
//   - first write of a unit since the save point: the journal is created, its
//     header written and synced, and its folder synced;
//   - first overwrite of a record that lay inside the saved length: its old
//     image is appended and synced before the record is written (a record
//     past the saved length needs nothing: rolling back cuts it off);
//   - save point: the model file is synced, the journal deleted, its folder
//     synced.
// The first time the file system touches a unit (its first record transfer),
// the unit's file is locked (support/units.h) and a journal found beside it is
// applied: the old images are written back, the file is cut to its saved
// length and synced, and the journal is deleted; a message says so. A file
// whose lock another run holds is not touched: its journal may be live, and
// the transfer fails with 604.
#pragma once

namespace korval {

// The points of the journal's work that the test seam can stop at.
enum JournalStep {
  kStepJournalWrite = 1,  // a header or entry is about to be written to the journal
  kStepJournalSync,       // the journal is about to be synced
  kStepFolderSync,        // the journal's folder is about to be synced
  kStepModelWrite,        // a record is about to be written to the model file
  kStepModelSync,         // the model file is about to be synced
  kStepJournalDelete,     // the journal is about to be deleted
};

// Test seam: hook is called with the step before each of the steps above (nullptr: none).
void set_journal_hook(void (*hook)(int step));

// Calls the test seam's hook for a step.
void journal_step(int step);

// Called before every record transfer of unit: at the first touch of the unit's file, applies a
// journal found beside it. Returns 0 or the I/O status of the failed roll-back.
int journal_open(int unit);

// Called before record of unit is written: saves what rolling back needs. Returns an I/O status.
int journal_before_write(int unit, long long record);

// A save point of unit: syncs the model file and deletes its journal. Returns an I/O status.
int journal_save_point(int unit);

// A save point of every unit that has a journal: returns the first failing I/O status (0 none)
// and its unit.
int journal_save_all(int& unit);

// A new file on unit: a journal found beside its file is deleted without being applied.
// Returns an I/O status.
int journal_discard(int unit);

// The unit is done with (it is closed next): the next touch of a file on it checks again.
void journal_forget(int unit);

// Rolls the unit's file back to its last save point now: the old images of the journal beside it
// are written back, the file is cut to its saved length and the journal deleted; the unit is
// forgotten. The caller has dropped the unit's buffers. Returns an I/O status.
int journal_roll_back(int unit);

// Closes every journal descriptor and forgets every unit (the files stay).
void journal_reset();

}  // namespace korval
