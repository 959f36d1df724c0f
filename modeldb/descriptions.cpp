// Descriptions, coordinate descriptions and scalar descriptions of the
// current directory.
//
// Description (type 192, (L + 3) / 4 + 2 words for L characters): word 0 L,
// word 1 the next description of the chain (none when created), from word 2
// the text, four characters to a word. A name record keeps the first
// description of its chain in its word 3.
//
// Coordinate description (type 700, 16 words): word 0 the number, word 1 the
// scalar/coordinate pointer (none when created), words 2-11 the ten pointers
// given at creation (2 and 3 the two member lists, 4 the parent, 5 the mesh
// list, 6 the name record, 7 the property list, 8-11 further pointers), words
// 12-15 four integers (the type, an integer and two list lengths or flags; 0
// when created).
//
// Scalar description (type 701, 5 + n words): word 0 the identifying pointer
// (none when created), word 1 the number, word 2 the owner, word 3 the count
// item, word 4 n, from word 5 the n reals.
//
// This program never declares types 700 and 701; other programs of the family
// do. When a directory's type has a search key, the creators key a record by
// its number and the lookups go through the key; otherwise they scan.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

constexpr int kDesLength = 0;
constexpr int kDesNext = 1;
constexpr int kDesText = 2;

constexpr int kNameDescription = 3;  // the first description of a name record

constexpr int kScoNumber = 0;
constexpr int kScoPointer = 1;
constexpr int kScoPointers = 2;
constexpr int kScoPointerCount = 10;
constexpr int kScoFirstList = kScoPointers;
constexpr int kScoSecondList = kScoPointers + 1;
constexpr int kScoParent = kScoPointers + 2;
constexpr int kScoMesh = kScoPointers + 3;
constexpr int kScoName = kScoPointers + 4;
constexpr int kScoProperties = kScoPointers + 5;
constexpr int kScoIntegers = kScoPointers + kScoPointerCount;
constexpr int kScoIntegerCount = 4;
constexpr int kScoLength = kScoIntegers + kScoIntegerCount;

constexpr int kScaIdentifying = 0;
constexpr int kScaNumber = 1;
constexpr int kScaOwner = 2;
constexpr int kScaCountItem = 3;
constexpr int kScaCount = 4;
constexpr int kScaReals = 5;

// A pointer that addresses no live record of type stops with message -14 naming routine.
void require_live(int type, int record, std::string_view routine) {
  if (LIVDAT(type, record)) return;
  SPGMSG(-14);
  SYSERR(routine);
}

// Makes a live record of type addressable (require_live's stop naming routine).
int live_record(int type, int record, int& length, std::string_view routine) {
  require_live(type, record, routine);
  return pg_buffer(type, record, length, routine);
}

// One word of a live record.
std::int32_t live_word(int type, int record, int position, std::string_view routine) {
  require_live(type, record, routine);
  return pg_word(type, record, position, routine);
}

// Puts one word of a live record.
void put_live_word(int type, int record, int position, std::int32_t value, std::string_view routine) {
  require_live(type, record, routine);
  pg_put_word(type, record, position, value, routine);
}

// A span of fewer than needed values stops with message -12 naming field and routine.
void require(std::string_view field, std::size_t given, int needed, std::string_view routine) {
  if (given < static_cast<std::size_t>(needed)) pg_illegal_value(field, static_cast<int>(given), routine);
}

// Keys a new record by its number when the type has a search key.
void key_by_number(int type, int record, int number) {
  if (pg_declared_keys(type) >= 1) CNGKEY(type, record, 1, number);
}

// The record of type whose word position holds number and, when second_position is given, whose
// word there holds second; IPNONE when there is none or the type is not declared. A type keyed by
// the number is looked up through its key, one without key is scanned.
int find_numbered(int type, int position, int number, int second_position = -1, std::int32_t second = 0) {
  int keys = pg_declared_keys(type);
  if (keys < 0) return IPNONE;
  if (keys >= 1)
    return second_position < 0 ? pg_find_keyed(type, number, position, number)
                               : pg_find_keyed(type, number, second_position, second);
  for (int record = GPTNXT(type, 1); record != IPNONE; record = GPTNXT(type, record)) {
    int length = 0, address = 0;
    BUFDAT(type, record, address, length);
    std::int32_t held = 0;
    GEINVA(address, position, length, held);
    if (held != number) continue;
    if (second_position < 0) return record;
    GEINVA(address, second_position, length, held);
    if (held == second) return record;
  }
  return IPNONE;
}

}  // namespace

