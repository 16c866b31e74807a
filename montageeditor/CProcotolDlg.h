#pragma once
// The montage editor: the user picks a model and one of its montages, ticks
// sensors and electrode pairs in a tree or on a tool bar, sees them on a body
// drawing, creates new montages and saves to "Protocol.xml".
//
// The window only wires its controls to a CProtocolEditor, which holds every
// rule. Its texts are read from the language file when it opens; UpdateUI
// does nothing, so a language chosen while it is open shows at its next
// opening. The caller runs it modally (exec) on the GUI thread.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "montageeditor/CProtocolEditor.h"
#include "montageeditor/montageeditor_export.h"

#include <QDialog>

#include <array>
#include <filesystem>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace QEL::VY7::Montage {

class MONTAGEEDITOR_EXPORT CProcotolDlg : public QDialog, public QEL::Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    // `modelCode` 0 offers the four models of the J8 family. The montage file
    // is the one of InitProtocolModule.
    explicit CProcotolDlg(unsigned int modelCode = 0, QWidget* parent = nullptr);
    CProcotolDlg(unsigned int modelCode, const std::filesystem::path& protocolFile,
                 QWidget* parent = nullptr);
    ~CProcotolDlg() override;

    CProtocolEditor& GetEditor() { return m_editor; }
    void UpdateUI() override {}

public Q_SLOTS:
    void OnBnClickedAdd();
    void OnBnClickedSave();
    void OnSelendokDevice(int index);
    void OnSelectProtocol();
    void OnToolbarButton(int index);
    void OnClickTreeProtocol(QTreeWidgetItem* item);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnInitDialog();
    void ShowEditorMessage(const EditorMessage& message);
    void IniControlPos();
    void ChangeSize(int overlayIndex, int frameWidth, int frameHeight);
    void LoadTransparentBitmap(int overlayIndex, bool transparent);
    void ShowMontage();
    void FillProtocolList();
    void FillTree();
    void SyncTreeChecks();
    void SyncToolbar();
    void SyncPictures();

    CProtocolEditor m_editor;
    QWidget* m_toolbarFrame = nullptr;
    QWidget* m_pictureFrame = nullptr;
    QComboBox* m_modelCombo = nullptr;
    QListWidget* m_protocolList = nullptr;
    QToolBar* m_toolBar = nullptr;
    std::vector<QAction*> m_toolbarActions;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QTreeWidget* m_tree = nullptr;
    std::vector<QTreeWidgetItem*> m_treeItems;
    std::array<QLabel*, CProtocolOverlays::kCount> m_overlays{};
    QSize m_initialClientSize;
    QSize m_initialFrameSize;
    bool m_syncing = false;
};

} // namespace QEL::VY7::Montage
