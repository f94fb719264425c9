// The main() of the window benchmarks: widgets on
// the offscreen platform unless QT_QPA_PLATFORM names one, and numbers read and written in the C
// locale whatever the environment chose when the application object was made.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include <clocale>

namespace bench {

inline int RunOffscreenBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
