#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

namespace rigvane {

class InputSystem;

// A game-controller backend: the factory of input systems plus the few process services the
// device logic needs (windows for cooperative levels, a millisecond tick count). The platform's
// backend is the default; tests install a scripted one with install().
class InputBackend
{
public:
    virtual ~InputBackend();

    // A new input system, or null when the backend cannot provide one.
    virtual std::unique_ptr<InputSystem> createSystem() = 0;
    // The input layer's name as users see it ("evdev" on Linux); empty when there is none.
    virtual QString layerName() const { return QString(); }
    // Whether the layer can hold a wheel for this program alone. Where it cannot (evdev never
    // grabs a device), the force-feedback access mode only means the device takes effects.
    virtual bool grantsExclusiveAccess() const { return true; }
    // Monotonic milliseconds, the clock of force-feedback retries.
    virtual quint64 tickCountMs() const = 0;
    // Fallback windows for cooperative levels when no window handle was set; 0 when none.
    virtual quintptr consoleWindow() const { return 0; }
    virtual quintptr desktopWindow() const { return 0; }

    // The backend every InputDevice without an explicit backend uses.
    static InputBackend *current();
    // Makes backend the current one (null restores the platform default); returns the previous.
    // The caller keeps ownership and keeps the backend alive while it is installed.
    static InputBackend *install(InputBackend *backend);
    static InputBackend *platformDefault();
};

} // namespace rigvane
