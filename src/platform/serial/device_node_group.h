// The group that owns a device node: the group a user must join to open it.
#pragma once

#include <QString>

// The name of the group owning path (links followed), or empty when the node
// cannot be read or its group has no name.
QString deviceNodeGroup(const QString& path);
