/*
 * Turns termination signals into an ordinary quit of the event loop. The handler writes to one end
 * of a process-wide socket pair, and a notifier on the other end drains it and quits the
 * application. An existing pair makes a repeated call return at once.
 */
#include "velvix/core/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velvix {

namespace {

// The handler may only make async-signal-safe calls: it writes one byte, and the event loop
// reads it and quits.
int g_signal_pipe[2] = {-1, -1};

void on_termination_signal(int /*signal*/) {
    const char byte = 1;
    // The result is ignored: a full socket already holds bytes that will wake the loop.
    [[maybe_unused]] const ssize_t written = ::write(g_signal_pipe[0], &byte, 1);
}

} // namespace

void quit_on_termination_signals(QCoreApplication& app) {
    if (g_signal_pipe[0] != -1)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signal_pipe) != 0)
        return;

    auto* notifier = new QSocketNotifier(g_signal_pipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        // The non-blocking socket ends this loop once empty; several signals then cause one quit.
        std::array<char, 16> drained{};
        while (::read(g_signal_pipe[1], drained.data(), drained.size()) > 0) {
        }
        app.quit();
    });

    // Installed last, so the handler finds the pair open.
    struct sigaction action = {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace velvix
