/*
 * Sets the application's look at start and answers for it afterwards. installTheme settles light
 * or dark first, because the tokens, the palette and the stylesheet all depend on that choice, and
 * then applies them in turn. The choice stays in one flag for the rest of the run, while saveTheme
 * writes only the stored setting that darkThemeRequested reads at the next start. The property
 * helpers let single widgets match other stylesheet rules later on.
 */
#include "cadrelui/theme/theme.h"

#include "cadrelui/store/settingssync.h"
#include "cadrelui/theme/cadrelstyle.h"
#include "cadrelui/theme/colorremap.h"
#include "cadrelui/theme/embeddedfont.h"
#include "cadrelui/theme/styleremapper.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/theme/wheelguard.h"
#include "cadrelui/uilog.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QSettings>
#include <QStyle>
#include <QStyleHints>
#include <QVariant>
#include <QWidget>

// The ui layer is a static library: pull its embedded resources in explicitly.
// Q_INIT_RESOURCE has to be used outside any namespace.
static void initCadrelResources()
{
    Q_INIT_RESOURCE(cadrel);
}

namespace cadrel {

namespace {

// Written only by installTheme. saveTheme leaves it alone, so isDark keeps agreeing with the
// colours in use.
bool g_dark = false;

const QString themeKey = QStringLiteral("ui/theme");

// A face that fails to load is logged and skipped, and the loop goes on with the rest.
void registerFonts()
{
    const char *const files[] = {
        ":/fonts/Geist-Regular.ttf",     ":/fonts/Geist-Medium.ttf",
        ":/fonts/Geist-SemiBold.ttf",    ":/fonts/GeistMono-Regular.ttf",
        ":/fonts/GeistMono-Medium.ttf",
    };
    for (const char *file : files) {
        if (addEmbeddedFont(QString::fromLatin1(file)) < 0)
            qCWarning(lcUi, "cadrel theme: failed to load font %s", file);
    }
}

// Has to run after the theme is settled, since remapColors leaves the text alone unless dark is
// installed. When the file can't be opened, the application keeps its style, palette and font
// without the stylesheet.
void applyStyleSheet(QApplication &app)
{
    QFile file(QStringLiteral(":/theme/cadrel.qss"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(lcUi, "cadrel theme: stylesheet missing from resources");
        return;
    }
    app.setStyleSheet(remapColors(QString::fromUtf8(file.readAll())));
}

} // namespace

void installTheme(QApplication &app)
{
    // The fonts and the stylesheet are read from ":/" paths, so the resources are registered
    // before either is opened.
    initCadrelResources();
    registerFonts();

    g_dark = darkThemeRequested();
    if (g_dark) {
        // The tokens must turn dark before buildPalette copies them below, or the palette would
        // keep the light values.
        applyDarkColors();
        app.installEventFilter(new StyleRemapper(&app));
    }

    app.installEventFilter(new WheelGuard(&app));

    // The application takes ownership of the style.
    app.setStyle(new CadrelStyle);
    app.setPalette(buildPalette());

    QFont base(QStringLiteral("Geist"));
    // 10.5 points are 14 pixels at the 0.75 ratio the font helpers use.
    base.setPointSizeF(10.5);
    base.setWeight(QFont::Normal);
    base.setHintingPreference(QFont::PreferNoHinting);
    app.setFont(base);

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Older Qt has no way to tell the platform the scheme; the palette carries the look alone.
    QGuiApplication::styleHints()->setColorScheme(g_dark ? Qt::ColorScheme::Dark
                                                         : Qt::ColorScheme::Light);
#endif

    applyStyleSheet(app);
}

bool darkThemeRequested()
{
    // A variable that isn't empty decides alone: "Dark" gives the light theme even when the
    // setting says "dark".
    const QByteArray fromEnvironment = qgetenv("VEQCADREL_THEME");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment == "dark";
    // A setting that was never stored reads as an empty string, which means light.
    return QSettings().value(themeKey).toString() == QLatin1String("dark");
}

bool isDark()
{
    return g_dark;
}

void saveTheme(bool dark)
{
    rigvane::storeSetting(themeKey, dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

QPalette buildPalette()
{
    QPalette palette;
    // QPalette::All writes the active, inactive and disabled groups alike, so the Disabled colours
    // further down must be set after these or they would be overwritten.
    const auto set = [&palette](QPalette::ColorRole role, const QColor &color) {
        palette.setColor(QPalette::All, role, color);
    };
    set(QPalette::Window, Tokens::bg);
    set(QPalette::WindowText, Tokens::ink);
    set(QPalette::Base, Tokens::surface);
    set(QPalette::AlternateBase, Tokens::surfaceAlt);
    set(QPalette::ToolTipBase, Tokens::inverse);
    set(QPalette::ToolTipText, Tokens::onInverse);
    set(QPalette::Text, Tokens::ink);
    set(QPalette::Button, Tokens::surface);
    set(QPalette::ButtonText, Tokens::ink);
    set(QPalette::Light, Tokens::surface);
    set(QPalette::Midlight, Tokens::subtle);
    set(QPalette::Mid, Tokens::border);
    set(QPalette::Dark, Tokens::borderHover);
    set(QPalette::Shadow, Tokens::faint);
    set(QPalette::Highlight, Tokens::blueSoft);
    set(QPalette::HighlightedText, Tokens::ink);
    set(QPalette::Link, Tokens::blueText);
    set(QPalette::LinkVisited, Tokens::blueText);
    set(QPalette::PlaceholderText, Tokens::faint);
    set(QPalette::BrightText, Tokens::red);
    palette.setColor(QPalette::Disabled, QPalette::Text, Tokens::disabled);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Tokens::disabled);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, Tokens::disabled);
    return palette;
}

void setStyleProperty(QWidget *widget, const char *name, const QVariant &value)
{
    if (!widget)
        return;
    widget->setProperty(name, value);
    // Property selectors are matched when a widget is polished, so setting the property alone
    // could leave the old rule's look. unpolish takes the old look off, polish matches the rules
    // anew and update repaints.
    QStyle *style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    widget->update();
}

void setTextTone(QWidget *label, TextTone tone)
{
    const char *name = tone == TextTone::Ink ? "ink" : tone == TextTone::Muted ? "muted" : "faint";
    // Before its first polish the rule is matched then; after it, matched again now.
    if (label && label->testAttribute(Qt::WA_WState_Polished))
        setStyleProperty(label, "tone", QString::fromLatin1(name));
    else if (label)
        label->setProperty("tone", QString::fromLatin1(name));
}

} // namespace cadrel
