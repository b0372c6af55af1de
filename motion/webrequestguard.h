#pragma once

#include <QByteArray>
#include <QString>

class QHostAddress;

namespace rigvane {

// Who may drive the rig through the browser panel: a phone on the same network, through a page
// the panel served itself. These checks keep other web pages (cross-site requests, DNS
// rebinding) and peers beyond the LAN away from the motors.

// Loopback, or an address of the private, link-local or shared (carrier-grade NAT) ranges.
bool isLanPeer(const QHostAddress &peer);
// The host part of a Host header (port and IPv6 brackets removed), empty when malformed.
QString hostOfHostHeader(const QByteArray &hostHeader);
// Host names a same-network browser reaches this PC by: an IP literal, "localhost", or this
// machine's name with or without ".local".
bool isOwnHostName(const QString &host, const QString &localHostName);
// An Origin the panel's own page sends: "http://" followed by the Host the request was sent to.
bool isSameOrigin(const QByteArray &origin, const QByteArray &hostHeader);

} // namespace rigvane
