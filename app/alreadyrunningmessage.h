#pragma once

namespace rigvane {

// Tells the user that another instance already runs and waits until the box is closed. The
// refusal is also logged, so a start from a terminal or a service log shows why nothing opened.
void showAlreadyRunningMessage();

} // namespace rigvane
