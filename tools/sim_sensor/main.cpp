// orvane-sim-sensor: plays a Zenta sensor on a pseudo-terminal (or a given
// tty), so Orvane can be tried and tested without the device.
//
// The first line on stdout is the tty to open. Commands on stdin, one a line:
//   orient N   send orientation code N
//   info       send a device-information report unasked
//   silent     stop answering device-information requests
//   answer     answer them again
//   garbage    send bytes that are no frame
//   split      write the next frame in two parts
//   double     write the next frame twice in one write
//   quit       exit
// With --send-times, every orientation frame is also announced on stdout as
// "sent <steady_clock microseconds> orientation <N>", the time taken just before
// its write. With --on-change it reports as a real sensor does, only when it
// turns: "orient N" for the orientation it reported last sends nothing.
// End of stdin leaves it running; SIGINT, SIGTERM or SIGHUP end it.

#include "codec/device_key.h"
#include "sensor_frames.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* kDefaultKeyHex = "5A656E7461536E73724B657931323334";

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

struct Options {
    std::string tty;
    DeviceInfoReport report{0x0A01, 6, 0, false, 0};
    std::vector<std::uint8_t> orientAfterFirstAnswer;
    bool silent = false;
    bool sendTimes = false;
    bool onChangeOnly = false;
    DeviceKey key{};
};

void usage(std::FILE* to)
{
    std::fprintf(to, "Usage: orvane-sim-sensor [options]\n"
                     "Plays a Zenta orientation sensor on a new pseudo-terminal, whose path is\n"
                     "the first line printed on stdout.\n\n"
                     "  --tty PATH        use this tty instead of a new pseudo-terminal\n"
                     "  --uid N           the 56-bit UID (decimal or 0x hex; default 0x0A01)\n"
                     "  --edition N       edition 0-15 (default 6)\n"
                     "  --functions N     12-bit module-function mask (default 0)\n"
                     "  --old-coding      report with the older edition coding (header 01 00)\n"
                     "  --orient N        send orientation N after the first answer (repeatable)\n"
                     "  --silent          do not answer device-information requests\n"
                     "  --key HEX         the 32-hex-digit device key (default: Orvane's default)\n"
                     "  --send-times      print \"sent <us> orientation <N>\" on stdout per orientation\n"
                     "                    frame (steady clock, just before the write)\n"
                     "  --on-change       report an orientation only when it differs from the last\n"
                     "                    one reported, as a real sensor does\n"
                     "  --help            this text\n\n"
                     "Commands on stdin: orient N, info, silent, answer, garbage, split, double, quit\n");
}

bool parseNumber(const char* text, unsigned long long max, unsigned long long& out)
{
    if (text == nullptr || *text == '\0' || *text == '-')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (errno != 0 || *end != '\0' || value > max)
        return false;
    out = value;
    return true;
}

void logLine(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char* fmt, ...)
{
    char line[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    std::fprintf(stderr, "orvane-sim-sensor: %s\n", line);
}

std::string hex(const std::uint8_t* bytes, std::size_t length)
{
    std::string text;
    char part[4];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(part, sizeof part, i ? " %02X" : "%02X", bytes[i]);
        text += part;
    }
    return text;
}

bool makeRaw(int fd, const char* what)
{
    termios attributes{};
    if (tcgetattr(fd, &attributes) != 0) {
        logLine("cannot read the line settings of %s: %s", what, std::strerror(errno));
        return false;
    }
    cfmakeraw(&attributes);
    cfsetispeed(&attributes, B9600);
    cfsetospeed(&attributes, B9600);
    if (tcsetattr(fd, TCSANOW, &attributes) != 0) {
        logLine("cannot set %s raw at 9600 baud: %s", what, std::strerror(errno));
        return false;
    }
    return true;
}

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            logLine("write failed: %s", std::strerror(errno));
            return false;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

void pause(int milliseconds)
{
    timespec delay{0, milliseconds * 1000000L};
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}

class Simulator {
public:
    Simulator(int fd, Options options) : m_fd(fd), m_options(std::move(options)) {}

    bool sendFrame(const Bytes& frame, const char* what)
    {
        if (m_double) {
            m_double = false;
            Bytes twice = frame;
            twice.insert(twice.end(), frame.begin(), frame.end());
            logLine("sent twice in one write: %s (%s)", hex(frame.data(), frame.size()).c_str(), what);
            return writeAll(m_fd, twice.data(), twice.size());
        }
        if (m_split && frame.size() > 1) {
            m_split = false;
            const std::size_t half = frame.size() / 2;
            logLine("sent in two writes: %s | %s (%s)", hex(frame.data(), half).c_str(),
                    hex(frame.data() + half, frame.size() - half).c_str(), what);
            if (!writeAll(m_fd, frame.data(), half))
                return false;
            tcdrain(m_fd);
            pause(100); // lets the reader take the first part as a chunk of its own
            return writeAll(m_fd, frame.data() + half, frame.size() - half);
        }
        logLine("sent %s (%s)", hex(frame.data(), frame.size()).c_str(), what);
        return writeAll(m_fd, frame.data(), frame.size());
    }

