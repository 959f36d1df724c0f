// The korval program: argv becomes the command line of the program entry.
#include <string>
#include <vector>

#include "assembly/mainprog.h"
#include "assembly/startup.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  korval::SetEntryRoutines({korval::KRVREG, korval::KRVINI, korval::KRVMAI});
  korval::WinMain(0, 0, korval::CommandLineFromArgv(words), 1);
}
