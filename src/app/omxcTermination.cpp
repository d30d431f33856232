#include "app/omxcTermination.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// g_pipe: signal numbers for the event loop; g_watch: the same for the watchdog, and 0 to
// stop it; g_answer: the event loop took a request up.
int g_pipe[2] = {-1, -1};
int g_watch[2] = {-1, -1};
int g_answer[2] = {-1, -1};

void setHandler(int sig, void (*handler)(int))
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

void onSignal(int sig)
{
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    // The next signal takes the default action: a second request ends the program at once.
    setHandler(SIGTERM, SIG_DFL);
    setHandler(SIGINT, SIG_DFL);
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &b, 1);
    n = ::write(g_watch[1], &b, 1);
    errno = saved;
}

bool makePipe(int fds[2])
{
    if (fds[0] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        ::fcntl(fds[i], F_SETFL, ::fcntl(fds[i], F_GETFL) | O_NONBLOCK);
        ::fcntl(fds[i], F_SETFD, FD_CLOEXEC);
    }
    return true;
}

void drain(int fd)
{
    unsigned char b;
    while (::read(fd, &b, 1) == 1) {
    }
}

// Waits for a byte on fd; -1 on time-out, otherwise the byte.
int waitByte(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return -1;
        unsigned char b = 0;
        if (::read(fd, &b, 1) == 1)
            return b;
    }
}

[[noreturn]] void endBySignal(int sig)
{
    setHandler(sig, SIG_DFL);
    ::raise(sig);
    ::_exit(128 + sig);
}

} // namespace

TTerminationWatcher::TTerminationWatcher(QObject *parent, Duration answerTime, Duration closeTime)
    : QObject(parent), m_answerTime(answerTime), m_closeTime(closeTime)
{
    if (!makePipe(g_pipe) || !makePipe(g_watch) || !makePipe(g_answer))
        return;
    drain(g_pipe[0]);
    drain(g_watch[0]);
    drain(g_answer[0]);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TTerminationWatcher::onReadable);
    m_watchdog = std::thread([this] { watch(); });
    setHandler(SIGTERM, onSignal);
    setHandler(SIGINT, onSignal);
}

TTerminationWatcher::~TTerminationWatcher()
{
    setHandler(SIGTERM, SIG_DFL);
    setHandler(SIGINT, SIG_DFL);
    if (m_watchdog.joinable()) {
        const unsigned char stop = 0;
        [[maybe_unused]] ssize_t n = ::write(g_watch[1], &stop, 1);
        m_watchdog.join();
    }
}

void TTerminationWatcher::watch()
{
    // Only the first request is watched: the handlers are the default ones after it.
    int sig = -1;
    while (sig < 0)
        sig = waitByte(g_watch[0], -1);
    if (sig == 0)
        return;
    if (waitByte(g_answer[0], int(m_answerTime.count())) < 0)
        endBySignal(sig);
    if (waitByte(g_watch[0], int(m_closeTime.count())) != 0)
        endBySignal(sig);
}

void TTerminationWatcher::onReadable()
{
    unsigned char b = 0;
    while (::read(g_pipe[0], &b, 1) == 1) {
        const unsigned char answer = 1;
        [[maybe_unused]] ssize_t n = ::write(g_answer[1], &answer, 1);
        emit terminationRequested(int(b));
    }
}
