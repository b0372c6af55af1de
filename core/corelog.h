#pragma once

#include <QLoggingCategory>

namespace rigvane {

// The drive core's log categories, each turned up or down on its own with QT_LOGGING_RULES
// (e.g. "cadrel.core.link.debug=false"):
// - "cadrel.core": what has no category of its own below (ELRS parameters, race hold, ...);
Q_DECLARE_LOGGING_CATEGORY(lcCore)
// - "cadrel.core.loop": the drive loop, its thread and its periodic tick;
Q_DECLARE_LOGGING_CATEGORY(lcLoop)
// - "cadrel.core.loop.verbose": lines written every few frames (the smoothing line every 50th
//   car tick); a rule turns them off on their own ("cadrel.core.loop.verbose.debug=false");
Q_DECLARE_LOGGING_CATEGORY(lcLoopVerbose)
// - "cadrel.core.link": the transmitter link and its serial port;
Q_DECLARE_LOGGING_CATEGORY(lcLink)
// - "cadrel.core.input": input devices and the force feedback they play.
Q_DECLARE_LOGGING_CATEGORY(lcInput)

} // namespace rigvane
