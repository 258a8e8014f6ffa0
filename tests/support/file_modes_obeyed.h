// Root opens and writes any file whatever its mode. For as long as this lives,
// the calling thread gives up root's right to ignore modes (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH), so a test can see what a user sees.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class FileModesObeyed {
public:
    FileModesObeyed()
    {
        if (::geteuid() != 0) {
            m_ok = true; // modes apply already
            return;
        }
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_ok = m_dropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~FileModesObeyed()
    {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    FileModesObeyed(const FileModesObeyed&) = delete;
    FileModesObeyed& operator=(const FileModesObeyed&) = delete;

    explicit operator bool() const { return m_ok; }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_ok = false;
    bool m_dropped = false;
};
