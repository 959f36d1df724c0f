// Put/get: Composite data, descriptions and the remaining record kinds.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace korval {

}  // namespace korval
