/*
 * Decides which backend the program uses: the installed one if set, otherwise a platform default
 * built on first use and kept until exit. The installed pointer is plain and unowned.
 */
#include "core/inputbackend.h"

#include "core/inputsystem.h"

#ifdef Q_OS_LINUX
#include "core/evdevinputbackend.h"
#endif

#include <QElapsedTimer>

namespace rigvane {

namespace {

InputBackend *installedBackend = nullptr;

#ifndef Q_OS_LINUX
// Platforms without a backend of their own: no input system, so no devices.
class UnavailableInputBackend : public InputBackend
{
public:
    std::unique_ptr<InputSystem> createSystem() override { return nullptr; }
    quint64 tickCountMs() const override
    {
        // The clock starts at the first call; the added 1 keeps the count above zero, so 0 ms
        // elapsed reads as 1.
        static QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
        return quint64(clock.elapsed()) + 1;
    }
};
#endif

} // namespace

InputBackend::~InputBackend() = default;

InputBackend *InputBackend::current()
{
    return installedBackend ? installedBackend : platformDefault();
}

InputBackend *InputBackend::install(InputBackend *backend)
{
    InputBackend *previous = installedBackend;
    installedBackend = backend;
    // Null when the default was in force, so handing the result back to install() restores either
    // case.
    return previous;
}

InputBackend *InputBackend::platformDefault()
{
#ifdef Q_OS_LINUX
    static EvdevInputBackend backend;
#else
    static UnavailableInputBackend backend;
#endif
    return &backend;
}

} // namespace rigvane
