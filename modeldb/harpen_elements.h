// Put/get: Elements, sections, materials, eccentricities and hinges.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace korval {

}  // namespace korval
