/*
 * Answers questions about the clock, the machine, its user and the entries of initialisation
 * files. Machine and user facts are looked for first in the values fixed by KORVAL_TEST_FACTS,
 * then in a kept copy, and only then in the system, so a name once read stays the same until
 * reset_facts. Clock and timer readings are taken anew at each call unless the clock is fixed.
 * Logical names go through family_home, which rests on profile_string, which in turn looks in the
 * folder from ini_folder.
 */
#include "platform/osfacts.h"
#include "platform/textlines.h"

#include <pwd.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace korval::platform {

namespace {

using Address = std::array<std::uint8_t, 6>;

// The longest line read from an initialisation file or a system file.
constexpr std::size_t kLineLimit = 1024;

// What the test seam fixes; an empty optional keeps the real fact.
struct Seam {
  // Besides local_time, a fixed clock holds process_seconds and elapsed_seconds at 0, so timings
  // repeat exactly.
  std::optional<LocalTime> clock;
  std::optional<std::string> computer, user, processor, os;
  // A list that is set but empty means no adapters; only an unset one lets the system be read.
  std::optional<std::vector<Address>> adapters;
  std::optional<std::string> failing_class;
};

// The module's state: the seam and the facts read so far.
struct Facts {
  bool seam_read = false;
  Seam seam;
  // An empty string here counts as read, so a fact the system could not give is not asked for
  // again.
  std::optional<std::string> computer, user, processor, os;
  std::optional<std::vector<Address>> adapters;
  // Needs its own flag because an unset home is also a valid result of the search.
  bool home_read = false;
  std::optional<std::string> home;
  bool elapsed_started = false;
  std::chrono::steady_clock::time_point elapsed_start;
};

Facts facts;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The result is a view into the caller's characters and lives no longer than they do; text of
// blanks alone gives an empty view.
std::string_view strip(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}


// Reads exactly the digits of text as a number in [lo, hi].
bool read_int(std::string_view text, int lo, int hi, int& value) {
  if (text.empty()) return false;
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Comparing end with the end of the text refuses trailing characters such as "12x"; value is
  // written only on success.
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
  value = v;
  return true;
}

// "yyyy-mm-dd hh:mm:ss"
std::optional<LocalTime> parse_clock(std::string_view text) {
  // With the length and separators settled first, the fixed positions below are within the text.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  LocalTime t;
  // Second 60 is let through for a leap second.
  if (!read_int(text.substr(0, 4), 1, 9999, t.year) || !read_int(text.substr(5, 2), 1, 12, t.month) ||
      !read_int(text.substr(8, 2), 1, 31, t.day) || !read_int(text.substr(11, 2), 0, 23, t.hour) ||
      !read_int(text.substr(14, 2), 0, 59, t.minute) || !read_int(text.substr(17, 2), 0, 60, t.second))
    return std::nullopt;
  return t;
}

// "xx:xx:xx:xx:xx:xx" in hexadecimal.
std::optional<Address> parse_address(std::string_view text) {
  text = strip(text);
  // Six pairs and five colons make 17 characters.
  if (text.size() != 17) return std::nullopt;
  Address a{};
  for (std::size_t i = 0; i < 6; ++i) {
    // Pair i starts at 3 * i with its colon just before: pair 1 has the colon at 2 and its digits
    // at 3 and 4.
    if (i > 0 && text[3 * i - 1] != ':') return std::nullopt;
    const char* first = text.data() + 3 * i;
    unsigned v = 0;
    auto [end, ec] = std::from_chars(first, first + 2, v, 16);
    // Both characters must be hexadecimal digits; "a:" stops after one and is refused.
    if (ec != std::errc() || end != first + 2) return std::nullopt;
    a[i] = static_cast<std::uint8_t>(v);
  }
  return a;
}

// One malformed address rejects the whole list, so seam() leaves the adapters as they were. A
// trailing comma does this too, as it leaves an empty last piece.
std::optional<std::vector<Address>> parse_adapters(std::string_view text) {
  if (same_name(strip(text), "none")) return std::vector<Address>{};
  std::vector<Address> list;
  while (true) {
    std::size_t comma = text.find(',');
    auto a = parse_address(text.substr(0, comma));
    if (!a) return std::nullopt;
    list.push_back(*a);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return list;
}

const Seam& seam() {
  if (facts.seam_read) return facts.seam;
  // Set before the parsing, so the variable is looked at once even when it is absent.
  facts.seam_read = true;
  const char* raw = std::getenv("KORVAL_TEST_FACTS");
  if (raw == nullptr) return facts.seam;
  std::string_view rest = raw;
  // Items are key=value, parted by semicolons. The first '=' splits an item, so a value may hold
  // further ones but no semicolon. Items without '=' and unknown keys are passed over, and a later
  // valid item replaces an earlier one with the same key.
  while (!rest.empty()) {
    std::size_t semi = rest.find(';');
    std::string_view item = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = strip(item.substr(0, eq));
    std::string_view value = strip(item.substr(eq + 1));
    Seam& s = facts.seam;
    if (key == "clock") {
      if (auto t = parse_clock(value)) s.clock = t;
    } else if (key == "computer") {
      // "computer=" with nothing after it fixes an empty name rather than leaving the real one.
      s.computer = std::string(value);
    } else if (key == "user") {
      s.user = std::string(value);
    } else if (key == "processor") {
      s.processor = std::string(value);
    } else if (key == "os") {
      s.os = std::string(value);
    } else if (key == "failclass") {
      s.failing_class = std::string(value);
    } else if (key == "adapter") {
      if (auto a = parse_adapters(value)) s.adapters = std::move(*a);
    }
  }
  return facts.seam;
}

std::string read_computer_name() {
  char buf[256] = {};
  // The last byte of the zeroed buffer is held back, so the name is terminated even if it was cut.
  if (gethostname(buf, sizeof buf - 1) != 0) return "";
  std::string name(buf);
  if (name.size() > 50) name.resize(50);
  return name;
}

std::string read_user_name() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buf[4096];
  // The effective user's account entry comes first; USER serves only when that gives no name. The
  // name points into buf, so it must be copied on return.
  if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && found->pw_name[0] != '\0')
    return found->pw_name;
  const char* user = std::getenv("USER");
  return user != nullptr ? user : "";
}