    bool sendDeviceInfo()
    {
        const DeviceInfoReport& r = m_options.report;
        const auto frame = MakeDeviceInfoReportFrame(r, m_options.key);
        if (!frame)
            return false; // options were checked at start
        char what[160];
        std::snprintf(what, sizeof what,
                      "device information: uid 0x%llX, edition %u, functions 0x%03X, %s coding",
                      static_cast<unsigned long long>(r.uid), r.edition, r.moduleFunctions,
                      r.olderCoding ? "older" : "newer");
        return sendFrame(*frame, what);
    }

    bool sendOrientation(std::uint8_t code)
    {
        if (m_options.onChangeOnly && m_lastOrientation == code) {
            if (!m_repeatLogged) // once per run of repeats: a streaming caller asks every moment
                logLine("orientation %u not sent again: it is the one reported last (--on-change)", code);
            m_repeatLogged = true;
            return true;
        }
        m_lastOrientation = code;
        m_repeatLogged = false;
        char what[40];
        std::snprintf(what, sizeof what, "orientation %u", code);
        const Bytes frame = MakeOrientationReportFrame(code);
        using namespace std::chrono;
        const long long before = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
        const bool sent = sendFrame(frame, what);
        // Printed after the write so the announcement does not delay the frame.
        if (sent && m_options.sendTimes) {
            std::printf("sent %lld orientation %u\n", before, code);
            std::fflush(stdout);
        }
        return sent;
    }

    // Reassembles requests from the application.
    bool received(const std::uint8_t* bytes, std::size_t length)
    {
        logLine("received %s", hex(bytes, length).c_str());
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint8_t byte = bytes[i];
            if (m_frame.empty() && !m_inFrame) {
                if (byte == kStartByte)
                    m_inFrame = true;
                continue;
            }
            m_frame.push_back(byte);
            if (m_frame.size() < kFrameHeaderSize)
                continue;
            const int n = static_cast<std::int8_t>(m_frame[3]);
            if (n > 0 && m_frame.size() < static_cast<std::size_t>(n + kFrameHeaderSize))
                continue;
            Bytes frame;
            frame.swap(m_frame);
            m_inFrame = false;
            if (!request(frame))
                return false;
        }
        return true;
    }

    bool command(const std::string& line)
    {
        char word[32] = {};
        unsigned value = 0;
        const int fields = std::sscanf(line.c_str(), "%31s %u", word, &value);
        if (fields < 1)
            return true;
        const std::string name = word;
        if (name == "orient" && fields == 2 && value <= 255)
            return sendOrientation(static_cast<std::uint8_t>(value));
        if (name == "info")
            return sendDeviceInfo();
        if (name == "silent") {
            m_options.silent = true;
            logLine("no longer answering device-information requests");
            return true;
        }
        if (name == "answer") {
            m_options.silent = false;
            logLine("answering device-information requests again");
            return true;
        }
        if (name == "garbage") {
            static const std::uint8_t kGarbage[] = {0xAA, 0x55, 0x00, 0xFF, 0x01, 0x03};
            logLine("sent %s (garbage)", hex(kGarbage, sizeof kGarbage).c_str());
            return writeAll(m_fd, kGarbage, sizeof kGarbage);
        }
        if (name == "split") {
            m_split = true;
            return true;
        }
        if (name == "double") {
            m_double = true;
            return true;
        }
        if (name == "quit") {
            g_stop = 1;
            return true;
        }
        logLine("unknown command \"%s\" (orient N, info, silent, answer, garbage, split, double, "
                "quit)",
                line.c_str());
        return true;
    }

private:
    bool request(const Bytes& frame)
    {
        const int n = static_cast<std::int8_t>(frame[3]);
        const std::uint16_t stored = static_cast<std::uint16_t>(frame[4] | (frame[5] << 8));
        if (n > 0 && stored != 0) {
            Bytes check = frame;
            check[4] = check[5] = 0;
            const std::uint16_t expected =
                CalcCheckSum(check.data(), static_cast<std::int32_t>(check.size()));
            if (expected != stored) {
                logLine("request %s dropped: checksum %04X, expected %04X",
                        hex(frame.data(), frame.size()).c_str(), stored, expected);
                return true;
            }
        }
        if (frame[2] != kTypeDeviceInfo || n < 1) {
            logLine("request type %u ignored", frame[2]);
            return true;
        }
        if (m_options.silent) {
            logLine("device-information request not answered (silent)");
            return true;
        }
        m_options.report.firstByte = frame[6];
        if (!sendDeviceInfo())
            return false;
        if (!m_answered) {
            m_answered = true;
            for (const std::uint8_t code : m_options.orientAfterFirstAnswer)
                if (!sendOrientation(code))
                    return false;
        }
        return true;
    }

    int m_fd;
    Options m_options;
    Bytes m_frame;
    bool m_inFrame = false;
    bool m_answered = false;
    bool m_split = false;
    bool m_double = false;
    std::optional<std::uint8_t> m_lastOrientation;
    bool m_repeatLogged = false;
};

