// Put/get library HARPEN: stores every kind of model data in the model file
// through the file system (togrim.h). This header is the library's public
// contract; the record kinds of later modules add their routines here.
//
// Calling conventions:
// - Integers and reals are 32-bit; texts are fixed-width blank-padded fields.
// - An instance is addressed by its instance pointer; IPNONE (-1) is none.
// - Entries of the superelement and administration family end with a status:
//   0 success; a negative file-system status other than -12 ("DIRECTORY
//   OVERFLOW.") stops the program through the put/get status exit with a
//   system error naming the routine; -12 and positive values come back. The
//   one status outside the file system's range is -2000 from NPGFIL.
// - Inconsistent calls (a missing or duplicate superelement, a bad index, a
//   bad pointer or data-item code) put the put/get message (SPGMSG) and stop
//   with a system error naming the routine.
// - Exactly one directory is current. The frame remembers the current
//   superelement; routines that work in the main directory switch to it and
//   back, so a caller never notices the switch. Data-kind routines work in
//   the current directory: the caller makes a superelement current first.
//
// Start-up order: TOGRIM, then INIMDB and the layout routines NCM* (in the
// order NCMBND, NCMDEP, NCMECC, NCMEL, NCMHNG, NCMLOD, NCMMAT, NCMNOD, NCMSCT,
// NCMTRN, NCMSEQ, NCMICO, NCMARR, NCMSET), then per model file the file
// system's open and NPGFIL.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korval {

// The version stamp of a model file's administration record.
inline constexpr int kModelFileStamp = 830903;

// Data-type identifiers that are constants (the others are set by the layout routines and read
// through modeldb/layouts.h).
inline constexpr int TYPSOC = 22;
inline constexpr int TYPMAT = 40;
inline constexpr int TYPDEP = 60;
inline constexpr int TYPIEQ = 61;
inline constexpr int TYPSET = 170;
inline constexpr int TYPSMB = 171;
inline constexpr int TYPNAM = 190;
inline constexpr int TYPNMB = 191;
inline constexpr int TYPDES = 192;
inline constexpr int TYPBLB = 280;
inline constexpr int TYPGSW = 390;
inline constexpr int TYPGSB = 391;
inline constexpr int TYPARR = 230;
inline constexpr int TYPSEL = 1000;
inline constexpr int TYPASU = 1010;
inline constexpr int TYPADM = 1020;
inline constexpr int TYPAUX = 1030;

// ---- Messages ----

// Puts the lines of put/get message number (negative) into the message buffer; 0 or above, or a
// number without entry, is an illegal-use report naming "SPGMSG" (which stops).
void SPGMSG(int number);

// ---- Program feature switches ----

// Sets the 8 switch words from a program code or name (blank-padded comparison); an unknown name
// gives message -103 with the name and a system error "SPGSWT".
void SPGSWT(std::string_view name);

// Switch word (1 to 8): -1 true, 0 false; another word number is a system error.
int program_switch(int word);

// ---- Start-up ----

// Sets the switches from name, keeps the name (20 characters), the program number, the value
// counts and word sizes; clears the file unit and handle, the current directory, superelement and
// auxiliary; fixes the main-directory record layouts.
void INIMDB(std::string_view name, int program_number, int integer_count, int real_count, int words_per_real,
            int words_per_integer, int bytes_per_word);

// Layout routines: each sets the identifier, field positions and record length of its kind.
void NCMBND(std::string_view name, int words_per_real, int words_per_integer);
void NCMDEP(std::string_view name, int words_per_real, int words_per_integer);
void NCMECC(std::string_view name, int words_per_real, int words_per_integer);
void NCMEL(std::string_view name, int words_per_real, int words_per_integer, int largest_integer);
void NCMHNG(std::string_view name, int words_per_real, int words_per_integer);
void NCMLOD(std::string_view name, int words_per_real, int words_per_integer);
void NCMMAT(std::string_view name, int words_per_real, int words_per_integer);
void NCMNOD(std::string_view name, int words_per_real, int words_per_integer);
void NCMSCT(std::string_view name, int words_per_real, int words_per_integer);
void NCMTRN(std::string_view name, int words_per_real, int words_per_integer);
void NCMSEQ(std::string_view name, int words_per_real, int words_per_integer);
void NCMICO(std::string_view name, int words_per_real, int words_per_integer);
void NCMARR(std::string_view name, int words_per_real, int words_per_integer);
void NCMSET(std::string_view name, int words_per_real, int words_per_integer);

// ---- Declaring the data types of a superelement directory ----
// Each declares its types in the current directory in declare-or-check mode; a failing
// declaration ends through the status exit (-12 comes back).

