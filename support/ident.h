// Identification of the program and the run: the stored program name that
// other modules ask for (the settings lookup, the message log, the banner).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korval {

// Width of the stored program name.
inline constexpr std::size_t kProgramNameWidth = 20;

// Program-name store: an op beginning with P or p stores name (cut to 20; a
// blank name is ignored), any other op copies the stored name into the field.
void PRGNAM(std::string_view op, std::string& name);

// Returns the program-name store to its start state (blank).
void reset_ident();

}  // namespace korval
