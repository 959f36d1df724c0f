// A fake pen plotter on a pseudo-terminal, for the plotter driver's direct
// setting: the driver writes to the terminal's slave side as to a plotter's
// line; a thread on the master side keeps everything it gets and answers the
// questions the driver asks, each with the next answer of its script (the
// last answer repeats): OH; (the limits), OS; (the status), OD; (the
// digitised point), OO; (the options) and the device-control questions
// escape ".O" (the extended status) and escape ".L" (the buffer's room). A
// question without a script is not answered: a silent plotter.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace korval::testkit {

class FakePlotter {
 public:
  FakePlotter() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name == nullptr) return;
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) return;
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    thread_ = std::thread([this] { serve(); });
  }
  ~FakePlotter() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  FakePlotter(const FakePlotter&) = delete;
  FakePlotter& operator=(const FakePlotter&) = delete;

  // The descriptor the driver writes to and reads from; -1 when no terminal could be had.
  int line() const { return slave_; }
  // The answers to a question ("OH;", "OS;", "OD;", "OO;", "\x1b.O", "\x1b.L"), in turn.
  void answer(const std::string& question, std::deque<std::string> answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    script_[question] = std::move(answers);
  }
  // Everything the plotter got so far, after the driver's output has had time to arrive.
  std::string received() {
    for (int i = 0; i < 100; ++i) {
      int pending = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        pending = static_cast<int>(got_.size());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::lock_guard<std::mutex> lock(mutex_);
      if (static_cast<int>(got_.size()) == pending) break;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return got_;
  }
  // How many times a question was asked.
  int asked(const std::string& question) {
    const std::string all = received();
    int n = 0;
    for (std::size_t at = all.find(question); at != std::string::npos; at = all.find(question, at + 1)) ++n;
    return n;
  }

 private:
  void serve() {
    static const char* const kQuestions[] = {"OH;", "OS;", "OD;", "OO;", "\x1b.O", "\x1b.L"};
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buffer[512];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      got_.append(buffer, static_cast<std::size_t>(n));
      // Answer the questions in the order they came.
      for (;;) {
        std::size_t first = std::string::npos;
        std::string which;
        for (const char* q : kQuestions) {
          const std::size_t at = got_.find(q, scanned_);
          if (at < first) first = at, which = q;
        }
        if (first == std::string::npos) break;
        scanned_ = first + which.size();
        auto it = script_.find(which);
        if (it == script_.end() || it->second.empty()) continue;  // silent
        const std::string reply = it->second.front() + "\r\n";
        if (it->second.size() > 1) it->second.pop_front();
        if (::write(master_, reply.data(), reply.size()) < 0) return;
      }
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string got_;
  std::size_t scanned_ = 0;
  std::map<std::string, std::deque<std::string>> script_;
};

}  // namespace korval::testkit
