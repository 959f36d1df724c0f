// Put/get: Loads.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace korval {

}  // namespace korval
