/*
 * Builds the widgets of a sub-type page on top of its logic object and passes each edit of the
 * sensitivity and the channels straight into it. OnInitPage loads the logic first, creates only
 * the groups this page has, and registers the controls by id. It leaves the group titles and row
 * labels empty for UpdateUI, which looks the controls up again and can therefore be repeated to
 * renew the texts.
 */
#include "suitecommon/rules/CSubTypeRulePage.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CBalloonTip.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace QEL::VY7::Common::Rules {

using QEL::LANGPACK::Tr;

// The page hands itself to the logic as its surface, so balloons raised by a failed check appear
// on this window's controls.
CSubTypeRulePage::CSubTypeRulePage(RulePage page, unsigned model, const std::filesystem::path& dbPath,
                                   CAnalysisRules* rules, CIAnalysisRuleHandler* handler,
                                   QEL::UI::CBalloonTip* balloon, QWidget* parent)
    : CRulePageBase(CRuleSheetTree::TitleKey(page), balloon, parent),
      m_logic(page, model, dbPath, rules, handler, this) {}

CSubTypeRulePage::~CSubTypeRulePage() = default;

// The index matters only on the characteristic-wave page, the one page with two lists.
int CSubTypeRulePage::ChannelListId(int index) const {
    switch (m_logic.Page()) {
        case RulePage::Arousal:
            return 7094;
        case RulePage::Snore:
            return 7213;
        default:
            return index == 0 ? 7102 : 7100;
    }
}

void CSubTypeRulePage::OnInitPage() {
    // Must come before any widget is built, since the rows, the sensitivity text and the combo
    // items are all read from the logic.
    m_logic.Load();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeSubTypeGroup(m_logic.GridId(), m_logic.Grid()), 1);
    if (m_logic.HasSensitivity()) {
        auto* group = new QGroupBox(this);
        Register(7133, group);
        auto* row = new QHBoxLayout(group);
        auto* label = new QLabel(group);
        Register(7137, label);
        m_sensitivity = new QLineEdit(QString::fromStdString(m_logic.SensitivityText()), group);
        // Three characters are enough for the upper bound of 100. Values such as 0 or 999 can
        // still be typed and are refused by Check.
        m_sensitivity->setMaxLength(3);
        // Digits only; the range is the check's.
        m_sensitivity->setValidator(new QIntValidator(0, 999, m_sensitivity));
        Register(CSubTypeRuleLogic::kSensitivityEdit, m_sensitivity);
        row->addWidget(label);
        row->addWidget(m_sensitivity);
        row->addWidget(new QLabel(QStringLiteral("%"), group));
        row->addStretch(1);
        // Connected after the initial text is set, so building the page does not count as an edit.
        connect(m_sensitivity, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_logic.SetSensitivityText(text.toStdString());
            RefreshModified();
        });
        layout->addWidget(group);
    }
    if (m_logic.ChannelListCount() > 0) {
        auto* group = new QGroupBox(this);
        // UpdateUI finds the group through these same three ids, so a new id has to be added there
        // too.
        Register(m_logic.Page() == RulePage::Character ? 7098
                 : m_logic.Page() == RulePage::Snore   ? 7134
                                                       : 7092,
                 group);
        auto* form = new QFormLayout(group);
        for (int i = 0; i < m_logic.ChannelListCount(); ++i) {
            auto* combo = new QComboBox(group);
            CChannelChoice& choice = m_logic.ChannelList(i);
            for (const auto& item : choice.Items())
                combo->addItem(QString::fromStdString(item.name), item.wave);
            // Selected before the signal is connected, so showing the saved channel is not passed
            // back as a choice.
            combo->setCurrentIndex(choice.Selection());
            Register(ChannelListId(i), combo);
            // The list index is captured by value, because the loop variable is gone when the
            // signal fires.
            connect(combo, &QComboBox::currentIndexChanged, this, [this, i](int index) {
                m_logic.ChannelList(i).Select(index);
                RefreshModified();
            });
            // The label starts empty; UpdateUI reaches it through the form layout and the combo
            // stored in m_lists.
            form->addRow(new QLabel(group), combo);
            m_lists.push_back(combo);
        }
        layout->addWidget(group);
    }
    UpdateUI();
}

bool CSubTypeRulePage::OnApply() {
    // Read before the base class applies, because a successful save clears the flag. The refill
    // then shows the labels as stored, for example without surrounding blanks; after a failure the
    // window keeps what the user typed.
    const bool changedGrid = m_logic.Grid().Changed();
    const bool ok = CRulePageBase::OnApply();
    if (ok && changedGrid)
        RefillSubTypeGrid(m_logic.GridId(), m_logic.Grid());
    return ok;
}

void CSubTypeRulePage::UpdateUI() {
    // A page without this control gets a null pointer from the cast and skips the step, so one
    // routine serves all the sub-type pages.
    if (auto* group = qobject_cast<QGroupBox*>(ControlById(7133)))
        group->setTitle(QString::fromStdString(Tr("PublicText_AnalysisRule")));
    if (auto* label = qobject_cast<QLabel*>(ControlById(7137)))
        label->setText(QString::fromStdString(Tr("PublicText_Filter_Sensitivity")));
    if (m_sensitivity != nullptr && Balloon() != nullptr) {
        Balloon()->AddTool(m_sensitivity,
                           HelpHtml("PublicText_Filter_Sensitivity", "ANALYSIS_EFFECTIVE_INTERVAL",
                                    CSubTypeRuleLogic::kSensitivityMin, CSubTypeRuleLogic::kSensitivityMax));
    }
    // At most one of these groups exists on a page.
    for (const int id : {7092, 7098, 7134})
        if (auto* group = qobject_cast<QGroupBox*>(ControlById(id)))
            group->setTitle(QString::fromStdString(Tr("ANALYSIS_IDD_CHANNEL_ALLOCATE")));
    for (std::size_t i = 0; i < m_lists.size(); ++i) {
        auto* form = qobject_cast<QFormLayout*>(m_lists[i]->parentWidget()->layout());
        auto* label = form != nullptr ? qobject_cast<QLabel*>(form->labelForField(m_lists[i])) : nullptr;
        if (label == nullptr)
            continue;
        // The position in m_lists decides only on the characteristic-wave page: 0 is the K-complex
        // row, 1 the spindle row.
        const char* key = m_logic.Page() == RulePage::Arousal ? "ANALYSIS_IDD_CHANNEL_ALLOCATE_AROUSAL"
                          : m_logic.Page() == RulePage::Snore ? "ANALYSIS_IDD_CHANNEL_ALLOCATE_SNORE"
                          : i == 0                            ? "ANALYSIS_IDD_CHANNEL_ALLOCATE_JUDGE_K"
                                                              : "ANALYSIS_IDD_CHANNEL_ALLOCATE_JUDGE_SPINDLE";
        label->setText(QString::fromStdString(Tr(key)));
    }
}

} // namespace QEL::VY7::Common::Rules
