#include "velvix/core/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace velvix {

namespace {

// A request is one line of words: "show", which every later start asks, then what its command
// line asked besides, each at most once. Older gadgets send and take the plain "show" only.
const QByteArray kShowWord = QByteArrayLiteral("show");
const QByteArray kResetPositionWord = QByteArrayLiteral("reset-position");
const QByteArray kStudioWord = QByteArrayLiteral("settings");
const QByteArray kShowAnswer = QByteArrayLiteral("shown\n");

// A gadget that has just taken the lock listens a moment later, and answers once its event loop
// runs, which under load can take seconds. One that never answers (stopped, say) is given up on.
constexpr std::chrono::milliseconds kAnswerWait{10000};
constexpr std::chrono::milliseconds kRetryPause{100};
// What the listening gadget grants a peer, whoever it is: a request is one short line, sent
// at once, and a handful of starts at the same moment is all that ever comes.
constexpr qint64 kMaxMessageBytes = 256;
constexpr std::chrono::milliseconds kIdleLimit{2000};
constexpr int kMaxOpenConnections = 4;

int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 1));
}

// Whether `folder` is a real folder of this user's that nobody else may write to.
bool is_private_folder(const QString& folder, QString* why) {
    struct stat info {};
    const QByteArray path = QFile::encodeName(folder);
    if (::lstat(path.constData(), &info) != 0) {
        *why = QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *why = QStringLiteral("%1 is not a folder").arg(folder);
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *why = QStringLiteral("%1 belongs to another user").arg(folder);
        return false;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        *why = QStringLiteral("%1 may be written by other users").arg(folder);
        return false;
    }
    return true;
}

QByteArray request_line(const StartRequest& request) {
    QByteArray line = kShowWord;
    if (request.reset_position)
        line += ' ' + kResetPositionWord;
    if (request.open_studio)
        line += ' ' + kStudioWord;
    return line + '\n';
}

// What a peer's line asks, or nothing for a line that is no request.
std::optional<StartRequest> request_of(const QByteArray& line) {
    if (!line.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> words = line.chopped(1).split(' ');
    if (words.first() != kShowWord)
        return std::nullopt;
    StartRequest request;
    for (const QByteArray& word : words.mid(1)) {
        if (word == kResetPositionWord && !request.reset_position)
            request.reset_position = true;
        else if (word == kStudioWord && !request.open_studio)
            request.open_studio = true;
        else
            return std::nullopt;
    }
    return request;
}

// "show itself", "show itself and open its settings", ...
QString what_was_asked(const StartRequest& request) {
    QStringList asks{QStringLiteral("show itself")};
    if (request.reset_position)
        asks << QStringLiteral("go back to its first-start place");
    if (request.open_studio)
        asks << QStringLiteral("open its settings");
    const QString last = asks.takeLast();
    return asks.isEmpty() ? last : asks.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString runtime_dir(QString* why) {
    return private_runtime_folder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                                  QDir::tempPath(), why);
}

// A display name as part of a file name.
QString file_name_part(QString name) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
    name.replace(unsafe, QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("default") : name;
}

} // namespace

QString private_runtime_folder(const QString& session_folder, const QString& temp_folder,
                               QString* why) {
    QString reason;
    if (!session_folder.isEmpty() && is_private_folder(session_folder, &reason))
        return session_folder;
    // The shared temporary folder itself is open to every user: a folder of our own in it,
    // made private when it is made, and checked whoever made it.
    QString own = QDir(temp_folder).filePath(QStringLiteral("velvix-%1").arg(::geteuid()));
    if (::mkdir(QFile::encodeName(own).constData(), S_IRWXU) != 0 && errno != EEXIST) {
        reason = QStringLiteral("cannot make %1: %2")
                     .arg(own, QString::fromLocal8Bit(std::strerror(errno)));
    } else if (is_private_folder(own, &reason)) {
        return own;
    }
    if (why != nullptr)
        *why = reason;
    return {};
}

