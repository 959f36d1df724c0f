// Names and SOC records of the current superelement directory.
//
// Name record (type 190, (L + 3) / 4 + 5 words for a name of L characters):
//   word 0  L, the number of characters
//   word 1  owner's data type (-1 when created)
//   word 2  owner's pointer (none when created)
//   word 3  first description line (none when created)
//   word 4  the name's hash (HSHNAM of its L characters)
//   word 5  the characters, 4 per word, the first in the most significant byte
// Every name record has one entry in the name tree (type 191, the directory's first type-191
// instance is its root): key the hash, one integer the record's pointer. Names with equal hashes
// share a key and are told apart by their texts, compared without regard to letter case.
//
// SOC record (type 22, 3 n + 3 words): word 0 the name record, word 1 the use count, word 2 n,
// then n entries of three integers (entry i at words 3 i to 3 i + 2).
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"
#include "support/text.h"

namespace korval {

namespace {

constexpr int kLength = 0;
constexpr int kOwnerType = 1;
constexpr int kOwner = 2;
constexpr int kDescription = 3;
constexpr int kHash = 4;
constexpr int kText = 5;

constexpr int kSocName = 0;
constexpr int kSocUses = 1;
constexpr int kSocCount = 2;
constexpr int kSocEntryWords = 3;

// The words of a name record for length characters.
int name_words(int length) {
  return (length + 3) / 4 + kText;
}

// The first length characters of text, blank-padded when text is shorter. The length is kept
// within 0 and a bound above what any record can hold (such a name never exists), so that no call
// asks for more memory than a record has.
std::string name_of(std::string_view text, int length) {
  std::size_t size = static_cast<std::size_t>(std::clamp(length, 0, 4 * kRecordWords));
  return fixtext::pad(text.substr(0, std::min(text.size(), size)), size);
}

// A name as it is compared: upper case, 7 bits per character as the record keeps it.
std::string compared(std::string_view name) {
  std::string text = fixtext::upper(name);
  for (char& c : text) c = static_cast<char>(c & 0x7F);
  return text;
}

// The root of the name tree: the directory's first type-191 instance; none stops with message -13.
int name_root(std::string_view routine) {
  int root = GPTNXT(TYPNMB, 1);
  if (root == IPNONE) {
    SPGMSG(-13);
    SYSERR(routine);
  }
  return root;
}

// Visits the name-tree entries keyed by hash in key order, with their duplicate numbers and record
// pointers, until visit returns true; returns whether it did.
template <typename Visit>
bool visit_hash(int root, std::int32_t hash, Visit visit) {
  std::array<std::int32_t, 1> key{hash};
  int duplicate = -2;  // before every entry with the key
  for (;;) {
    bool found = false;
    NXTBTR(TYPNMB, root, key, duplicate, found);
    if (!found || key[0] != hash) return false;
    std::array<std::int32_t, 1> pointer{IPNONE};
    int number = duplicate;
    GETBTR(TYPNMB, root, key, number, pointer, std::span<float>{}, found);
    if (found && visit(duplicate, pointer[0])) return true;
  }
}

// Whether the name record holds the name (same length, same text in upper case).
bool holds(int record, const std::string& name, std::string_view routine) {
  int n = 0;
  int a = pg_buffer(TYPNAM, record, n, routine);
  std::int32_t length = 0;
  GEINVA(a, kLength, n, length);
  if (length != static_cast<std::int32_t>(name.size())) return false;
  if (length == 0) return true;
  std::string stored(name.size(), ' ');
  GECHVA(a, kText, n, stored, length);
  return compared(stored) == compared(name);
}

// The record of a name, IPNONE when there is none.
int find_name(const std::string& name, std::string_view routine) {
  int root = name_root(routine);
  int record = IPNONE;
  visit_hash(root, HSHNAM(name), [&](int, int pointer) {
    if (!holds(pointer, name, routine)) return false;
    record = pointer;
    return true;
  });
  return record;
}

// The duplicate number of the tree entry of record under hash; 0 when there is none.
int entry_of(int root, std::int32_t hash, int record) {
  int number = 0;
  visit_hash(root, hash, [&](int duplicate, int pointer) {
    if (pointer != record) return false;
    number = duplicate;
    return true;
  });
  return number;
}

// Writes length, hash and text of a name into its record.
void write_name(int record, const std::string& name, std::string_view routine) {
  int n = 0;
  int a = pg_buffer(TYPNAM, record, n, routine);
  PUINVA(a, kLength, n, static_cast<std::int32_t>(name.size()));
  PUINVA(a, kHash, n, HSHNAM(name));
  if (!name.empty()) PUCHVA(a, kText, n, name);
}

// Creates a record of size words; a negative status stops with message -4 and the size naming
// routine, a positive one comes back.
int create_record(int type, int size, int& status, std::string_view routine) {
  int created = NEWDAT(type, size, status);
  if (status < 0 || created < 0) {
    SPGMSG(-4);
    MSGINT(size);
    SYSERR(routine);
  }
  return created;
}

// One word of a SOC record.
std::int32_t soc_word(int record, int position, std::string_view routine) {
  return pg_word(TYPSOC, record, position, routine);
}

// Puts one word of a SOC record.
void put_soc_word(int record, int position, std::int32_t value, std::string_view routine) {
  pg_put_word(TYPSOC, record, position, value, routine);
}

// The first word of entry i of a SOC; an entry outside 1 to n stops with message -12.
int soc_entry(int record, int i, std::string_view routine) {
  std::int32_t n = soc_word(record, kSocCount, routine);
  if (i < 1 || i > n) pg_illegal_value("I", i, routine);
  return kSocEntryWords * i;
}

// The record of type after record in storage order (none gives the first); IPNONE at the end. The
// record is made addressable first, so that a bad one stops.
int next_stored(int type, int record, std::string_view routine) {
  if (record == IPNONE) return GPTNXT(type, 1);
  int n = 0;
  pg_buffer(type, record, n, routine);
  return GPTNXT(type, record);
}

}  // namespace

// ---- Names ----

// Finds a name or creates its record and tree entry.
void NEWNAM(std::string_view text, int length, int& record, bool& found, int& status) {
  status = 0;
  std::string name = name_of(text, length);
  record = find_name(name, "NEWNAM");
  found = record != IPNONE;
  if (found) return;
  long long needed = (static_cast<long long>(std::max(length, 0)) + 3) / 4 + kText;
  int size = static_cast<int>(std::min<long long>(needed, INT_MAX));
  int created = create_record(TYPNAM, size, status, "NEWNAM");
  if (status > 0) return;
  int n = 0;
  int a = pg_buffer(TYPNAM, created, n, "NEWNAM");
  PUINVA(a, kOwnerType, n, -1);
  PUINVA(a, kOwner, n, IPNONE);
  PUINVA(a, kDescription, n, IPNONE);
  write_name(created, name, "NEWNAM");
  const std::array<std::int32_t, 1> key{HSHNAM(name)};
  const std::array<std::int32_t, 1> pointer{created};
  PUTBTR(TYPNMB, name_root("NEWNAM"), key, pointer, std::span<const float>{}, status);
  if (status != 0) {  // the directory is full: no record without its entry
    DELDAT(TYPNAM, created);
    status = pg_status_exit(status, "NEWNAM");
    return;
  }
  record = created;
}

// The record of a name; IPNONE when there is none.
void GPENAM(std::string_view text, int length, int& record, bool& found) {
  record = find_name(name_of(text, length), "GPENAM");
  found = record != IPNONE;
}

// The stored name, blank-padded to the text's width, and its length.
void GDANAM(int record, std::string& text, int& length) {
  int n = 0;
  int a = pg_buffer(TYPNAM, record, n, "GDANAM");
  std::int32_t stored = 0;
  GEINVA(a, kLength, n, stored);
  length = stored;
  fixtext::blank(text);
  if (stored > 0) GECHVA(a, kText, n, text, stored);
}

// Renames a record in place; -1 for a name that exists, -2 for a record too short.
void PDANAM(int record, std::string_view text, int length, int& status) {
  int n = 0;
  int a = pg_buffer(TYPNAM, record, n, "PDANAM");
  std::int32_t old_hash = 0;
  GEINVA(a, kHash, n, old_hash);
  std::string name = name_of(text, length);
  if (find_name(name, "PDANAM") != IPNONE) {
    status = -1;
    return;
  }
  if (n < name_words(static_cast<int>(name.size()))) {
    status = -2;
    return;
  }
  int root = name_root("PDANAM");
  if (entry_of(root, old_hash, record) == 0) {
    SPGMSG(-14);
    SYSERR("PDANAM");
  }
  // The new entry goes in first: a full directory leaves the record and the tree as they were.
  const std::array<std::int32_t, 1> key{HSHNAM(name)};
  const std::array<std::int32_t, 1> pointer{record};
  PUTBTR(TYPNMB, root, key, pointer, std::span<const float>{}, status);
  if (status != 0) {
    status = pg_status_exit(status, "PDANAM");
    return;
  }
  const std::array<std::int32_t, 1> old_key{old_hash};
  DLFBTR(TYPNMB, root, old_key, entry_of(root, old_hash, record));
  write_name(record, name, "PDANAM");
  status = 0;
}

// Puts the owner of a name.
void PNAMP(int record, int data_type, int pointer) {
  int n = 0;
  int a = pg_buffer(TYPNAM, record, n, "PNAMP");
  PUINVA(a, kOwnerType, n, data_type);
  PUINVA(a, kOwner, n, pointer);
}

// The owner of a name.
void GNAMP(int record, int& data_type, int& pointer) {
  int n = 0;
  int a = pg_buffer(TYPNAM, record, n, "GNAMP");
  std::int32_t type = 0, owner = 0;
  GEINVA(a, kOwnerType, n, type);
  GEINVA(a, kOwner, n, owner);
  data_type = type;
  pointer = owner;
}

// Deletes a name record and its tree entry; a record without entry stops.
void DELNAM(int record) {
  int n = 0;
  int a = pg_buffer(TYPNAM, record, n, "DELNAM");
  std::int32_t hash = 0;
  GEINVA(a, kHash, n, hash);
  int root = name_root("DELNAM");
  int duplicate = entry_of(root, hash, record);
  if (duplicate == 0) {
    SPGMSG(-14);
    SYSERR("DELNAM");
  }
  const std::array<std::int32_t, 1> key{hash};
  DLFBTR(TYPNMB, root, key, duplicate);
  DELDAT(TYPNAM, record);
}

// The first name record in storage order.
void GFINAM(int& record) {
  record = next_stored(TYPNAM, IPNONE, "GFINAM");
}

// The name record after a record in storage order (none gives the first); IPNONE at the end.
void GNXNAM(int record, int& next) {
  next = next_stored(TYPNAM, record, "GNXNAM");
}

// ---- SOC records ----

// Creates a SOC for n entries: name none, use count 0, entry 1 given, the others 0.
void NEWSOC(int n, int first, int second, int third, int& record) {
  record = IPNONE;
  long long words_needed = static_cast<long long>(kSocEntryWords) * n + 3;
  int size = static_cast<int>(std::clamp<long long>(words_needed, INT_MIN, INT_MAX));
  int status = 0;
  int created = create_record(TYPSOC, size, status, "NEWSOC");
  if (status > 0) return;
  int words = 0;
  int a = pg_buffer(TYPSOC, created, words, "NEWSOC");
  std::vector<std::int32_t> image(static_cast<std::size_t>(size), 0);
  image[kSocName] = IPNONE;
  image[kSocCount] = n;
  if (n >= 1) {
    image[kSocEntryWords] = first;
    image[kSocEntryWords + 1] = second;
    image[kSocEntryWords + 2] = third;
  }
  PUINAR(a, 0, words, image, size);
  record = created;
}

// Puts the name record of a SOC.
void PNMSOC(int record, int name) {
  put_soc_word(record, kSocName, name, "PNMSOC");
}

// The name record of a SOC.
void GNMSOC(int record, int& name) {
  name = soc_word(record, kSocName, "GNMSOC");
}

// The use count of a SOC.
void GUSSOC(int record, int& count) {
  count = soc_word(record, kSocUses, "GUSSOC");
}

// Adds an increment to the use count of a SOC.
void AUSSOC(int record, int increment) {
  put_soc_word(record, kSocUses, soc_word(record, kSocUses, "AUSSOC") + increment, "AUSSOC");
}

// The number of entries of a SOC.
void GNUSOC(int record, int& n) {
  n = soc_word(record, kSocCount, "GNUSOC");
}

// Puts entry i of a SOC.
void PSUSOC(int record, int i, int first, int second, int third) {
  int position = soc_entry(record, i, "PSUSOC");
  int n = 0;
  int a = pg_buffer(TYPSOC, record, n, "PSUSOC");
  const std::array<std::int32_t, 3> entry{first, second, third};
  PUINAR(a, position, n, entry, 3);
}

// Entry i of a SOC.
void GSUSOC(int record, int i, int& first, int& second, int& third) {
  int position = soc_entry(record, i, "GSUSOC");
  int n = 0;
  int a = pg_buffer(TYPSOC, record, n, "GSUSOC");
  std::array<std::int32_t, 3> entry{};
  GEINAR(a, position, n, entry, 3);
  first = entry[0];
  second = entry[1];
  third = entry[2];
}

// The first SOC in storage order.
void GFISOC(int& record) {
  record = next_stored(TYPSOC, IPNONE, "GFISOC");
}

// The SOC after a record in storage order (none gives the first); IPNONE at the end.
void GNXSOC(int record, int& next) {
  next = next_stored(TYPSOC, record, "GNXSOC");
}

// Deletes a SOC.
void DELSOC(int record) {
  int n = 0;
  pg_buffer(TYPSOC, record, n, "DELSOC");
  DELDAT(TYPSOC, record);
}

// The SOC of the current superelement: one entry whose first integer is its type; IPNONE when none.
void GIPSOC(int& record) {
  record = IPNONE;
  int type = 0, index = 0, status = 0;
  WHCSEL(type, index, status);
  if (type == -1) return;
  for (int soc = GPTNXT(TYPSOC, 1); soc != IPNONE; soc = GPTNXT(TYPSOC, soc)) {
    int n = 0;
    int a = pg_buffer(TYPSOC, soc, n, "GIPSOC");
    std::int32_t count = 0, first = 0;
    GEINVA(a, kSocCount, n, count);
    if (count != 1) continue;
    GEINVA(a, kSocEntryWords, n, first);
    if (first == type) {
      record = soc;
      return;
    }
  }
}

}  // namespace korval