// ---- Descriptions ----

// Creates a description holding the text, next none.
void NEWDES(std::string_view text, int& description, int& status) {
  description = IPNONE;
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), 4 * kRecordWords));
  int created = pg_new_instance(TYPDES, (length + 3) / 4 + kDesText, status, "NEWDES");
  if (created == IPNONE) return;
  int n = 0;
  int a = live_record(TYPDES, created, n, "NEWDES");
  PUINVA(a, kDesLength, n, length);
  PUINVA(a, kDesNext, n, IPNONE);
  if (length > 0) PUCHVA(a, kDesText, n, text.substr(0, static_cast<std::size_t>(length)));
  description = created;
  status = 0;
}

// The text blank-padded or cut to the text's width, the characters returned and the next
// description; nothing for IPNONE.
void GDADES(int description, std::string& text, int& length, int& next) {
  fixtext::blank(text);
  length = 0;
  next = IPNONE;
  if (description == IPNONE) return;
  int n = 0;
  int a = live_record(TYPDES, description, n, "GDADES");
  std::int32_t stored = 0, link = IPNONE;
  GEINVA(a, kDesLength, n, stored);
  GEINVA(a, kDesNext, n, link);
  int count = static_cast<int>(std::clamp<long long>(stored, 0, static_cast<long long>(text.size())));
  if (count > 0) GECHVA(a, kDesText, n, text, count);
  length = count;
  next = link;
}

// Puts the next description of a description.
void PNXDES(int description, int next) {
  put_live_word(TYPDES, description, kDesNext, next, "PNXDES");
}

// Puts the first description of a name record.
void PFIDES(int name, int description) {
  pg_put_word(TYPNAM, name, kNameDescription, description, "PFIDES");
}

// The first description of a name record.
void GFIDES(int name, int& description) {
  description = pg_word(TYPNAM, name, kNameDescription, "GFIDES");
}

// ---- Coordinate descriptions ----

// The number of coordinate descriptions; 0 where the type is not declared.
void CNTSCO(int& count) {
  count = 0;
  if (pg_declared_keys(TYPSCO) >= 0) ANTDAT(TYPSCO, count);
}

// Creates a coordinate description with its number and ten pointers.
void NEWSCO(int number, std::span<const int> pointers, int& record, int& status) {
  record = IPNONE;
  require("NPTR", pointers.size(), kScoPointerCount, "NEWSCO");
  int created = pg_new_instance(TYPSCO, kScoLength, status, "NEWSCO");
  if (created == IPNONE) return;
  std::array<std::int32_t, kScoLength> image{};
  image[kScoNumber] = number;
  image[kScoPointer] = IPNONE;
  std::copy_n(pointers.begin(), kScoPointerCount, image.begin() + kScoPointers);
  int n = 0;
  int a = live_record(TYPSCO, created, n, "NEWSCO");
  PUINAR(a, 0, n, image, kScoLength);
  key_by_number(TYPSCO, created, number);
  record = created;
  status = 0;
}

// Puts the two member lists.
void PDSCO1(int record, int first_list, int second_list) {
  int n = 0;
  int a = live_record(TYPSCO, record, n, "PDSCO1");
  PUINVA(a, kScoFirstList, n, first_list);
  PUINVA(a, kScoSecondList, n, second_list);
}

// Puts the type, the integer, the parent and the two list lengths or flags.
void PDSCO2(int record, int type, int integer, int parent, int first, int second) {
  int n = 0;
  int a = live_record(TYPSCO, record, n, "PDSCO2");
  const std::array<std::int32_t, kScoIntegerCount> integers{type, integer, first, second};
  PUINAR(a, kScoIntegers, n, integers, kScoIntegerCount);
  PUINVA(a, kScoParent, n, parent);
}

