// A snapshot as `orvane --status` prints it.
#pragma once

#include <QString>

#include "core/state_snapshot.h"

// For `orvane --status`: two tables in the manner of kscreen-doctor -o, or JSON.
QString formatStateTable(const StateSnapshot& state);
QString formatStateJson(const StateSnapshot& state);
