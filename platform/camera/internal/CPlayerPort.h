#pragma once
// One playback slot of the Qt player: a media player with its audio output
// (made when the first file opens; a media pipeline is costly) and, while
// playing into a window, a video widget that fills that window.

#include "platform/camera/CIVideoPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>

class QVideoWidget;
class QWidget;

namespace QEL::Camera {

class CPlayerPort : public QObject {
    Q_OBJECT
public:
    explicit CPlayerPort(long port);
    ~CPlayerPort() override;

    void SetFileEndCallback(FileEndCallback callback, void* user);
    // Waits until the file is loaded; false (and the error) when it is no media.
    bool Open(const QString& path, unsigned int& error);
    void Close();
    bool IsOpen() const { return m_open; }
    bool Play(QWidget* window, unsigned int& error);
    void Stop();
    void Pause(bool pause);
    void SetSound(bool on);
    // Multiplies the speed; false beyond 1/16 to 16 times.
    bool ScaleRate(double factor, unsigned int& error);
    std::uint32_t Position() const;
    bool Seek(std::uint32_t milliseconds, unsigned int& error);
    void SetVolume(float volume);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DropVideo();
    void MakePlayer();

    long m_port;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_audio;
    bool m_soundOn = false;
    float m_volume = 1.0f;
    QPointer<QWidget> m_window;
    QPointer<QVideoWidget> m_video;
    FileEndCallback m_callback = nullptr;
    void* m_user = nullptr;
    bool m_open = false;
    double m_rate = 1.0;
};

} // namespace QEL::Camera
