#pragma once

namespace rigvane {

// Where the drive loop runs, chosen by its owner whatever clock it passes: on a thread of its
// own, or on the owner's thread, where a test drives the tick by hand.
enum class DriveThreading { OwnThread, CallerThread };

} // namespace rigvane
