/*
 * Builds the pane in one pass: both constructors create the panel and hand over to Start, which
 * lays out the pane, logs in, picks the file name and starts recording, in that order. The outcome
 * is kept in m_recording and in the failure label; whether that label is hidden decides both what
 * GetFailureText returns and the strip AdjustLayout leaves above the picture.
 */
#include "acquisition/bars/CVideoBar.h"

#include "acquisition/bars/VideoFileName.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "videopanel/CVideoDlg.h"

#include <QLabel>
#include <QResizeEvent>

namespace QEL::DAq::Bars {

namespace {

constexpr int kFailureHeight = 40;

QString Text(const char* key) {
    return QString::fromStdString(QEL::LANGPACK::Tr(key));
}

} // namespace

// The panel has a Qt parent and an owning pointer. The pointer is released first, before ~QWidget
// deletes the remaining children, so the panel is deleted once.
CVideoBar::CVideoBar(const VideoBarSettings& settings, QWidget* parent)
    : QWidget(parent), m_video(std::make_unique<QEL::VY7::Video::CVideoDlg>(this)) {
    Start(settings);
}

CVideoBar::CVideoBar(const VideoBarSettings& settings, QEL::Camera::CINetCamera& camera,
                     QEL::Camera::CIVideoPlayer& player, QWidget* parent)
    : QWidget(parent), m_video(std::make_unique<QEL::VY7::Video::CVideoDlg>(camera, player, this)) {
    Start(settings);
}

CVideoBar::~CVideoBar() {
    // The panel stops the recording and logs out before the pane goes.
    m_video.reset();
}

void CVideoBar::Start(const VideoBarSettings& settings) {
    setWindowTitle(QStringLiteral("Video"));
    m_cameraEnabled = settings.cameraEnabled;
    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("videoFailure"));
    m_failure->setWordWrap(true);
    m_failure->setStyleSheet(QStringLiteral("color: #b00000; background: #fff0f0; padding: 2px;"));
    // An explicit hide keeps Qt from showing the label together with the pane.
    m_failure->hide();
    AdjustLayout();
    m_video->show();
    if (m_cameraEnabled) {
        m_video->VY7MonitorConfig(settings.address, settings.user, settings.password, settings.port);
        const std::time_t start = settings.startTime != 0 ? settings.startTime : std::time(nullptr);
        m_videoPath = VideoFilePath(settings.recordFolder, settings.patientName, start);
        // An empty record folder skips the start call and counts as a failure. m_videoPath stays
        // set either way, so IsRecording tells whether a recording began.
        m_recording = !settings.recordFolder.empty() && m_video->StartRecordVideo(m_videoPath.string());
        if (!m_recording) {
            QEL_LOG_ERROR("Camera recording not started: %s", m_videoPath.string().c_str());
            m_failure->setText(Text("daq_video_record_failed"));
            m_failure->show();
            AdjustLayout();
        }
    }
    UpdateUI();
}

QString CVideoBar::GetFailureText() const {
    return m_failure != nullptr && !m_failure->isHidden() ? m_failure->text() : QString();
}

void CVideoBar::UpdateUI() {
    if (m_cameraEnabled) {
        setWindowTitle(Text("daq_video_title"));
        if (!m_recording && m_failure != nullptr)
            m_failure->setText(Text("daq_video_record_failed"));
    }
}

void CVideoBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    AdjustLayout();
}

void CVideoBar::AdjustLayout() {
    if (!m_video)
        return;
    // isHidden, not isVisible: Start lays out before the pane is on screen, when isVisible is
    // still false.
    const bool failed = m_failure != nullptr && !m_failure->isHidden();
    const int top = failed ? kFailureHeight : 0;
    if (failed)
        m_failure->setGeometry(0, 0, width(), kFailureHeight);
    m_video->setGeometry(0, top, width(), std::max(0, height() - top));
}

} // namespace QEL::DAq::Bars
