// Turns SIGINT and SIGTERM into a clean quit of the event loop.
#pragma once

void quitOnTerminationSignals();
