#pragma once
// The transcript of a voice message or video note: what the server says about it, its calls,
// and the state of the block under the player (offer to transcribe, "transcribing" while the
// server works, the text, or why there is none). A pending transcript is asked again 2 s apart
// five times, then 5 s apart up to 40 times; a "chat.voice_note_transcript" event for the same
// media asks at once.
//   available   GET  voice-notes/transcripts/available      -> {available}
//   fetch       GET  voice-notes/{id}/transcript            -> {state, text?, language?, code?}
//                    (404 "VELK-TRANSCRIPT-NOT-FOUND": none)
//   request     POST voice-notes/{id}/transcript            -> the same record
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {
struct ChatAttachment;
}

namespace tarn::chat::media {

enum class TranscriptState { none, pending, done, failed };

struct TranscriptInfo {
  TranscriptState state = TranscriptState::none;
  QString text;
  QString language;
  // failed: "budget", "unavailable", or the server's code as it came ("" when none came).
  QString problem;
  bool operator==(const TranscriptInfo&) const = default;
};

// What a message gives its block before anything was asked.
TranscriptInfo initialTranscript(const ChatAttachment& attachment);
// More than 321 characters, or three lines or more: shown collapsed to 6 lines.
bool isLongTranscript(const QString& text);
// The problem of a server error code.
QString transcriptProblemOf(const QString& code);
// The wait before poll `attempt` (0-based), in milliseconds.
int transcriptPollDelayMs(int attempt);
inline constexpr int kLastTranscriptPoll = 40;

class TranscriptApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<bool> available() const;
  // None when the server has no transcript for it.
  QCoro::Task<std::optional<TranscriptInfo>> fetch(QString mediaId) const;
  QCoro::Task<TranscriptInfo> request(QString mediaId) const;
};

class TranscriptViewState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString mediaId READ mediaId WRITE setMediaId NOTIFY changed)
  // "none", "pending", "done", "failed".
  Q_PROPERTY(QString state READ stateName NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(bool available READ available NOTIFY changed)
  Q_PROPERTY(bool longText READ longText NOTIFY changed)
  Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY changed)
  // The line a failure shows ("" for none) and whether it offers Retry.
  Q_PROPERTY(QString failureKey READ failureKey NOTIFY changed)
  Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
  // The block shows anything at all.
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
 public:
  explicit TranscriptViewState(QObject* parent = nullptr);
  ~TranscriptViewState() override;

  QString mediaId() const { return mediaId_; }
  void setMediaId(const QString& id);
  // The attachment's own transcript fields ("done" with text, "pending", or none).
  Q_INVOKABLE void setInitial(const QString& text, const QString& status);
  Q_INVOKABLE void start();
  Q_INVOKABLE void transcribe();
  QString stateName() const;
  QString text() const { return current().text.trimmed(); }
  bool available() const { return available_; }
  bool longText() const { return isLongTranscript(text()); }
  bool expanded() const { return expanded_; }
  void setExpanded(bool on);
  QString failureKey() const;
  bool canRetry() const;
  bool shown() const;
  const TranscriptInfo& current() const { return local_ ? *local_ : initial_; }
  int pollAttempt() const { return attempt_; }

 signals:
  void changed();

 private:
  QCoro::Task<void> runRequest();
  QCoro::Task<void> runPoll(int attempt);
  QCoro::Task<void> runRefresh();
  QCoro::Task<void> checkAvailable();
  void schedulePoll(int attempt);
  void set(const TranscriptInfo& info);

  QString mediaId_;
  TranscriptInfo initial_;
  std::optional<TranscriptInfo> local_;
  bool available_ = false;
  bool expanded_ = false;
  bool started_ = false;
  int attempt_ = 0;
  platform::Timer poll_;
  platform::Subscription feed_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::chat::media
