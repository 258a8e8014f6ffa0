// A second reader of a terminal that takes one chunk before the port does, so
// that the port's own read finds nothing. It reads through the thread's epoll
// set of ports, once before the port in each wake: through two descriptors,
// one watched before the port opens and one after (surround()).
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class TtyReadSet;

class ReadThief {
public:
    explicit ReadThief(const QString& ttyPath);
    ~ReadThief();
    ReadThief(const ReadThief&) = delete;
    ReadThief& operator=(const ReadThief&) = delete;

    bool isValid() const { return m_first >= 0 && m_second >= 0; }
    // Call once the port is open.
    void surround();
    // The next chunk is taken.
    void arm() { m_armed = true; }
    int stolen() const { return m_stolen; }

private:
    void steal(int fd);

    std::shared_ptr<TtyReadSet> m_set;
    int m_first = -1;
    int m_second = -1;
    std::uint64_t m_firstWatch = 0;
    std::uint64_t m_secondWatch = 0;
    bool m_armed = false;
    int m_stolen = 0;
};
