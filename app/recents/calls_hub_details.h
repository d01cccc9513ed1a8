#pragma once
// CallsHubDetails: what the calls tab's detail pane reads of a call (hub.details in QML): its
// fields, named as its row is; the server's transcript of it and the assistant's screening,
// each asked for once when the detail shows; and the captions this device kept of it.
// Threading: event loop only.

#include "app/core/history/call_record.h"
#include "app/core/history/screened_calls.h"
#include "app/recents/call_detail.h"
#include "app/voicemail/public/voicemail.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace tarn::call::captions {
class CaptionsController;
}

namespace tarn::recents {

class CallsHubState;

class CallsHubDetails : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the calls list")

 public:
  explicit CallsHubDetails(CallsHubState& hub);
  ~CallsHubDetails() override;

  Q_INVOKABLE tarn::recents::CallDetail detailOf(const QString& rowKey) const;
  // Whether the assistant screened an incoming call of the server's history: asked once per call
  // when its detail shows (for a voice message, with its transcript); the detail then links to
  // the screening (screeningId, screeningDetail).
  Q_INVOKABLE void lookUpScreening(const QString& rowKey);
  // The screening of a call's row or of a voice message's ("vm:" + id) call.
  Q_INVOKABLE void openScreening(const QString& rowKey);
  // The server's transcript of a call of its history: asked once per call when its detail
  // shows; the detail then holds its lines (transcript: [{key, text, heading}]; none: no
  // transcript, or none this user may read).
  Q_INVOKABLE void lookUpTranscript(const QString& rowKey);
  void askScreening(const QString& callId);
  // The screening found of the call (none: not screened, or not known yet).
  std::optional<ScreenedCall> screeningOf(const QString& callId) const { return screenings_.value(callId); }
  // Follows the captions this device keeps as calls end (throws without a sign-in state).
  void followCaptions();
  // Without captions (a calls list without a sign-in state).
  void dropCaptions() { captions_.reset(); }

 signals:
  void changed();

 private:
  std::optional<CallRecord> screenableRecord(const QString& rowKey) const;
  CallsHubState& hub_;
  // The captions kept of the last calls, matched to a call's detail.
  std::shared_ptr<call::captions::CaptionsController> captions_;
  QMetaObject::Connection captionsChanged_;
  // By call id: the assistant's screening of it (none: not screened, or not known yet).
  QHash<QString, std::optional<ScreenedCall>> screenings_;
  // By call id: its transcript (none: none, or not known yet).
  QHash<QString, std::optional<voicemail::TranscriptRecord>> callTranscripts_;
};

}  // namespace tarn::recents
