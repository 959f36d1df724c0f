// The concepts group, written only for the program "WOLKENTA": the concepts
// (coordinate descriptions, type 700) with their mesh, name and property
// list, and the properties (scalar descriptions, type 701) as SPRO* records.
// This program never declares the two types, so it finds nothing to write.
//
// Records are laid out as the concept readers take them (values from 1):
// - SCONCEPT: 1 number of values; 2 concept number; 3 type; 4 0; 5 the
//   concept's integer; 6 the parent's concept number (0 none); 7 and 8 the
//   two list lengths (or flags); for types 3 and 6 the concept numbers of the
//   two member lists from value 9.
// - SCONMESH: 1 number of values; 2 concept number; 3 the internal node
//   (types 1 and 4) or element (types 2 and 5) number of its mesh.
// - TDSCONC: the TD name record of the concept's name (at most 8
//   characters) and up to four description lines.
// - SCONPLIS: 1 number of values; 2 concept number; 3 and 4 the number and
//   kind of the list property whose (property number, kind) pairs name the
//   concept's properties.
// - SPRO* (the kind's record, SPROSELE for kind 1 to SPROSOIL for kind 10):
//   1 number of values; 2 property number; 3 kind; 4 1000; the property's
//   values from 5, where in kind 9 the value after a code 901 is a node
//   written as its internal number.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "interface/interface.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/messages.h"

