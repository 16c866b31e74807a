#pragma once
// Reading and setting the text of a patient dialog's box, whatever kind of
// box it is (line edit, limited multi-line box, editable combo box).

#include <QString>

#include <string>

class QWidget;

namespace QEL::VY7::Common {

class CFieldText {
public:
    static std::string Get(const QWidget* control);
    static void Set(QWidget* control, const std::string& text);
    static QString Qs(const std::string& text) { return QString::fromStdString(text); }
};

} // namespace QEL::VY7::Common
