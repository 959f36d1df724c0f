#include "support/settings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/osfacts.h"
#include "platform/textlines.h"
#include "shell/args.h"
#include "support/fixtext.h"
#include "support/ident.h"
#include "support/text.h"

namespace korval {

namespace {

constexpr std::size_t kLineWidth = 70;
constexpr std::size_t kMaxLines = 1999;
constexpr std::size_t kLineLimit = 256;  // the longest line read
constexpr std::size_t kKeyWidth = 50;
constexpr std::size_t kParamWidth = 90;
constexpr std::size_t kMaxParams = 100;
constexpr std::size_t kIdentWidth = 50;
constexpr std::size_t kUserWidth = 20;

struct NamedParameter {
  std::string name, value;  // kParamWidth each
};

// The system identification of SYSIDN.
struct Identification {
  std::string installation, processor, os;
  int machine_id = 0;
  bool letter_case = false;
};

// The module's state: the settings lines, the named parameters and the kept system facts.
struct SettingsState {
  std::vector<std::string> lines;  // kLineWidth each
  std::vector<NamedParameter> params;
  std::optional<std::string> computer, user;
  std::optional<bool> batch;
  std::optional<Identification> ident;
};

SettingsState state;

bool is_blank_char(char c) {
  return c == ' ';
}

// The blank-separated words of s.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> list;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_blank_char(s[i])) ++i;
    std::size_t begin = i;
    while (i < s.size() && !is_blank_char(s[i])) ++i;
    if (i > begin) list.push_back(s.substr(begin, i - begin));
  }
  return list;
}

// The integer that text holds; 0 when it is no whole number or lies outside the int range.
int integer_value(std::string_view text) {
  int status = 0;
  int value = TXTINT(fixtext::trim(text), status);
  return status == 0 ? value : 0;
}

const std::string& computer_name() {
  if (!state.computer) state.computer = fixtext::pad(platform::computer_name(), 80);
  return *state.computer;
}

const std::string& user_name() {
  if (!state.user) state.user = fixtext::pad(platform::user_name(), kUserWidth);
  return *state.user;
}

// The id of the last network adapter when it answered, else of the first one that answered (an
// all-zero address is an adapter that did not), else today's date as yyyymmdd.
int machine_id() {
  auto adapters = platform::adapter_addresses();
  auto answered = [](const std::array<std::uint8_t, 6>& a) {
    return std::any_of(a.begin(), a.end(), [](std::uint8_t b) { return b != 0; });
  };
  auto chosen = adapters.end();
  if (!adapters.empty() && answered(adapters.back()))
    chosen = adapters.end() - 1;
  else
    chosen = std::find_if(adapters.begin(), adapters.end(), answered);
  if (chosen == adapters.end()) {
    platform::LocalTime t = platform::local_time();
    return t.year * 10000 + t.month * 100 + t.day;
  }
  const auto& b = *chosen;
  std::uint32_t id = ((std::uint32_t{b[3]} * 256u + b[2]) << 16) | (std::uint32_t{b[5]} * 256u + b[4]);
  return static_cast<int>(id & 0x7FFFFFFFu);
}

}  // namespace

int load_settings() {
  if (auto name = platform::env("KORVAL_SETTINGS"); name && !name->empty()) return load_settings_file(*name);
  auto home = platform::family_home();
  if (!home) {
    state.lines.clear();
    return 0;
  }
  std::string path = *home;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return load_settings_file(path + "tavex.set");
}

int load_settings_file(std::string_view path) {
  state.lines.clear();
  std::ifstream in{std::string(path)};
  std::string line;
  // Lines are cut to 70 characters; a line beyond the limit is no setting.
  while (state.lines.size() < kMaxLines) {
    const platform::LineRead got = platform::read_text_line(in, line, kLineLimit);
    if (got == platform::LineRead::kEnd) break;
    if (got == platform::LineRead::kLine) state.lines.push_back(fixtext::pad(line, kLineWidth));
  }
  return static_cast<int>(state.lines.size());
}

int CFGGET(std::string_view op, std::string_view key, std::span<std::string> fields) {
  key = fixtext::trim(key.substr(0, std::min(key.size(), kKeyWidth)));
  const std::size_t d = key.size();
  for (std::string& f : fields) fixtext::blank(f);
  int count = 0;
  auto starts_with_key = [&](const std::string& line) { return line.compare(0, d, key) == 0; };

  if (op == "GET") {
    auto line = std::find_if(state.lines.begin(), state.lines.end(),
                             [&](const std::string& l) { return starts_with_key(l) && l[d] == ' '; });
    if (line != state.lines.end()) {
      std::vector<std::string_view> values = words(std::string_view(*line).substr(d));
      for (auto next = line + 1; next != state.lines.end() && (*next)[0] == ' '; ++next)
        for (std::string_view w : words(*next)) values.push_back(w);
      for (std::size_t k = 0; k < values.size() && k < fields.size(); ++k) fixtext::put(fields[k], values[k]);
      for (std::size_t k = fields.size(); k > 0; --k)
        if (!fixtext::is_blank(fields[k - 1])) {
          count = static_cast<int>(k);
          break;
        }
    }
  } else if (op == "IDENTS") {
    std::size_t filled = 0;
    for (const std::string& line : state.lines) {
      if (filled == fields.size()) break;
      if (!starts_with_key(line)) continue;
      fixtext::put(fields[filled++], std::string_view(line).substr(0, line.find(' ')));
    }
    count = static_cast<int>(filled);
  } else if (op == "GET-TAIL") {
    auto line = std::find_if(state.lines.begin(), state.lines.end(),
                             [&](const std::string& l) { return starts_with_key(l) && l[d] == ':'; });
    if (line != state.lines.end() && !fields.empty()) {
      std::string_view tail = std::string_view(*line).substr(d + 1);
      if (!tail.empty() && tail[0] != ' ') tail = tail.substr(0, tail.find(' '));
      fixtext::put(fields[0], tail);
      count = 1;
    }
  }

  for (std::string& f : fields)
    if (fixtext::is_blank(f)) fixtext::put(f, ",");
  return count;
}

