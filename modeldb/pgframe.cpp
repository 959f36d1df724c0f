// The frame of the put/get library: its state record, start-up, the switch to
// the main directory and back, the creation and check of a model file's
// administration, the program's global values kept there, and the module's
// version record.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/nodeindex.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "shell/registry.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

HarpenState state;

constexpr int kNameCharacters = 20;
constexpr int kDeclare = 1;  // NEWTYP mode: the type must not exist yet
constexpr int kReadFailure = -29;
constexpr int kNotADirectory = -4;

// Positions of the administration record (the counts and arrays follow the name).
constexpr int kAdmStamp = 0;
constexpr int kAdmProgramNumber = 1;
constexpr int kAdmName = 2;

// Declares a main-directory type with length and pointer words, no list links, and keys.
bool declare_main_type(int type, int keys, int& status) {
  NEWTYP(type, kDeclare, true, true, false, false, keys, false, status);
  if (status == 0) return true;
  status = pg_status_exit(status, "NPGFIL");
  return false;
}

// Fills the administration record of a new file.
void fill_administration(int record) {
  int a = 0, n = 0;
  BUFDAT(TYPADM, record, a, n);
  int names = state.adm_name_words;
  PUINVA(a, kAdmStamp, n, kModelFileStamp);
  PUINVA(a, kAdmProgramNumber, n, state.program_number);
  PUCHVA(a, kAdmName, n, state.program_name);
  PUINVA(a, names + 3, n, state.integer_count);
  PUINVA(a, names + 4, n, state.real_count);
}

// Fills the root of the tree of superelement instances: no links, type 0, instance 1, sequence 0,
// height 1, kind 0, tag 0 and the unit transformation.
void fill_asu_root(int record) {
  int a = 0, n = 0;
  BUFDAT(TYPASU, record, a, n);
  int ni = state.ni;
  for (int link = 0; link < 3; ++link) PUINVA(a, link * ni, n, IPNONE);
  const std::int32_t items[6] = {0, 1, 0, 1, 0, 0};
  PUINAR(a, 3 * ni, n, items, 6);
  std::vector<float> matrix(12, 0.0F);
  matrix[0] = matrix[4] = matrix[8] = 1.0F;
  for (int k = 0; k < 12; ++k) PUREVA(a, 3 * ni + 6 + k * state.nr, n, matrix[static_cast<std::size_t>(k)]);
}

// A new file: record 1, the main directory with its types, the administration and the root of the
// tree of instances.
int create_model(int unit) {
  int status = 0;
  NITFIL(unit, -1, status);
  if (status != 0) return pg_status_exit(status, "NPGFIL");
  int directory = NEWDIR(unit, -1, kMainDirectoryKind, status);
  if (directory != 1) {
    SPGMSG(-104);
    MSGINT(directory);
    SYSERR("NPGFIL");
  }
  pg_make_current(1, "NPGFIL");
  if (!declare_main_type(TYPADM, 0, status) || !declare_main_type(TYPAUX, 1, status) ||
      !declare_main_type(TYPSEL, 1, status) || !declare_main_type(TYPASU, 1, status))
    return status;
  int administration = pg_new_instance(TYPADM, state.adm_length, status, "NPGFIL");
  if (administration == IPNONE) return status;
  fill_administration(administration);
  int root = pg_new_instance(TYPASU, state.asu_length, status, "NPGFIL");
  if (root == IPNONE) return status;
  fill_asu_root(root);
  CNGKEY(TYPASU, root, 1, 0);
  return 0;
}

