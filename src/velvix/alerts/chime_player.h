#pragma once

#include <QObject>
#include <QString>

class QSoundEffect;

namespace velvix {

// Plays the chime through the desktop's sound server. Nothing here waits: the sound is
// decoded by the toolkit's loader thread, and a play asked for before it is ready starts once
// it is. Where there is no sound device or server the chime stays silent and says why once.
class ChimePlayer : public QObject {
    Q_OBJECT

public:
    explicit ChimePlayer(QString path, QObject* parent = nullptr);
    ~ChimePlayer() override;
    ChimePlayer(const ChimePlayer&) = delete;
    ChimePlayer& operator=(const ChimePlayer&) = delete;

    // Loads the sound ahead of its first play, so that the first chime starts on time.
    void prepare();
    // Plays the chime at `volume` percent, from its start.
    void play(int volume);
    // Whether the chime cannot be heard here; the reason was said on stderr.
    [[nodiscard]] bool silent() const { return _silent; }

private:
    void _on_status();
    void _fall_silent(const QString& reason);

    QString _path;
    QSoundEffect* _effect = nullptr;
    bool _silent = false;
    bool _play_when_ready = false;
};

} // namespace velvix