void NAMPAR(std::string_view op, std::string_view name, std::string& value) {
  std::string key = fixtext::pad(name, kParamWidth);
  auto entry = std::find_if(state.params.begin(), state.params.end(),
                            [&](const NamedParameter& p) { return p.name == key; });
  if (op == "PUT") {
    if (entry != state.params.end())
      entry->value = fixtext::pad(value, kParamWidth);
    else if (state.params.size() < kMaxParams)
      state.params.push_back({key, fixtext::pad(value, kParamWidth)});
  } else if (op == "GET") {
    fixtext::blank(value);
    if (entry != state.params.end()) fixtext::put(value, entry->value);
  }
}

int GETMSZ(std::string_view purpose) {
  std::string program(kProgramNameWidth, ' ');
  PRGNAM("GET", program);
  std::string computer(20, ' ');  // the computer name counts with its first 20 characters
  CMPNAM(computer);
  const std::string prefix = std::string(fixtext::trim(computer)) + "=";

  std::vector<std::string> keys;
  if (!fixtext::is_blank(purpose))
    keys.push_back("MSIZE-" + std::string(fixtext::trim(program)) + "-" +
                   std::string(fixtext::strip(purpose)));
  keys.push_back("MSIZE-" + std::string(fixtext::trim(program)));
  keys.push_back("MSIZE");

  std::vector<std::string> values(30, std::string(50, ' '));
  for (const std::string& key : keys) {
    CFGGET("GET", key, values);
    int computer_value = 0;
    for (const std::string& v : values)
      if (v.compare(0, prefix.size(), prefix) == 0)
        computer_value = integer_value(std::string_view(v).substr(prefix.size()));
    if (computer_value != 0) return computer_value;
    if (int plain = integer_value(values[0]); plain != 0) return plain;
  }
  return 0;
}

bool LETCAS() {
  std::string value[1] = {std::string(10, ' ')};
  CFGGET("GET", "LETTER-CASE", value);
  return fixtext::trim(value[0]) == "UPPER";
}

void SYSIDN(std::string& installation, std::string& processor, std::string& os, int& machine_id_out,
            bool& letter_case) {
  if (!state.ident) {
    Identification id;
    std::string first[1] = {std::string(kIdentWidth, ' ')};
    CFGGET("GET", "INSTALLATION", first);
    id.installation = first[0];
    std::string_view computer = fixtext::trim(computer_name());
    std::size_t used = fixtext::trimmed_length(id.installation);
    if (used + 1 + computer.size() <= kIdentWidth) fixtext::put_at(id.installation, used + 1, computer);
    id.processor = fixtext::pad(platform::processor_text(), kIdentWidth);
    id.os = fixtext::pad(platform::os_text(), kIdentWidth);
    id.machine_id = machine_id();
    id.letter_case = LETCAS();
    state.ident = std::move(id);
  }
  fixtext::put(installation, state.ident->installation);
  fixtext::put(processor, state.ident->processor);
  fixtext::put(os, state.ident->os);
  machine_id_out = state.ident->machine_id;
  letter_case = state.ident->letter_case;
}

void CMPNAM(std::string& field) {
  fixtext::put(field, computer_name());
}

void USRNAM(std::string& field) {
  fixtext::put(field, user_name());
}

void ACCNAM(std::string& field) {
  fixtext::blank(field);
}

bool BATCHM() {
  if (!state.batch) {
    std::string value(20, ' ');
    int status = 1;
    GetArgText("RUN-MODE", value, status);
    state.batch = status == 0 && fixtext::upper(fixtext::trim(value)) == "BATCH";
  }
  return *state.batch;
}

void INSTPR() {
  std::vector<std::string> values(40, std::string(132, ' '));
  int count = CFGGET("GET", "INSTALLATION", values);
  std::string name(80, ' ');
  fixtext::put(name, values[0]);
  for (int k = 1; k < count; ++k) {
    std::size_t used = fixtext::trimmed_length(name);
    if (used + 1 >= name.size()) break;
    if (fixtext::put_at(name, used + 1, fixtext::trim(values[static_cast<std::size_t>(k)]))) break;
  }
  if (fixtext::trim(name) != ",") NAMPAR("PUT", "INSTALLATION", name);
}

void reset_settings() {
  state = SettingsState{};
}

}  // namespace korval
