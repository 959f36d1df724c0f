// The composite-layer records (GSLAYER, GSLPLATE, GSLSTIFF, GSEPSPEC) from the
// composite data of the model, the set records (TDSETNAM, GSETMEMB) of every
// named set of nodes or elements.
//
// Sets are numbered in the file 1, 2, ... in set-list order, counting every
// set that has members of its kind, named or not; only named ones are
// written. Nodes are members by their internal numbers, elements by their
// sequence numbers.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interface/interface.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

// Member data types of a set.
constexpr int kNodeMembers = 10, kElementMembers = 20;

// Set kinds that are written: elements and nodes, nodes only, elements only.
constexpr int kBoth = 0, kNodesOnly = 1, kElementsOnly = 2;

// Element data item: the sequence number (of ordinary and superelement elements alike).
constexpr int kSequenceNumber = 208;

// The most members of one GSETMEMB record (1024 values).
constexpr int kMembersPerRecord = 1019;

// Room for the references and reals of composite data.
constexpr int kMaxLayers = 100, kMaxReferences = 100, kMaxSeparations = 100;

// The longest set name.
constexpr int kNameWidth = 64;

// Writer message used here.
constexpr int kSetWritten = 37;

int section_number(int section) {
  int number = 0, kind = 0, data_word = 0, count = 0;
  GSCTP(section, number, kind, data_word, {}, count);
  return number;
}

int material_number(int material) {
  int number = 0, kind = 0, count = 0;
  GMATP(material, number, kind, {}, count);
  return number;
}

int eccentricity_number(int eccentricity) {
  int number = 0, kind = 0, first = IPNONE, second = IPNONE;
  GECCP(eccentricity, number, kind, first, second, {});
  return number;
}

// Appends the count and the numbers of the records referred to.
void put_references(std::vector<float>& v, std::span<const int> records, int count, int (*number)(int)) {
  v.push_back(static_cast<float>(count));
  for (int k = 0; k < count; ++k) v.push_back(static_cast<float>(number(records[static_cast<std::size_t>(k)])));
}

// The element sequence numbers of element pointers: an element found at the sequence number it
// holds is taken directly; the others are found in an index of every element by pointer, built on
// first need.
class ElementSequence {
 public:
  ElementSequence() { CNTEL(count_); }

  // The sequence number of element; 0 when the superelement has no such element.
  int of(int element) {
    int number = 0;
    GELIDT(element, kSequenceNumber, number);
    if (number >= 1 && number <= count_) {
      int at = IPNONE;
      GSQEL(number, at);
      if (at == element) return number;
    }
    if (index_.empty() && count_ > 0) {
      index_.reserve(static_cast<std::size_t>(count_));
      for (int k = 1; k <= count_; ++k) {
        int at = IPNONE;
        GSQEL(k, at);
        index_.push_back({at, k});
      }
      std::ranges::sort(index_);
    }
    const auto it = std::ranges::lower_bound(index_, std::array<int, 2>{element, 0});
    return it != index_.end() && (*it)[0] == element ? (*it)[1] : 0;
  }

 private:
  int count_ = 0;
  std::vector<std::array<int, 2>> index_;  // (element pointer, sequence number), sorted
};

// The members of data type in an open set, as numbers in the file.
void member_numbers(int set, int data_type, ElementSequence& sequence, std::vector<float>& numbers) {
  numbers.clear();
  POSSET(set, data_type);
  for (;;) {
    int superelement_type = 0, superelement_index = 0, type = 0, member = IPNONE;
    NXMSET(set, superelement_type, superelement_index, type, member);
    if (member == IPNONE) return;
    int number = 0;
    if (data_type == kNodeMembers) {
      number = table_internal_number(member);
    } else {
      number = sequence.of(member);
      if (number == 0) {
        CLSSET(set);
        SYSERR("WSET");
      }
    }
    numbers.push_back(static_cast<float>(number));
  }
}

// Writes the GSETMEMB records of one member type: at most 1019 members each, numbered from 1.
bool write_members(int file_number, int data_type, const std::vector<float>& members, int& status) {
  std::vector<float> v;
  const int total = static_cast<int>(members.size());
  for (int first = 0, index = 1; first < total; first += kMembersPerRecord, ++index) {
    const int count = std::min(kMembersPerRecord, total - first);
    v.assign({static_cast<float>(5 + count), static_cast<float>(file_number), static_cast<float>(index),
              data_type == kElementMembers ? 2.0F : 1.0F, 0.0F});
    v.insert(v.end(), members.begin() + first, members.begin() + first + count);
    if (!write_record("GSETMEMB", v, static_cast<int>(v.size()), status)) return false;
  }
  return true;
}

}  // namespace

