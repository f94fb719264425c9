// Pictures of the main window's commands, drawn at run time (16 x 16 and 32 x 32).
#pragma once

#include <QIcon>

#include <string>

namespace zt {

// The icon of a command by its registry name; a null icon for commands shown as text.
QIcon CommandIcon(const std::string& name);
// The program's own picture (windows and document windows).
QIcon ProgramIcon();

}  // namespace zt