// Makes the main directory of an existing file current. A file whose record 1 is no main
// directory is reported as an error and its file-system status returned, so that the caller can
// ask for another file instead of the program stopping.
int open_main_directory(int unit) {
  std::vector<std::int32_t> first(kRecordWords);
  int iostat = 0, status = 0;
  REAFIL(unit, 1, first.data(), kRecordWords, iostat);
  if (iostat != 0) {
    FILMSG(kReadFailure);
    MSGOPR(iostat);
    status = kReadFailure;
  } else if (first[6] != kMainDirectoryId) {
    FILMSG(kNotADirectory);
    status = kNotADirectory;
  }
  if (status != 0) {
    MSGUSE(4);
    return status;
  }
  // The file system checks the directory further and issues its own message on a failure.
  int owner = 0, previous = 0, next = 0;
  CURDIR(unit, -1, 1, owner, previous, next, status);
  if (status > 0) return kReadFailure;
  return status;
}

// Checks an existing file: its main directory becomes current and its administration record
// gives the creating program's name and number. Status 0, the file system's status of a file that
// is no model file, or -2000 after message -114 for a missing administration or another stamp.
int check_model(int unit, std::string& program_name, int& program_number) {
  int status = open_main_directory(unit);
  if (status != 0) return status;
  int record = pg_first_instance(TYPADM);
  std::int32_t stamp = 0;
  int a = 0, n = -1;
  if (record != IPNONE) {
    BUFDAT(TYPADM, record, a, n);
    if (n >= 1) GEINVA(a, kAdmStamp, n, stamp);
  }
  if (record == IPNONE || stamp != kModelFileStamp) {
    SPGMSG(-114);
    MSGINT(stamp);
    MSGUSE(4);
    return -2000;
  }
  std::int32_t number = 0;
  GEINVA(a, kAdmProgramNumber, n, number);
  GECHVA(a, kAdmName, n, program_name, kNameCharacters);
  program_number = number;
  return 0;
}

// The administration record of the current (main) directory; stops when there is none.
void administration(std::string_view routine, int& address, int& length) {
  int record = GPTNXT(TYPADM, 1);
  if (record == IPNONE) {
    SPGMSG(-14);
    SYSERR(routine);
  }
  BUFDAT(TYPADM, record, address, length);
}


// The positions of integer value ix and real value ix in the administration record at address;
// an index above the stored count stops, and so do counts that the record's length cannot hold (a
// damaged record), so that no access lands on another value.
struct ValuePositions {
  int integer = -1, real = -1;
};

ValuePositions value_positions(std::string_view routine, int address, int length, int ix_integer,
                               int ix_real) {
  int names = state.adm_name_words;
  std::int32_t integers = 0, reals = 0;
  GEINVA(address, names + 3, length, integers);
  GEINVA(address, names + 4, length, reals);
  long long needed = names + 7LL + integers + static_cast<long long>(reals) * state.nr;
  if (integers < 0 || reals < 0 || needed > length) {
    SPGMSG(-4);
    MSGINT(length);
    SYSERR(routine);
  }
  ValuePositions at;
  if (ix_integer > 0) {
    if (ix_integer > integers) pg_illegal_value("IXIARR", ix_integer, routine);
    at.integer = names + 5 + ix_integer - 1;
  }
  if (ix_real > 0) {
    if (ix_real > reals) pg_illegal_value("IXRARR", ix_real, routine);
    at.real = integers + names + 6 + (ix_real - 1) * state.nr;
  }
  return at;
}

}  // namespace

// The module's state record.
HarpenState& pg_state() {
  return state;
}

// Returns the put/get library to its load state.
void reset_harpen() {
  state = HarpenState{};
  pg_layouts() = PutGetLayouts{};
}

// Fixes the switches, the calling program and the layouts of the main-directory records.
void INIMDB(std::string_view name, int program_number, int integer_count, int real_count, int words_per_real,
            int words_per_integer, int bytes_per_word) {
  SPGSWT(name);
  state.program_name = fixtext::pad(name, kNameCharacters);
  state.program_number = program_number;
  state.integer_count = integer_count;
  state.real_count = real_count;
  state.nr = words_per_real;
  state.ni = words_per_integer;
  state.unit = state.handle = 0;
  state.current_directory = state.current_sel = state.current_aux = IPNONE;
  int names = (kNameCharacters + bytes_per_word - 1) / bytes_per_word;
  state.adm_name_words = names;
  state.adm_length = integer_count + names + words_per_real * real_count + 7;
  state.asu_length = 3 * words_per_integer + 6 + 12 * words_per_real;
  state.sel_length = 10;
}

