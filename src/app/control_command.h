// `orvane --link`, `--mount`, `--identify`, `--lock`, `--unlock` and `--unlink`: one call to the running
// Orvane's control interface. Needs a QCoreApplication.
#pragma once

struct CommandLine;

// 0 when done; 1 with a one-line message on stderr when Orvane refused the
// call, does not run or does not answer.
int runControlCommand(const CommandLine& cli);
