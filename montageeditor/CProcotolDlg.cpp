/*
 * Shows the montages of a recorder model, passes user actions to the CProtocolEditor and redraws
 * from the editor's state. A new model or a new montage refills everything through ShowMontage;
 * choosing a montage rebuilds the tree; a tick or tool bar press only refreshes check marks,
 * buttons and overlays. m_syncing is set while code fills the list and the tree, so that the
 * signals this causes are not taken for user input. The two hidden frames only hold geometry from
 * which the tool bar and the overlays are placed.
 */
#include "montageeditor/CProcotolDlg.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "montageeditor/CNewProtocolDlg.h"
#include "montageeditor/internal/DialogUnits.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"

#include <QAction>
#include <QBitmap>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolBar>
#include <QTreeWidget>

namespace QEL::VY7::Montage {

namespace {

// The body picture frame the overlays are first placed on.
constexpr int kInitialFrameWidth = 785;
constexpr int kInitialFrameHeight = 483;
// Limits of the window frame; Qt limits the client area, so a standard frame
// of 16 x 38 pixels is taken off.
constexpr QSize kMinClientSize(981 - 16, 595 - 38);
// Works out to 1444 x 912 pixels; the lower limit above is 965 x 557.
constexpr QSize kMaxClientSize(1460 - 16, 950 - 38);
constexpr int kToolbarImageSize = 60;
constexpr int kListIconSize = 16;

// The length is passed along because a string_view need not end in a null character.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Tr(std::string_view key) {
    return QString::fromStdString(QEL::LANGPACK::Tr(key));
}

// The resource is one row of square images. Index 2 at size 60 copies the 60 pixels that start at
// x = 120.
QPixmap StripImage(const QString& resource, int index, int size) {
    return QPixmap(resource).copy(index * size, 0, size, size);
}

} // namespace

// The empty path makes the main constructor build the editor from the model code alone.
CProcotolDlg::CProcotolDlg(unsigned int modelCode, QWidget* parent) : CProcotolDlg(modelCode, {}, parent) {}

