// Composite data of the current directory: layer, plate, stiffener and
// separation records (type 390) found through the composite key index (type
// 391, a search tree whose root is the directory's first type-391 instance).
//
// Every record begins with its two keys: word 0 the kind (2 layer, 3 plate,
// 4 stiffener, 5 separation), word 1 the number. Then:
//   layer (3 + n words):       2 n, from 3 the n layer integers;
//   plate (6 + m + k):         2 material, 3 a real, 4 m, from 5 the m
//                              eccentricities, then k and the k thickness
//                              sections;
//   stiffener (8 + m + k):     2 material, 3 a real, 4 m, from 5 the m
//                              eccentricities, then k and the k sections, then
//                              an integer and a second real;
//   separation (6 + n):        2 an integer, 3 n, 4 not used (0), from 5 the
//                              n + 1 separation reals.
// Material, eccentricity and section references are record pointers.
//
// The key index holds one entry per key pair: key the two keys, one integer
// the record's pointer. A record made under a key pair that is present
// already stays out of the index.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

constexpr int kKind = 0;
constexpr int kKey = 1;
constexpr int kLayerCount = 2;
constexpr int kLayers = 3;
constexpr int kMaterial = 2;
constexpr int kReal = 3;
constexpr int kEccentricityCount = 4;
constexpr int kEccentricities = 5;
constexpr int kSeparationInteger = 2;
constexpr int kSeparationCount = 3;
constexpr int kSeparationUnused = 4;
constexpr int kSeparationReals = 5;

// What tells the kinds apart in messages: the writer, the getter and the refusal of another kind.
struct KindNames {
  int kind;
  std::string_view writer;
  std::string_view getter;
  std::string_view unknown;
};

constexpr KindNames kLayerNames{kCompositeLayer, "PGSGSW", "GGSGSW",
                                "Unknown TYPE: $$$$$$$$,is not GSLAYER.  "};
constexpr KindNames kPlateNames{kCompositePlate, "PPLGSW", "GPLGSW",
                                "Unknown TYPE: $$$$$$$$,is not GSLPLATE.  "};
constexpr KindNames kStiffenerNames{kCompositeStiffener, "PSTGSW", "GSTGSW",
                                    "UNKNOWN TYPE: $$$$$$$$, IS NOT STIFFENER.  "};
constexpr KindNames kSeparationNames{kCompositeSeparation, "PSPGSW", "GSPGSW",
                                     "UNKNOWN TYPE: $$$$$$$$, IS NOT SEPARATION CARD."};

// The pair of lines of a count above a writer's maximum.
struct WriterLimit {
  std::string_view first;
  std::string_view second;
};

constexpr std::string_view kThanMaximum = "than maximum : $$$$$$$$. ";
constexpr WriterLimit kDistances{"Number of Dist. between stiffeners : $$$$$$$$, is greater ", kThanMaximum};
constexpr WriterLimit kLayerLimit{"Number of layers: $$$$$$$$, is greater ", kThanMaximum};
constexpr WriterLimit kEccentricityLimit{"Number of eccentricities: $$$$$$$$, is greater", kThanMaximum};
// Plate and stiffener writers share the reference-count lines: the thickness line goes with the
// stiffener's section count too.
constexpr WriterLimit kThicknessLimit{"Number of thicknesses : $$$$$$$$, is greater ", kThanMaximum};

// The first line of a count above a getter's maximum (the second is "maximum: ...").
constexpr std::string_view kGetDistances = "Number of dist.: $$$$$$$, are larger than ";
constexpr std::string_view kGetEccentricities = "Number of ecc.: $$$$$$$, are larger than ";
constexpr std::string_view kGetSections = "Number of Sections: $$$$$$$, are larger than ";
constexpr std::string_view kGetThicknesses = "Number of Thick.ref.: $$$$$$$, are larger than ";
constexpr std::string_view kGetLayers = "Number of layers: $$$$$$$, are larger than ";

// Puts lines filled with two integers and stops naming routine.
[[noreturn]] void stop_with(std::string_view first, std::string_view second, int count, int maximum,
                            std::string_view routine) {
  MSGPUT(first);
  MSGPUT(second);
  MSGINT(count);
  MSGINT(maximum);
  SYSERR(routine);
}

