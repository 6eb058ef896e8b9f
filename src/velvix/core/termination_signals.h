#pragma once

class QCoreApplication;

namespace velvix {

// SIGTERM, SIGINT and SIGHUP end the event loop the way the menu's exit does, so everything
// after it still runs: the store writes what its writer holds before the process ends. A
// desktop's logout and `kill` send these; only SIGKILL still ends the gadget on the spot.
void quit_on_termination_signals(QCoreApplication& app);

} // namespace velvix