// Sets the routine that declares the data types of a new superelement.
void set_type_definer(TypeDefiner definer) {
  state.type_definer = definer;
}

// Makes a directory current in the file system; a failure stops naming routine.
void pg_make_current(int record, std::string_view routine) {
  int owner = 0, previous = 0, next = 0, status = 0;
  CURDIR(state.unit, -1, record, owner, previous, next, status);
  if (status != 0) {
    pg_status_exit(status, routine);
    SYSERR(routine);
  }
}

// Switches to the main directory when a superelement or auxiliary directory is current.
MainDirectoryScope::MainDirectoryScope(std::string_view routine)
    : routine_(routine), saved_directory_(state.current_directory) {
  if (saved_directory_ != IPNONE) pg_make_current(1, routine_);
}

// Makes the saved directory current again, unless it was given up (deleted) meanwhile.
MainDirectoryScope::~MainDirectoryScope() {
  if (saved_directory_ != IPNONE && state.current_directory == saved_directory_)
    pg_make_current(saved_directory_, routine_);
}

// Creates (new file) or checks (old file) the administration of the model file on unit.
void NPGFIL(int unit, int handle, bool new_file, std::string& program_name, int& program_number,
            int& status) {
  state.unit = unit;
  state.handle = handle;
  state.current_directory = state.current_sel = state.current_aux = IPNONE;
  // What the frame keeps of the file given up goes: the companions of its coordinate indexes, its
  // open sets and fixed virtual arrays (whose buffers left the pool with it), and the maintenance
  // of coordinate indexes, which starts off for every file as at start-up.
  xyz_forget(IPNONE);
  for (OpenSetSlot& slot : state.open_sets) slot = OpenSetSlot{};
  for (ArraySlot& slot : state.arrays) slot = ArraySlot{};
  state.coordinates_maintained = false;
  if (new_file) {
    status = create_model(unit);
    if (status != 0) return;
    fixtext::put(program_name, state.program_name);
    program_number = state.program_number;
    return;
  }
  status = check_model(unit, program_name, program_number);
  // The records read of a refused file leave the pool: the unit may next stand for another file,
  // which must not be served this file's records.
  if (status != 0) CLSFIL(unit, -1);
}

// Gets integer value ix_integer and/or real value ix_real of the administration record.
void GDBVDT(std::int32_t& integer_value, int ix_integer, float& real_value, int ix_real, int& status) {
  MainDirectoryScope main("GDBVDT");
  int a = 0, n = 0;
  administration("GDBVDT", a, n);
  ValuePositions at = value_positions("GDBVDT", a, n, ix_integer, ix_real);
  if (at.integer >= 0) GEINVA(a, at.integer, n, integer_value);
  if (at.real >= 0) GEREVA(a, at.real, n, real_value);
  status = 0;
}

// Puts integer value ix_integer and/or real value ix_real of the administration record.
void PDBVDT(std::int32_t integer_value, int ix_integer, float real_value, int ix_real, int& status) {
  MainDirectoryScope main("PDBVDT");
  int a = 0, n = 0;
  administration("PDBVDT", a, n);
  ValuePositions at = value_positions("PDBVDT", a, n, ix_integer, ix_real);
  if (at.integer >= 0) PUINVA(a, at.integer, n, integer_value);
  if (at.real >= 0) PUREVA(a, at.real, n, real_value);
  status = 0;
}

// The module's version record.
void VRSHRP(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date) {
  FillVersionRecord(program, description, version, field4, field5, date, "HARPEN", "TAVEX PUT/GET library",
                    "7.4-02", "May 13 2014");
}

}  // namespace korval
