// The factories of the start-up rows whose windows are built in their own modules: each adapts
// its window to the main window's interfaces (IToolWindow, palettes) and registers it.
#pragma once

#include <vector>

#include "app/mainwindow/startup.h"

namespace zt {

void FillBuiltWindowRows(std::vector<StartupRow>& rows);

}  // namespace zt
