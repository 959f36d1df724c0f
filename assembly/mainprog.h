// The assembly program's initialisation, main program, model open, save,
// emergency save and type definer.
//
// The entry calls KRVINI (start every module) and KRVMAI (finish the
// start-up, open the model file and the command log, run the command loop,
// save and close). The program state that outlives a run is kept in the model
// file's administration record: the ModelGlobalValues items below.
//
// WINDUP is the emergency save that every stop runs: it raises the
// emergency-save counter and saves the model as the normal save does. When
// the stop came from the model database's own consistency checks, the model
// file has failed a transfer or memory ran out, the pool's contents are
// suspect, so the model file is rolled back to its last save point instead and
// the message log says so. With no model open it saves nothing.
#pragma once

#include <string>
#include <string_view>

namespace korval {

// Item numbers of the program state in the administration record's integer and real arrays.
namespace globals {
inline constexpr int kOpenCounter = 1;        // +1 at every open, -1 at every save
inline constexpr int kWindupCounter = 2;      // +1 at every emergency save
inline constexpr int kFirstParameter = 3;     // items 3-5: integer parameters 150-152
inline constexpr int kDevice = 6;             // the picture module's current display device
inline constexpr int kCurrentSelement = 7;    // superelement type last made current, 0 none
inline constexpr int kFirstPictureInt = 10;   // items 10-34: integer picture settings 1-25
inline constexpr int kFirstTolerance = 1;     // real items 1-4: real parameters 201-204
inline constexpr int kFirstPictureReal = 5;   // real items 5-29: real picture settings 1-25
}  // namespace globals

// The initialisation: parameters, messages, print, command input, start-up command file, file
// system, put/get layouts, graphics and picture start-up with the plot options.
void KRVINI();

// The main program: utilities, banner, graphics set-up, notice file, model open, command loop, save,
// close of the message log. Ends the program with status 1 when the model could not be opened.
void KRVMAI();

// Opens (or creates) the model file and the command log and takes the program state over; status 0
// when both are open, otherwise nothing is open. unused1 and unused2 are set to 0 by callers.
void open_model(int& unused1, int& unused2, int& status);

// Writes the program state into the model file, writes it back and closes the model file, the command
// log and an open sub-modelling command file.
void save_model();

// SET MODEL-FILE: saves the model, sets the program-state defaults again, starts the put/get library
// anew and opens the model file that the user names (asked, whatever the command line says; the
// command line's command file is not read again). When that open fails or is aborted, the model
// saved here is opened again. True when the model was saved (whatever opened after it); false when
// the save did not get through and the model stays open.
bool switch_model_file();

// True while a model file is open (between a successful open_model and save_model).
bool model_is_open();

// True while the open model file has failed a record transfer (a write that found the disk full or
// the file at its size limit, a read that failed): what the pool holds may never reach the file,
// so the model cannot be saved. Every command then ends at its next abort test, the command loop
// ends, and the run ends through the emergency save, which rolls the model file back to its last
// save point, with status 1. Memory that runs out in the open or a command ends the run the same
// way, after the message "41:INSUFFICIENT VIRTUAL MEMORY".
bool model_file_failed();

// open_model's status when the command line names the command log itself as the command-input
// file: refused (message -28 with both files named) before any file is renamed or created.
inline constexpr int kInputIsCommandLog = 10028;

// True when file is the command log's file (the one open on the log unit, or, before the log is
// opened, prefix + model-file name + log extension): a command-input file that would read back
// what the run writes into it.
bool is_command_log(std::string_view file);

// Issues message -28 "COMMAND-INPUT-FILE IS SAME AS COMMAND-LOG-FILE" with the lines that name the
// command-input file and the command log, at severity.
void refuse_log_as_input(std::string_view input, int severity);

// The type definer: declares every data type of a new superelement; the first non-zero status.
void NTPALL(int& status);

// The emergency save that the stops run.
void WINDUP();

// The text " ----- FILES SAVED BY "KORVAL:WINDUP"" written after an emergency save.
inline constexpr const char* kWindupSavedLine = " ----- FILES SAVED BY \"KORVAL:WINDUP\"";

// Returns the module to its load state (no model open, first open of the run pending); for tests.
void reset_mainprog();

}  // namespace korval