// Machine names outside this table give an empty text.
std::string read_processor_text() {
  struct utsname u {};
  if (uname(&u) != 0) return "";
  std::string_view m = u.machine;
  if (m == "x86_64" || m == "amd64") return "8664";
  if (m == "i686" || m == "i586") return "586";
  if (m == "i486") return "486";
  if (m == "i386") return "386";
  if (m == "aarch64" || m == "arm64") return "43620";
  return "";
}

std::string read_os_text() {
  struct utsname u {};
  if (uname(&u) != 0) return "";
  std::string_view release = u.release;
  // Keeps the leading digits and dots of the release, without dots at the end: "1.2.3-4-x" becomes
  // "1.2.3".
  std::size_t n = 0;
  while (n < release.size() && ((release[n] >= '0' && release[n] <= '9') || release[n] == '.')) ++n;
  while (n > 0 && release[n - 1] == '.') --n;
  std::string text = u.sysname;
  if (n > 0) text += " " + std::string(release.substr(0, n));
  return text;
}

std::vector<Address> read_adapters() {
  namespace fs = std::filesystem;
  // Directory order is unspecified; the map puts the addresses in order of interface name.
  std::map<std::string, Address> by_name;
  std::error_code ec;
  fs::directory_iterator it(fs::path("/sys/class/net"), ec), end;
  // The error code keeps a missing or unreadable folder from throwing; the loop just ends with
  // what it has.
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name == "lo") continue;
    std::ifstream in(it->path() / "address");
    std::string line;
    if (!in || read_text_line(in, line, kLineLimit) != LineRead::kLine) continue;
    auto a = parse_address(line);
    // Interfaces with no six-byte address, or with one of zeros only, are left out.
    if (!a || std::all_of(a->begin(), a->end(), [](std::uint8_t b) { return b == 0; })) continue;
    by_name.emplace(name, *a);
  }
  std::vector<Address> list;
  for (const auto& entry : by_name) list.push_back(entry.second);
  return list;
}

// The fact from the seam, else the kept one, else read from the system.
const std::string& fact(const std::optional<std::string>& fixed, std::optional<std::string>& kept,
                        std::string (*read)()) {
  // A fixed value returns before the kept one is touched.
  if (fixed) return *fixed;
  if (!kept) kept = read();
  return *kept;
}

std::optional<std::string> read_family_home() {
  constexpr std::string_view kMissing = "notfound";
  // The files are tried in this order and the first value that is not blank wins. An entry that
  // reads exactly as kMissing counts as absent.
  for (auto [file, section, key] :
       {std::array<std::string_view, 3>{"meridola.ini", "General", "MERIDOLA_HOME"},
        std::array<std::string_view, 3>{"tavex.ini", "Tavex", "TAVEX_HOME"}}) {
    std::string value = profile_string(file, section, key, kMissing);
    if (value.size() > 255) value.resize(255);
    if (value != kMissing && !strip(value).empty()) return value;
  }
  return std::nullopt;
}

bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '$';
}

}  // namespace

LocalTime local_time() {
  if (const auto& fixed = seam().clock) return *fixed;
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm {};
  LocalTime t;
  // When the conversion fails, the caller gets a default LocalTime.
  if (localtime_r(&ts.tv_sec, &tm) == nullptr) return t;
  // The C library counts years from 1900 and months from 0.
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  // A hundredth is 10000000 ns, and the division cuts: 987654321 ns gives 98.
  t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return t;
}

