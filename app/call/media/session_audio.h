#pragma once
// The sound of a call's media session, a part of its WebRtcMediaSession: the microphone opened
// for it (silence when none could be), its mute, the input and output devices of this session
// and of every open one, and the RFC 4733 key tones, one string after the other.
//
// Threading and ownership: event loop only. A member of its session; tones re-check that the
// session is open after their wait.

#include "app/platform/async/promise.h"
#include "app/platform/media/media_engine.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::call {

class WebRtcMediaSession;

class SessionAudio {
 public:
  SessionAudio(WebRtcMediaSession& session, platform::media::MediaStream microphone);
  ~SessionAudio();

  void setMuted(bool muted);
  void restartCapture(bool muted);
  QCoro::Task<void> sendDtmf(QString tones, std::optional<int> toneDurationMs = std::nullopt);
  // Moves the far end's audio to another output device ("" the system default); false when
  // no device has the id.
  bool setAudioOutput(const QString& deviceId);
  // The same for every open session of the process: a speaker chosen during a call moves it.
  static int setAudioOutputOfOpenSessions(const QString& deviceId);
  // Moves the microphone's capture to another input device ("" the system default); false when
  // no device has the id.
  bool setAudioInput(const QString& deviceId);
  // The same for every open session: a microphone chosen during a call takes over at once.
  static int setAudioInputOfOpenSessions(const QString& deviceId);
  const platform::media::MediaStream& microphoneStream() const { return microphone_; }
  // No microphone could be opened, or it failed: the call sends silence.
  bool microphoneMissing() const;

 private:
  static QList<SessionAudio*>& openSessions();

  WebRtcMediaSession& session_;
  platform::media::MediaStream microphone_;
  platform::Promise<void> dtmfTail_;
};

}  // namespace tarn::call
