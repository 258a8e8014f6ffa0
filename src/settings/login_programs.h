// The two programs start at login runs: Orvane itself and its login helper,
// both of the tree (installed prefix or build tree) Orvane runs from:
// <tree>/bin/orvane and <tree>/libexec/orvane/orvane-helper.
#pragma once

#include <QString>

struct LoginPrograms {
    QString orvane; // absolute path of Orvane's executable
    QString helper; // absolute path of orvane-helper

    // The programs of the tree that holds this Orvane executable.
    static LoginPrograms forOrvaneAt(const QString& orvanePath);
    // The programs of the tree the running Orvane comes from.
    static LoginPrograms ofThisProgram();
};
