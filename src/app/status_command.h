// `orvane --status [--json]`: asks the running Orvane over the session bus
// what it sees and prints it. Needs a QCoreApplication.
#pragma once

// Prints the table (or JSON) to stdout and returns 0; when no Orvane runs (or
// it does not answer) says so on stderr and returns 1.
int printRunningState(bool json);
