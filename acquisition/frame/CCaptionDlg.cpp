/*
 * Shows the patient link and the span button, and passes clicks on. A chosen span goes from the
 * menu through OnSpan to the curve controller, is kept in m_span, and then shows up in the button
 * text. UpdateUI rebuilds both texts from the stored values, so it serves new data and language
 * changes alike.
 */
#include "acquisition/frame/CCaptionDlg.h"

#include "acquisition/frame/FrameIds.h"
#include "acquisition/frame/FrameTables.h"
#include "platform/langpack/CQelLangPack.h"
#include "suitecommon/review/CCurveController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace QEL::DAq::Frame {

CCaptionDlg::CCaptionDlg(QEL::VY7::Common::CCurveController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::RichText);
    // The link target is ignored, as there is just one link. The callback is tested at click time,
    // so it may be set after construction.
    connect(m_label, &QLabel::linkActivated, this, [this](const QString&) {
        if (m_onPatient)
            m_onPatient();
    });
    row->addWidget(m_label, 1);
    m_button = new QToolButton(this);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setArrowType(Qt::NoArrow);
    connect(m_button, &QToolButton::clicked, this, [this] { ShowSpanMenu(); });
    row->addWidget(m_button);
    // Must come after both child widgets exist, since it writes to them.
    UpdateUI();
}

void CCaptionDlg::SetPatientText(const std::string& name) {
    m_patient = name;
    UpdateUI();
}

std::string CCaptionDlg::GetButtonText() const {
    return m_button->text().toStdString();
}

void CCaptionDlg::ShowSpanMenu() {
    QMenu menu(this);
    // The controller's span decides the tick, as it may have been changed elsewhere; m_span is
    // used just when there is no controller.
    const int current = m_controller != nullptr ? m_controller->GetCurveSpan() : m_span;
    const auto entries = FrameTables::SpanMenu(current);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QAction* action = menu.addAction(QString::fromStdString(LANGPACK::Tr(entries[i].labelKey)));
        action->setCheckable(true);
        action->setChecked(entries[i].checked);
        // The command id encodes the entry's position, which OnSpan turns back into a span: the
        // third entry is ID_CAPTION_SPAN_FIRST + 2.
        const unsigned id = ID_CAPTION_SPAN_FIRST + static_cast<unsigned>(i);
        connect(action, &QAction::triggered, this, [this, id] { OnSpan(id); });
    }
    menu.exec(m_button->mapToGlobal(QPoint(0, m_button->height())));
}

void CCaptionDlg::OnSpan(unsigned id) {
    const int span = FrameTables::SpanOfCommand(id, ID_CAPTION_SPAN_FIRST);
    if (span < 0)
        return;
    if (m_controller != nullptr)
        m_controller->SetCurveSpan(span);
    m_span = span;
    UpdateUI();
}

void CCaptionDlg::UpdateUI() {
    const std::string key = FrameTables::SpanLabelKey(m_span);
    // A span without a label leaves the previous button text in place.
    if (!key.empty())
        m_button->setText(QString::fromStdString(LANGPACK::Tr(key)) + QStringLiteral(" \u25BE"));
    // The name is the link; it is text, never markup.
    m_label->setText(QString::fromStdString(LANGPACK::Tr("daq_caption_patient_name")).toHtmlEscaped() +
                     QStringLiteral(" <a href=\"patient\">") +
                     QString::fromStdString(m_patient).toHtmlEscaped() + QStringLiteral("</a>"));
    update();
}

} // namespace QEL::DAq::Frame
