// Qt before 6.6 closes its Wayland connection before it destroys the event
// queue of its frame-event thread; destroying that queue then locks the freed
// connection: a use of freed memory at every quit, at worst a hang. On Wayland,
// Orvane's own objects are torn down as usual, and the process then ends with
// the application object still standing, so that its teardown never runs.
#pragma once

namespace wayland_exit {

// Ends the process with status (exit handlers run, Qt's platform teardown does
// not) when the application runs on Wayland under an affected Qt; returns otherwise.
void endBeforeQtTeardown(int status);

} // namespace wayland_exit
