#pragma once

class QAbstractSocket;
class QWebSocket;

namespace rigvane {

// Our replies, pushes and commands are small writes that must leave at once: with Nagle's
// algorithm on, a small write behind one the peer has not acknowledged yet waits for its
// delayed ACK (40 ms on Linux). Every TCP socket we accept or open turns it off.
void setLowDelay(QAbstractSocket *socket);
// A client QWebSocket reaches the network through a TCP socket of its own; call this once it
// is connected (before, there is no descriptor to set the option on).
void setLowDelay(QWebSocket *socket);

} // namespace rigvane
