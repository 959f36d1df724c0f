// What is left of the recording stand-in: nothing of it keeps state any more;
// its reset stays for the module's reset.

#include "picture/state.h"

namespace korval::vimo {

void reset_standin() {}

}  // namespace korval::vimo