// A kind other than names.kind stops with the kind's refusal naming routine.
void check_kind(int kind, const KindNames& names, std::string_view routine) {
  if (kind == names.kind) return;
  MSGPUT(names.unknown);
  MSGINT(kind);
  SYSERR(routine);
}

// A writer's count of values given values, extra of them beyond the count (the separation's
// n + 1 reals): negative stops with message -12 (field), above the data given with the pair of
// lines; both name the writer.
void check_written(int count, std::size_t given, int extra, std::string_view field, const WriterLimit& limit,
                   std::string_view writer) {
  if (count < 0) pg_illegal_value(field, count, writer);
  long long maximum = static_cast<long long>(std::min<std::size_t>(given, INT_MAX)) - extra;
  if (count > maximum) stop_with(limit.first, limit.second, count, static_cast<int>(maximum), writer);
}

// A getter's stored count, extra values beyond it: above the caller's maximum it stops with the
// pair of lines; a count that is negative or whose values the span cannot hold stops with message
// -12 (field); both name the getter.
void check_read(int count, int maximum, std::size_t room, int extra, std::string_view first,
                std::string_view field, std::string_view getter) {
  if (count > maximum) stop_with(first, "maximum: $$$$$$$. ", count, maximum, getter);
  if (count < 0 || static_cast<long long>(count) + extra > static_cast<long long>(room))
    pg_illegal_value(field, count, getter);
}

// The root of the key index; none (or an undeclared index) stops with message -13 naming routine.
int index_root(std::string_view routine) {
  int root = pg_first_instance(TYPGSB);
  if (root == IPNONE) {
    SPGMSG(-13);
    SYSERR(routine);
  }
  return root;
}

// The record pointer of the index entry with key and duplicate number.
int entry_record(int root, std::span<const std::int32_t> key, int duplicate) {
  std::array<std::int32_t, 1> pointer{IPNONE};
  bool found = false;
  GETBTR(TYPGSB, root, key, duplicate, pointer, std::span<float>{}, found);
  return found ? pointer[0] : IPNONE;
}

// The record of the first index entry after key and duplicate; IPNONE at the end.
int record_after(int root, std::array<std::int32_t, 2> key, int duplicate) {
  bool found = false;
  NXTBTR(TYPGSB, root, key, duplicate, found);
  return found ? entry_record(root, key, duplicate) : IPNONE;
}

// Creates a record from its words and enters its keys in the index. A positive creation status
// comes back, a negative one stops naming routine; a key pair in the index already leaves the
// record out of it, with the three-line message.
void create(const std::vector<std::int32_t>& words, int& status, std::string_view routine) {
  int root = index_root(routine);
  const int size = static_cast<int>(words.size());
  int record = NEWDAT(TYPGSW, size, status);
  if (status > 0) return;
  if (status < 0 || record < 0) SYSERR(routine);
  int n = 0;
  int a = pg_buffer(TYPGSW, record, n, routine);
  PUINAR(a, 0, n, words, size);
  const std::array<std::int32_t, 2> key{words[kKind], words[kKey]};
  const std::array<std::int32_t, 1> pointer{record};
  int inserted = 0;
  PNWBTR(TYPGSB, root, key, pointer, std::span<const float>{}, inserted, status);
  if (status != 0) {  // the directory is full: no record without its index entry
    DELDAT(TYPGSW, record);
    status = pg_status_exit(status, routine);
    return;
  }
  if (inserted == 0) {
    MSGPUT("Key for COMPOSITE (GSW) data type is already present");
    MSGPUT("in B-tree. Pointer not inserted");
    MSGPUT("KEY(1): $$$$$$$$$,  KEY(2): $$$$$$$$ ");
    MSGINT(key[0]);
    MSGINT(key[1]);
    MSGUSE(-1);
  }
  status = 0;
}

// The words of a composite record of the kind in names; another kind stops naming the getter.
std::vector<std::int32_t> record_words(int entry, const KindNames& names) {
  int n = 0;
  int a = pg_buffer(TYPGSW, entry, n, names.getter);
  std::vector<std::int32_t> words(static_cast<std::size_t>(n));
  if (n > 0) GEINAR(a, 0, n, words, n);
  check_kind(n > 0 ? words[kKind] : 0, names, names.getter);
  return words;
}

