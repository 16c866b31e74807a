/*
 * Brings a main window to the front and cancels running modal dialogs through Qt's window calls.
 */
#include "suitecommon/ProgramWindow.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace QEL::VY7::Common {

void RaiseProgramWindow(QWidget* window) {
    if (window == nullptr)
        return;
    // Clears the minimised bit alone; the other state bits stay.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

int EndModalDialogs() {
    int ended = 0;
    // A modal widget that is no dialog cannot be cancelled; it is closed.
    for (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && ended < 64;
         modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        ++ended;
        // The same widget still on top has not closed; asking again would only repeat up to the
        // limit.
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    return ended;
}

} // namespace QEL::VY7::Common
