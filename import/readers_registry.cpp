#include "import/readers_registry.h"

#include "import/gamess.h"
#include "import/gamessload.h"
#include "import/cfour.h"
#include "import/dirac.h"
#include "import/gaussianloader.h"
#include "import/moldenload.h"
#include "import/nwchem.h"
#include "import/nwchemload.h"
#include "import/qchem.h"
#include "import/qcreader.h"
#include "import/spartan.h"

namespace zt {

void RegisterBuiltInLoaders() {
  RegisterGamessLoaders();   // 1 GAMESS / Firefly, 4 and 5 symmetry-blocked listings
  RegisterGaussianLoader();  // 2 Gaussian
  RegisterNWChemLoader();    // 9 NWChem
  RegisterMoldenLoaders();   // 8, 12, 13, 14 Molden files of CFOUR, Molpro, ORCA, Turbomole
  RegisterQChemLoader();     // 7 Q-Chem
  RegisterSpartanLoader();   // 10 Spartan
  RegisterDiracLoader();     // 15 DIRAC
}

void RegisterBuiltInReaderKinds(TQCReaders& readers) {
  readers.Add(&GamessReader());
  readers.Add(&NWChemReaderKind());
  RegisterCFOURReaderKind(readers);
}

}  // namespace zt