// Composite group: per entry of the composite index its record by kind.
void WGSLAY(int& status) {
  status = 0;
  std::vector<float> v;
  std::array<std::int32_t, kMaxLayers> layers{};
  std::array<int, kMaxReferences> eccentricities{}, sections{};
  std::array<float, kMaxSeparations + 1> separations{};
  int entry = IPNONE;
  for (GFIGSW(entry); entry != IPNONE; GNXGSW(entry, entry)) {
    int kind = 0, key = 0;
    GGSWKY(entry, kind, key);
    v.assign({static_cast<float>(key)});
    std::string_view name;
    switch (kind) {
      case 1:
        continue;
      case kCompositeLayer: {
        name = "GSLAYER";
        int n = 0;
        GGSGSW(entry, kMaxLayers, n, layers);
        v.push_back(static_cast<float>(n));
        for (int k = 0; k < n; ++k) v.push_back(static_cast<float>(layers[static_cast<std::size_t>(k)]));
        break;
      }
      case kCompositePlate:
      case kCompositeStiffener: {
        int material = IPNONE, m = 0, k = 0, integer = 0;
        float real = 0.0F, second_real = 0.0F;
        if (kind == kCompositePlate) {
          name = "GSLPLATE";
          GPLGSW(entry, kMaxReferences, kMaxReferences, material, real, m, eccentricities, k, sections);
        } else {
          name = "GSLSTIFF";
          GSTGSW(entry, kMaxReferences, kMaxReferences, material, real, m, eccentricities, k, sections, integer,
                 second_real);
        }
        v.push_back(static_cast<float>(material_number(material)));
        v.push_back(real);
        // Without eccentricities the section count follows the count 0 at once, so that the record
        // holds m + 5 + k values (m + 7 + k for a stiffener) whatever m is.
        put_references(v, eccentricities, m, eccentricity_number);
        put_references(v, sections, k, section_number);
        if (kind == kCompositeStiffener) {
          v.push_back(static_cast<float>(integer));
          v.push_back(second_real);
        }
        break;
      }
      case kCompositeSeparation: {
        name = "GSEPSPEC";
        int integer = 0, n = 0;
        GSPGSW(entry, kMaxSeparations, integer, n, separations);
        v.push_back(static_cast<float>(integer));
        v.push_back(static_cast<float>(n));
        for (int k = 0; k <= n; ++k) v.push_back(separations[static_cast<std::size_t>(k)]);
        break;
      }
      default:
        MSGPUT("Unknown General sandwich type : $$$$$$$$");
        MSGINT(kind);
        MSGUSE(2);
        status = -1;
        return;
    }
    if (!write_record(name, v, static_cast<int>(v.size()), status)) return;
  }
}

// Set group: TDSETNAM and the GSETMEMB records of every named set with members of its kind.
void WSET(int& status) {
  status = 0;
  ElementSequence sequence;
  std::vector<float> elements, nodes;
  int file_number = 0;
  int set = IPNONE;
  for (GNXSET(IPNONE, set); set != IPNONE; GNXSET(set, set)) {
    int kind = 0;
    GSETKD(set, kind);
    if (kind != kBoth && kind != kNodesOnly && kind != kElementsOnly) continue;
    OPNSET(set);
    elements.clear();
    nodes.clear();
    if (kind != kNodesOnly) member_numbers(set, kElementMembers, sequence, elements);
    if (kind != kElementsOnly) member_numbers(set, kNodeMembers, sequence, nodes);
    if (elements.empty() && nodes.empty()) {
      CLSSET(set);
      continue;
    }
    ++file_number;
    std::string name(kNameWidth, ' ');
    int length = 0;
    DMGNAM(set, name, length);
    if (length <= 0) {
      CLSSET(set);
      continue;
    }
    name.resize(static_cast<std::size_t>(std::min(length, kNameWidth)));
    WTDNAM(kSetName, set, file_number, status);
    const bool written = status == 0 &&
                         write_members(file_number, kElementMembers, elements, status) &&
                         write_members(file_number, kNodeMembers, nodes, status);
    CLSSET(set);
    if (!written) return;
    static constexpr std::array<std::string_view, 3> kWhat = {": ELEMENTS AND NODES", ": NODES ONLY",
                                                              ": ELEMENTS ONLY"};
    WRIMSG(-kSetWritten);
    MSGTXT(name);
    MSGTXT(kWhat[static_cast<std::size_t>(kind)]);
    MSGUSE(0);
  }
}

}  // namespace korval