CProcotolDlg::CProcotolDlg(unsigned int modelCode, const std::filesystem::path& protocolFile, QWidget* parent)
    : QDialog(parent),
      m_editor(protocolFile.empty() ? CProtocolEditor(modelCode) : CProtocolEditor(modelCode, protocolFile)) {
    setObjectName(QStringLiteral("protocolDialog"));
    setWindowTitle(Tr("montageeditor_title"));
    setSizeGripEnabled(true);
    resize(DluX(643), DluY(343));
    setMinimumSize(kMinClientSize);
    // Both limits are set before OnInitDialog runs, so the size it records as the baseline already
    // lies within them.
    setMaximumSize(kMaxClientSize);

    m_toolbarFrame = new QWidget(this);
    m_toolbarFrame->setGeometry(DluRect(117, 0, 523, 43));
    m_toolbarFrame->hide();
    m_pictureFrame = new QWidget(this);
    m_pictureFrame->setGeometry(DluRect(117, 45, 523, 297));
    m_pictureFrame->hide();

    auto* modelLabel = new QLabel(Tr("montageeditor_model"), this);
    // The whole room left of the selector: the word is longer in some languages.
    modelLabel->setGeometry(DluRect(3, 5, 30, 8));
    m_modelCombo = new QComboBox(this);
    m_modelCombo->setObjectName(QStringLiteral("modelCombo"));
    m_modelCombo->setGeometry(DluX(34), DluY(3), DluX(80), DluY(13));
    // activated is raised by the user's choice only, so setCurrentIndex in OnInitDialog does not
    // come back as a selection.
    connect(m_modelCombo, &QComboBox::activated, this, &CProcotolDlg::OnSelendokDevice);

    const QRect listRect = DluRect(3, 20, 111, 101);
    auto* listCaption = new QLabel(Tr("montageeditor_montages"), this);
    listCaption->setGeometry(listRect.x(), listRect.y(), listRect.width(), 18);
    m_protocolList = new QListWidget(this);
    m_protocolList->setObjectName(QStringLiteral("protocolList"));
    // Moves only the top edge down by the 18 pixels of the caption; the bottom edge stays where
    // the shared rectangle ends.
    m_protocolList->setGeometry(listRect.adjusted(0, 18, 0, 0));
    m_protocolList->setIconSize(QSize(kListIconSize, kListIconSize));
    connect(m_protocolList, &QListWidget::itemSelectionChanged, this, &CProcotolDlg::OnSelectProtocol);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("electrodeTree"));
    m_tree->setGeometry(DluRect(3, 123, 111, 219));
    m_tree->setHeaderHidden(true);
    // itemChanged also fires for texts, data and check marks set by code. Without the m_syncing
    // test, FillTree and SyncTreeChecks would be handled as clicks.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (!m_syncing)
            OnClickTreeProtocol(item);
    });

    m_addButton =
        new QPushButton(QIcon(QStringLiteral(":/montageeditor/add.png")), Tr("montageeditor_new"), this);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_addButton->setGeometry(DluRect(565, 4, 44, 14));
    connect(m_addButton, &QPushButton::clicked, this, &CProcotolDlg::OnBnClickedAdd);
    m_saveButton =
        new QPushButton(QIcon(QStringLiteral(":/montageeditor/save.png")), Tr("montageeditor_save"), this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setGeometry(DluRect(565, 25, 44, 14));
    connect(m_saveButton, &QPushButton::clicked, this, &CProcotolDlg::OnBnClickedSave);

    for (std::size_t i = 0; i < m_overlays.size(); ++i) {
        m_overlays[i] = new QLabel(this);
        m_overlays[i]->setObjectName(
            QStringLiteral("overlay-%1").arg(CProtocolOverlays::GetRules()[i].controlId));
        // Mouse events pass through the picture to the window beneath.
        m_overlays[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setStyleSheet(QStringLiteral("QToolBar { border: none; }"));
    for (std::size_t i = 0; i < kToolbarLabels.size(); ++i) {
        auto* action = new QAction(QIcon(StripImage(QStringLiteral(":/montageeditor/toolbar.png"),
                                                    static_cast<int>(i), kToolbarImageSize)),
                                   Text(kToolbarLabels[i]), this);
        action->setCheckable(true);
        // The command number is the button's index plus kFirstToolbarCommand; SyncToolbar
        // subtracts it again to find the action.
        action->setData(kFirstToolbarCommand + static_cast<int>(i));
        action->setObjectName(
            QStringLiteral("toolbarButton%1").arg(kFirstToolbarCommand + static_cast<int>(i)));
        // triggered, unlike toggled, is not raised by setChecked, so SyncToolbar can set the
        // buttons without the m_syncing guard. The index is captured by value because the loop
        // variable is gone when the button is pressed.
        connect(action, &QAction::triggered, this, [this, i] { OnToolbarButton(static_cast<int>(i)); });
        m_toolbarActions.push_back(action);
    }

    // Set before OnInitDialog, which opens the editor, so that messages raised during opening can
    // be shown too.
    m_editor.SetMessageSink([this](const EditorMessage& message) { ShowEditorMessage(message); });
    OnInitDialog();
}

CProcotolDlg::~CProcotolDlg() = default;

// The order matters: the frame gets its first size before IniControlPos reads it, and the editor
// is opened before its models and montages are shown. Recording the client size here also switches
// on the layout work in resizeEvent.
void CProcotolDlg::OnInitDialog() {
    QEL_LOG_INFO("CProcotolDlg");
    m_initialClientSize = size();
    m_initialFrameSize = QSize(kInitialFrameWidth, kInitialFrameHeight);
    m_pictureFrame->resize(m_initialFrameSize);
    IniControlPos();
    m_editor.Open();
    m_syncing = true;
    m_modelCombo->clear();
    for (const std::string& name : m_editor.GetModelNames())
        m_modelCombo->addItem(QString::fromStdString(name));
    m_modelCombo->setCurrentIndex(0);
    m_syncing = false;
    ShowMontage();
}

// Any icon other than Information is shown as none. An empty caption goes through ShowText, any
// other through ShowFixedText.
void CProcotolDlg::ShowEditorMessage(const EditorMessage& message) {
    const QEL::UI::MessageIcon icon = message.icon == EditorMessageIcon::Information
                                          ? QEL::UI::MessageIcon::Information
                                          : QEL::UI::MessageIcon::None;
    if (message.caption.empty())
        QEL::UI::CMessageBox::ShowText(this, message.text, std::string(), QEL::UI::MessageButtons::Ok, icon);
    else
        QEL::UI::CMessageBox::ShowFixedText(this, message.text, message.caption, QEL::UI::MessageButtons::Ok,
                                            icon);
}

// The dialog works on the same editor, so on Accepted CreateProtocol has already run and only the
// follow-up step and the redraw remain. A cancelled dialog changes nothing here.
void CProcotolDlg::OnBnClickedAdd() {
    CNewProtocolDlg dialog(m_editor, GetDeviceName(m_editor.GetCurrentModel()), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_editor.AfterNewProtocol();
    ShowMontage();
}

void CProcotolDlg::OnBnClickedSave() {
    m_editor.Save();
}

void CProcotolDlg::OnSelendokDevice(int index) {
    if (m_syncing || index < 0)
        return;
    // The row's text is a model name that the editor supplied in OnInitDialog, so it can be handed
    // back as the key.
    m_editor.SelectModel(m_modelCombo->itemText(index).toStdString());
    ShowMontage();
}

// Does not refill the list: the list is the sender of this signal, and clearing it would delete
// the row just chosen.
void CProcotolDlg::OnSelectProtocol() {
    if (m_syncing)
        return;
    const QListWidgetItem* row = m_protocolList->currentItem();
    if (!row)
        return;
    m_editor.SelectProtocol(row->text().toStdString());
    FillTree();
    SyncToolbar();
    SyncPictures();
}

void CProcotolDlg::OnToolbarButton(int index) {
    m_editor.PressToolbarButton(index);
    SyncTreeChecks();
    SyncToolbar();
    SyncPictures();
}

void CProcotolDlg::OnClickTreeProtocol(QTreeWidgetItem* item) {
    if (!item)
        return;
    // The id stored by FillTree, which is the item's index in the editor's tree and in
    // m_treeItems.
    const int id = item->data(0, Qt::UserRole).toInt();
    // The widget has toggled the box already; the editor decides every tick.
    m_editor.ClickTreeCheckBox(id);
    // Writes the editor's answer over the box that was clicked and over the others. The items are
    // updated in place, so the clicked one stays valid and open branches stay open.
    SyncTreeChecks();
    SyncToolbar();
    SyncPictures();
}

void CProcotolDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A default QSize is invalid, so resize events that arrive before OnInitDialog has recorded
    // the baseline are left alone.
    if (!m_initialClientSize.isValid())
        return;
    // The frame grows by as many pixels as the window has gained since opening: 100 wider and 50
    // higher turns 785 x 483 into 885 x 533. Counting from the first size, not the last one, keeps
    // repeated resizing from adding up errors.
    const QSize frame = m_initialFrameSize + (event->size() - m_initialClientSize);
    m_pictureFrame->resize(frame);
    for (int i = 0; i < CProtocolOverlays::kCount; ++i)
        ChangeSize(i, frame.width(), frame.height());
}

void CProcotolDlg::IniControlPos() {
    for (int i = 0; i < CProtocolOverlays::kCount; ++i)
        ChangeSize(i, m_pictureFrame->width(), m_pictureFrame->height());
}

// Place gets the frame's position as well as its size because the overlays are children of the
// dialog, not of the frame. The geometry must be set before the picture is loaded, since the
// picture is scaled to the label's size.
void CProcotolDlg::ChangeSize(int overlayIndex, int frameWidth, int frameHeight) {
    const OverlayRule& rule = CProtocolOverlays::GetRules()[static_cast<std::size_t>(overlayIndex)];
    const OverlayRect place =
        CProtocolOverlays::Place(rule, m_pictureFrame->x(), m_pictureFrame->y(), frameWidth, frameHeight);
    QLabel* overlay = m_overlays[static_cast<std::size_t>(overlayIndex)];
    overlay->setGeometry(place.x, place.y, place.width, place.height);
    LoadTransparentBitmap(overlayIndex, rule.whiteTransparent);
}

// Stretches the overlay's picture to its control; white is see-through when
// asked, so the body drawing shows around a sensor.
void CProcotolDlg::LoadTransparentBitmap(int overlayIndex, bool transparent) {
    const OverlayRule& rule = CProtocolOverlays::GetRules()[static_cast<std::size_t>(overlayIndex)];
    QLabel* overlay = m_overlays[static_cast<std::size_t>(overlayIndex)];
    // There is nothing to scale to; the label keeps the picture it had.
    if (overlay->width() <= 0 || overlay->height() <= 0)
        return;
    // Starts from the resource each time, since scaling an already scaled picture would blur it
    // further with every resize.
    QPixmap picture = QPixmap(QStringLiteral(":/montageeditor/overlay-%1.png").arg(rule.controlId))
                          .scaled(overlay->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Only pure white becomes transparent. Edge pixels that the smooth scaling has blended with
    // white stay visible.
    if (transparent)
        picture.setMask(picture.createMaskFromColor(Qt::white, Qt::MaskInColor));
    overlay->setPixmap(picture);
}

void CProcotolDlg::ShowMontage() {
    FillProtocolList();
    FillTree();
    SyncToolbar();
    SyncPictures();
}

// clear and setCurrentItem both change the selection, so m_syncing keeps OnSelectProtocol from
// running in the middle of the refill.
void CProcotolDlg::FillProtocolList() {
    m_syncing = true;
    m_protocolList->clear();
    for (const ProtocolRow& row : m_editor.GetProtocolRows()) {
        auto* item = new QListWidgetItem(
            QIcon(StripImage(QStringLiteral(":/montageeditor/protocol-icons.png"), row.icon, kListIconSize)),
            QString::fromStdString(row.name), m_protocolList);
        // If no row has the current name, none is selected; if several have it, the last one ends
        // up selected.
        if (row.name == m_editor.GetCurrentProtocolName())
            m_protocolList->setCurrentItem(item);
    }
    m_syncing = false;
}

// Relies on parents coming before their children in the editor's tree: an item with parent 1 is
// hung under m_treeItems[1], which must exist by then. m_treeItems is emptied together with the
// widget because clear deletes the items it points to.
void CProcotolDlg::FillTree() {
    m_syncing = true;
    m_tree->clear();
    m_treeItems.clear();
    const CProtocolTree& tree = m_editor.GetTree();
    for (int id = 0; id < tree.GetCount(); ++id) {
        const ProtocolTreeItem& source = tree.GetItem(id);
        QTreeWidgetItem* item =
            source.parent == CProtocolTree::kNone
                ? new QTreeWidgetItem(m_tree)
                : new QTreeWidgetItem(m_treeItems[static_cast<std::size_t>(source.parent)]);
        // A caption without a language key is shown as the text stands.
        const std::string_view key = TreeCaptionKey(source.text);
        item->setText(0, key.empty() ? QString::fromStdString(source.text) : Tr(key));
        item->setData(0, Qt::UserRole, id);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, source.checked ? Qt::Checked : Qt::Unchecked);
        m_treeItems.push_back(item);
    }
    // A second pass, so that an item's children are in place before it is opened or closed.
    for (int id = 0; id < tree.GetCount(); ++id)
        m_treeItems[static_cast<std::size_t>(id)]->setExpanded(tree.GetItem(id).expanded);
    m_syncing = false;
}

// Needs the items FillTree made for the same tree, as ids are matched by position. The double
// bound keeps the loop inside both lists if their lengths differ.
void CProcotolDlg::SyncTreeChecks() {
    m_syncing = true;
    const CProtocolTree& tree = m_editor.GetTree();
    for (int id = 0; id < tree.GetCount() && id < static_cast<int>(m_treeItems.size()); ++id)
        m_treeItems[static_cast<std::size_t>(id)]->setCheckState(0, tree.GetCheck(id) ? Qt::Checked
                                                                                      : Qt::Unchecked);
    m_syncing = false;
}

// Clearing the bar does not delete the actions, which belong to the dialog, so they can be put
// back in whatever selection and order the editor gives.
void CProcotolDlg::SyncToolbar() {
    m_toolBar->clear();
    for (int command : m_editor.GetToolbarCommands())
        m_toolBar->addAction(m_toolbarActions[static_cast<std::size_t>(command - kFirstToolbarCommand)]);
    // Covers the actions that are not on the bar as well, and puts back a button that the click
    // toggled but the editor did not accept.
    for (std::size_t i = 0; i < m_toolbarActions.size(); ++i)
        m_toolbarActions[i]->setChecked(m_editor.IsToolbarButtonPressed(static_cast<int>(i)));
    // No layout manages the bar, so it is sized to its new buttons and placed by hand.
    m_toolBar->adjustSize();
    m_toolBar->move(m_toolbarFrame->pos());
}

// Changes visibility only; hidden overlays are still moved and scaled by ChangeSize, so they are
// in place when shown.
void CProcotolDlg::SyncPictures() {
    for (int i = 0; i < CProtocolOverlays::kCount; ++i)
        m_overlays[static_cast<std::size_t>(i)]->setVisible(m_editor.IsOverlayShown(i));
}

} // namespace QEL::VY7::Montage
