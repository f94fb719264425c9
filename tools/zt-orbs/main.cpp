// zt-orbs: makes, re-saves and describes ".orbs" documents (see orbstool.h).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/zt-orbs/orbstool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string out, err;
  const int status = zt::RunZtOrbs(args, out, err);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return status;
}
