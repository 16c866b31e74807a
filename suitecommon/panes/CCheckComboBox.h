#pragma once
// A drop-down list whose items carry check boxes: a click on an item ticks or
// unticks it and leaves the list open; every change is announced with
// checksChanged. The closed box shows the ticked items' texts.

#include "suitecommon/suitecommon_export.h"

#include <QComboBox>

#include <string>
#include <vector>

class SUITECOMMON_EXPORT CCheckComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CCheckComboBox(QWidget* parent = nullptr);

    void ResetContent();
    int AddItem(const std::string& text, bool checked);
    void SetCheck(int index, bool checked);
    bool GetCheck(int index) const;
    std::vector<bool> GetChecks() const;
    void SetItemText(int index, const std::string& text);
    // The text the closed box shows.
    QString CheckedText() const;
    // The height of the open list.
    void SetDropDownHeight(int pixels);

    // A click on an item, as the list's mouse handling does it.
    void ToggleItem(int index);

Q_SIGNALS:
    void checksChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
