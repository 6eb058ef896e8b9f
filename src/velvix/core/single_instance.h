#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QLocalServer;

namespace velvix {

// The folder for the lock and the socket: `session_folder` (the session's runtime folder, as
// the toolkit finds it) when it is private to this user, else a folder of the gadget's own
// below `temp_folder`, made with mode 0700. A folder counts as private when it is a real folder
// (not a link) that this user owns and nobody else may write to. Empty, with the reason in
// `why`, when neither is: then no lock or socket of anybody else is ever acted on.
[[nodiscard]] QString private_runtime_folder(const QString& session_folder,
                                             const QString& temp_folder, QString* why = nullptr);

// What a later start asks of the gadget already running, besides showing itself, which every
// start asks.
struct StartRequest {
    bool reset_position = false;
    bool open_studio = false;
};

// One gadget per user and display. The first start holds a lock in the user's runtime folder and
// listens beside it; a later start finds the lock held, asks the running gadget to show itself
// (and to do what its command line asked) and gives way. A lock left by a killed gadget is taken
// over: the lock records its owner's process, and a lock whose owner is gone does not count.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role { First, Second };

    // `display` names the display the gadget shows on, as display_name() gives it.
    explicit SingleInstance(const QString& display, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or tells the gadget that holds it to show itself and do `request`. After
    // Second, the process should end; message() says why, in one line, and answered() whether
    // the running gadget took the request. Without a private runtime folder the answer is First
    // with no lock taken, and message() says so.
    Role claim(const StartRequest& request = {});
    const QString& message() const { return m_message; }
    [[nodiscard]] bool answered() const { return m_answered; }
    // Where the first start listens; empty without a private runtime folder.
    const QString& socket_path() const { return m_socket_path; }

    // The display of this process as a short name: the X display without its screen number, the
    // Wayland socket, or the platform's name where there is neither.
    static QString display_name(const QString& platform_name);

signals:
    // Another start asked this one to show itself; after the two below, when it asked those too.
    void show_requested();
    void reset_position_requested();
    void studio_requested();

private:
    bool ask_running_gadget(const QByteArray& request,
                            std::chrono::steady_clock::time_point deadline);
    void listen();

    QString m_lock_path;
    QString m_socket_path;
    // None without a private runtime folder.
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    int m_open_connections = 0;
    QString m_message;
    bool m_answered = false;
};

} // namespace velvix
