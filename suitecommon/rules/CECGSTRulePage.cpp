/*
 * Builds the ST-segment page and keeps the four point edits and the labels on the beat preview in
 * step through the logic object, which holds the texts. Typing changes only the logic's text;
 * leaving an edit runs the point check and then moves the label. A dragged label comes back as a
 * window message, which updates the logic first and the edit from it. OnInitPage must load the
 * logic before it builds controls, since they take their first values from it.
 */
#include "suitecommon/rules/CECGSTRulePage.h"

#include "curve/CKXCurveControl.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CBalloonTip.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/ui/CWidgetHandle.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstdint>

namespace QEL::VY7::Common::Rules {

using L = CECGSTRuleLogic;

namespace {

constexpr const char* kPointNames[] = {"I", "J", "ST", "K"};
// Base of the label types; the point's id is added to it, so J (enum value 1) has id 2 and type
// 0xC02.
constexpr unsigned kLabelType = 0xC00;
// COLORREF: red in the low byte.
constexpr Curve::COLORREF kLabelColour = 255;
constexpr Curve::COLORREF kRefreshLineColour = 160 | (30 << 8) | (43 << 16);

} // namespace

// The recording is only kept as a pointer and is not released by the page; it must stay valid
// until OnInitPage has built the preview.
CECGSTRulePage::CECGSTRulePage(unsigned model, const std::filesystem::path& dbPath, CAnalysisRules* rules,
                               CIAnalysisRuleHandler* handler, Buffer::CKXBuffer* recording,
                               QEL::UI::CBalloonTip* balloon, QWidget* parent)
    : CRulePageBase("AnalysisRuleSTSetting", balloon, parent), m_logic(model, dbPath, rules, handler, this),
      m_recording(recording) {}

// The handler is a member and dies before the QWidget base deletes the preview, its child, so the
// preview has to let go of it here.
CECGSTRulePage::~CECGSTRulePage() {
    // The preview's container must not call the handler while the page goes.
    if (m_preview != nullptr)
        m_preview->SetHandler(nullptr);
    // The message callback captures the page. The handle goes while m_loop still exists, because
    // members are destroyed after this body.
    if (m_hwnd != nullptr)
        Win32::DestroyWindow(m_hwnd);
}

void CECGSTRulePage::OnInitPage() {
    m_logic.Load();
    m_loop = std::make_unique<QEL::UI::CQtMessageLoop>();
    m_hwnd = QEL::UI::CWidgetHandle::Attach(
        this, *m_loop, [this](Win32::HWND, Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
            return message == WM_ST_LABEL_MOVED ? OnLabelMoved(wParam, lParam) : 0;
        });

    auto* layout = new QHBoxLayout(this);
    auto* rule = new QGroupBox(this);
    Register(7185, rule);
    auto* grid = new QGridLayout(rule);
    auto* qrsLabel = new QLabel(rule);
    Register(7186, qrsLabel);
    m_qrs = new QComboBox(rule);
    for (const int number : L::kQrsNumbers)
        m_qrs->addItem(QString::number(number));
    // A saved count other than 8, 12, 16 or 20 gives -1, which clears the selection that adding
    // the first item made.
    m_qrs->setCurrentIndex(m_logic.QrsIndex());
    Register(L::kQrsCombo, m_qrs);
    grid->addWidget(qrsLabel, 0, 0);
    grid->addWidget(m_qrs, 0, 1);
    // Connected after the saved entry is selected, so filling the combo does not count as a choice
    // by the user.
    connect(m_qrs, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_logic.SelectQrs(index);
        RefreshModified();
    });
    auto* heading = new QLabel(rule);
    Register(7188, heading);
    grid->addWidget(heading, 1, 0, 1, 2);
    // Row and control ids follow from the enum value: J (1) goes to row 3 with label 7194 and edit
    // 7190. Four characters are enough for "-500".
    for (const L::Point point : {L::I, L::J, L::ST, L::K}) {
        // Digits and the minus sign only; the point check refuses the rest.
        m_points[point] =
            AddEditRow(grid, 2 + point, 7193 + point, L::kFirstPointEdit + point, 0, m_logic.Text(point), 4,
                       QStringLiteral("[-0-9]*"),
                       [this, point](const std::string& text) { m_logic.SetText(point, text); });
        if (auto* label = qobject_cast<QLabel*>(ControlById(7193 + point)))
            label->setText(QString::fromLatin1(kPointNames[point]) + QLatin1Char(':'));
        // Qt sends this on Enter as well as on loss of focus.
        connect(m_points[point], &QLineEdit::editingFinished, this,
                [this, point] { OnPointEditLeft(point); });
    }
    grid->setRowStretch(6, 1);
    layout->addWidget(rule);

