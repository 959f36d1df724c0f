#include "graphics/core/kolp.h"