void NTPBND(std::string_view name, int& status);
void NTPDEP(std::string_view name, int& status);
void NTPECC(std::string_view name, int& status);
void NTPEL(std::string_view name, int& status);
void NTPHNG(std::string_view name, int& status);
void NTPLOD(std::string_view name, int& status);
void NTPMAT(std::string_view name, int& status);
void NTPNOD(std::string_view name, int& status);
void NTPSCT(std::string_view name, int& status);
void NTPTRN(std::string_view name, int& status);
void NTPARR(std::string_view name, int type, int& status);
void NTPGSW(int& status);
void NTPNAM(std::string_view name, int& status);
void NTPDES(std::string_view name, int& status);
void NTPSET(std::string_view name, int& status);
void NTPBLB(std::string_view name, int& status);
void NTPSOC(std::string_view name, int& status);
void NTPIEQ(std::string_view name, int& status);

// The type definer that NEWSEL calls with the new superelement's directory current (the main
// program's NTPALL); status 0 or the first failing declaration's status.
using TypeDefiner = void (*)(int& status);

// Sets the type definer (nullptr: none, a new superelement then holds no types).
void set_type_definer(TypeDefiner definer);

// ---- Model file administration ----

// After the file system opened the model file: a new file gets its main directory, the
// administration record and the root of the tree of instances; an old one is checked. Returns
// the creating program's name (cut or padded to the field's size()) and number. Status -2000
// after message -114 (issued) for a file of another version or without administration. A file
// that is not a model file (record 1 unreadable or no main directory) is no stop either: its
// file-system status (-29, -4, or what the directory check finds) comes back after the file
// system's message. A refused file's records are dropped from the buffer pool, so that the unit
// can next be opened on another file.
void NPGFIL(int unit, int handle, bool new_file, std::string& program_name, int& program_number, int& status);

// Gets integer value ix_integer and/or real value ix_real of the administration record (an index of
// 0 or below skips that half); an index above the stored count stops with message -12.
void GDBVDT(std::int32_t& integer_value, int ix_integer, float& real_value, int ix_real, int& status);

// Puts integer value ix_integer and/or real value ix_real of the administration record.
void PDBVDT(std::int32_t integer_value, int ix_integer, float real_value, int ix_real, int& status);

// The module's version routine.
void VRSHRP(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date);

// ---- Superelement table and current superelement ----

// Creates superelement (type, index) with its own directory, declared by the type definer.
void NEWSEL(int type, int index, int& status);
// Deletes a superelement's directory with all its data and its table record.
void DELSEL(int type, int index, int& status);
// exists: -1 when the table holds (type, index), else 0.
void EXSSEL(int type, int index, int& exists, int& status);
// Makes superelement (type, index) current; type -1 makes the main directory current.
void CURSEL(int type, int index, int& status);
// The current superelement; -1, -1 while the main directory is current.
void WHCSEL(int& type, int& index, int& status);
// The numbers of superelements and of records in the tree of instances (root included).
void CNTSEL(int& superelements, int& instances, int& status);
// The superelement at position sequence of the table's key order (type ascending, then creation).
void GSELNO(int sequence, int& type, int& index, int& status);
// The stored coordinate box of a superelement; found false (corners untouched) when there is none.
void GCOSEL(int type, int index, std::array<float, 3>& smallest, std::array<float, 3>& largest, bool& found,
            int& status);
// Stores (mode 1, or no box yet) or widens the coordinate box of a superelement.
void PCOSEL(int type, int index, int mode, const std::array<float, 3>& smallest, const std::array<float, 3>& largest,
            int& status);

// ---- Virtual arrays ----
// At most 25 arrays are fixed at a time; the slot number (1 to 25) is the handle.

// Takes the first free slot for the array of data type (-1 for 230) with root instance (IPNONE for
// a new array); "MAX NUMBER OF VIRTUAL ARRAYS EXEEDED" and a system error when none is free.
void FIXARR(int type, int root, int& slot, int& status);
// Stores an integer at index, growing the array as needed.
void PUIARR(int slot, int index, std::int32_t value, int& status);
// The integer at index; 0 for an index never stored.
void GEIARR(int slot, int index, std::int32_t& value);
// Stores a pointer at index, growing the array as needed.
void PUPARR(int slot, int index, int pointer, int& status);
// The pointer at index; IPNONE for an index never stored.
void GEPARR(int slot, int index, int& pointer);
// Frees the slot and returns the root pointer, so that the array can be fixed again later.
void RELARR(int& root, int slot, int& status);
// Deletes the whole array and frees the slot.
void DELARR(int slot, int& status);

// Returns the put/get library to its load state; for tests.
void reset_harpen();

}  // namespace korval