// Puts the mesh list.
void PDSCO3(int record, int mesh) {
  put_live_word(TYPSCO, record, kScoMesh, mesh, "PDSCO3");
}

// Puts the name record.
void PDSCO4(int record, int name) {
  put_live_word(TYPSCO, record, kScoName, name, "PDSCO4");
}

// Puts the property list.
void PDSCO5(int record, int properties) {
  put_live_word(TYPSCO, record, kScoProperties, properties, "PDSCO5");
}

// Puts the scalar/coordinate pointer.
void PDISCO(int record, int pointer) {
  put_live_word(TYPSCO, record, kScoPointer, pointer, "PDISCO");
}

// The number, the ten pointers and the four integers of a coordinate description.
void GETSCO(int record, int& number, std::span<int> pointers, std::span<std::int32_t> integers) {
  require("NPTR", pointers.size(), kScoPointerCount, "GETSCO");
  require("NINT", integers.size(), kScoIntegerCount, "GETSCO");
  int n = 0;
  int a = live_record(TYPSCO, record, n, "GETSCO");
  std::int32_t value = 0;
  GEINVA(a, kScoNumber, n, value);
  number = value;
  GEINAR(a, kScoPointers, n, pointers, kScoPointerCount);
  GEINAR(a, kScoIntegers, n, integers, kScoIntegerCount);
}

// The scalar/coordinate pointer.
void GESCOP(int record, int& pointer) {
  pointer = live_word(TYPSCO, record, kScoPointer, "GESCOP");
}

// The coordinate description with number; IPNONE when none.
void GIPSCO(int number, int& record) {
  record = find_numbered(TYPSCO, kScoNumber, number);
}

// ---- Scalar descriptions ----

// Creates a scalar description with number, owner, count item and n reals.
void NEWSCA(int number, int owner, int count_item, std::span<const float> reals, int n, int& record,
            int& status) {
  record = IPNONE;
  if (n < 0) pg_illegal_value("N", n, "NEWSCA");
  require("NREAL", reals.size(), n, "NEWSCA");
  int created = pg_new_instance(TYPSCA, kScaReals + n, status, "NEWSCA");
  if (created == IPNONE) return;
  int words = 0;
  int a = live_record(TYPSCA, created, words, "NEWSCA");
  const std::array<std::int32_t, kScaReals> head{IPNONE, number, owner, count_item, n};
  PUINAR(a, 0, words, head, kScaReals);
  if (n > 0) PUREAR(a, kScaReals, words, reals, n);
  key_by_number(TYPSCA, created, number);
  record = created;
  status = 0;
}

// Puts the identifying pointer.
void PDISCA(int record, int pointer) {
  put_live_word(TYPSCA, record, kScaIdentifying, pointer, "PDISCA");
}

// The number, owner, count item, identifying pointer and reals of a scalar description.
void GETSCA(int record, int& number, int& owner, int& count_item, int& identifying, std::span<float> reals,
            int& n) {
  int words = 0;
  int a = live_record(TYPSCA, record, words, "GETSCA");
  std::array<std::int32_t, kScaReals> head{};
  GEINAR(a, 0, words, head, kScaReals);
  identifying = head[kScaIdentifying];
  number = head[kScaNumber];
  owner = head[kScaOwner];
  count_item = head[kScaCountItem];
  n = head[kScaCount];
  int copied = static_cast<int>(std::clamp<long long>(n, 0, static_cast<long long>(reals.size())));
  if (copied > 0) GEREAR(a, kScaReals, words, reals, copied);
}

// The scalar description with number and count item; IPNONE when none.
void GIPSCA(int number, int count_item, int& record) {
  record = find_numbered(TYPSCA, kScaNumber, number, kScaCountItem, count_item);
}

// Deletes a scalar description.
void DELSCA(int record) {
  int n = 0;
  live_record(TYPSCA, record, n, "DELSCA");
  DELDAT(TYPSCA, record);
}

}  // namespace korval