SingleInstance::SingleInstance(const QString& display, QObject* parent)
    : QObject(parent) {
    QString why;
    const QString folder = runtime_dir(&why);
    if (folder.isEmpty()) {
        m_message = QStringLiteral("velvix: no private runtime folder (%1); not checking for a "
                                   "gadget already running on this display")
                        .arg(why);
        return;
    }
    m_lock_path =
        QDir(folder).filePath(QStringLiteral("velvix-%1.lock").arg(file_name_part(display)));
    m_socket_path =
        QDir(folder).filePath(QStringLiteral("velvix-%1.socket").arg(file_name_part(display)));
    m_lock = std::make_unique<QLockFile>(m_lock_path);
    // A gadget runs for days: its lock must never count as stale because of its age, only
    // because its owner is gone.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::display_name(const QString& platform_name) {
    if (platform_name.startsWith(QLatin1String("xcb"))) {
        // ":1" and ":1.0" are the same display to the user.
        QString display = qEnvironmentVariable("DISPLAY");
        static const QRegularExpression screen(QStringLiteral("\\.\\d+$"));
        display.remove(screen);
        return QStringLiteral("x11-") + display;
    }
    if (platform_name.startsWith(QLatin1String("wayland"))) {
        const QString socket = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
        return QStringLiteral("wayland-") + QFileInfo(socket).fileName();
    }
    return platform_name;
}

SingleInstance::Role SingleInstance::claim(const StartRequest& request) {
    // Without a folder of our own, two gadgets are better than one that another user can stop.
    if (!m_lock)
        return Role::First;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    for (;;) {
        if (m_lock->tryLock(0)) {
            listen();
            return Role::First;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            // No runtime folder to lock in: better two gadgets than none.
            return Role::First;
        }
        if (ask_running_gadget(request_line(request), deadline)) {
            m_message = QStringLiteral("velvix: already running on this display; the running "
                                       "gadget was asked to %1")
                            .arg(what_was_asked(request));
            m_answered = true;
            return Role::Second;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        QThread::msleep(static_cast<unsigned long>(kRetryPause.count()));
    }
    qint64 pid = 0;
    QString host;
    QString application;
    m_lock->getLockInfo(&pid, &host, &application);
    m_message = QStringLiteral("velvix: already running on this display (process %1), but it "
                               "does not answer; not starting a second one")
                    .arg(pid);
    return Role::Second;
}

bool SingleInstance::ask_running_gadget(const QByteArray& request,
                                        std::chrono::steady_clock::time_point deadline) {
    QLocalSocket socket;
    socket.connectToServer(m_socket_path);
    if (!socket.waitForConnected(milliseconds_until(deadline)))
        return false;
    socket.write(request);
    if (!socket.waitForBytesWritten(milliseconds_until(deadline)))
        return false;
    // The answer tells that the request got past the connection queue into the gadget itself.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(milliseconds_until(deadline)))
            return false;
    }
    return socket.readLine() == kShowAnswer;
}

void SingleInstance::listen() {
    // A socket file left by a killed gadget would make listening fail; the lock shows that
    // nobody else owns it.
    QLocalServer::removeServer(m_socket_path);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (m_open_connections >= kMaxOpenConnections) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            ++m_open_connections;
            connect(socket, &QObject::destroyed, this, [this] { --m_open_connections; });
            // Bytes beyond the bound stay with the kernel, which holds the sender back.
            socket->setReadBufferSize(kMaxMessageBytes);
            auto* idle = new QTimer(socket);
            idle->setSingleShot(true);
            connect(idle, &QTimer::timeout, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
            idle->start(kIdleLimit);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() >= kMaxMessageBytes) {
                        socket->abort();
                        socket->deleteLater();
                    }
                    return;
                }
                if (const std::optional<StartRequest> request =
                        request_of(socket->readLine(kMaxMessageBytes + 1))) {
                    socket->write(kShowAnswer);
                    socket->flush();
                    // The window goes to its place before it shows itself there.
                    if (request->reset_position)
                        emit reset_position_requested();
                    if (request->open_studio)
                        emit studio_requested();
                    emit show_requested();
                }
                socket->disconnectFromServer();
            });
        }
    });
    m_server->listen(m_socket_path);
}

} // namespace velvix
