/*
 * Builds a scrolling page of cards in two columns: product and changelog on the left, system
 * details, compatibility and support on the right. The constructor calls one build method per
 * card, and each returns a finished card for its column. Nearly all content is fixed once the page
 * is built; the reduce motion switch is the part that acts on the rest of the program, through the
 * shared Motion object. The changelog is held as a table of plain strings and turned into HTML for
 * a text browser.
 */
#include "app/infopage.h"

#include "core/version.h"

#include "cadrelui/components/card.h"
#include "cadrelui/components/factories.h"
#include "cadrelui/components/flowlayout.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/selectablelabel.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/components/wraprow.h"
#include "cadrelui/logopixmap.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/motion.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSysInfo>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace rigvane {

namespace {
// Shared by the product card and the system card, so both show the version in the same form.
QString versionText()
{
    return QStringLiteral("v%1").arg(applicationVersion());
}

// A framed row: "row" is the inset row, "tile" the value tile of the stylesheet.
QFrame *makeRowFrame(const char *property, const QMargins &margins, QHBoxLayout **layout,
                     QWidget *parent)
{
    // The frame is the return value and its layout comes back through the pointer, which must not
    // be null. The frame owns the layout, so callers add to it but never delete it.
    auto *frame = new QFrame(parent);
    // The property name is what the stylesheet selects on, so a misspelt name gives an unstyled
    // frame and no error.
    frame->setProperty(property, true);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(margins);
    *layout = row;
    return frame;
}

// One release with its groups, each a heading and the changes under it. The pointers are not owned
// and have to outlive the table, which string literals do.
struct Release
{
    const char *version;
    QList<QPair<const char *, QList<const char *>>> groups;
};
} // namespace

InfoPage::InfoPage(QWidget *parent)
    : QScrollArea(parent)
{
    // The content follows the width of the viewport. As the horizontal scroll bar is off, anything
    // that cannot shrink or wrap would be cut off with no way to reach it.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(8, 0, 8, 28);
    layout->setSpacing(16);

    auto *columns = new cadrel::WrapRow(16);
    auto *left = new QVBoxLayout;
    left->setSpacing(16);
    left->addWidget(buildAboutCard(content));
    left->addWidget(buildChangelogCard(content));
    // The stretch takes up spare height, so the cards of the shorter column stay at the top and
    // are not pulled apart.
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->setSpacing(16);
    right->addWidget(buildSystemCard(content));
    right->addWidget(buildCompatibilityCard(content));
    right->addWidget(buildSupportCard(content));
    right->addStretch();
    columns->addLayout(left, 2, 520);
    columns->addLayout(right, 1, 300);
    layout->addLayout(columns);
    layout->addStretch();
    // The scroll area takes ownership of the content here, which is why it was created without a
    // parent. The layout has to be in place before this call, or the content may not show.
    setWidget(content);
}

