// Starting another program: found on PATH and given an argument vector,
// never a shell, so that no text of the vector changes what runs.
#pragma once

#include <string>
#include <vector>

namespace korval::platform {

// Runs argv[0] with the arguments, with the program's standard streams, and waits for it: its exit
// status, or -1 when it could not be started or was ended by a signal.
int run_and_wait(const std::vector<std::string>& argv);

}  // namespace korval::platform
