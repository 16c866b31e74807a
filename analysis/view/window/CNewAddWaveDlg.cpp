/*
 * Shows the channels of an add-wave model as tickable rows and keeps both in step. A row's
 * position in the list is its index in the model, so ticks travel both ways by index. A tick on a
 * row goes to the model, then the check-all box is redrawn from it; a click on that box changes
 * the model first, then the rows are redrawn. The model is changed at once, not when OK is
 * pressed.
 */
#include "analysis/view/window/CNewAddWaveDlg.h"

#include "platform/langpack/CQelLangPack.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace QEL::VY7::Analysis::View {

CNewAddWaveDlg::CNewAddWaveDlg(CAddWaveModel& model, const std::string& deviceModel, QWidget* parent)
    : QDialog(parent), m_model(model), m_deviceModel(deviceModel) {
    m_current = new QLabel(this);
    m_modelText = new QLabel(this);
    m_lstWaves = new QListWidget(this);
    m_btnCheckAll = new QCheckBox(this);
    m_btnCheckAll->setTristate(true);
    m_ok = new QPushButton(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_current);
    layout->addWidget(m_modelText);
    layout->addWidget(m_lstWaves);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_btnCheckAll);
    bottom->addStretch();
    bottom->addWidget(m_ok);
    layout->addLayout(bottom);
    resize(546, 576);

    // The list keeps the table's WaveIndex order; it is not sorted.
    for (int i = 0; i < m_model.Count(); ++i) {
        // Passing the list as parent appends the item and gives the list ownership of it.
        auto* item = new QListWidgetItem(QString::fromStdString(m_model.Row(i).WaveLabel), m_lstWaves);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setData(Qt::UserRole, m_model.Row(i).WaveNumber);
    }
    ShowTicks();
    connect(m_lstWaves, &QListWidget::itemChanged, this, &CNewAddWaveDlg::OnItemChanged);
    // The box's own cycling is replaced by the dialog's rule.
    connect(m_btnCheckAll, &QCheckBox::clicked, this, [this] { OnBnClickedCheckAll(); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // Comes last because it writes to the labels and buttons created above.
    UpdateUI();
}

void CNewAddWaveDlg::UpdateUI() {
    setWindowTitle(QString::fromStdString(LANGPACK::Tr("ANALYSIS_Dlg_AddWave")));
    m_ok->setText(QString::fromStdString(LANGPACK::Tr("RULE_IDOK")));
    m_current->setText(
        QString::fromStdString(LANGPACK::Tr("ANALYSIS_Dlg_AddWave_IDC_STATIC_CURRENT_DEVICE_MODEL")));
    m_btnCheckAll->setText(QString::fromStdString(LANGPACK::Tr("Analysis_Dlg_OutputEDF_IDC_BTN_CHECKALL")));
    m_modelText->setText(QString::fromStdString(m_deviceModel));
}

// setCheckState emits itemChanged for a row whose tick changes. While m_updating is set,
// OnItemChanged ignores that; otherwise a redraw would write back to the model row by row.
void CNewAddWaveDlg::ShowTicks() {
    m_updating = true;
    for (int i = 0; i < m_model.Count(); ++i)
        m_lstWaves->item(i)->setCheckState(m_model.IsTicked(i) ? Qt::Checked : Qt::Unchecked);
    m_updating = false;
    ShowCheckAllState();
}

// setCheckState does not emit clicked, so showing the state cannot start OnBnClickedCheckAll
// again.
void CNewAddWaveDlg::ShowCheckAllState() {
    switch (m_model.CheckAllState()) {
        case CAddWaveModel::CheckAll::Clear:
            m_btnCheckAll->setCheckState(Qt::Unchecked);
            break;
        case CAddWaveModel::CheckAll::Ticked:
            m_btnCheckAll->setCheckState(Qt::Checked);
            break;
        case CAddWaveModel::CheckAll::Indeterminate:
            m_btnCheckAll->setCheckState(Qt::PartiallyChecked);
            break;
    }
}

// Qt has already advanced the box when this runs; ShowTicks overwrites that state with the
// model's.
void CNewAddWaveDlg::OnBnClickedCheckAll() {
    m_model.ClickCheckAll();
    ShowTicks();
}

void CNewAddWaveDlg::OnItemChanged(QListWidgetItem* item) {
    if (m_updating || item == nullptr)
        return;
    m_model.SetTicked(m_lstWaves->row(item), item->checkState() == Qt::Checked);
    ShowCheckAllState();
}

} // namespace QEL::VY7::Analysis::View
