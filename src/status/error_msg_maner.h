// The table of active error conditions shown in the status line.
#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <functional>

// Codes other parts report. Code 7 (no sensor) is derived, never stored.
namespace error_code {
inline constexpr int NoSensor = 7;
inline constexpr int SerialPermission = 101; // a sensor port could not be opened: no access
inline constexpr int DisplaysUnavailable = 102; // no display backend for this session
inline constexpr int DisplayNotTurned = 103; // neither way could turn a display
inline constexpr int NoUsableDisplay = 104; // the display service lists no display that is on
inline constexpr int DisplayServiceNotAnswering = 105; // the display service is gone or does not answer
inline constexpr int SettingsUnavailable = 110; // the settings file cannot be written or read
inline constexpr int SettingsDamaged = 111; // the settings file was damaged; what could be read is kept

// Every code Orvane shows, and whether the maker's help page knows it; the
// others are Linux's own, explained by the user guide's status messages.
struct Known {
    int code;
    bool makerPage;
};
// Only "no sensor" is a code of the maker's; every other one is Orvane's own on Linux.
inline constexpr Known kAll[] = {
    {NoSensor, true},
    {SerialPermission, false},
    {DisplaysUnavailable, false},
    {DisplayNotTurned, false},
    {NoUsableDisplay, false},
    {DisplayServiceNotAnswering, false},
    {SettingsUnavailable, false},
    {SettingsDamaged, false},
};

// False only for a code that the user guide explains and the maker's page does not.
inline constexpr bool hasMakerPage(int code)
{
    for (const Known& known : kAll) {
        if (known.code == code)
            return known.makerPage;
    }
    return true;
}
} // namespace error_code

class ErrorMsgManer {
public:
    void MyIni();
    static void AddErrorMsg(int code, const QString& message);
    static void RemoveErrorMsg(int code);
    // Called after each change of the table, from the thread that made it; set
    // at start by whoever shows the table (empty: no one is told). Setting
    // another returns once no thread is inside the one it replaces.
    static void setChangedCallback(std::function<void()> callback);

    // Key: the code in decimal; enumeration order is the key order.
    QMap<QString, QString> errorMsgMapTable() const;
    void setErrorMsgMapTable(const QMap<QString, QString>& table);

private:
    mutable QMutex m_lock;
    QMap<QString, QString> m_table;
};

namespace process {
// The process's table; null until the controller sets it at start.
ErrorMsgManer* errorMsgManer();
void setErrorMsgManer(ErrorMsgManer* table);
} // namespace process
