#pragma once

#include "support/x11_session.h"

#include <QColor>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A Wayland desktop for the real gadget: a Weston compositor shown in a window of an X session.
// Its clients are driven with the X pointer and seen in the X session's screenshots, so the
// X tools serve for Wayland too.
namespace velvix::test {

// Fails with the Debian packages to install when the compositor or the toolkit's Wayland
// platform is missing.
Status require_wayland_tools();

class WestonCompositor {
public:
    // The desktop's plain colour, where no window is.
    static constexpr QRgb BACKGROUND = 0xFF204060;
    // Its one output, in a window of this size on the X screen.
    static constexpr QSize OUTPUT_SIZE{1024, 600};

    explicit WestonCompositor(const X11Session& session);
    ~WestonCompositor();
    WestonCompositor(const WestonCompositor&) = delete;
    WestonCompositor& operator=(const WestonCompositor&) = delete;

    // Starts the compositor on the session and waits until its output is shown.
    Status start();
    void stop();

    // The value of WAYLAND_DISPLAY for its clients: the socket's full path.
    QString socket() const;
    // Where the compositor's output lies on the X screen; a point of the output plus its
    // top-left corner is where the X pointer has to go.
    QRect output() const { return m_output; }
    // The compositor's own messages so far.
    QString log() const;

private:
    QString path(const QString& name) const;

    const X11Session& m_session;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QRect m_output;
};

// The rectangle, in the output's coordinates, of a window drawn on the compositor's plain
// background: the rows and columns of the screenshot's `output` part that hold at least
// `min_run` pixels of another colour. The compositor draws the pointer into its output too;
// it is smaller than `min_run` either way.
Outcome<QRect> window_on_background(const QImage& screen, const QRect& output, int min_run);

} // namespace velvix::test
