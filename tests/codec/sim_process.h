// Runs orvane-sim-sensor as a child process: commands go to its stdin, its
// log to a temporary file that a failing test prints.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char** environ;

class SimProcess {
public:
    using Clock = std::chrono::steady_clock;

    SimProcess(const std::string& program, const std::vector<std::string>& args)
    {
        char logTemplate[] = "/tmp/orvane-sim-log-XXXXXX";
        const int logFd = mkstemp(logTemplate);
        m_logPath = logTemplate;
        int in[2];
        int out[2];
        if (logFd < 0 || pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, logFd, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        ::close(logFd);
        m_stdin = in[1];
        m_stdout = out[0];
    }

    ~SimProcess()
    {
        if (m_tty >= 0)
            ::close(m_tty);
        if (m_stdin >= 0)
            ::close(m_stdin);
        if (m_stdout >= 0)
            ::close(m_stdout);
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        ::unlink(m_logPath.c_str());
    }

    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Reads the first stdout line and opens that tty raw. False on failure or
    // after 10 s.
    bool openTty()
    {
        std::string line;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (line.find('\n') == std::string::npos) {
            if (!waitReadable(m_stdout, deadline))
                return false;
            char buffer[256];
            const ssize_t got = ::read(m_stdout, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            line.append(buffer, static_cast<std::size_t>(got));
        }
        m_ttyPath = line.substr(0, line.find('\n'));
        m_tty = ::open(m_ttyPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_tty < 0)
            return false;
        termios attributes{};
        tcgetattr(m_tty, &attributes);
        cfmakeraw(&attributes);
        return tcsetattr(m_tty, TCSANOW, &attributes) == 0;
    }

    bool send(const std::vector<std::uint8_t>& bytes)
    {
        return ::write(m_tty, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    bool command(const std::string& line)
    {
        const std::string text = line + "\n";
        return ::write(m_stdin, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // Reads from the tty until done() holds or the deadline passes; every
    // chunk read goes to consume().
    template <typename Consume, typename Done>
    bool readUntil(Consume consume, Done done, std::chrono::seconds timeout = std::chrono::seconds(10))
    {
        const auto deadline = Clock::now() + timeout;
        while (!done()) {
            if (!waitReadable(m_tty, deadline))
                return false;
            std::uint8_t buffer[512];
            const ssize_t got = ::read(m_tty, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            consume(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    // True when the tty reports hangup or end of file before the deadline.
    bool waitHangup(std::chrono::seconds timeout = std::chrono::seconds(10))
    {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            pollfd fd{m_tty, POLLIN, 0};
            if (::poll(&fd, 1, 100) > 0) {
                if (fd.revents & POLLHUP)
                    return true;
                std::uint8_t buffer[64];
                if (::read(m_tty, buffer, sizeof buffer) <= 0)
                    return true;
            }
        }
        return false;
    }

    // Waits for the process to end; its exit status, or -1.
    int waitExit(std::chrono::seconds timeout = std::chrono::seconds(10))
    {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 20);
        }
        return -1;
    }

    bool running() const { return m_pid > 0; }
    const std::string& ttyPath() const { return m_ttyPath; }

    std::string log() const
    {
        std::string text;
        if (std::FILE* file = std::fopen(m_logPath.c_str(), "r")) {
            char buffer[4096];
            std::size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                text.append(buffer, got);
            std::fclose(file);
        }
        return text;
    }

private:
    static bool waitReadable(int fd, Clock::time_point deadline)
    {
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
    }

    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    int m_tty = -1;
    std::string m_ttyPath;
    std::string m_logPath;
};
