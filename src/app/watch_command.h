// `orvane --watch [--json]`: prints what the running Orvane reports on its
// state view's Event signal, one line each, until SIGINT or SIGTERM. Needs a
// QCoreApplication.
#pragma once

// 0 when interrupted; 1 with a one-line message on stderr when Orvane does not run.
int watchRunningOrvane(bool json);
