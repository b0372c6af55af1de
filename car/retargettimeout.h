#pragma once

#include <functional>

class QObject;
class QTimer;

namespace rigvane {

// Points a single-shot time-out that several detections share at the one just started: what it
// was connected to before is dropped, so only the latest detection hears it, and it runs ms from
// now.
void retargetTimeout(QTimer *timer, QObject *receiver, std::function<void()> onTimeout, int ms);

} // namespace rigvane
