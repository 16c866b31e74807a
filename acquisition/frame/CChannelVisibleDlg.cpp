/*
 * Lets the user tick the curves to show, and applies the choice on OK. The constructor copies each
 * curve's title, visibility and ID into the list; OnOK looks the curves up again by ID and acts on
 * those whose tick differs from their visibility. Nothing is changed in the container before OK,
 * so Cancel needs no undo.
 */
#include "acquisition/frame/CChannelVisibleDlg.h"

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "platform/langpack/CQelLangPack.h"
#include "suitecommon/panes/CChannelPropBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace QEL::DAq::Frame {

using QEL::VY7::Curve::CKXCurve;

CChannelVisibleDlg::CChannelVisibleDlg(QEL::VY7::Curve::CKXContainer* container,
                                       ::CChannelPropBar* properties, QWidget* parent)
    : QDialog(parent), m_container(container), m_properties(properties) {
    auto* layout = new QVBoxLayout(this);
    m_instruction = new QLabel(this);
    layout->addWidget(m_instruction);
    m_list = new QListWidget(this);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(this);
    m_cancel = new QPushButton(this);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Without a container the list stays empty, and OK merely closes the dialog.
    if (m_container != nullptr) {
        int count = 0;
        CKXCurve* const* curves = m_container->GetAllCurves(count);
        for (int i = 0; curves != nullptr && i < count; ++i) {
            auto* item = new QListWidgetItem(QString::fromStdString(curves[i]->GetMainTitleText()), m_list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(curves[i]->IsVisible() ? Qt::Checked : Qt::Unchecked);
            // The ID is stored instead of the pointer, so OnOK can find out whether the curve
            // still exists.
            item->setData(Qt::UserRole, curves[i]->GetID());
        }
    }
    UpdateUI();
}

void CChannelVisibleDlg::OnOK() {
    if (m_container != nullptr) {
        for (int i = 0; i < m_list->count(); ++i) {
            const auto id = m_list->item(i)->data(Qt::UserRole).toUInt();
            CKXCurve* curve = m_container->GetCurveByID(id);
            // A curve that is no longer in the container is skipped, and the other entries are
            // still applied.
            if (curve == nullptr)
                continue;
            const bool ticked = m_list->item(i)->checkState() == Qt::Checked;
            if (ticked && !curve->IsVisible()) {
                // It takes the bottom curve's place with the average height.
                int count = 0;
                // Fetched anew for each curve to show, because earlier passes of the outer loop
                // may have changed which curves are visible.
                CKXCurve* const* curves = m_container->GetAllCurves(count);
                // Stays the curve's own ID when no curve is visible at all.
                unsigned bottom = id;
                // Searches from the end of the array: with five curves of which the last two are
                // hidden, it stops at index 2.
                for (int k = count - 1; curves != nullptr && k >= 0; --k) {
                    if (curves[k]->IsVisible()) {
                        bottom = curves[k]->GetID();
                        break;
                    }
                }
                m_container->ShowCurve(id, bottom);
                if (m_properties != nullptr)
                    m_properties->OnAddCurve(curve);
            } else if (!ticked && curve->IsVisible()) {
                if (m_properties != nullptr)
                    m_properties->OnDelCurve(curve);
                m_container->HideCurve(id);
            }
        }
    }
    accept();
}

void CChannelVisibleDlg::UpdateUI() {
    setWindowTitle(QString::fromStdString(LANGPACK::Tr("daq_channel_visible_title")));
    m_instruction->setText(QString::fromStdString(LANGPACK::Tr("daq_channel_visible_instruction")));
    m_ok->setText(QString::fromStdString(LANGPACK::Tr("daq_channel_visible_confirm")));
    m_cancel->setText(QString::fromStdString(LANGPACK::Tr("daq_channel_visible_cancel")));
}

} // namespace QEL::DAq::Frame
