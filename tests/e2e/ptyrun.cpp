// korval_pty: runs a program on a pseudo-terminal and talks to it by a script, as a person at a
// terminal would; used by run_case.sh for the cases that have a "pty" file.
//
//   korval_pty SCRIPT PROGRAM [ARGUMENTS...]
//
// The program gets the terminal as its standard input, output and error. Everything it writes is
// copied to standard output (the transcript). The script's lines, in order:
//   expect TEXT   wait until TEXT appears in what the program wrote after the last expected text
//   send TEXT     type TEXT and the Enter key
//   interrupt     type Ctrl-C (the terminal sends the interrupt signal to the program)
//   eof           type Ctrl-D at the start of a line (the end of the terminal's input)
// Empty lines and lines beginning with '#' are skipped. Nothing waits a fixed time: each step
// waits for its text, at most KORVAL_PTY_TIMEOUT seconds (default 300). After the script the
// program is waited for. The exit status is the program's (128 + the signal when a signal ended
// it); 3 when a text did not appear in time, 2 for a wrong command line or script.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The terminal's master side, the program, what it wrote, and how far the expected texts reached.
struct Session {
  int master = -1;
  pid_t child = -1;
  std::string transcript;
  std::size_t matched = 0;
  bool closed = false;  // the program closed the terminal (it ended)
};

// Reads what the program wrote within timeout_ms, copying it to standard output; false once the
// terminal is closed.
bool pump(Session& s, int timeout_ms) {
  if (s.closed) return false;
  pollfd p{s.master, POLLIN, 0};
  int n = poll(&p, 1, timeout_ms);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return true;
  char buffer[4096];
  ssize_t got = read(s.master, buffer, sizeof buffer);
  if (got <= 0) {
    s.closed = true;
    return false;
  }
  s.transcript.append(buffer, static_cast<std::size_t>(got));
  std::fwrite(buffer, 1, static_cast<std::size_t>(got), stdout);
  std::fflush(stdout);
  return true;
}

// Waits until text appears after the last match; false after the timeout or the program's end.
bool expect(Session& s, const std::string& text, int timeout_s) {
  const auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
  for (;;) {
    std::size_t at = s.transcript.find(text, s.matched);
    if (at != std::string::npos) {
      s.matched = at + text.size();
      return true;
    }
    if (s.closed || Clock::now() >= deadline) return false;
    pump(s, 200);
  }
}

// Types bytes into the terminal.
void type(Session& s, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(s.master, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The program's exit status as a shell gives it.
int exit_status(int wstatus) {
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: korval_pty SCRIPT PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  std::ifstream script_file(argv[1]);
  if (!script_file) {
    std::fprintf(stderr, "korval_pty: no script %s\n", argv[1]);
    return 2;
  }
  std::vector<std::string> script;
  for (std::string line; std::getline(script_file, line);) script.push_back(line);
  int timeout_s = 300;
  if (const char* t = std::getenv("KORVAL_PTY_TIMEOUT"); t != nullptr && std::atoi(t) > 0)
    timeout_s = std::atoi(t);

  Session s;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  s.child = forkpty(&s.master, nullptr, nullptr, &size);
  if (s.child < 0) {
    std::perror("korval_pty: forkpty");
    return 2;
  }
  if (s.child == 0) {
    execv(argv[2], argv + 2);
    std::perror("korval_pty: exec");
    _exit(127);
  }

  int result = -1;
  for (const std::string& line : script) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t blank = line.find(' ');
    const std::string verb = line.substr(0, blank);
    const std::string text = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    if (verb == "expect") {
      if (!expect(s, text, timeout_s)) {
        std::fprintf(stderr, "korval_pty: \"%s\" did not appear\n", text.c_str());
        result = 3;
        break;
      }
    } else if (verb == "send") {
      type(s, text + "\r");
    } else if (verb == "interrupt") {
      type(s, "\x03");
    } else if (verb == "eof") {
      type(s, "\x04");
    } else {
      std::fprintf(stderr, "korval_pty: unknown step: %s\n", line.c_str());
      result = 2;
      break;
    }
  }
  if (result >= 0) kill(s.child, SIGKILL);

  // The rest of the transcript, until the program ends and closes the terminal.
  const auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
  while (!s.closed && Clock::now() < deadline) pump(s, 200);
  if (!s.closed) {
    std::fprintf(stderr, "korval_pty: the program did not end\n");
    kill(s.child, SIGKILL);
    result = 3;
  }
  int wstatus = 0;
  while (waitpid(s.child, &wstatus, 0) < 0 && errno == EINTR) {
  }
  close(s.master);
  return result >= 0 ? result : exit_status(wstatus);
}
