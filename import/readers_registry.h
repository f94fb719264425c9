// The one place where the readers built into the program join the loader table and the registry
// of reader kinds.
//
// Each reader offers a register function; they are called here, on the first use of Loaders()
// and of QCReaders(), rather than by static registration objects, which a linker may drop from a
// static library when nothing else refers to their file.  Adding a reader adds one call to
// readers_registry.cpp.
#pragma once

namespace zt {

class TQCReaders;

// Calls the register function of every built-in reader; each adds its loader rows to Loaders().
// Called once, by Loaders() on its first use; calling it again re-registers the same rows.
void RegisterBuiltInLoaders();

// Adds the built-in reader kinds to `readers` in the registry's order: GAMESS, NWChem, CFOUR (as
// far as they are built in).  Called once, by QCReaders() when it is made.
void RegisterBuiltInReaderKinds(TQCReaders& readers);

}  // namespace zt
