#pragma once
// The channel property pane: a box listing the visible curves of one curve
// window and a property list of the chosen curve (label, unit, source, zoom or
// value limits, colour, direction, value tooltip; low-pass, high-pass and
// notch filters). Accepted edits change the curve and its channel definition
// in memory (keeping them is the host's task); filter edits go to the curve
// controller, which rebuilds the channel's display filters. UI thread only.

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "foundation/uitoolkit/CIUpdateUI.h"
#include "suitecommon/suitecommon_export.h"

#include <QDockWidget>

#include <cstdint>

class QComboBox;

namespace QEL::UI {
class CPropertyList;
class CPropertyItem;
} // namespace QEL::UI

namespace QEL::VY7::Entity {
struct ChannelInfo;
}

class SUITECOMMON_EXPORT CChannelPropBar : public QDockWidget, public QEL::Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    using CKXContainer = QEL::VY7::Curve::CKXContainer;
    using CKXCurve = QEL::VY7::Curve::CKXCurve;

    // The items' data values.
    enum PropId : std::uintptr_t {
        kAppearance = 1,
        kLabel = 2,
        kUnit = 3,
        kSource = 5,
        kLowerLimit = 6,
        kUpperLimit = 7,
        kZoom = 8,
        kColor = 9,
        kReverse = 10,
        kVoltmeter = 11,
        kFilter = 12,
        kLowPass = 13,
        kHighPass = 14,
        kNotch = 15
    };
    static constexpr int kComboId = 1;
    static constexpr int kListId = 2;

    explicit CChannelPropBar(QWidget* parent = nullptr);

    void UpdateComboBox(CKXContainer* container);
    void OnAddCurve(CKXCurve* curve);
    void OnDelCurve(CKXCurve* curve);
    void OnSelectCurve(CKXCurve* curve);
    void OnUpdateCurve(CKXCurve* curve);
    void SetVSDotNetLook(int on);
    void UpdateUI() override;

    CKXCurve* GetCurrentCurve() const { return m_curve; }
    CKXContainer* GetCurrentContainer() const { return m_container; }
    QComboBox& GetComboBox() const { return *m_combo; }
    QEL::UI::CPropertyList& GetPropertyList() const { return *m_list; }
    // Edits a value as the user would; false when it was refused.
    bool ChangeProperty(std::uintptr_t id, const QVariant& value);

private:
    void UpdatePropList(CKXCurve* curve);
    void OnComboSelChange(int index);
    bool OnPropertyChanged(QEL::UI::CPropertyItem& item, const QVariant& previous);
    bool ChangeFilters(QEL::UI::CPropertyItem& item, QEL::VY7::Entity::ChannelInfo& info);
    void Refuse(const QEL::UI::CPropertyItem& item, const char* tipKey);
    void Redraw() const;
    int ComboIndexOf(unsigned curveId) const;
    void SetCaption();

    QComboBox* m_combo = nullptr;
    QEL::UI::CPropertyList* m_list = nullptr;
    CKXCurve* m_curve = nullptr;
    CKXContainer* m_container = nullptr;
    // The corners the filter items point at (the other filter's bound).
    double m_lowCorner = -1;
    double m_highCorner = -1;
};
