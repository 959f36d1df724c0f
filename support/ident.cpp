#include "support/ident.h"

#include "support/fixtext.h"

namespace korval {

namespace {

// The module's state: the program name, blank until set.
struct IdentState {
  std::string program_name = fixtext::blanks(kProgramNameWidth);
};

IdentState state;

}  // namespace

void PRGNAM(std::string_view op, std::string& name) {
  if (!op.empty() && (op[0] == 'P' || op[0] == 'p')) {
    if (!fixtext::is_blank(name)) fixtext::put(state.program_name, name);
  } else {
    fixtext::put(name, state.program_name);
  }
}

void reset_ident() {
  state = IdentState{};
}

}  // namespace korval