// Word position of a record image, checked against its size (a damaged count stops naming routine).
std::int32_t word_at(const std::vector<std::int32_t>& words, long long position, std::string_view routine) {
  if (position < 0 || position >= static_cast<long long>(words.size())) {
    SPGMSG(-10);
    SYSERR(routine);
  }
  return words[static_cast<std::size_t>(position)];
}

// Copies count words of a record image from position into out.
template <typename T>
void copy_words(const std::vector<std::int32_t>& words, int position, int count, std::span<T> out,
                std::string_view routine) {
  if (count > 0) word_at(words, static_cast<long long>(position) + count - 1, routine);
  for (int j = 0; j < count; ++j)
    out[static_cast<std::size_t>(j)] = std::bit_cast<T>(words[static_cast<std::size_t>(position + j)]);
}

// The references of plate and stiffener data: m eccentricities, then k and the k sections.
void add_references(std::vector<std::int32_t>& words, std::span<const int> eccentricities, int m,
                    std::span<const int> sections, int k) {
  words.push_back(m);
  words.insert(words.end(), eccentricities.begin(), eccentricities.begin() + m);
  words.push_back(k);
  words.insert(words.end(), sections.begin(), sections.begin() + k);
}

// Reads the references of plate and stiffener data; returns the position after them.
int read_references(const std::vector<std::int32_t>& words, int max_m, int max_k, int& m,
                    std::span<int> eccentricities, int& k, std::span<int> sections, std::string_view k_first,
                    std::string_view getter) {
  m = word_at(words, kEccentricityCount, getter);
  check_read(m, max_m, eccentricities.size(), 0, kGetEccentricities, "NECC", getter);
  copy_words(words, kEccentricities, m, eccentricities, getter);
  int at = kEccentricities + m;
  k = word_at(words, at, getter);
  check_read(k, max_k, sections.size(), 0, k_first, "NSECT", getter);
  copy_words(words, at + 1, k, sections, getter);
  return at + 1 + k;
}

}  // namespace

// The first composite record in key order; IPNONE when there is none.
void GFIGSW(int& entry) {
  entry = record_after(index_root("GFIGSW"), {INT_MIN, INT_MIN}, -2);
}

// The composite record after entry in key order; IPNONE at the end.
void GNXGSW(int entry, int& next) {
  int n = 0;
  int a = pg_buffer(TYPGSW, entry, n, "GNXGSW");
  std::array<std::int32_t, 2> key{};
  GEINAR(a, kKind, n, key, 2);
  next = record_after(index_root("GNXGSW"), key, -1);
}

// The two keys of a composite record.
void GGSWKY(int entry, int& kind, int& key) {
  int n = 0;
  int a = pg_buffer(TYPGSW, entry, n, "GGSWKY");
  std::array<std::int32_t, 2> keys{};
  GEINAR(a, kKind, n, keys, 2);
  kind = keys[0];
  key = keys[1];
}

// The composite record with the two keys; IPNONE when absent.
void GIPGSW(int kind, int key, int& entry) {
  const std::array<std::int32_t, 2> keys{kind, key};
  entry = entry_record(index_root("GIPGSW"), keys, 0);
}

// Creates separation data.
void NSPGSW(int kind, int key, int integer, std::span<const float> reals, int n, int& status) {
  check_kind(kind, kSeparationNames, kSeparationNames.writer);
  check_written(n, reals.size(), 1, "N", kDistances, kSeparationNames.writer);
  std::vector<std::int32_t> words(kSeparationReals, 0);
  words[kKind] = kind;
  words[kKey] = key;
  words[kSeparationInteger] = integer;
  words[kSeparationCount] = n;
  words[kSeparationUnused] = 0;
  for (int j = 0; j <= n; ++j)
    words.push_back(std::bit_cast<std::int32_t>(reals[static_cast<std::size_t>(j)]));
  create(words, status, "NSPGSW");
}

