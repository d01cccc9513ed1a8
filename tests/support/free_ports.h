#pragma once
// Loopback ports for the servers a test starts (coturn, a relay, a desk phone, the stand-in of a
// script run), picked below the kernel's ephemeral ports (from 32768) and the relay tests' media
// ports (from 20000). A port the kernel handed out and took back may be the local end of some
// connection by the time the server binds it, and a server that cannot bind its TCP side may
// never serve its UDP side either.
#include <QtCore/QtGlobal>

namespace tarn::test {

// Whether nothing holds the port for TCP (a listener, a connection or one in TIME_WAIT) or UDP.
bool portFree(quint16 port);

// A port in 10000-19999 free for TCP and UDP, and so the `span - 1` ports after it, none of them
// `besides`, none handed out before in this program; 0 when none was found.
quint16 freeLocalPort(int span = 1, quint16 besides = 0);

}  // namespace tarn::test
