// The READ command: brings first-level superelements into the model from the
// input interface files of the pre-processors.
//
// For each superelement type the user names, READ opens the interface file
// prefix + "T" + type + extension (program parameters 4, 7 and 14) on the
// read unit (parameter 106), creates the superelement with its first instance
// marked as read, lets the interface-file reader fill it, and closes the file.
// A reading that failed or was aborted deletes the superelement again, so that
// the model is as before. The superelement that was current before READ is
// current again after each type.
#pragma once

#include <string>

namespace korval {

// The interface file of a superelement type: prefix (parameter 4), name ("T" of parameter 7 and
// the type's digits) and extension (parameter 14), each blank-padded or trimmed as OPNUNI takes them.
struct InterfaceFile {
  std::string prefix;
  std::string name;
  std::string extension;
};

// The interface file that READ and WRITE use for superelement type.
InterfaceFile interface_file(int type);

// The READ command; input_mode 2 reads the answers from command input. status gets the database
// status that abandoned the command, 0 otherwise.
void READCM(int input_mode, int& status);

}  // namespace korval
