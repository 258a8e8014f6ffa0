// A pseudo-terminal pair made in the test: the slave stands for a sensor's
// device node, the master for the sensor's end of the cable.
#pragma once

#include <QByteArray>
#include <QString>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    int master() const { return m_master; }
    // Bytes that reached the master within `timeoutMs`.
    QByteArray readMaster(int timeoutMs);
    bool writeMaster(const QByteArray& bytes);
    // Pulls the cable: the slave side sees the other end go.
    void closeMaster();

private:
    int m_master = -1;
    QString m_slavePath;
};
