/*
 * Finds images by freedesktop name and draws a lettered tile where the lookup gives nothing. Both
 * lookups pass through PrepareThemes, which sets Qt's global search paths and theme names once,
 * before the first query. Separately, one provider function for the whole process supplies images
 * for ribbon buttons.
 */
#include "platform/ui/CThemeIcon.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <mutex>

namespace QEL::UI {

namespace {

constexpr const char* kFallbackTheme = "Adwaita";

// Off a desktop (and under the offscreen platform) Qt names no theme: the
// installed Adwaita stands in, behind whatever theme the desktop has.
void PrepareThemes() {
    // The settings are global to the application, so they are made once, even if several threads
    // ask for an icon first.
    static std::once_flag once;
    std::call_once(once, [] {
        // The offscreen and minimal platforms give no search path: the
        // freedesktop folders of $XDG_DATA_DIRS are added.
        QStringList paths = QIcon::themeSearchPaths();
        QStringList data = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // An unset or empty variable falls back to the two standard data folders.
        if (data.isEmpty())
            data = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
        for (const QString& folder : data) {
            const QString icons = folder + QStringLiteral("/icons");
            if (!paths.contains(icons))
                paths << icons;
        }
        QIcon::setThemeSearchPaths(paths);
        // "hicolor" is the bare base theme and is treated like no theme. A real desktop theme
        // keeps its name below, and Adwaita then serves just as the fallback.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QStringLiteral("hicolor"))
            QIcon::setFallbackThemeName(QString::fromLatin1(kFallbackTheme));
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor"))
            QIcon::setThemeName(QString::fromLatin1(kFallbackTheme));
    });
}

// Being local to the function, the provider is constructed on first use, so it can be set during
// static initialisation too.
RibbonImageProvider& Provider() {
    static RibbonImageProvider provider;
    return provider;
}

} // namespace

bool HasThemeIcon(const char* freedesktopName) {
    PrepareThemes();
    return QIcon::hasThemeIcon(QString::fromLatin1(freedesktopName));
}

QIcon ThemeIcon(const char* freedesktopName, const QString& letter) {
    // The null and empty tests come first, since the name is read as a C string afterwards.
    if (freedesktopName != nullptr && *freedesktopName != 0 && HasThemeIcon(freedesktopName)) {
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(freedesktopName));
        if (!icon.isNull())
            return icon;
    }
    return LetterIcon(letter);
}

QIcon LetterIcon(const QString& text) {
    // " open" gives "O"; a blank text leaves nothing and becomes "?".
    const QString letter = text.trimmed().left(1).toUpper();
    return TileIcon(letter.isEmpty() ? QStringLiteral("?") : letter, QColor(0x2f, 0x6f, 0xb5));
}

QIcon TileIcon(const QString& glyph, const QColor& tile) {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The one-pixel margin leaves room for the smoothed edge inside the 32 x 32 picture.
    shape.addRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    painter.fillPath(shape, tile);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, glyph);
    // Painting must end before the pixmap is handed to the icon.
    painter.end();
    return QIcon(picture);
}

void SetRibbonImageProvider(RibbonImageProvider provider) {
    Provider() = std::move(provider);
}

QIcon RibbonImageFor(const std::string& captionKey, const std::string& caption) {
    // Calling an empty std::function throws, so without a provider a null icon is returned.
    return Provider() ? Provider()(captionKey, caption) : QIcon();
}

} // namespace QEL::UI
