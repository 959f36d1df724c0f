// What the test suites share: a fresh temporary folder per test, environment
// variables set for one scope, and whole-file reads and writes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/osfacts.h"

namespace korval::testkit {

// A folder made fresh at construction and removed with its contents at destruction.
class TempDir {
 public:
  explicit TempDir(std::string_view tag = "test") {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / ("korval-" + std::string(tag) + "-XXXXXX")).string();
    if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder; empty when it could not be made.
  const std::filesystem::path& path() const { return path_; }
  // The folder with a trailing '/', to serve as a file-name prefix.
  std::string prefix() const { return path_.string() + "/"; }
  // A file in the folder.
  std::string file(std::string_view name) const { return (path_ / std::string(name)).string(); }

 private:
  std::filesystem::path path_;
};

// Sets and unsets environment variables for a scope and puts the old values
// back at its end. The operating-system facts are read again at both ends, so
// that a changed KORVAL_TEST_FACTS or KORVAL_INIDIR takes effect at once.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
    platform::reset_facts();
  }
  ScopedEnv& set(const std::string& name, const std::string& value) {
    save(name);
    setenv(name.c_str(), value.c_str(), 1);
    platform::reset_facts();
    return *this;
  }
  ScopedEnv& unset(const std::string& name) {
    save(name);
    unsetenv(name.c_str());
    platform::reset_facts();
    return *this;
  }

 private:
  void save(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The whole content of a file (empty when it cannot be read).
inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of a file, without their line feeds.
inline std::vector<std::string> lines_of(const std::string& path) {
  std::istringstream in(slurp(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of the file at path without its leading comment lines (those that start with '#').
inline std::vector<std::string> lines_after_comments(const std::string& path) {
  std::vector<std::string> lines = lines_of(path);
  std::size_t head = 0;
  while (head < lines.size() && lines[head].starts_with("#")) ++head;
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(head));
  return lines;
}

// Writes content as the whole file.
inline void spill(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

}  // namespace korval::testkit
