#include "shell/workstore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "shell/registry.h"
#include "support/fixtext.h"
#include "support/units.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

using namespace korval;
namespace fs = std::filesystem;

namespace {

class WorkStore : public ::testing::Test {
 protected:
  void SetUp() override { testkit::reset_base(); }
  void TearDown() override { testkit::reset_base(); }
};

TEST_F(WorkStore, BlocksAreHandedOutClearedAndFreedToZero) {
  for (int count : {0, -3}) {
    int index = 77, offset = 77;
    AllocWords(count, index);
    AllocBytes(count, offset);
    EXPECT_EQ(index, 0) << count;
    EXPECT_EQ(offset, 0) << count;
  }

  int a = 0, b = 0;
  AllocWords(5, a);
  AllocWords(3, b);
  ASSERT_GE(a, 1);
  ASSERT_GE(b, 1);
  ASSERT_EQ(WorkBlock(a).size(), 5u);
  for (WorkWordType w : WorkBlock(a)) EXPECT_EQ(w, 0);
  for (int k = 0; k < 5; ++k) WorkBlock(a)[k] = 100 + k;
  EXPECT_EQ(WorkWord(a + 4), 104);
  EXPECT_EQ(WorkWords(a + 1, 3)[2], 103);
  WorkWord(b) = -1;
  EXPECT_EQ(WorkBlock(a)[0], 100);  // the blocks are apart

  int freed = a;
  FreeWords(a);
  EXPECT_EQ(a, 0);
  AllocWords(5, a);
  EXPECT_EQ(a, freed);  // the freed block is taken again, cleared
  for (WorkWordType w : WorkBlock(a)) EXPECT_EQ(w, 0);

  int offset = 0;
  AllocBytes(10, offset);
  ASSERT_GE(offset, 4);
  EXPECT_EQ(offset % 4, 0);
  ASSERT_EQ(ByteBlock(offset).size(), 10u);
  WorkBytes(offset + 9, 1)[0] = std::byte{0x5a};
  EXPECT_EQ(ByteBlock(offset)[9], std::byte{0x5a});
  FreeBytes(offset);
  EXPECT_EQ(offset, 0);
  FreeWords(a);
  FreeWords(b);
  EXPECT_EQ(b, 0);
}

// A word looked up in a block, whose block is freed and split among two new ones, is then found in
// the block that holds it now.
TEST_F(WorkStore, AWordIsFoundInTheBlockThatHoldsItNow) {
  int b = 0, c = 0, d = 0, e = 0;
  AllocWords(10, b);
  AllocWords(10, c);  // keeps b's block from merging with the free space behind it
  WorkWords(b + 7, 1)[0] = 7;
  int freed = b;
  FreeWords(b);
  AllocWords(5, d);
  AllocWords(5, e);
  ASSERT_EQ(d, freed);
  ASSERT_EQ(e, freed + 5);
  EXPECT_EQ(WorkWords(freed + 7, 1).data(), WorkBlock(e).data() + 2);
  EXPECT_EQ(WorkWords(freed + 7, 3).size(), 3u);  // bounded by e's block, not the old one
  EXPECT_EQ(WorkBlock(e).size(), 5u);
  FreeWords(c);
  FreeWords(d);
  FreeWords(e);
}

TEST_F(WorkStore, LimitIsKeptAndFreedNeighboursMerge) {
  SetWorkStorageLimit(1000);
  int big = 0, a = 0, b = 0, one = 0;
  AllocWords(1001, big);
  EXPECT_EQ(big, 0);
  AllocWords(600, a);
  ASSERT_NE(a, 0);
  AllocWords(600, b);
  EXPECT_EQ(b, 0);  // does not fit beside the first
  AllocWords(400, b);
  ASSERT_NE(b, 0);  // fills the arena exactly
  AllocWords(1, one);
  EXPECT_EQ(one, 0);
  AllocBytes(1, one);
  EXPECT_EQ(one, 0);
  FreeWords(a);
  FreeWords(b);
  AllocWords(1000, big);  // only the two freed blocks merged can hold it
  EXPECT_EQ(big, 1);
}

// A random mix of word and byte blocks, checked against a model of the live blocks: blocks never
// overlap, every block starts cleared, contents survive the arena's growth and the other
// operations, and once everything is freed the whole arena is one block again.
TEST_F(WorkStore, RandomMixAgainstModel) {
  constexpr int kLimit = 1 << 20;
  SetWorkStorageLimit(kLimit);
  struct Live {
    int words;
    int bytes;  // 0 for a word block
    int tag;
  };
  std::map<int, Live> model;  // by first word
  std::mt19937 rng(20140513);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

  auto fill = [](int start, const Live& b) {
    if (b.bytes == 0) {
      auto block = WorkBlock(start);
      for (std::size_t k = 0; k < block.size(); ++k) block[k] = b.tag * 7919 + static_cast<int>(k);
    } else {
      auto block = ByteBlock(start * 4);
      for (std::size_t k = 0; k < block.size(); ++k) block[k] = std::byte(static_cast<unsigned>(b.tag + k));
    }
  };
  auto intact = [](int start, const Live& b) {
    if (b.bytes == 0) {
      auto block = WorkBlock(start);
      if (block.size() != static_cast<std::size_t>(b.words)) return false;
      for (std::size_t k = 0; k < block.size(); ++k)
        if (block[k] != b.tag * 7919 + static_cast<int>(k)) return false;
    } else {
      auto block = ByteBlock(start * 4);
      if (block.size() != static_cast<std::size_t>(b.bytes)) return false;
      for (std::size_t k = 0; k < block.size(); ++k)
        if (block[k] != std::byte(static_cast<unsigned>(b.tag + k))) return false;
    }
    return true;
  };

  int refused = 0;
  for (int op = 0; op < 30000; ++op) {
    if (!model.empty() && pick(0, 99) < 48) {
      auto it = std::next(model.begin(), pick(0, static_cast<int>(model.size()) - 1));
      int start = it->first;
      ASSERT_TRUE(intact(start, it->second)) << "op " << op;
      if (it->second.bytes == 0) {
        int index = start;
        FreeWords(index);
        ASSERT_EQ(index, 0);
      } else {
        int offset = start * 4;
        FreeBytes(offset);
        ASSERT_EQ(offset, 0);
      }
      model.erase(it);
      continue;
    }
    int r = pick(0, 99);
    int size = r < 70 ? pick(1, 16) : r < 95 ? pick(17, 300) : pick(301, 20000);
    bool bytes = pick(0, 3) == 0;
    int start = 0;
    if (bytes) {
      int offset = 0;
      AllocBytes(size, offset);
      ASSERT_EQ(offset % 4, 0);
      start = offset / 4;
    } else {
      AllocWords(size, start);
    }
    if (start == 0) {
      ++refused;
      continue;
    }
    Live b{bytes ? (size + 3) / 4 : size, bytes ? size : 0, op};
    ASSERT_GE(start, 1);
    ASSERT_LE(start + b.words - 1, kLimit);
    auto next = model.lower_bound(start);
    if (next != model.end()) {
      ASSERT_GE(next->first, start + b.words) << "op " << op;
    }
    if (next != model.begin()) {
      ASSERT_LE(std::prev(next)->first + std::prev(next)->second.words, start) << "op " << op;
    }
    if (bytes) {
      for (std::byte x : ByteBlock(start * 4)) ASSERT_EQ(x, std::byte{0});
    } else {
      for (WorkWordType w : WorkBlock(start)) ASSERT_EQ(w, 0);
    }
    fill(start, b);
    model.emplace(start, b);
    if (op % 3000 == 0) {
      for (const auto& [s, live] : model) ASSERT_TRUE(intact(s, live)) << "op " << op;
    }
  }
  for (const auto& [s, live] : model) ASSERT_TRUE(intact(s, live));
  for (const auto& [s, live] : model) {
    int start = s, offset = s * 4;
    if (live.bytes == 0)
      FreeWords(start);
    else
      FreeBytes(offset);
  }
  int whole = 0;
  AllocWords(kLimit, whole);
  EXPECT_EQ(whole, 1);
}

using Misuse = std::function<void(int words, int bytes)>;

// FreeWords and FreeBytes of a copy of the index or offset.
void free_words(int index) {
  FreeWords(index);
}
void free_bytes(int offset) {
  FreeBytes(offset);
}

// In the child of a death test: starts the message log, takes a 5-word and a 10-byte block and
// misuses them.
void misuse_blocks(const std::string& log, const Misuse& misuse) {
  constexpr int kLogUnit = 40;
  unit_open(kLogUnit, log, UnitOpen{});
  testkit::start_messages(kLogUnit, kLogUnit);
  int words = 0, bytes = 0;
  AllocWords(5, words);
  AllocBytes(10, bytes);
  misuse(words, bytes);
}

// Each misuse stops with a system error naming the routine; the child writes the message log.
TEST_F(WorkStore, MisuseStopsWithTheRoutinesName) {
  testkit::TempDir dir("workstore");
  const std::string log = dir.file("KORVAL.MLG");
  struct Case {
    std::string what;
    Misuse misuse;  // given a 5-word and a 10-byte block in use
    std::string routine, text;
  } cases[] = {
      {"free twice", [](int w, int) { free_words(w), free_words(w); }, "FreeWords",
       "NO WORD BLOCK IN USE BEGINS AT INDEX"},
      {"free inside a block", [](int w, int) { free_words(w + 1); }, "FreeWords",
       "NO WORD BLOCK IN USE BEGINS AT INDEX"},
      {"free index 0", [](int, int) { free_words(0); }, "FreeWords", "INDEX 0 IS OUTSIDE"},
      {"free past the arena", [](int, int) { free_words(kWorkStorageMaxWords); }, "FreeWords",
       "IS OUTSIDE THE WORK STORAGE"},
      {"free a byte block as words", [](int, int b) { free_words(b / 4); }, "FreeWords",
       "NO WORD BLOCK IN USE"},
      {"free a word block as bytes", [](int w, int) { free_bytes(w * 4); }, "FreeBytes",
       "NO BYTE BLOCK IN USE"},
      {"free an unaligned offset", [](int, int b) { free_bytes(b + 1); }, "FreeBytes",
       "NO BYTE BLOCK IN USE"},
      {"free a negative offset", [](int, int) { free_bytes(-8); }, "FreeBytes", "OUTSIDE"},
      {"word past the block", [](int w, int) { WorkWord(w + 5) = 1; }, "WorkWord", "ARE NOT INSIDE"},
      {"words over the end", [](int w, int) { WorkWords(w + 3, 3); }, "WorkWords", "ARE NOT INSIDE"},
      {"freed block", [](int w, int) { free_words(w), WorkBlock(w); }, "WorkBlock",
       "NO WORD BLOCK IN USE BEGINS AT INDEX"},
      {"bytes past the count", [](int, int b) { WorkBytes(b + 10, 1); }, "WorkBytes", "ARE NOT INSIDE"},
      {"byte block inside", [](int, int b) { ByteBlock(b + 4); }, "ByteBlock", "NO BYTE BLOCK IN USE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(log);
    EXPECT_EXIT(misuse_blocks(log, c.misuse), ::testing::ExitedWithCode(1), "");
    std::string written = testkit::slurp(log);
    EXPECT_THAT(written, ::testing::HasSubstr("SYSTEM ERROR IN ROUTINE: " + c.routine + " "));
    EXPECT_THAT(written, ::testing::HasSubstr(c.text));
  }
}

// ---------------------------------------------------------------------------------------------
// Commands and family programs.

// The directory of this test program's own file.
std::string own_directory() {
  return fs::read_symlink("/proc/self/exe").parent_path().string();
}

// Writes an executable script that records its arguments (first its own path) as lines of out.
void write_recorder(const std::string& path, const std::string& out, const std::string& before = "") {
  testkit::spill(path, "#!/bin/sh\n" + before +
                           "{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                           out + ".tmp' && mv '" + out + ".tmp' '" + out + "'\n");
  chmod(path.c_str(), 0755);
}

// The lines of a file once it exists (waiting up to 20 seconds for it).
std::vector<std::string> await_lines(const std::string& path) {
  for (int i = 0; i < 2000 && !fs::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return testkit::lines_of(path);
}

class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::reset_base();
    env_.set("KORVAL_INIDIR", dir_.path().string()).unset("TAVEX_TERLIX");
  }
  void TearDown() override { testkit::reset_base(); }

  // Makes home the family's home directory.
  void set_home(const std::string& home) {
    testkit::spill(dir_.file("tavex.ini"), "[Tavex]\nTAVEX_HOME=" + home + "\n");
    platform::reset_facts();
  }

  testkit::TempDir dir_{"programs"};
  testkit::ScopedEnv env_;
};

TEST_F(Programs, SystemCommandReachesTheShellAsOneArgumentAndIsWaitedFor) {
  const std::string out = dir_.file("out.txt");
  RunSystemCommand("echo 'one; two' > '" + out + "'; printf '%s\\n' \"x \\\"y\\\"\" $((6*7)) >> '" + out +
                   "'   ");
  EXPECT_EQ(testkit::slurp(out), "one; two\nx \"y\"\n42\n");
}

TEST_F(Programs, FamilyProgramSearchOrder) {
  const std::string in_env = dir_.file("envterlix");
  const std::string in_own = own_directory() + "/terlix";
  const std::string in_home = dir_.file("home/bin/terlix");
  fs::create_directories(dir_.file("home/bin"));
  set_home(dir_.file("home"));
  struct OwnFile {  // the candidate in this program's directory, removed at the end
    ~OwnFile() { fs::remove(path); }
    std::string path;
  } own{in_own};
  struct Case {
    std::string what;
    std::string env;                // TAVEX_TERLIX, empty: unset
    bool env_exec, own, home_exec;  // which candidates are executable (own: exists and executable)
    std::string found;              // empty: not found
  } cases[] = {
      {"the variable wins over the own directory", in_env, true, true, true, in_env},
      {"a variable naming a file that cannot run", in_env, false, true, true, in_own},
      {"a variable naming a directory", dir_.file("home"), false, true, true, in_own},
      {"the own directory", "", false, true, true, in_own},
      {"the family home", "", false, false, true, in_home},
      {"no candidate can run", in_env, false, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_recorder(in_env, dir_.file("ran"));
    chmod(in_env.c_str(), c.env_exec ? 0755 : 0644);
    write_recorder(in_home, dir_.file("ran"));
    chmod(in_home.c_str(), c.home_exec ? 0755 : 0644);
    fs::remove(in_own);
    if (c.own) write_recorder(in_own, dir_.file("ran"));
    if (c.env.empty())
      env_.unset("TAVEX_TERLIX");
    else
      env_.set("TAVEX_TERLIX", c.env);
    set_home(dir_.file("home"));

    std::string name = fixtext::pad("TERLIX", 255);
    int status = -7;
    RunProgram(1, name, status);
    EXPECT_EQ(status, c.found.empty() ? 1 : 0);
    EXPECT_EQ(name, fixtext::pad(c.found, 255));
  }
  EXPECT_FALSE(fs::exists(dir_.file("ran")));  // finding only runs nothing
}

TEST_F(Programs, HomeProgramDirectory) {
  struct Case {
    std::string home, file;  // relative names are in the temporary folder, the current directory
  } cases[] = {
      {dir_.file("home"), dir_.file("home") + "/bin/kwsprog"},
      {dir_.file("home") + "/", dir_.file("home") + "//bin/kwsprog"},
      {"homeb", "homeb\\bin\\kwsprog"},  // no '/' in the home: backslashes, one file name here
  };
  const fs::path before = fs::current_path();
  fs::current_path(dir_.path());
  fs::create_directories(dir_.file("home/bin"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.home);
    write_recorder(c.file, dir_.file("ran"));
    set_home(c.home);
    std::string name = fixtext::pad("KwsProg", 120);
    int status = -7;
    RunProgram(1, name, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fixtext::trim(name), c.file);
    fs::remove(c.file);
  }
  fs::current_path(before);

  std::string narrow = "KWSPROG";  // the path is cut to the caller's field
  write_recorder(dir_.file("home/bin/kwsprog"), dir_.file("ran"));
  set_home(dir_.file("home"));
  int status = -7;
  RunProgram(1, narrow, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(narrow, dir_.file("home").substr(0, 7));
}

TEST_F(Programs, RunProgramRunsByPathWithoutArgumentsAndWaits) {
  const std::string program = dir_.file("home/bin/kwsrun");
  fs::create_directories(dir_.file("home/bin"));
  write_recorder(program, dir_.file("ran"), "sleep 0.2\n");
  set_home(dir_.file("home"));
  std::string name = fixtext::pad("KWSRUN", 200);
  int status = -7;
  RunProgram(0, name, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testkit::lines_of(dir_.file("ran")), std::vector<std::string>{program});
}

// How the program ended comes back: its exit code, the signal that ended it, or that it did not run.
TEST_F(Programs, RunProgramHandsBackHowTheProgramEnded) {
  const std::string program = dir_.file("kwsend");
  env_.set("TAVEX_KWSEND", program);
  struct Case {
    const char* body;
    int find_only;
    int ended;
  } cases[] = {
      {"exit 0\n", 0, 0},
      {"exit 3\n", 0, 3},
      {"exit 255\n", 0, 255},
      {"kill -TERM $$\n", 0, kProgramSignalled + SIGTERM},
      {"exit 3\n", 1, kProgramNotRun},  // only looked for
      {"", 0, kProgramNotStarted},      // executable, but no program the system can start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string not_a_program = "\177ELF";
    testkit::spill(program, *c.body ? std::string("#!/bin/sh\n") + c.body : not_a_program);
    chmod(program.c_str(), 0755);
    std::string name = fixtext::pad("KWSEND", 200);
    int status = -7, ended = -7;
    RunProgram(c.find_only, name, status, ended);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ended, c.ended);
  }
  fs::remove(program);
  std::string name = fixtext::pad("KWSEND", 200);
  int status = -7, ended = -7;
  RunProgram(0, name, status, ended);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ended, kProgramNotRun);
}

std::string status_program_name, status_program_version;

void StatusVersion(std::string& p, std::string& s, std::string& v, std::string& i, std::string& r,
                   std::string& d) {
  FillVersionRecord(p, s, v, i, r, d, status_program_name, "Test program", status_program_version,
                    "May 13 2014");
}

TEST_F(Programs, StatusProgramArguments) {
  int reg = -7;
  RegisterRoutine(VersionRoutine(StatusVersion), "VERSION_0", reg);
  ASSERT_EQ(reg, 0);
  const std::string program = dir_.file("home/bin/status");
  fs::create_directories(dir_.file("home/bin"));
  write_recorder(program, dir_.file("args"));
  set_home(dir_.file("home"));
  struct Case {
    std::string name, version;
    std::vector<std::string> args;
  } cases[] = {
      {"KORVAL", "7.5-01", {"/program=KORVAL", "/version=7.5-01"}},
      {"KORVAL", "V7.5-01 beta", {"/program=KORVAL", "/version=7.5-01"}},
      {"Korval Pre", "D2014", {"/program=Korval Pre"}},
      {"KORVAL", "M1.0", {"/program=KORVAL"}},
      {"KORVAL", "V", {"/program=KORVAL"}},
      {"KORVAL", " 7.5", {"/program=KORVAL"}},
      {"Tavex Manager", "7.5", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + "|" + c.version);
    fs::remove(dir_.file("args"));
    status_program_name = c.name;
    status_program_version = c.version;
    int status = -7;
    StartStatusProgram(status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> expected{program};
    expected.insert(expected.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(await_lines(dir_.file("args")), expected);
  }

  // STATUS_MOTIF is preferred to status; with neither there is nothing to start.
  const std::string motif = dir_.file("home/bin/status_motif");
  write_recorder(motif, dir_.file("args"));
  fs::remove(dir_.file("args"));
  int status = -7;
  StartStatusProgram(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(await_lines(dir_.file("args")).at(0), motif);
  fs::remove(motif);
  fs::remove(program);
  StartStatusProgram(status);
  EXPECT_EQ(status, 1);
}

// The status program runs on its own (the caller does not wait for it) and, once ended, is
// collected by the next call that starts a process, leaving no zombie.
TEST_F(Programs, StatusProgramIsNotWaitedForAndIsCollected) {
  const std::string go = dir_.file("go");
  const std::string pid_file = dir_.file("pid");
  fs::create_directories(dir_.file("home/bin"));
  write_recorder(dir_.file("home/bin/status"), dir_.file("args"),
                 "echo $$ > '" + pid_file + "'\nn=0\nwhile [ ! -f '" + go +
                     "' ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done\n[ -f '" + go +
                     "' ] || exit 3\n");
  set_home(dir_.file("home"));
  int status = -7;
  StartStatusProgram(status);  // would wait ten seconds, then the script leaves without its record
  ASSERT_EQ(status, 0);
  testkit::spill(go, "");
  ASSERT_FALSE(await_lines(dir_.file("args")).empty());
  const std::vector<std::string> pid_lines = await_lines(pid_file);
  ASSERT_FALSE(pid_lines.empty());
  const pid_t pid = std::stoi(pid_lines[0]);

  siginfo_t info{};
  bool ended = false;
  for (int i = 0; i < 2000 && !ended; ++i) {  // look without collecting
    info.si_pid = 0;
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT), 0);
    ended = info.si_pid == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(ended);
  RunSystemCommand("   ");  // runs nothing, but collects
  EXPECT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