    auto* place = new QGroupBox(this);
    Register(7197, place);
    m_preview = new Curve::CKXCurveControl(this);
    m_preview->setMinimumSize(320, 220);
    Register(kPreviewId, m_preview);
    layout->addWidget(m_preview, 1);
    // The preview takes the place the template marks.
    place->hide();
    BuildPreview();
    UpdateUI();
}

// Without a beat to show, the curve is left out, but the axis and the labels are still set up.
void CECGSTRulePage::BuildPreview() {
    Curve::CKXCurveControl& view = *m_preview;
    const QColor base = palette().color(QPalette::Base);
    // QColor's own packed value has red in the higher byte, so the parts are put together by hand
    // for COLORREF.
    view.SetBackgroundColor(
        static_cast<Curve::COLORREF>(base.red() | (base.green() << 8) | (base.blue() << 16)));
    view.SetListenerWnd(this);
    view.SetHandler(&m_handler);
    view.SetRefreshLineColorAndWidth(kRefreshLineColour, 1);
    view.SetTitleWidth(0);
    view.SetDrawMode(Curve::CBaseCurve::History);
    view.EnableTitle(0);
    view.EnableTrackLine(0);
    view.EnableRefreshLine(0);
    view.EnableEvent(0);
    view.EnableDrawBackground(0);

    STPreviewCurve beat;
    if (m_logic.LoadPreview(m_recording, beat)) {
        if (Curve::CKXCurve* curve = view.AddCurve(0, Curve::CKXCurve::TypeWaveform, 1)) {
            curve->ReservePoints(static_cast<int>(beat.points.size()));
            for (const auto& [time, sample] : beat.points)
                curve->AddPoint(time, sample, 0);
            curve->SetVAxisTitleRange(beat.low, beat.high);
        }
        view.HypodispersionCurves();
        view.RecalculateCurves();
    }
    // The axis reaches 5 ms past the limits on both sides, so a label at -500 or 500 stays off the
    // border.
    view.SetHAxisRange(kHAxisMin, kHAxisMax);
    for (const L::Point point : {L::I, L::J, L::ST, L::K})
        view.SetElementAttr(kLabelType + 1 + point, kLabelColour, kPointNames[point]);
    for (const L::Point point : {L::I, L::J, L::ST, L::K}) {
        // A text that is no number leaves its point without a label until a valid value is
        // entered.
        int time = 0;
        if (ParseInt(m_logic.Text(point), time))
            PlaceLabel(point, time);
    }
}

// Moves a label by removing it and adding it again under the same id, so a point never has two.
void CECGSTRulePage::PlaceLabel(L::Point point, int time) {
    const unsigned id = static_cast<unsigned>(point) + 1;
    m_preview->RemoveLabel(id);
    m_preview->AddLabel(time, kLabelType + id, id);
    m_preview->InvalRect();
    m_preview->update();
}

void CECGSTRulePage::OnPointEditLeft(L::Point point) {
    int time = 0;
    // A refused value leaves the label at its last place; the check has already shown the balloon.
    if (!m_logic.CheckPoint(point, time))
        return;
    PlaceLabel(point, time);
    RefreshModified();
}

Win32::LRESULT CECGSTRulePage::OnLabelMoved(Win32::WPARAM wParam, Win32::LPARAM lParam) {
    // The time can be negative, so the unsigned wParam is made signed before it is narrowed to
    // int.
    const int time = static_cast<int>(static_cast<std::intptr_t>(wParam));
    // The id is tested before it is used as an index: 1 to 4 become entries 0 to 3 of m_points.
    if (lParam < 1 || lParam > 4 || !m_logic.OnLabelMoved(static_cast<unsigned>(lParam), time))
        return 0;
    QLineEdit* edit = m_points[static_cast<std::size_t>(lParam - 1)];
    // The logic already holds this text, so the edit must not report it back as if it had been
    // typed.
    const QSignalBlocker quiet(edit);
    edit->setText(QString::fromStdString(m_logic.Text(static_cast<L::Point>(lParam - 1))));
    // The dragged point is a change Apply can take.
    RefreshModified();
    return 0;
}

void CECGSTRulePage::UpdateUI() {
    SetTexts({{7185, "PublicText_AnalysisRule"},
              {7186, "RULE_ST_SEGMENT_QRS_AVER_NUMBER"},
              {7188, "RULE_ST_SEGMENT_MeasuredPointPosition"}});
    if (Balloon() == nullptr)
        return;
    // The edits are null until OnInitPage has built them.
    for (QLineEdit* edit : m_points)
        if (edit != nullptr)
            Balloon()->AddTool(edit, QEL::LANGPACK::Tr("ANALYSIS_EFFECTIVE_INTERVAL") + "[-500, 500]");
}

} // namespace QEL::VY7::Common::Rules
