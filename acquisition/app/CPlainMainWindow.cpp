/*
 * Shows the patient, the recorder and the record state in one label and stands as the hub's owner
 * while it lives. A callback stores or forwards what it brings, and UpdateRecordButton then builds
 * the whole text anew from the app, the hub and the listener.
 */
#include "acquisition/app/CPlainMainWindow.h"

#include "acquisition/CDeviceHub.h"
#include "acquisition/app/CAcquisitionApp.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "platform/langpack/CQelLangPack.h"

#include <QCloseEvent>
#include <QLabel>

namespace QEL::DAq {

CPlainMainWindow::CPlainMainWindow(CDeviceHub& hub, CAcquisitionApp& app)
    : m_hub(hub), m_app(app), m_status(new QLabel(this)) {
    setObjectName(QStringLiteral("QEL_VY7_ACQUISITION"));
    m_status->setAlignment(Qt::AlignCenter);
    setCentralWidget(m_status);
    m_hub.SetOwner(this);
    // Goes back to 0 in the destructor, so the flag is 1 only while this window exists.
    m_hub.GetListener().SetFrameReady(1);
    resize(800, 500);
    UpdateUI();
}

CPlainMainWindow::~CPlainMainWindow() {
    // A later window may have taken over as owner; its entry must stay.
    if (m_hub.GetOwner() == this)
        m_hub.SetOwner(nullptr);
    m_hub.GetListener().SetFrameReady(0);
}

void CPlainMainWindow::OnRecordAlarm(const std::string& text) {
    // Only the latest alarm is kept, and it stays in the text until another replaces it. An empty
    // text removes the alarm line.
    m_alarm = QString::fromStdString(text);
    UpdateRecordButton();
}

void CPlainMainWindow::OnRecordingCreated(double deviceStart) {
    m_app.StorePatient(deviceStart);
    UpdateRecordButton();
}

void CPlainMainWindow::ShowBatteryTime(double, double) {}

QString CPlainMainWindow::StatusText() const {
    const char* model = GetDeviceName(m_hub.GetModelCode());
    QString text = QString::fromStdString(m_app.Patient().Name) + QStringLiteral("\n") +
                   QString::fromUtf8(model != nullptr ? model : "") + QStringLiteral(" ") +
                   QString::fromStdString(m_hub.GetListener().GetRecorderSN()) + QStringLiteral("\n") +
                   QStringLiteral("record state %1").arg(m_hub.GetListener().GetRecordState());
    if (!m_alarm.isEmpty())
        text += QStringLiteral("\n") + m_alarm;
    return text;
}

void CPlainMainWindow::UpdateRecordButton() {
    m_status->setText(StatusText());
}

void CPlainMainWindow::UpdateUI() {
    setWindowTitle(QStringLiteral("Acquisition"));
    UpdateRecordButton();
}

void CPlainMainWindow::closeEvent(QCloseEvent* event) {
    // A refused confirmation ignores the event, which keeps the window open.
    if (!m_app.Messages().ConfirmClose(this)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace QEL::DAq
