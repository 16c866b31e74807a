/*
 * Plays one file for one port through a QMediaPlayer with audio output and a video widget laid
 * over the caller's window. Open creates the player, so sound, volume and callback set earlier are
 * remembered and applied then. Open also waits in a local event loop until the file is loaded;
 * Play attaches the widget and starts at normal speed. Stop removes the widget but keeps the file
 * open, while Close also clears the source. An event filter on the window keeps the widget at its
 * size.
 */
#include "platform/camera/internal/CPlayerPort.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

namespace QEL::Camera {

namespace {

constexpr double kMinRate = 1.0 / 16.0;
constexpr double kMaxRate = 16.0;
constexpr int kLoadTimeoutMs = 10000;

} // namespace

CPlayerPort::CPlayerPort(long port) : m_port(port) {}

CPlayerPort::~CPlayerPort() {
    if (m_player) {
        m_player->stop();
        // The widget is a child of the caller's window, so it would stay there after this port is
        // gone if it were not removed.
        DropVideo();
    }
}

void CPlayerPort::MakePlayer() {
    // A player that failed on a file keeps reporting that failure: start afresh.
    if (m_player && m_player->mediaStatus() != QMediaPlayer::InvalidMedia &&
        m_player->error() == QMediaPlayer::NoError)
        return;
    m_audio.reset();
    m_player.reset();
    m_player = std::make_unique<QMediaPlayer>();
    m_audio = std::make_unique<QAudioOutput>();
    // A new audio output starts with Qt's defaults, so the remembered mute state and volume are
    // applied again.
    m_audio->setMuted(!m_soundOn);
    m_audio->setVolume(m_volume);
    m_player->setAudioOutput(m_audio.get());
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                // The callback is read when the file ends, so one set or cleared after Open still
                // takes effect.
                if (status == QMediaPlayer::EndOfMedia && m_callback)
                    m_callback(m_port, m_user);
            });
}

void CPlayerPort::SetFileEndCallback(FileEndCallback callback, void* user) {
    m_callback = callback;
    m_user = user;
}

bool CPlayerPort::Open(const QString& path, unsigned int& error) {
    // Without an application object the event loop below can't run, so the open is refused before
    // a player is made.
    if (!QCoreApplication::instance()) {
        error = kPlayerUnsupported;
        return false;
    }
    MakePlayer();
    m_player->setSource(QUrl::fromLocalFile(path));
    // The player loads on its own threads; the file counts as open once the
    // player knows it can play it.
    if (m_player->mediaStatus() == QMediaPlayer::LoadingMedia) {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        // With the loop as context object, the connection ends when the loop is destroyed, and the
        // captured reference can't be used afterwards.
        connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, &loop,
                [&loop](QMediaPlayer::MediaStatus status) {
                    if (status != QMediaPlayer::LoadingMedia)
                        loop.quit();
                });
        connect(m_player.get(), &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
        // When the time runs out the status is still LoadingMedia, which the check after the loop
        // turns into a failed open.
        timeout.start(kLoadTimeoutMs);
        // Mouse and key events wait until loading ends, so a click can't start another player
        // action in the middle of Open. Timers and other events still run.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // An error of an earlier file may still stand: the status alone decides.
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (status != QMediaPlayer::LoadedMedia && status != QMediaPlayer::BufferingMedia &&
        status != QMediaPlayer::BufferedMedia) {
        // Clearing the source abandons a load that may still be going on; m_open is not set, so
        // Play and Seek keep refusing.
        m_player->setSource(QUrl());
        error = kPlayerOpenFile;
        return false;
    }
    m_open = true;
    m_rate = 1.0;
    return true;
}

void CPlayerPort::Close() {
    if (m_player) {
        m_player->stop();
        DropVideo();
        m_player->setSource(QUrl());
    }
    m_open = false;
}

bool CPlayerPort::Play(QWidget* window, unsigned int& error) {
    if (!m_open) {
        error = kPlayerBadOrder;
        return false;
    }
    // The widget is rebuilt when the window changes or no widget exists; resuming in the same
    // window keeps the present one. A null window drops the picture and plays on without video.
    if (window != m_window || (window && !m_video)) {
        DropVideo();
        if (window) {
            m_window = window;
            m_video = new QVideoWidget(window);
            m_video->setGeometry(window->rect());
            m_video->show();
            window->installEventFilter(this);
            m_player->setVideoOutput(m_video.data());
        }
    }
    // Play returns to normal speed: after two Fast steps the rate is 4.0, and this sets it back to
    // 1.0.
    m_rate = 1.0;
    m_player->setPlaybackRate(m_rate);
    m_player->play();
    if (m_player->mediaStatus() == QMediaPlayer::InvalidMedia) {
        error = kPlayerUnsupported;
        return false;
    }
    return true;
}

void CPlayerPort::Stop() {
    if (!m_player)
        return;
    m_player->stop();
    DropVideo();
}

// Needs an existing player, so the caller checks for an open file first. Resuming here keeps the
// current rate, unlike Play.
void CPlayerPort::Pause(bool pause) {
    if (pause)
        m_player->pause();
    else
        m_player->play();
}

void CPlayerPort::SetSound(bool on) {
    // Stored even without an audio output, so that MakePlayer can apply it later.
    m_soundOn = on;
    if (m_audio)
        m_audio->setMuted(!on);
}

bool CPlayerPort::ScaleRate(double factor, unsigned int& error) {
    const double rate = m_rate * factor;
    // Both limits are themselves allowed. From 1.0, four doublings give 16.0; a fifth would give
    // 32.0 and fails, leaving the rate at 16.0.
    if (!m_open || rate < kMinRate || rate > kMaxRate) {
        error = m_open ? kPlayerRateLimit : kPlayerBadOrder;
        return false;
    }
    m_rate = rate;
    m_player->setPlaybackRate(m_rate);
    return true;
}

std::uint32_t CPlayerPort::Position() const {
    const qint64 position = m_player ? m_player->position() : 0;
    return position > 0 ? static_cast<std::uint32_t>(position) : 0;
}

bool CPlayerPort::Seek(std::uint32_t milliseconds, unsigned int& error) {
    if (!m_open) {
        error = kPlayerBadOrder;
        return false;
    }
    const qint64 duration = m_player->duration();
    // A duration of 0 means that the length is not known, so no upper bound is checked. With 60000
    // ms, a seek to 60000 passes and one to 60001 fails.
    if (!m_player->isSeekable() || (duration > 0 && milliseconds > duration)) {
        error = kPlayerBadParameter;
        return false;
    }
    m_player->setPosition(milliseconds);
    return true;
}

void CPlayerPort::SetVolume(float volume) {
    m_volume = volume;
    if (m_audio)
        m_audio->setVolume(volume);
}

bool CPlayerPort::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && m_video && event->type() == QEvent::Resize)
        m_video->setGeometry(m_window->rect());
    // The event is only observed; the base class result lets the window handle its resize as
    // usual.
    return QObject::eventFilter(watched, event);
}

// Needs an existing player, which each caller makes sure of; without a window or widget the
// remaining steps do nothing.
void CPlayerPort::DropVideo() {
    // The player lets go of the widget before it is deleted, so it has no destroyed output to draw
    // into.
    m_player->setVideoOutput(nullptr);
    if (m_window)
        m_window->removeEventFilter(this);
    delete m_video.data();
    // Forgetting the window makes the next Play with a window build a new widget, even in the same
    // window after Stop.
    m_window = nullptr;
}

} // namespace QEL::Camera
