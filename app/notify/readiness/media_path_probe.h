#pragma once
// Whether a call's media connects from this computer: two media sessions of the kind calls use
// connect to each other (ICE and DTLS, as a call's do), and, when the account has a relay
// (TURN), two more connect through it alone. No device is opened: the probe's sound is a
// test tone into a silent sink.
// Threading: event loop; the sessions are closed before the task ends.

#include "app/call/media/media_session.h"
#include "app/platform/async/clock.h"
#include "app/platform/media/media_engine.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::notify {

inline constexpr platform::Millis kMediaPathLimit{8000};

// True when every pair connected within `limit` of its offer and answer, false when one did
// not (or could not be made). `engine`: the options of the probe's sessions (tests pin loopback).
QCoro::Task<bool> probeMediaPath(QList<call::IceServerConfig> servers, platform::media::EngineOptions engine,
                                 platform::TimerService& timers, platform::Clock& clock,
                                 platform::Millis limit = kMediaPathLimit);

// The engine options of the probe on this computer: test sources, nothing else changed.
platform::media::EngineOptions mediaPathProbeOptions();

// Whether the servers hold a relay (a turn: or turns: URL).
bool hasRelay(const QList<call::IceServerConfig>& servers);

}  // namespace tarn::notify
