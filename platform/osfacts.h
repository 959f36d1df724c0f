// Facts that the operating system gives the program: the clock, the names of
// the computer and the user, the processor and system texts, the network
// adapters' addresses, environment variables, initialisation (ini) files and
// the family's home directory.
//
// Everything that varies from machine to machine or from run to run comes
// through here, so that whole-run tests can fix it. The test seam is one
// environment variable, read once at the first call:
//
//   KORVAL_TEST_FACTS="clock=2014-12-13 10:20:30;computer=PC17;user=TESTER;
//                      processor=586;os=Linux 6.1.0;adapter=00:11:22:33:44:55"
//
// Each key that is given replaces the real fact; keys left out keep it; a key
// whose value cannot be read is ignored. With "clock" the clock stands still
// at that moment (processor and elapsed time read 0). "adapter" takes one or
// more addresses separated by ','; an all-zero address stands for an adapter
// that does not answer; "adapter=none" pretends there is no network adapter.
// "failclass=NAME" makes the registration of the window class NAME fail
// (platform/windows.h).
//
// The real facts on Linux: the host name, the user of the effective user id
// (else $USER), the processor number from the machine name of uname (x86_64
// 8664, i586 and i686 586, i486 486, i386 386, aarch64 43620; other machines
// blank), the system name and the numeric part of its release ("Linux 6.1.0"),
// and the addresses in /sys/class/net/*/address ordered by interface name,
// skipping the loopback interface and all-zero addresses.
//
// Initialisation files are read from the folder named by KORVAL_INIDIR (the
// stand-in for the system's Windows directory), else $HOME/.config/tavex.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korval::platform {

// A moment of local time.
struct LocalTime {
  int year = 0, month = 0, day = 0;  // 1-based month and day
  int hour = 0, minute = 0, second = 0;
  int hundredths = 0;
};

// The current local time (or the fixed clock of the test seam).
LocalTime local_time();

// Processor time (user and system) used by the process so far, in seconds.
double process_seconds();

// Wall-clock seconds since the first call of this routine.
double elapsed_seconds();

// The computer's name (host name), at most 50 characters; blank when unknown.
std::string computer_name();

// The name of the user running the program; blank when unknown.
std::string user_name();

// The processor type as decimal text (such as "586" or "8664"); blank when unknown.
std::string processor_text();

// The operating system's name and version; blank when unknown.
std::string os_text();

// The 6-byte hardware addresses of the network adapters, in the order above;
// an all-zero address (given only by the seam) is an adapter that does not answer.
std::vector<std::array<std::uint8_t, 6>> adapter_addresses();

// The value of an environment variable, when it is set.
std::optional<std::string> env(std::string_view name);

// The folder that holds the initialisation files.
std::string ini_folder();

// The value of key in [section] of the initialisation file named file in
// ini_folder(); deflt when the file, the section or the key is missing.
// Section and key names are compared without regard to case; blanks around
// names and values are dropped, and so are double quotes around a value;
// lines beginning with ';' or '#' are comments. The first match counts.
std::string profile_string(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view deflt);

// The family's home directory, when one is known: key MERIDOLA_HOME of
// section General in meridola.ini, else key TAVEX_HOME of section Tavex in
// tavex.ini (a value "notfound" or a blank value counts as missing); at most
// 255 characters. Found at the first call and kept.
std::optional<std::string> family_home();

// A file name as the operating system should see it: a leading logical name
// of two or more letters, digits, '_', '-' or '$' ending in ':' (such as
// "TAVEX:KORVAL.MSG") stands for the family's home directory, with a '/'
// added between them when the home does not end in a separator. A one-letter
// name is a drive ("C:") and stays. Without a known home, or without a
// logical name, the name is returned unchanged.
std::string resolve_logical_name(std::string_view name);

// Returns the facts to their start state: forgets what was read (the seam,
// the system's facts, the family home) and restarts the elapsed clock, so that
// the next call reads them again (for tests that change KORVAL_TEST_FACTS).
void reset_facts();

// True when two names are equal without regard to ASCII letter case (ini sections and keys,
// window classes).
bool same_name(std::string_view a, std::string_view b);

// The window class whose registration the test seam makes fail; none without one.
std::optional<std::string> failing_window_class();

}  // namespace korval::platform
