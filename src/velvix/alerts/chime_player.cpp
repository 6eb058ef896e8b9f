/*
 * Plays one sound file through a QSoundEffect that is created on first use and then kept. Loading
 * is asynchronous: a play requested too early is only noted, and the status handler starts it. A
 * missing file, a missing device or a load error ends in a silent state that later calls respect.
 */
#include "velvix/alerts/chime_player.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace velvix {

ChimePlayer::ChimePlayer(QString path, QObject* parent)
    : QObject(parent)
    , _path(std::move(path)) {}

ChimePlayer::~ChimePlayer() = default;

void ChimePlayer::prepare() {
    if (_effect != nullptr || _silent)
        return;
    if (!QFileInfo(_path).isFile()) {
        _fall_silent(QStringLiteral("the sound %1 is missing").arg(_path));
        return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        _fall_silent(QStringLiteral("no sound device or sound server"));
        return;
    }
    _effect = new QSoundEffect(device, this);
    connect(_effect, &QSoundEffect::statusChanged, this, &ChimePlayer::_on_status);
    // Set after connecting, so no status change from the load is missed.
    _effect->setSource(QUrl::fromLocalFile(_path));
}

void ChimePlayer::play(int volume) {
    prepare();
    // After prepare(), either the chime is silent or _effect exists.
    if (_silent)
        return;
    // A volume of 150 is held to 100 and becomes 1.0.
    _effect->setVolume(std::clamp(volume, 0, 100) / 100.0);
    if (_effect->status() != QSoundEffect::Ready) {
        _play_when_ready = true;
        return;
    }
    _effect->stop();
    _effect->play();
}

void ChimePlayer::_on_status() {
    switch (_effect->status()) {
    case QSoundEffect::Ready:
        // Cleared as it is read, so one early request gives one chime.
        if (std::exchange(_play_when_ready, false))
            _effect->play();
        break;
    case QSoundEffect::Error:
        _fall_silent(QStringLiteral("the sound %1 cannot be played").arg(_path));
        break;
    case QSoundEffect::Null:
    case QSoundEffect::Loading:
        break;
    }
}

void ChimePlayer::_fall_silent(const QString& reason) {
    if (std::exchange(_silent, true))
        return;
    _play_when_ready = false;
    if (_effect != nullptr) {
        // Deferred because this can run inside the effect's own statusChanged signal.
        _effect->deleteLater();
        _effect = nullptr;
    }
    std::fprintf(stderr, "velvix: the chime stays silent: %s\n", qPrintable(reason));
}

} // namespace velvix
