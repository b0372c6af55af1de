#pragma once

#include <QString>

namespace rigvane {

// Why a typed network address cannot be tried, in words (empty when it can): an IP address or
// a host name, with a port after a colon where withPort allows one.
QString addressTextProblem(const QString &text, bool withPort);

} // namespace rigvane
