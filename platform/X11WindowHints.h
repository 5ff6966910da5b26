// What an X11 window manager reads of our top-level windows when they are mapped.
#pragma once

class QWidget;

// Asks the window manager to map Window in its normal state the next time it is shown, unless
// Qt has it minimised. Qt asks for the iconic state when the program minimises a window and
// keeps asking after the manager has restored it, so a window hidden and then shown again
// would come up as an icon (unmapped, out of reach on a desktop without a task bar). Does
// nothing off X11 or before the window exists on the server.
void ClearIconicStartState(QWidget* Window);
