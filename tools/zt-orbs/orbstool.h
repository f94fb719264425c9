// zt-orbs: makes, re-saves and describes ".orbs" documents without a window.
//
//   zt-orbs make OUT.orbs [OUTPUT...] reads each program output (the file type is detected) into a
//                                     new document, lays it out with the default options and
//                                     saves it (no output: an empty document)
//   zt-orbs resave IN.orbs OUT.orbs   reads a document and saves it again
//   zt-orbs info FILE.orbs            prints a JSON summary: version, bytes of each stored row,
//                                     calculations, annotation counts, energy range, description
//
// Exit status 0 on success; 1 when a file cannot be read ("Cannot read file '<path>'" on
// standard error) or written; 2 for a wrong command line.  Messages the import or the document
// would show in a box go to standard error.
#pragma once

#include <string>
#include <vector>

namespace zt {

class TDocument;

// The whole program: args without the program name.  Returns the exit status.
int RunZtOrbs(const std::vector<std::string>& args, std::string& out, std::string& err);

// The JSON summary of a loaded document and of its file's bytes (ending with a line feed).
std::string DocumentSummaryJson(TDocument& document, const std::vector<unsigned char>& fileBytes);

std::string ZtOrbsUsage();

}  // namespace zt
