// Where the helper finds Orvane: it lives at <tree>/libexec/orvane/orvane-helper
// and Orvane at <tree>/bin/orvane, in an installed prefix and a build tree alike.
#pragma once

#include <QString>
#include <optional>

// Orvane's executable for a helper at helperPath: the last three components
// removed, bin/orvane appended; none when the path has fewer than three.
std::optional<QString> mainAppPathForHelperAt(const QString& helperPath);