cadrel::Card *InfoPage::buildAboutCard(QWidget *parent)
{
    auto *card = new cadrel::Card(parent, cadrel::Card::Raised);
    QVBoxLayout *body = card->bodyLayout();
    body->setContentsMargins(28, 28, 28, 28);
    body->setSpacing(18);

    auto *top = new QHBoxLayout;
    top->setSpacing(18);
    auto *logo = new QLabel(card);
    logo->setPixmap(cadrel::logoPixmap(170, false));
    top->addWidget(logo, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel *product = cadrel::makeLabel(QStringLiteral("Quennel Cadrel"), nullptr, card);
    product->setFont(cadrel::font(20, 600));
    QLabel *version = cadrel::makeLabel(versionText(), nullptr, card);
    version->setFont(cadrel::monoFont(13, 400));
    cadrel::setTextTone(version, cadrel::TextTone::Faint);
    names->addWidget(product);
    names->addWidget(version);
    top->addLayout(names, 1);
    body->addLayout(top);

    QLabel *intro = cadrel::makeLabel(
        tr("Quennel Cadrel is the central application for setting up, monitoring and controlling "
           "Quennel's hardware and software, from the Rigvane sim-to-RC transmitter to the VEQ "
           "motion platforms and the accessories around them."),
        nullptr, card);
    // Without wrapping, the label would ask for the width of the whole text on one line and force
    // the column wide.
    intro->setWordWrap(true);
    intro->setFont(cadrel::font(14.5, 400));
    cadrel::setTextTone(intro, cadrel::TextTone::Muted);
    body->addWidget(intro);

    QHBoxLayout *rowLayout = nullptr;
    QFrame *row = makeRowFrame("row", QMargins(14, 12, 14, 12), &rowLayout, card);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *caption = cadrel::makeLabel(tr("Reduce motion"), nullptr, row);
    caption->setFont(cadrel::font(14.5, 600));
    texts->addWidget(caption);
    texts->addWidget(cadrel::makeLabel(
        tr("Turns off the animated background and every looping animation"), "muted", row));
    rowLayout->addLayout(texts, 1);
    // Kept as a member, unlike the other widgets of this card, so that the switch can be reached
    // after the page is built.
    m_reduceMotion = new cadrel::Toggle(row);
    m_reduceMotion->setObjectName(QStringLiteral("reduceMotionToggle"));
    // The current state is set before the signal is connected, so building the page does not write
    // the setting back to Motion.
    m_reduceMotion->setChecked(cadrel::Motion::instance()->reduced());
    // The change takes effect at once, with no apply step. The page is the context object, so the
    // connection ends with it.
    connect(m_reduceMotion, &cadrel::Toggle::toggled, this,
            [](bool on) { cadrel::Motion::instance()->setReduced(on); });
    rowLayout->addWidget(m_reduceMotion);
    body->addWidget(row);
    return card;
}

cadrel::Card *InfoPage::buildChangelogCard(QWidget *parent)
{
    auto *card = new cadrel::Card(parent, cadrel::Card::Normal);
    QVBoxLayout *body = card->bodyLayout();
    body->addLayout(cadrel::makeCardHeader(tr("Changelog"), tr("What's new in each release")));
    auto *notes = new QTextBrowser(card);
    notes->setObjectName(QStringLiteral("changelog"));
    notes->setProperty("inset", true);
    // Otherwise the text browser would try to load a clicked link as its own next document.
    notes->setOpenExternalLinks(true);
    // The browser scrolls by itself, so a growing changelog does not lengthen the page; this
    // height keeps a useful part in view.
    notes->setMinimumHeight(360);
    notes->document()->setDocumentMargin(10);
    notes->setHtml(changelogHtml());
    body->addWidget(notes);
    return card;
}

cadrel::Card *InfoPage::buildSystemCard(QWidget *parent)
{
    auto *card = new cadrel::Card(parent, cadrel::Card::Normal);
    QVBoxLayout *body = card->bodyLayout();
    body->setSpacing(8);
    body->addLayout(cadrel::makeCardHeader(tr("System information"), QString()));
    // The captions are translated and the values read once, when the card is built. A further line
    // of system information needs only another pair here.
    const QPair<QString, QString> rows[] = {
        {tr("Version"), versionText()},
        {tr("Platform"), QSysInfo::prettyProductName()},
        {tr("Build date"), buildDate()},
    };
    for (const auto &[caption, value] : rows) {
        QHBoxLayout *rowLayout = nullptr;
        QFrame *tile = makeRowFrame("tile", QMargins(14, 10, 14, 10), &rowLayout, card);
        rowLayout->addWidget(cadrel::makeLabel(caption, "secondary", tile));
        auto *valueLabel = new cadrel::SelectableLabel(value, tile);
        valueLabel->setFont(cadrel::monoFont(12.5, 400));
        // A long platform name wraps in a narrow column instead of being cut off.
        valueLabel->setWordWrap(true);
        valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The stretch gives the value all the width the caption leaves over, so right-aligned
        // values line up from tile to tile.
        rowLayout->addWidget(valueLabel, 1);
        body->addWidget(tile);
    }
    return card;
}

cadrel::Card *InfoPage::buildCompatibilityCard(QWidget *parent)
{
    auto *card = new cadrel::Card(parent, cadrel::Card::Normal);
    card->setObjectName(QStringLiteral("compatibilityCard"));
    QVBoxLayout *body = card->bodyLayout();
    body->setSpacing(10);
    body->addLayout(cadrel::makeCardHeader(tr("Hardware compatibility"), QString()));
    // Only what this build reads: controllers come in through Linux evdev.
    addCompatibilityGroup(card, tr("Linux"),
                          {tr("Logitech wheels & pedals"), tr("Any wheel, pedals or joystick evdev lists")});
    return card;
}

// Appends a heading and its row of pills to the end of the card, so the order of calls is the
// order on screen. The card's header must already have been added.
void InfoPage::addCompatibilityGroup(cadrel::Card *card, const QString &title,
                                     const QStringList &entries)
{
    QLabel *heading = cadrel::makeLabel(title, nullptr, card);
    heading->setFont(cadrel::font(13, 600));
    cadrel::setTextTone(heading, cadrel::TextTone::Faint);
    card->bodyLayout()->addWidget(heading);

    // The pills get a widget of their own because the flow layout arranges them apart from the
    // card's vertical layout.
    auto *pills = new QWidget(card);
    auto *flow = new cadrel::FlowLayout(pills, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &entry : entries) {
        auto *pill = new cadrel::Pill(pills, cadrel::Pill::Status);
        pill->setDotVisible(false);
        pill->setText(entry);
        flow->addWidget(pill);
    }
    card->bodyLayout()->addWidget(pills);
}

cadrel::Card *InfoPage::buildSupportCard(QWidget *parent)
{
    auto *card = new cadrel::Card(parent, cadrel::Card::Normal);
    QVBoxLayout *body = card->bodyLayout();
    body->addLayout(cadrel::makeCardHeader(tr("Support"), tr("Documentation, updates and help")));
    // The program's own link, so rich text is safe here.
    auto *link = new QLabel(card);
    // The format is stated outright, so the label does not have to guess from the text whether it
    // holds markup.
    link->setTextFormat(Qt::RichText);
    link->setOpenExternalLinks(true);
    link->setFont(cadrel::font(14.5, 500));
    // Only the visible text can be translated; the target stays fixed. The translation is escaped,
    // so a special character in it cannot break the markup around it.
    link->setText(QStringLiteral("<a href=\"https://www.quennel.com/support\" "
                                 "style=\"color:#0B7FD0; text-decoration:none;\">%1 ↗</a>")
                      .arg(tr("quennel.com/support").toHtmlEscaped()));
    body->addWidget(link);
    QLabel *legal = cadrel::makeLabel(
        tr("© Quennel. Rigvane, VEQ and Cadrel are products of Quennel. Other product names are "
           "trademarks of their owners and are used only to describe compatibility."),
        "muted", card);
    // This long line needs wrapping for the same reason as the introduction: unwrapped, it would
    // set the minimum width of the narrower column.
    legal->setWordWrap(true);
    body->addWidget(legal);
    return card;
}

QString InfoPage::buildDate()
{
    // The preprocessor fills in both values when this source file is compiled. A build that leaves
    // this file untouched therefore keeps the older time. The text is always in the compiler's
    // English form and does not follow the user's language.
    return QStringLiteral(__DATE__ " " __TIME__);
}

QString InfoPage::changelogHtml()
{
    // Built once, at the first call. The page shows releases in exactly this order and nothing
    // sorts them, so a new release goes at the top.
    static const Release releases[] = {
        {"1.3.9", {{"Fixes", {"Steering end points restore correctly when the drive dialog is cancelled.",
                              "The reconnect after start-up no longer runs twice at once."}}}},
        {"1.3.8", {{"Improvements", {"Faster detection of the VEQ Transmitter on USB.",
                                     "Clearer pedal check messages."}}}},
        {"1.3.7", {{"New", {"Per-gear throttle limits for H-shifters."}},
                   {"Fixes", {"Telemetry tiles keep their order after a restart."}}}},
        {"1.3.6", {{"New", {"Reduce motion switch on the Info page."}}}},
        {"1.3.5", {{"Improvements", {"Wheel force feedback fades out smoothly when car motion is lost."}}}},
        {"1.3.0", {{"New", {"VEQ Motion System: 2DOF, 3DOF and 5DOF platforms.",
                            "Race control for several stations."}}}},
        {"1.2.0", {{"New", {"RC helicopter support with curves, dual rates and arming."}}}},
        {"1.1.0", {{"New", {"Receiver LED strip settings.", "ESC presets."}}}},
        {"1.0.0", {{"First release", {"Drive an RC car with a sim racing wheel, pedals and shifter."}}}},
    };
    // The document is not restyled by the theme: its colours come from the palette tokens
    // (in the light theme exactly the ink and muted colours of the design).
    QString html = QStringLiteral(
        "<style>  h3 { color: %1; font-size: 15px; font-weight: 600; margin-top: 14px; "
        "margin-bottom: 4px; }  b { color: %1; font-weight: 600; }  body { color: %2; "
        "font-size: 13.5px; }  ul { margin-top: 2px; margin-bottom: 8px; }  li { margin-bottom: "
        "2px; }</style>")
        .arg(cadrel::colorName(cadrel::Tokens::ink).toUpper(),
             cadrel::colorName(cadrel::Tokens::muted).toUpper());
    // Each release gives a heading, then a bold title and a list for each group. Release 1.3.7,
    // for example, becomes the heading v1.3.7, then New with one item and Fixes with one item.
    for (const Release &release : releases) {
        // The version goes in without escaping, so entries in the table must stay free of markup
        // characters.
        html += QStringLiteral("<h3>v%1</h3>").arg(QLatin1String(release.version));
        for (const auto &group : release.groups) {
            // The text is translated first and escaped afterwards, so characters such as an
            // ampersand in a translation also appear as plain text.
            html += QStringLiteral("<b>%1</b><ul>").arg(tr(group.first).toHtmlEscaped());
            for (const char *change : group.second)
                html += QStringLiteral("<li>%1</li>").arg(tr(change).toHtmlEscaped());
            // Closes the list opened with the group title; without it the next group would be
            // nested inside this one.
            html += QStringLiteral("</ul>");
        }
    }
    return html;
}

} // namespace rigvane