// Processor time of this process, user and system parts added; 0 when it cannot be read.
double process_seconds() {
  if (seam().clock) return 0.0;
  struct rusage ru {};
  if (getrusage(RUSAGE_SELF, &ru) != 0) return 0.0;
  auto seconds = [](const struct timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
  };
  return seconds(ru.ru_utime) + seconds(ru.ru_stime);
}

double elapsed_seconds() {
  if (seam().clock) return 0.0;
  auto now = std::chrono::steady_clock::now();
  // The first call starts the count and so returns 0. The steady clock keeps later results free of
  // changes to the system time.
  if (!facts.elapsed_started) {
    facts.elapsed_started = true;
    facts.elapsed_start = now;
  }
  return std::chrono::duration<double>(now - facts.elapsed_start).count();
}

std::string computer_name() {
  return fact(seam().computer, facts.computer, read_computer_name);
}

std::string user_name() {
  return fact(seam().user, facts.user, read_user_name);
}

std::string processor_text() {
  return fact(seam().processor, facts.processor, read_processor_text);
}

std::string os_text() {
  return fact(seam().os, facts.os, read_os_text);
}

std::vector<Address> adapter_addresses() {
  if (const auto& fixed = seam().adapters) return *fixed;
  if (!facts.adapters) facts.adapters = read_adapters();
  return *facts.adapters;
}

std::optional<std::string> env(std::string_view name) {
  // The view need not end in a zero byte, so getenv gets a terminated copy. Unset gives nullopt,
  // set but empty gives an empty string.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// A variable that is set but empty counts as unset; an empty result makes profile_string return
// its default.
std::string ini_folder() {
  if (auto dir = env("KORVAL_INIDIR"); dir && !dir->empty()) return *dir;
  if (auto home = env("HOME"); home && !home->empty()) return *home + "/.config/tavex";
  return "";
}

std::string profile_string(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view deflt) {
  std::string folder = ini_folder();
  if (folder.empty()) return std::string(deflt);
  std::ifstream in(std::filesystem::path(folder) / std::string(file));
  if (!in) return std::string(deflt);
  // Entries before the first section header never match.
  bool in_section = false;
  std::string line;
  for (LineRead got; (got = read_text_line(in, line, kLineLimit)) != LineRead::kEnd;) {
    if (got == LineRead::kTooLong) continue;  // no entry
    std::string_view s = strip(line);
    if (s.empty() || s.front() == ';' || s.front() == '#') continue;
    if (s.front() == '[') {
      std::size_t close = s.find(']');
      if (close == std::string_view::npos) continue;
      // The length close - 1 leaves out both brackets: "[ General ]" has close at 10, and the 9
      // characters between are stripped to "General".
      in_section = same_name(strip(s.substr(1, close - 1)), section);
      continue;
    }
    if (!in_section) continue;
    std::size_t eq = s.find('=');
    // The first match in the file wins, even with an empty value, which is returned instead of the
    // default.
    if (eq == std::string_view::npos || !same_name(strip(s.substr(0, eq)), key)) continue;
    std::string_view value = strip(s.substr(eq + 1));
    // One pair of quotes is taken off after the stripping, so blanks inside them survive. The size
    // test keeps a lone quote from counting as a pair.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    return std::string(value);
  }
  return std::string(deflt);
}

std::optional<std::string> family_home() {
  if (!facts.home_read) {
    facts.home_read = true;
    facts.home = read_family_home();
  }
  return facts.home;
}

std::string resolve_logical_name(std::string_view name) {
  std::size_t n = 0;
  while (n < name.size() && is_name_char(name[n])) ++n;
  // At least two name characters must precede the colon, so a drive letter as in "C:\x" passes
  // unchanged. The prefix itself is not compared with anything.
  if (n < 2 || n >= name.size() || name[n] != ':') return std::string(name);
  auto home = family_home();
  if (!home) return std::string(name);
  std::string_view rest = name.substr(n + 1);
  std::string path = *home;
  bool home_ends_in_separator = !path.empty() && (path.back() == '/' || path.back() == '\\');
  bool rest_starts_with_separator = !rest.empty() && (rest.front() == '/' || rest.front() == '\\');
  // With home "/opt/k", "AB:x/y" becomes "/opt/k/x/y"; the separator is added only when neither
  // side brings one.
  if (!home_ends_in_separator && !rest_starts_with_separator) path += '/';
  path += rest;
  return path;
}

void reset_facts() {
  // Also drops the fixed values and the timer's start, so the next use reads KORVAL_TEST_FACTS
  // again.
  facts = Facts{};
}

bool same_name(std::string_view a, std::string_view b) {
  // Folds only A to Z, whatever the locale; other bytes must match exactly.
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::optional<std::string> failing_window_class() { return seam().failing_class; }

}  // namespace korval::platform
