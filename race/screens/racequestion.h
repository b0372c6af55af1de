#pragma once

#include <QString>

class QWidget;

namespace rigvane {

// A Yes/Cancel question of the race screens, Cancel the default; the text is shown as plain
// text since it carries station and driver names. True on Yes.
bool askRaceQuestion(QWidget *parent, const QString &title, const QString &text);

} // namespace rigvane
