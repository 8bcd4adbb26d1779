// Private to the main window's source files (main_window*.cpp): helpers that
// more than one of them uses.
#pragma once

#include <QIcon>

namespace lt::qt {

// The toolbar image of a command (empty for a command without one).
QIcon ToolbarIcon(int id);

}  // namespace lt::qt
