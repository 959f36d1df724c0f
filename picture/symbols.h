// Symbols: small two-dimensional figures placed at a model point and drawn in
// every shown view at once, facing the viewer.
//
// A symbol is SYMNIT, SYMSTR at its model point, then either SYMSIZ (a size
// in millimetres on the output, optionally followed by SYMDIR, a direction)
// or SYMEND (an end point the symbol spans), then its strokes with SYMDRW in
// symbol coordinates (u, v), the first a move. Each view keeps a frame (a 2 x
// 2 matrix and an origin) mapping (u x scale, v x scale) into the view; a
// stroke is clipped to the view's rectangle and drawn with LINE. Each routine
// checks the call order and stops naming itself on a violation, after its
// message: SYMSTR after any of the five since SYMNIT (-3003); SYMSIZ and
// SYMEND after SYMDIR, SYMDRW, SYMEND or SYMSIZ (-3004) or without SYMSTR
// (-3001); SYMDIR after SYMDIR, SYMDRW or SYMEND (-3005) or without SYMSTR
// and SYMSIZ (-3006); SYMDRW without SYMSTR and one of SYMSIZ, SYMEND,
// SYMDIR (-3002).
#pragma once

#include <array>

namespace korval {

// Starts a symbol: clears the five call flags.
void SYMNIT();

// Projects the symbol's model point into every view as its start and pen position.
void SYMSTR(const std::array<float, 3>& point);

// Each view's frame the identity at the start, its scale size x 0.001 x character-size ratio /
// device scale.
void SYMSIZ(float size);

// Each view's frame along the projected end point, its scale the projected length (0: the symbol
// collapses to its start).
void SYMEND(const std::array<float, 3>& point);

// Each view's frame turned along the projected direction (none when not longer than the view
// tolerance: the frame 0).
void SYMDIR(const std::array<float, 3>& direction);

// A stroke to (u, v) in every shown view: pen 0 moves, any other draws with that line type.
void SYMDRW(float u, float v, int pen);

}  // namespace korval
