// The picture-element store: for each picture element named by a two-word
// key, the box of the model points drawn for it, in an in-memory B-tree.
//
// While an element is being collected (PESBEG to PESEND) every model point
// that goes through the viewing transformation widens its box. The store
// then answers whether an element is visible in any shown view (PESVIS), how
// large it is on the device (PESSIZ), and merges boxes (PESMRG).
#pragma once

#include <array>
#include <cstdint>

namespace korval {

// Frees the tree if there is one and makes an empty one.
void PESNEW();

// Starts collecting the element of key (k1, k2): a tree made when there is none, a stored entry of
// the key removed.
void PESBEG(std::int32_t k1, std::int32_t k2);

// Stores the collected element with its box and stops collecting.
void PESEND();

// While collecting: the first point sets the box, every further one widens it.
void PESPNT(const std::array<float, 3>& point);

// PESPNT of (x, y, z).
void PESXYZ(float x, float y, float z);

// While collecting: widens the box by the stored box of key (nothing when it is not stored).
void PESMRG(std::int32_t k1, std::int32_t k2);

// True when there is no tree or no such element; otherwise whether its box is visible in any shown
// view, which also widens the model extent by it.
bool PESVIS(std::int32_t k1, std::int32_t k2);

// Removes the element.
void PESDEL(std::int32_t k1, std::int32_t k2);

// The length of the element's projected box diagonal in the current view, in device units, rounded;
// 0 when there is no tree or no such element.
int PESSIZ(std::int32_t k1, std::int32_t k2);

// Forgets the tree without freeing it and stops collecting.
void PESFGT();

// Does nothing.
void PESNOP();

// The stored box of key: maximum x, y, z, then minimum x, y, z; false when not stored.
bool element_box(std::int32_t k1, std::int32_t k2, std::array<float, 6>& box);

}  // namespace korval
