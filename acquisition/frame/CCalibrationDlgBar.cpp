/*
 * Drives the calibration pane by keeping a CCalibrationSteps model, a grid and four buttons in
 * step. LoadSteps fills model and grid row by row in the same order, so a grid row number is also
 * a model index. Start and End first copy the grid's current row into the model, let the model
 * decide, then update grid and buttons, and call the owner's callback last. While a step runs the
 * grid is disabled, so the user can't move the selection away from the running row.
 */
#include "acquisition/frame/CCalibrationDlgBar.h"

#include "acquisition/frame/FrameIds.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CGrid.h"
#include "studystore/CTechnicianMarkerDao.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace QEL::DAq::Frame {

namespace {

// Unpacks a colour whose lowest byte is red: kRed 0x0000FF becomes (255, 0, 0) and kGreen 0x00FF00
// becomes (0, 255, 0).
QColor Ref(unsigned c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

QString Text(const std::string& key) {
    return QString::fromStdString(LANGPACK::Tr(key));
}

} // namespace

CCalibrationDlgBar::CCalibrationDlgBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("calibration"));
    auto* layout = new QVBoxLayout(this);
    m_grid = new UI::CGrid(this);
    UI::GridColumn state;
    state.titleKey = "daq_biological_calibration_state";
    state.widthPx = 60;
    state.alignment = Qt::AlignCenter;
    m_grid->AddColumn(state);
    UI::GridColumn item;
    item.titleKey = "daq_biological_calibration_items";
    item.widthPx = 278;
    m_grid->AddColumn(item);
    layout->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    m_start = new QPushButton(this);
    m_pass = new QPushButton(this);
    m_fail = new QPushButton(this);
    m_close = new QPushButton(this);
    for (auto* b : {m_start, m_pass, m_fail, m_close})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(m_start, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(m_pass, &QPushButton::clicked, this, [this] { OnPass(); });
    connect(m_fail, &QPushButton::clicked, this, [this] { OnFail(); });
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    // Only the new row matters; a grid without a current cell reports -1, which Select takes as no
    // selection.
    connect(m_grid->GetTable(), &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { m_steps.Select(row); });
    UpdateUI();
    UpdateButtons();
}

// Replaces all rows, whether or not the read succeeds, and passes the DAO's result on. The model
// and the grid must get one row each per entry, because ShowRow and UpdateUI use the same index
// for both.
int CCalibrationDlgBar::LoadSteps(const std::filesystem::path& personalDatabase) {
    std::vector<VY7::Entity::TechnMarker> rows;
    VY7::DAL::CTechnicianMarkerDao dao(personalDatabase);
    const int ok = dao.GetAllCalibration(rows);
    m_steps = CCalibrationSteps();
    m_grid->RemoveAllRows();
    for (const auto& row : rows) {
        m_steps.AddRow(row.EventType_SubtypeNumber, row.EventType_SubtypeLabelIni);
        // The row carries the same number as Row::step: sub-type 3 is stored as 2.
        const int r = m_grid->AddRow(static_cast<std::uintptr_t>(row.EventType_SubtypeNumber - 1));
        m_grid->SetText(r, 0, LANGPACK::Tr("daq_biological_calibration_wait"));
        if (auto* cell = m_grid->GetTable()->item(r, 0))
            cell->setForeground(Qt::black);
        m_grid->SetText(r, 1, LANGPACK::Tr(row.EventType_SubtypeLabelIni));
    }
    // Clears the selection in both places, so Start does nothing until the user picks a step.
    m_grid->SetCurrentRow(-1);
    m_steps.Select(-1);
    return ok;
}

void CCalibrationDlgBar::SetCallbacks(StartFn start, EndFn end, std::function<void()> close) {
    m_onStart = std::move(start);
    m_onEnd = std::move(end);
    m_onClose = std::move(close);
}

QPushButton* CCalibrationDlgBar::GetButton(unsigned id) const {
    switch (id) {
        case ID_CAL_START:
            return m_start;
        case ID_CAL_PASS:
            return m_pass;
        case ID_CAL_FAIL:
            return m_fail;
        case ID_CAL_CLOSE:
            return m_close;
        default:
            return nullptr;
    }
}

// Reads the row from the grid again, so a selection made in code counts even if no change signal
// reached the model.
void CCalibrationDlgBar::SyncSelection() {
    m_steps.Select(m_grid->GetCurrentRow());
}

void CCalibrationDlgBar::OnStart() {
    SyncSelection();
    // A second start during a running step is ignored, so the callback runs once per started step.
    if (m_steps.IsStepRunning())
        return;
    const int step = m_steps.Start();
    if (step < 0)
        return;
    m_grid->setEnabled(false);
    UpdateButtons();
    if (m_onStart)
        m_onStart(static_cast<unsigned char>(step));
}

void CCalibrationDlgBar::OnPass() {
    End(true);
}

void CCalibrationDlgBar::OnFail() {
    End(false);
}

// Relies on Pass and Fail being enabled only while a step runs, since the model's End checks just
// for a selection.
void CCalibrationDlgBar::End(bool passed) {
    SyncSelection();
    // Must be read before End, which moves the selection on: ending row 2 leaves the selection at
    // 3, but the result belongs in row 2.
    const int row = m_steps.GetSelection();
    const int step = m_steps.End(passed);
    if (step < 0)
        return;
    ShowRow(row);
    m_grid->setEnabled(true);
    m_grid->SetCurrentRow(m_steps.GetSelection());
    UpdateButtons();
    // Called last, when the grid and buttons already show the next step; it gets the number of the
    // step that ended, not of the newly selected one.
    if (m_onEnd)
        m_onEnd(static_cast<unsigned char>(step), passed ? 1 : 0);
}

void CCalibrationDlgBar::ShowRow(int row) {
    const auto& r = m_steps.GetRows()[static_cast<std::size_t>(row)];
    m_grid->SetText(row, 0, LANGPACK::Tr(CCalibrationSteps::StateKey(r.state)));
    if (auto* cell = m_grid->GetTable()->item(row, 0))
        cell->setForeground(Ref(r.color));
}

void CCalibrationDlgBar::UpdateButtons() {
    const bool running = m_steps.IsStepRunning();
    m_start->setEnabled(!running);
    m_pass->setEnabled(running);
    m_fail->setEnabled(running);
}

void CCalibrationDlgBar::UpdateUI() {
    setWindowTitle(Text("daq_biological_calibration_title"));
    m_start->setText(Text("daq_biological_calibration_start"));
    m_pass->setText(Text("daq_biological_calibration_pass"));
    m_fail->setText(Text("daq_biological_calibration_fail"));
    m_close->setText(Text("daq_biological_calibration_close"));
    const auto& rows = m_steps.GetRows();
    // Bounded by both counts, so neither side is read past its end if they differ.
    for (int i = 0; i < m_grid->GetRowCount() && i < static_cast<int>(rows.size()); ++i) {
        m_grid->SetText(i, 0,
                        LANGPACK::Tr(CCalibrationSteps::StateKey(rows[static_cast<std::size_t>(i)].state)));
        // After a language change the step texts come from the numbered keys.
        m_grid->SetText(i, 1, LANGPACK::Tr("daq_biological_calibration_item" + std::to_string(i + 1)));
    }
}

} // namespace QEL::DAq::Frame