// Creates stiffener data.
void NSTGSW(int kind, int key, int material, float real, std::span<const int> eccentricities, int m,
            std::span<const int> sections, int k, int integer, float second_real, int& status) {
  check_kind(kind, kStiffenerNames, kStiffenerNames.writer);
  check_written(m, eccentricities.size(), 0, "M", kEccentricityLimit, kStiffenerNames.writer);
  check_written(k, sections.size(), 0, "K", kThicknessLimit, kStiffenerNames.writer);
  std::vector<std::int32_t> words{kind, key, material, std::bit_cast<std::int32_t>(real)};
  add_references(words, eccentricities, m, sections, k);
  words.push_back(integer);
  words.push_back(std::bit_cast<std::int32_t>(second_real));
  create(words, status, "NSTGSW");
}

// Creates plate data.
void NPLGSW(int kind, int key, int material, float real, std::span<const int> eccentricities, int m,
            std::span<const int> thicknesses, int k, int& status) {
  check_kind(kind, kPlateNames, kPlateNames.writer);
  check_written(m, eccentricities.size(), 0, "M", kEccentricityLimit, kPlateNames.writer);
  check_written(k, thicknesses.size(), 0, "K", kThicknessLimit, kPlateNames.writer);
  std::vector<std::int32_t> words{kind, key, material, std::bit_cast<std::int32_t>(real)};
  add_references(words, eccentricities, m, thicknesses, k);
  create(words, status, "NPLGSW");
}

// Creates layer data.
void NGSGSW(int kind, int key, std::span<const std::int32_t> layers, int n, int& status) {
  check_kind(kind, kLayerNames, kLayerNames.writer);
  check_written(n, layers.size(), 0, "N", kLayerLimit, kLayerNames.writer);
  std::vector<std::int32_t> words{kind, key, n};
  words.insert(words.end(), layers.begin(), layers.begin() + n);
  create(words, status, "NGSGSW");
}

// Separation data of a record.
void GSPGSW(int entry, int max_n, int& integer, int& n, std::span<float> reals) {
  const std::string_view getter = kSeparationNames.getter;
  std::vector<std::int32_t> words = record_words(entry, kSeparationNames);
  int stored = word_at(words, kSeparationCount, getter);
  check_read(stored, max_n, reals.size(), 1, kGetDistances, "NDIST", getter);
  integer = word_at(words, kSeparationInteger, getter);
  n = stored;
  copy_words(words, kSeparationReals, stored + 1, reals, getter);
}

// Stiffener data of a record.
void GSTGSW(int entry, int max_m, int max_k, int& material, float& real, int& m,
            std::span<int> eccentricities, int& k, std::span<int> sections, int& integer,
            float& second_real) {
  const std::string_view getter = kStiffenerNames.getter;
  std::vector<std::int32_t> words = record_words(entry, kStiffenerNames);
  material = word_at(words, kMaterial, getter);
  real = std::bit_cast<float>(word_at(words, kReal, getter));
  int at = read_references(words, max_m, max_k, m, eccentricities, k, sections, kGetSections, getter);
  integer = word_at(words, at, getter);
  second_real = std::bit_cast<float>(word_at(words, at + 1LL, getter));
}

// Plate data of a record.
void GPLGSW(int entry, int max_m, int max_k, int& material, float& real, int& m,
            std::span<int> eccentricities, int& k, std::span<int> thicknesses) {
  const std::string_view getter = kPlateNames.getter;
  std::vector<std::int32_t> words = record_words(entry, kPlateNames);
  material = word_at(words, kMaterial, getter);
  real = std::bit_cast<float>(word_at(words, kReal, getter));
  read_references(words, max_m, max_k, m, eccentricities, k, thicknesses, kGetThicknesses, getter);
}

// Layer data of a record.
void GGSGSW(int entry, int max_n, int& n, std::span<std::int32_t> layers) {
  const std::string_view getter = kLayerNames.getter;
  std::vector<std::int32_t> words = record_words(entry, kLayerNames);
  int stored = word_at(words, kLayerCount, getter);
  check_read(stored, max_n, layers.size(), 0, kGetLayers, "NLAYER", getter);
  n = stored;
  copy_words(words, kLayers, stored, layers, getter);
}

}  // namespace korval
