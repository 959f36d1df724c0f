#include "shell/registry.h"

#include <vector>

#include "shell/shellstate.h"
#include "support/fixtext.h"

namespace korval {

namespace {

// MOSKEL's state: the status of the last call by name and the number of version routines registered.
struct MoskelState {
  int call_status = kShellOk;
  int version_count = 0;
};

MoskelState& moskel() {
  static MoskelState state;
  return state;
}

// Names are compared over at most this many characters without regard to case.
constexpr std::size_t kNameCompareLength = 95;

bool SameName(std::string_view a, std::string_view b) {
  return fixtext::iequal(a.substr(0, kNameCompareLength), b.substr(0, kNameCompareLength));
}

RegistryEntry* FindEntry(std::string_view name) {
  name = fixtext::trim(name);
  for (RegistryEntry& entry : shell_state().registry)
    if (SameName(entry.name, name)) return &entry;
  return nullptr;
}

// The routine of form F registered under name, or null (no entry, another form, or a null routine).
template <typename F>
F FindForm(std::string_view name) {
  RegistryEntry* entry = FindEntry(name);
  if (entry == nullptr) return nullptr;
  F* routine = std::get_if<F>(&entry->routine);
  return routine == nullptr ? nullptr : *routine;
}

// Sets the call status from whether there is a routine to call.
template <typename F>
bool Callable(F routine) {
  moskel().call_status = routine != nullptr ? kShellOk : kShellNotFound;
  return routine != nullptr;
}

}  // namespace

void RegisterRoutine(NamedRoutine routine, std::string_view name, int& status) {
  name = fixtext::trim(name);
  if (name.empty()) {
    status = kShellNotFound;
    return;
  }
  if (RegistryEntry* entry = FindEntry(name)) {
    entry->routine = routine;
  } else {
    shell_state().registry.push_back(RegistryEntry{std::string(name), routine});
  }
  status = kShellOk;
}

void GetRoutine(std::string_view name, NamedRoutine& routine, int& status) {
  if (RegistryEntry* entry = FindEntry(name)) {
    routine = entry->routine;
    status = kShellOk;
  } else {
    routine = PlainRoutine{nullptr};
    status = kShellNotFound;
  }
}

void CallRoutine(std::string_view name) {
  PlainRoutine routine = FindForm<PlainRoutine>(name);
  if (Callable(routine)) routine();
}

void CALNM1(std::string_view name, std::string& text) {
  TextRoutine routine = FindForm<TextRoutine>(name);
  if (Callable(routine)) routine(text);
}

void CALNM2(std::string_view name, std::string& text, std::string& second) {
  TextPairRoutine routine = FindForm<TextPairRoutine>(name);
  if (Callable(routine)) routine(text, second);
}

void CALNM3(std::string_view name, std::string& text, std::string& second, std::string& third) {
  TextTripleRoutine routine = FindForm<TextTripleRoutine>(name);
  if (Callable(routine)) routine(text, second, third);
}

void CALNM6(std::string_view name, std::string& t1, std::string& t2, std::string& t3, std::string& t4,
            std::string& t5, std::string& t6) {
  VersionRoutine routine = FindForm<VersionRoutine>(name);
  if (Callable(routine)) {
    routine(t1, t2, t3, t4, t5, t6);
    return;
  }
  for (std::string* t : {&t1, &t2, &t3, &t4, &t5, &t6}) fixtext::blank(*t);
}

void CALSTA(int operation, int& status) {
  if (operation == 1) status = moskel().call_status;
  if (operation == 2) moskel().call_status = status;
}

void REGVRS(VersionRoutine routine) {
  int status = kShellOk;
  RegisterRoutine(routine, "VERSION_" + std::to_string(moskel().version_count), status);
  if (status == kShellOk) ++moskel().version_count;
}

void GETVRS(std::string_view name, std::string_view field, std::string& text) {
  std::array<std::string, 6> record;
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = fixtext::blanks(kVersionFieldWidths[i]);
  CALNM6(name, record[0], record[1], record[2], record[3], record[4], record[5]);
  std::size_t which =
      field.empty() ? std::string_view::npos : kVersionFieldLetters.find(fixtext::upper(field[0]));
  if (which == std::string_view::npos) {
    fixtext::put(text, "Error in GETVRS");
  } else {
    fixtext::put(text, record[which]);
  }
}

std::optional<std::string> GetVersionField(std::string_view field, std::string_view name) {
  std::string text = fixtext::blanks(255);
  GETVRS(name, field, text);
  int status = kShellOk;
  CALSTA(1, status);
  if (status != kShellOk) return std::nullopt;
  return std::string(fixtext::trim(text));
}

void FillVersionRecord(std::string& program, std::string& description, std::string& version,
                       std::string& field4, std::string& field5, std::string& date, std::string_view name,
                       std::string_view module_description, std::string_view module_version,
                       std::string_view build_date) {
  fixtext::put(program, name);
  fixtext::put(description, module_description);
  fixtext::put(version, module_version);
  fixtext::blank(field4);
  fixtext::blank(field5);

  // Build date "Mmm dd yyyy" (the day may be blank-padded) into "dd-MMM-yyyy".
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < build_date.size()) {
    while (i < build_date.size() && build_date[i] == ' ') ++i;
    std::size_t start = i;
    while (i < build_date.size() && build_date[i] != ' ') ++i;
    if (i > start) words.push_back(build_date.substr(start, i - start));
  }
  if (words.size() != 3) {
    fixtext::put(date, build_date);
    return;
  }
  std::string day(words[1]);
  if (day.size() == 1) day.insert(0, "0");
  fixtext::put(date, day + "-" + fixtext::upper(words[0]) + "-" + std::string(words[2]));
}

void VRSMSK(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date) {
  FillVersionRecord(program, description, version, field4, field5, date, "MOSKEL", "", "1.3-04",
                    "May 13 2014");
}

void ResetRegistry() {
  shell_state().registry.clear();
  moskel() = MoskelState{};
}

}  // namespace korval
