// zt-orbs: makes, re-saves and describes ".orbs" documents (see orbstool.h).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/zt-dump/dump.h"
#include "tools/zt-orbs/orbstool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string out, err;
  const int status = zt::RunZtOrbs(args, out, err);
  return zt::FinishToolOutput(out, err, status, stdout, stderr, "zt-orbs");
}
