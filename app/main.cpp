// Zentoralis: reads the outputs of quantum-chemistry programs and shows their MO energy-level
// diagrams, spectra and analyses.
#include "app/mainwindow/startup.h"

int main(int argc, char** argv) { return zt::RunZentoralis(argc, argv); }
