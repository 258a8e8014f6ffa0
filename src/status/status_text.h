// What the status line says and which error codes the help link carries,
// from whether any sensor is registered and the table of active errors.
#pragma once

#include <QMap>
#include <QString>

namespace status_text {

// "尚未发现Zenta" while no sensor is registered, then every message of the
// table in its order, parts separated by CR LF.
QString errorLineText(bool hasSensors, const QMap<QString, QString>& errorTable);

// The status line and its help button stay visible while anything is wrong.
bool errorLineVisible(bool hasSensors, const QMap<QString, QString>& errorTable);

// "&errorCodeIDs=" followed by the codes joined with "+"; 7 comes first while
// no sensor is registered.
QString errorCodeQuery(bool hasSensors, const QMap<QString, QString>& errorTable);

// The code at which the help button opens the user guide's status messages
// rather than the maker's page: the first of the table, in its order, that
// only the guide explains; 0 if none.
int firstUserGuideCode(const QMap<QString, QString>& errorTable);

// The status line as a label shows it: CR LF becomes a plain line break.
QString forDisplay(const QString& errorText);

} // namespace status_text