namespace korval {

namespace {

constexpr int kPointers = 10, kIntegers = 4;
constexpr std::size_t kFirstList = 0, kSecondList = 1, kParent = 2, kMesh = 3, kName = 4, kProperties = 5;
constexpr int kKindInValue3 = 1000, kNodeCode = 901, kNodeKind = 9;
constexpr int kInternalNumberItem = 201, kSequenceItem = 208;
// The widest concept name.
constexpr int kConceptName = 8;

constexpr std::array<std::string_view, 10> kPropertyRecords = {"SPROSELE", "SPROSECT", "SPROMATR", "SPROSEGM",
                                                               "SPROHYDR", "SPROCODE", "SPROORIE", "SPROECCE",
                                                               "SPROPILE", "SPROSOIL"};

// Whether the current directory declares type.
bool declared(int type) {
  int not_found = 1, keys = 0, zero = 0;
  bool length_word = false, pointer_word = false, links = false, flag4 = false;
  INFTYP(type, not_found, length_word, pointer_word, links, flag4, keys, zero);
  return not_found == 0;
}

struct Concept {
  int number = 0;
  std::array<int, kPointers> pointers{};
  std::array<std::int32_t, kIntegers> integers{};  // type, integer, two list lengths or flags
};

Concept concept_of(int record) {
  Concept c;
  GETSCO(record, c.number, c.pointers, c.integers);
  return c;
}

// The first n pointers of the virtual array with root (all of them, up to the first none, for n
// below 0).
std::vector<int> array_pointers(int root, int n) {
  std::vector<int> pointers;
  if (root == IPNONE) return pointers;
  int slot = 0, status = 0;
  FIXARR(TYPARR, root, slot, status);
  for (int i = 1; n < 0 || i <= n; ++i) {
    int p = IPNONE;
    GEPARR(slot, i, p);
    if (p == IPNONE && n < 0) break;
    pointers.push_back(p);
  }
  RELARR(root, slot, status);
  return pointers;
}

struct Property {
  int number = 0, owner = IPNONE, kind = 0, identifying = IPNONE;
  std::vector<float> reals;
};

Property property_of(int record) {
  Property p;
  int n = 0;
  GETSCA(record, p.number, p.owner, p.kind, p.identifying, {}, n);
  p.reals.resize(static_cast<std::size_t>(std::max(n, 0)));
  GETSCA(record, p.number, p.owner, p.kind, p.identifying, p.reals, n);
  return p;
}

int rounded(float value) {
  return static_cast<int>(std::lround(value));
}

// Writes values as one record of their count, value 1 set to that count.
bool write_counted(std::string_view name, std::vector<float>& v, int& status) {
  v[0] = static_cast<float>(v.size());
  return write_record(name, v, static_cast<int>(v.size()), status);
}

}  // namespace

// Writes the concepts and their properties, and says how many of each were written.
void WCONCP(int& status) {
  status = 0;
  if (!declared(TYPSCO) || !declared(TYPSCA)) return;

  // The properties by pointer, and the list properties by the (number, kind) pairs they hold, so
  // that a concept's property list names the list property it came from.
  std::vector<int> properties;
  std::map<std::vector<int>, std::array<int, 2>> lists;
  for (int r = GPTNXT(TYPSCA, 1); r != IPNONE; r = GPTNXT(TYPSCA, r)) {
    properties.push_back(r);
    const Property p = property_of(r);
    if (p.reals.size() % 2 != 0 || p.reals.empty()) continue;
    std::vector<int> pairs;
    for (float x : p.reals) pairs.push_back(rounded(x));
    lists.emplace(pairs, std::array<int, 2>{p.number, p.kind});
  }

  std::array<int, 7> by_type{};
  for (int r = GPTNXT(TYPSCO, 1); r != IPNONE && status == 0; r = GPTNXT(TYPSCO, r)) {
    const Concept c = concept_of(r);
    const int type = c.integers[0];
    if (type >= 1 && type <= 6) ++by_type[static_cast<std::size_t>(type)];
    std::vector<float> v{0.0F, static_cast<float>(c.number), static_cast<float>(type), 0.0F};
    const int parent = c.pointers[kParent];
    v.push_back(static_cast<float>(c.integers[1]));
    v.push_back(parent == IPNONE ? 0.0F : static_cast<float>(concept_of(parent).number));
    v.push_back(static_cast<float>(c.integers[2]));
    v.push_back(static_cast<float>(c.integers[3]));
    if (type == 3 || type == 6)
      for (auto [list, n] : {std::pair{kFirstList, c.integers[2]}, std::pair{kSecondList, c.integers[3]}})
        for (int member : array_pointers(c.pointers[list], n))
          v.push_back(member == IPNONE ? 0.0F : static_cast<float>(concept_of(member).number));
    if (!write_counted("SCONCEPT", v, status)) return;

    const std::vector<int> mesh = array_pointers(c.pointers[kMesh], 1);
    if (!mesh.empty() && mesh[0] != IPNONE) {
      int number = 0;
      if (type == 1 || type == 4)
        GNODID(mesh[0], kInternalNumberItem, number);
      else
        GELIDT(mesh[0], kSequenceItem, number);
      std::vector<float> m{0.0F, static_cast<float>(c.number), static_cast<float>(number)};
      if (!write_counted("SCONMESH", m, status)) return;
    }
    write_name_record("TDSCONC", c.pointers[kName], c.number, kConceptName, status);
    if (status != 0) return;

    std::vector<int> pairs;
    for (int p : array_pointers(c.pointers[kProperties], -1)) {
      const Property q = property_of(p);
      pairs.push_back(q.number);
      pairs.push_back(q.kind);
    }
    if (const auto list = lists.find(pairs); !pairs.empty() && list != lists.end()) {
      std::vector<float> l{0.0F, static_cast<float>(c.number), static_cast<float>(list->second[0]),
                           static_cast<float>(list->second[1])};
      if (!write_counted("SCONPLIS", l, status)) return;
    }
  }

  int attributes = 0;
  for (int r : properties) {
    if (status != 0) return;
    const Property p = property_of(r);
    if (p.kind < 1 || p.kind > static_cast<int>(kPropertyRecords.size())) continue;
    std::vector<float> v{0.0F, static_cast<float>(p.number), static_cast<float>(p.kind),
                         static_cast<float>(kKindInValue3)};
    for (std::size_t i = 0; i < p.reals.size(); ++i) {
      float x = p.reals[i];
      if (p.kind == kNodeKind && i % 2 == 1 && rounded(p.reals[i - 1]) == kNodeCode) {
        int number = 0;
        GNODID(std::bit_cast<std::int32_t>(x), kInternalNumberItem, number);
        x = static_cast<float>(number);
      }
      v.push_back(x);
    }
    if (!write_counted(kPropertyRecords[static_cast<std::size_t>(p.kind - 1)], v, status)) return;
    ++attributes;
  }

  auto say = [](std::string_view text, int count) {
    MSGPUT(text);
    MSGINT(count);
    MSGUSE(0);
  };
  if (by_type[2] > 0) {
    say("$$$$$$ MEMBER CONCEPTS WRITTEN", by_type[2]);
    say("$$$$$$ MEMBER JOINT CONCEPTS WRITTEN", by_type[1]);
  }
  if (by_type[5] > 0) {
    say("$$$$$$ PILE CONCEPTS WRITTEN", by_type[5]);
    say("$$$$$$ PILE JOINT CONCEPTS WRITTEN", by_type[4]);
  }
  say("$$$$$$ CONCEPT ATTRIBUTES WRITTEN", attributes);
}

}  // namespace korval
