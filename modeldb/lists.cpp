// Two-way lists, post-order deletion and walks over linked data instances.
//
// The link words are data words of the instances that the caller names. A
// two-way list is linear: the first element's backward link and the last
// element's forward link are -1, and an element outside any list has both
// links -1. The walks follow a parent (or link-back) word, a first-child word
// and a next-sibling word.
//
// Every word is read and written through BUFDAT at the moment it is needed,
// so no pool address is held across a call that may take a buffer. Each list
// routine checks every link it relies on before it changes any word, so that
// a stop leaves the list as it was; walks and climbs are bounded by the
// type's live instance count, so a cycle in a corrupt file ends in a stop.
#include <cstdint>
#include <string_view>

#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

// Data word word of the instance at pointer.
std::int32_t get_word(int type, int pointer, int word) {
  int address = 0, length = 0;
  BUFDAT(type, pointer, address, length);
  std::int32_t value = 0;
  GEINVA(address, word, length, value);
  return value;
}

// Sets data word word of the instance at pointer.
void put_word(int type, int pointer, int word, std::int32_t value) {
  int address = 0, length = 0;
  BUFDAT(type, pointer, address, length);
  PUINVA(address, word, length, value);
}

// The two-way list message, then a system error naming the routine.
[[noreturn]] void list_stop(int code, std::string_view routine) {
  FAXMSG(code);
  SYSERR(routine);
}

// The message of a broken link structure of the type's instances, then a system error.
[[noreturn]] void link_stop(int type, std::string_view routine) {
  FILMSG(-15);
  MSGINT(type);
  SYSERR(routine);
}

// The number of steps after which a walk over the type's instances must have ended.
int step_limit(int type) {
  int count = 0;
  ANTDAT(type, count);
  return 2 * count + 2;
}

// The skip step of a walk, stops naming routine.
int skip_step(int type, int parent_word, int sibling_word, int node, std::string_view routine) {
  int sibling = get_word(type, node, sibling_word);
  if (sibling != -1) return sibling;
  int limit = step_limit(type);
  for (int step = 0;; ++step) {
    int parent = get_word(type, node, parent_word);
    if (parent == -1) return -1;
    if (step >= limit) link_stop(type, routine);
    sibling = get_word(type, parent, sibling_word);
    // A sibling link naming the node climbed from means the link back named the previous sibling.
    if (sibling != -1 && sibling != node) return sibling;
    node = parent;
  }
}

}  // namespace

// Inserts element added directly after element after in a two-way list.
void INSTWL(int type, int forward_word, int backward_word, int after, int added) {
  int next = get_word(type, after, forward_word);
  if (next == after || (next != -1 && get_word(type, next, backward_word) != after)) list_stop(-1, "INSTWL");
  if (added == after || get_word(type, added, forward_word) != -1 ||
      get_word(type, added, backward_word) != -1)
    list_stop(-2, "INSTWL");
  put_word(type, after, forward_word, added);
  if (next != -1) put_word(type, next, backward_word, added);
  put_word(type, added, backward_word, after);
  put_word(type, added, forward_word, next);
}

// Takes an element out of its two-way list; both its links become -1.
void REMTWL(int type, int forward_word, int backward_word, int element) {
  int previous = get_word(type, element, backward_word);
  int next = get_word(type, element, forward_word);
  if (previous == element || next == element || (previous != -1 && previous == next) ||
      (previous != -1 && get_word(type, previous, forward_word) != element) ||
      (next != -1 && get_word(type, next, backward_word) != element))
    list_stop(-1, "REMTWL");
  put_word(type, element, forward_word, -1);
  put_word(type, element, backward_word, -1);
  if (previous != -1) put_word(type, previous, forward_word, next);
  if (next != -1) put_word(type, next, backward_word, previous);
}

// Deletes the instances reachable from start through the two link words, each after everything
// below it, start last.
void DELPOS(int type, int up_word, int first_word, int second_word, int start) {
  if (start == -1) return;
  int budget = step_limit(type);
  // Goes down from node through the first link, else the second, to an instance with neither.
  auto descend = [&](int node) {
    for (;;) {
      int below = get_word(type, node, first_word);
      if (below == -1) below = get_word(type, node, second_word);
      if (below == -1) return node;
      if (--budget < 0 || get_word(type, below, up_word) != node) link_stop(type, "DELPOS");
      node = below;
    }
  };
  int node = descend(start);
  for (;;) {
    int up = get_word(type, node, up_word);
    DELDAT(type, node);
    if (node == start) return;
    if (up == -1 || --budget < 0) link_stop(type, "DELPOS");
    int first = get_word(type, up, first_word);
    int second = get_word(type, up, second_word);
    if (first != node && second != node) link_stop(type, "DELPOS");
    if (second == node || second == -1) {
      node = up;
    } else {
      if (get_word(type, second, up_word) != up) link_stop(type, "DELPOS");
      node = descend(second);
    }
  }
}

// Walk skip step: the next sibling, else the next sibling of the nearest ancestor that has one
// other than the node climbed from; -1 at the top.
void WLKSKP(int type, int parent_word, int child_word, int sibling_word, int node, int& next) {
  (void)child_word;
  next = skip_step(type, parent_word, sibling_word, node, "WLKSKP");
}

// Walk full step: the first child, else the skip step.
void WLKNXT(int type, int parent_word, int child_word, int sibling_word, int node, int& next) {
  int child = get_word(type, node, child_word);
  next = child != -1 ? child : skip_step(type, parent_word, sibling_word, node, "WLKNXT");
}

}  // namespace korval
