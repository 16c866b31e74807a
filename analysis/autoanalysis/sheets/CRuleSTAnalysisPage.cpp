/*
 * Shows one averaged beat with four measuring points that the user can type or drag, plus a combo
 * box for the QRS count, and saves them through m_model. The model holds the values; the edits and
 * the curve labels are views of it. A typed value goes from the edit to the model and then to its
 * label, while a dragged label reaches the page as UWM_ST_POINT_MOVED and goes to the model and
 * then to the edits. The window handle, the widgets and the loaded model must exist before the
 * curve is built, because the labels take their positions from the model.
 */
#include "analysis/autoanalysis/sheets/CSTAnalysisKXHandler.h"
#include "analysis/autoanalysis/sheets/RulePageWindows.h"

#include "curve/CKXCurve.h"
#include "curve/CKXCurveControl.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/ui/CWidgetHandle.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstdint>

namespace QEL::VY7::Analysis::Auto::Sheets {

namespace {

// Indexed by CSTRuleModel::Point, so the order must follow that enum.
constexpr const char* kPointNames[] = {"I", "J", "ST", "K"};
constexpr unsigned kLabelType = 3072;
// COLORREF: red in the low byte.
constexpr Curve::COLORREF kRed = 255;
constexpr Curve::COLORREF kRefreshLine = 160 | (30 << 8) | (43 << 16);
constexpr Curve::COLORREF kWhite = 0xFFFFFF;

} // namespace

CRuleSTAnalysisPage::CRuleSTAnalysisPage(AnalysisContext& context, QWidget* parent)
    : CRulePageWindow("AnalysisRuleSTSetting", parent), m_model(context),
      m_handler(std::make_unique<CSTAnalysisKXHandler>()) {}

// The curve is a child widget that Qt deletes in the base class destructor, after m_handler has
// already gone. The handler is therefore detached here, while both are still alive.
CRuleSTAnalysisPage::~CRuleSTAnalysisPage() {
    // The curve must not call the handler while the page goes.
    if (m_curve != nullptr)
        m_curve->SetHandler(nullptr);
    if (m_hwnd != nullptr)
        Win32::DestroyWindow(m_hwnd);
}

void CRuleSTAnalysisPage::OnInitPage() {
    m_loop = std::make_unique<UI::CQtMessageLoop>();
    // The handle gives the curve handler something to send to: it looks up the listener widget's
    // handle and sends UWM_ST_POINT_MOVED, which arrives in this callback. Other messages are
    // answered with 0.
    m_hwnd = UI::CWidgetHandle::Attach(
        this, *m_loop, [this](Win32::HWND, Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
            return message == UWM_ST_POINT_MOVED ? OnPointMoved(wParam, lParam) : 0;
        });
    auto* box = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_qrsLabel = new QLabel(this);
    m_qrs = new QComboBox(this);
    for (const int count : CSTRuleModel::kQrsChoices)
        m_qrs->addItem(QString::number(count));
    grid->addWidget(m_qrsLabel, 0, 0, 1, 2);
    grid->addWidget(m_qrs, 0, 2, 1, 2);
    m_group = new QLabel(this);
    grid->addWidget(m_group, 1, 0, 1, 8);
    // Each point takes two columns of row 2, the caption at point * 2 and the edit beside it; ST,
    // with index 2, sits in columns 4 and 5.
    for (const auto point : {CSTRuleModel::I, CSTRuleModel::J, CSTRuleModel::ST, CSTRuleModel::K}) {
        auto* caption = new QLabel(QString::fromLatin1(kPointNames[point]) + QStringLiteral(" :"), this);
        auto* edit = new QLineEdit(this);
        edit->setMaxLength(4);
        edit->setFixedWidth(70);
        grid->addWidget(caption, 2, point * 2);
        grid->addWidget(edit, 2, point * 2 + 1);
        connect(edit, &QLineEdit::editingFinished, this, [this, point] { OnPointEditLeft(point); });
        m_edits[point] = edit;
    }
    // Columns 0 to 7 are taken by the four pairs; the empty ninth one absorbs the spare width and
    // keeps the fields together on the left.
    grid->setColumnStretch(8, 1);
    box->addLayout(grid);
    m_curve = new Curve::CKXCurveControl(this);
    m_curve->setMinimumSize(480, 220);
    box->addWidget(m_curve, 1);
    AddSaveButton();
    // Load comes first because BuildCurve places the labels from the model's texts and ShowTexts
    // copies them into the edits.
    m_model.Load();
    BuildCurve();
    Retranslate();
    ShowTexts();
}

void CRuleSTAnalysisPage::BuildCurve() {
    Curve::CKXCurveControl& view = *m_curve;
    view.SetBackgroundColor(kWhite);
    view.SetListenerWnd(this);
    view.SetHandler(m_handler.get());
    view.SetRefreshLineColorAndWidth(kRefreshLine, 1);
    view.SetTitleWidth(0);
    view.SetDrawMode(Curve::CBaseCurve::History);
    view.EnableTitle(0);
    view.EnableTrackLine(0);
    view.EnableRefreshLine(0);
    // A warning and a beat are independent results: the warning is shown whether or not there is a
    // beat to draw.
    std::optional<PageMessage> warning;
    const auto beat = m_model.ReadBeat(warning);
    if (warning)
        Show(*warning);
    if (beat) {
        if (Curve::CKXCurve* curve = view.AddCurve(0, Curve::CKXCurve::TypeWaveform, 1)) {
            curve->ReservePoints(static_cast<int>(beat->points.size()));
            for (const auto& [time, sample] : beat->points)
                curve->AddPoint(time, sample, 1);
            curve->SetVAxisTitleRange(beat->low, beat->high);
        }
        view.HypodispersionCurves();
        view.RecalculateCurves();
        m_hasBeat = true;
    }
    // The axis covers the range of the measuring points and is set even without a beat; labels are
    // added only when there is one.
    view.SetHAxisRange(CSTRuleModel::kPointLow, CSTRuleModel::kPointHigh);
    if (!m_hasBeat)
        return;
    for (const auto point : {CSTRuleModel::I, CSTRuleModel::J, CSTRuleModel::ST, CSTRuleModel::K})
        view.SetElementAttr(kLabelType + 1 + point, kRed, kPointNames[point]);
    for (const auto point : {CSTRuleModel::I, CSTRuleModel::J, CSTRuleModel::ST, CSTRuleModel::K})
        PlaceLabel(point);
}

// Moves a point's label by removing it and adding it again under the same id, so a point never has
// two labels. Ids are the point's index plus 1, which OnPointMoved undoes. Without a beat there is
// nothing to mark and the call does nothing.
void CRuleSTAnalysisPage::PlaceLabel(CSTRuleModel::Point point) {
    if (!m_hasBeat)
        return;
    const unsigned id = static_cast<unsigned>(point) + 1;
    m_curve->RemoveLabel(id);
    m_curve->AddLabel(std::atoi(m_model.Text(point).c_str()), kLabelType + id, id);
    m_curve->InvalRect();
    m_curve->update();
}

void CRuleSTAnalysisPage::ShowTexts() {
    m_qrs->setCurrentIndex(m_model.QrsIndex());
    for (const auto point : {CSTRuleModel::I, CSTRuleModel::J, CSTRuleModel::ST, CSTRuleModel::K}) {
        // Filling in a text must not raise the edit's signals as if the user had changed it.
        const QSignalBlocker quiet(m_edits[point]);
        m_edits[point]->setText(QString::fromStdString(m_model.Text(point)));
    }
}

// An accepted text moves the label; a refused one shows the model's message. In both cases the
// edit is then rewritten from the model, so a refused text does not stay on screen.
void CRuleSTAnalysisPage::OnPointEditLeft(CSTRuleModel::Point point) {
    PageMessage message;
    if (m_model.TypePoint(point, m_edits[point]->text().toStdString(), message))
        PlaceLabel(point);
    else
        Show(message);
    const QSignalBlocker quiet(m_edits[point]);
    m_edits[point]->setText(QString::fromStdString(m_model.Text(point)));
}

// Receives a dragged label: wParam is its new time and lParam its id, 1 to 4, so id 3 becomes
// index 2, ST. Other ids are ignored before the cast to the enum.
Win32::LRESULT CRuleSTAnalysisPage::OnPointMoved(Win32::WPARAM wParam, Win32::LPARAM lParam) {
    if (lParam < 1 || lParam > 4)
        return 0;
    const auto point = static_cast<CSTRuleModel::Point>(lParam - 1);
    // The time travels as an unsigned WPARAM; going back through intptr_t keeps the sign, so -40
    // arrives as -40.
    m_model.DragPoint(point, static_cast<int>(static_cast<std::intptr_t>(wParam)));
    ShowTexts();
    return 0;
}

// Copies all four texts into the model first, because an edit that still has the focus may not
// have reported its text through OnPointEditLeft. The fields are then refilled from the model
// whether the save succeeded or was refused.
SaveResult CRuleSTAnalysisPage::SaveNow() {
    for (const auto point : {CSTRuleModel::I, CSTRuleModel::J, CSTRuleModel::ST, CSTRuleModel::K})
        m_model.SetText(point, m_edits[point]->text().toStdString());
    m_model.SelectQrs(m_qrs->currentIndex());
    SaveResult result = m_model.Save();
    ShowTexts();
    if (m_curve != nullptr) {
        m_curve->InvalRect();
        m_curve->update();
    }
    return result;
}

void CRuleSTAnalysisPage::Retranslate() {
    m_qrsLabel->setText(QString::fromStdString(LANGPACK::Tr("RULE_ST_SEGMENT_QRS_AVER_NUMBER")));
    m_group->setText(QString::fromStdString(LANGPACK::Tr("RULE_ST_SEGMENT_MeasuredPointPosition")));
}

} // namespace QEL::VY7::Analysis::Auto::Sheets
