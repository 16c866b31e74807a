/*
 * Records a window in two forms: as a PNG and as the list of texts it shows. SavePng encodes the
 * picture in memory before it writes anything. VisibleTexts walks the widget tree, takes the text
 * of each known widget type and passes it through Add, which normalises it; item views are read
 * from their model. Both forms are written through CNoFollowFile and replace an existing file.
 */
#include "platform/ui/CWindowPicture.h"

#include "foundation/utility/CNoFollowFile.h"
#include "platform/log/CQelLog.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QString>
#include <QTabBar>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

namespace QEL::UI {

int CWindowPicture::SavePng(QWidget* widget, const std::filesystem::path& file) {
    std::string why;
    return SavePng(widget, file, why);
}

int CWindowPicture::SavePng(QWidget* widget, const std::filesystem::path& file, std::string& why) {
    if (!widget) {
        why = "no window";
        return 0;
    }
    // Pending layout and show events must run first or the picture is blank.
    widget->ensurePolished();
    QCoreApplication::processEvents();
    const QPixmap picture = widget->grab();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The tests run in order and stop at the first failure, so the target file is not touched
    // until the whole PNG is in `bytes`.
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG") ||
        !QEL::Util::CNoFollowFile::Save(
            file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            QEL::Util::CNoFollowFile::Existing::Replace, why)) {
        QEL_LOG_WARN("cannot save the window picture %s %s", file.string().c_str(), why.c_str());
        return 0;
    }
    return 1;
}

namespace {

// Turns a text into one plain line: markup is dropped, line breaks become blanks, and the
// ampersands that mark shortcuts go. "&Open\nfile" becomes "Open file", and a text with nothing
// left is not added.
void Add(std::vector<std::string>& texts, const QString& text) {
    QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    plain.replace(QLatin1Char('\n'), QLatin1Char(' '));
    plain.remove(QLatin1Char('&'));
    plain = plain.trimmed();
    if (!plain.isEmpty())
        texts.push_back(plain.toStdString());
}

// The headers and the cells the viewport shows (at most a screenful).
void AddItemView(std::vector<std::string>& texts, const QAbstractItemView* view) {
    const QAbstractItemModel* model = view->model();
    if (model == nullptr)
        return;
    const QRect area = view->viewport()->rect();
    // Counts cells over the whole recursion. The limit is tested per row, so a row is finished
    // once begun: five visible cells starting at 399 end at 404.
    int shown = 0;
    // A std::function is used because the lambda has to call itself for child rows.
    const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent) && shown < 400; ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                // Cells scrolled out of view, and those under a collapsed parent, have no visible
                // rectangle in the viewport and are skipped.
                if (!view->visualRect(index).intersects(area))
                    continue;
                Add(texts, index.data(Qt::DisplayRole).toString());
                ++shown;
            }
            // By Qt's convention children hang on the first column. They are visited even if the
            // parent row is scrolled off, as its children may still be in view.
            const QModelIndex first = model->index(row, 0, parent);
            if (model->hasChildren(first))
                walk(first);
        }
    };
    walk(QModelIndex());
}

} // namespace

std::vector<std::string> CWindowPicture::VisibleTexts(QWidget* widget) {
    std::vector<std::string> texts;
    if (widget == nullptr)
        return texts;
    // findChildren searches all levels but leaves out the widget itself, so it is put in front.
    QList<QWidget*> widgets = widget->findChildren<QWidget*>();
    widgets.prepend(widget);
    for (QWidget* w : widgets) {
        // isVisibleTo asks whether the child would show if `widget` were shown, so a window that
        // isn't on screen still yields its texts. The root is exempt from the test.
        if (!w->isVisibleTo(widget) && w != widget)
            continue;
        if (w->isWindow() || qobject_cast<QDockWidget*>(w) != nullptr ||
            qobject_cast<QMdiSubWindow*>(w) != nullptr)
            Add(texts, w->windowTitle());
        // At most one branch runs for a widget, so the order matters: QHeaderView is itself a
        // QAbstractItemView and has to be tested before it.
        if (const auto* label = qobject_cast<QLabel*>(w))
            Add(texts, label->text());
        else if (const auto* button = qobject_cast<QAbstractButton*>(w))
            Add(texts, button->text());
        else if (const auto* box = qobject_cast<QGroupBox*>(w))
            Add(texts, box->title());
        else if (const auto* edit = qobject_cast<QLineEdit*>(w))
            Add(texts, edit->text().isEmpty() ? edit->placeholderText() : edit->text());
        else if (const auto* combo = qobject_cast<QComboBox*>(w))
            Add(texts, combo->currentText());
        else if (const auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                Add(texts, tabs->tabText(i));
        else if (const auto* header = qobject_cast<QHeaderView*>(w)) {
            // A header without a model has no section texts; hidden sections are left out.
            if (header->model() != nullptr)
                for (int i = 0; i < header->count(); ++i)
                    if (!header->isSectionHidden(i))
                        Add(texts, header->model()->headerData(i, header->orientation()).toString());
        } else if (const auto* view = qobject_cast<QAbstractItemView*>(w))
            AddItemView(texts, view);
    }
    return texts;
}

int CWindowPicture::SaveTexts(QWidget* widget, const std::filesystem::path& file) {
    std::string lines;
    // Add has already turned line breaks into blanks, so each text takes exactly one line.
    for (const std::string& text : VisibleTexts(widget))
        lines += text + '\n';
    std::string why;
    return QEL::Util::CNoFollowFile::Save(file, lines, QEL::Util::CNoFollowFile::Existing::Replace, why) ? 1
                                                                                                         : 0;
}

} // namespace QEL::UI
