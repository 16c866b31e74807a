#include "platform/ui/CWindowPicture.h"

#include "platform/log/CQelLog.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace QEL::UI {

int CWindowPicture::SavePng(QWidget* widget, const std::filesystem::path& file) {
    if (!widget)
        return 0;
    // Pending layout and show events must run first or the picture is blank.
    widget->ensurePolished();
    QCoreApplication::processEvents();
    const QPixmap picture = widget->grab();
    if (picture.isNull() || !picture.save(QString::fromStdString(file.string()), "PNG")) {
        QEL_LOG_WARN("cannot save the window picture %s", file.string().c_str());
        return 0;
    }
    return 1;
}

} // namespace QEL::UI