bool parseOptions(int argc, char** argv, Options& options)
{
    options.key = *ParseDeviceKey(kDefaultKeyHex);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long long number = 0;
        auto needValue = [&](unsigned long long max) {
            if (!parseNumber(value, max, number)) {
                logLine("%s needs a number from 0 to %llu, got \"%s\"", arg.c_str(), max, value ? value : "");
                return false;
            }
            ++i;
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (arg == "--tty" && value) {
            options.tty = value;
            ++i;
        } else if (arg == "--uid") {
            if (!needValue(0x00FFFFFFFFFFFFFFull))
                return false;
            options.report.uid = static_cast<std::int64_t>(number);
        } else if (arg == "--edition") {
            if (!needValue(15))
                return false;
            options.report.edition = static_cast<std::uint8_t>(number);
        } else if (arg == "--functions") {
            if (!needValue(0xFFF))
                return false;
            options.report.moduleFunctions = static_cast<std::uint16_t>(number);
        } else if (arg == "--orient") {
            if (!needValue(255))
                return false;
            options.orientAfterFirstAnswer.push_back(static_cast<std::uint8_t>(number));
        } else if (arg == "--old-coding") {
            options.report.olderCoding = true;
        } else if (arg == "--silent") {
            options.silent = true;
        } else if (arg == "--send-times") {
            options.sendTimes = true;
        } else if (arg == "--on-change") {
            options.onChangeOnly = true;
        } else if (arg == "--key" && value) {
            const auto key = ParseDeviceKey(value);
            if (!key) {
                logLine("--key needs 32 hexadecimal digits");
                return false;
            }
            options.key = *key;
            ++i;
        } else {
            logLine("unknown or incomplete option \"%s\"", arg.c_str());
            usage(stderr);
            return false;
        }
    }
    if (!EditionField(options.report.edition, options.report.olderCoding)) {
        logLine("edition %u cannot be sent in the older coding (it has 0, 6, 7, 8 and 4-15)",
                options.report.edition);
        return false;
    }
    return true;
}

// Opens a new pseudo-terminal; returns the master and sets the slave path.
// The slave stays open here too, so the master never reads as hung up while
// no client holds the slave.
int openPseudoTerminal(std::string& slavePath, int& slave)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        logLine("cannot create a pseudo-terminal: %s", std::strerror(errno));
        return -1;
    }
    const char* name = ptsname(master);
    if (name == nullptr) {
        logLine("cannot name the pseudo-terminal: %s", std::strerror(errno));
        return -1;
    }
    slavePath = name;
    slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) {
        logLine("cannot open %s: %s", name, std::strerror(errno));
        return -1;
    }
    if (!makeRaw(slave, name))
        return -1;
    return master;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
        return 2;

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::string path = options.tty;
    int slave = -1;
    int fd = -1;
    if (path.empty()) {
        fd = openPseudoTerminal(path, slave);
    } else {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0)
            logLine("cannot open %s: %s", path.c_str(), std::strerror(errno));
        else if (!makeRaw(fd, path.c_str()))
            fd = -1;
    }
    if (fd < 0)
        return 1;

    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    logLine("serving %s", path.c_str());

    Simulator simulator(fd, options);
    std::string pendingLine;
    bool stdinOpen = true;
    int status = 0;
    while (!g_stop) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        const int ready = ::poll(fds, stdinOpen ? 2 : 1, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            logLine("poll failed: %s", std::strerror(errno));
            status = 1;
            break;
        }
        if (fds[0].revents & POLLIN) {
            std::uint8_t buffer[512];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0 && !simulator.received(buffer, static_cast<std::size_t>(got))) {
                status = 1;
                break;
            }
            if (got < 0 && errno != EINTR && errno != EAGAIN) {
                logLine("%s closed: %s", path.c_str(), std::strerror(errno));
                status = 1;
                break;
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            logLine("%s hung up", path.c_str());
            status = 1;
            break;
        }
        if (stdinOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buffer[256];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                if (got == 0 || (errno != EINTR && errno != EAGAIN))
                    stdinOpen = false;
                continue;
            }
            pendingLine.append(buffer, static_cast<std::size_t>(got));
            std::size_t end;
            while (!g_stop && (end = pendingLine.find('\n')) != std::string::npos) {
                std::string line = pendingLine.substr(0, end);
                pendingLine.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (!simulator.command(line)) {
                    status = 1;
                    g_stop = 1;
                }
            }
        } else if (stdinOpen && (fds[1].revents & (POLLERR | POLLNVAL))) {
            stdinOpen = false;
        }
    }
    logLine("exiting");
    if (slave >= 0)
        ::close(slave);
    ::close(fd);
    return status;
}
