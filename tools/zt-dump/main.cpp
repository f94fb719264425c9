// zt-dump: prints a quantum-chemistry output as JSON (see dump.h).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/zt-dump/dump.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string out, err;
  const int status = zt::RunZtDump(args, out, err);
  return zt::FinishToolOutput(out, err, status, stdout, stderr, "zt-dump");
}
