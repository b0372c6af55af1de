#pragma once

#include <QHostAddress>
#include <QString>

namespace rigvane {

// Where firmware and software releases are downloaded from, and the fixed places on the
// transmitter's system-on-chip. Every release address is the release base plus a repository
// path; the base comes from the setting "releases/baseUrl" (tests point it at a loopback server),
// else the maker's file host.
QString releaseBaseUrl();

QString receiverFirmwareUrl();
QString receiverVersionUrl();
QString transmitterFirmwareUrl();
QString transmitterVersionUrl();
QString socVersionUrl();
QString receiverV4BaseUrl();
QString receiverV4FirmwareUrl();
QString receiverV4ManifestUrl();
QString receiverV4VersionUrl();

// The mDNS group the responder joins and answers to.
QHostAddress mdnsGroupAddress();

// The updater script run with "python3" where the program runs on the system-on-chip, and the
// data folder there.
QString socUpdaterScriptPath();
QString socDataPath();

} // namespace rigvane
