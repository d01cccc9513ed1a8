#pragma once
// The greetings of one mailbox on its settings page (MailboxSettingsPage.qml): the four kinds
// with their own recordings, play (the shared voicemail player), record from the microphone
// (GreetingRecorder, a tick of 100 ms, at most 60 s; under 300 ms refused), preview, save or
// discard a new recording, upload a WAV file (checked before it is sent), and reset to the
// server's default (the page asks first). Closing the page cancels a running recording.
// Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"
#include "app/voicemail/public/voicemail.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

#include <memory>
#include <optional>

namespace tarn::voicemail {

class GreetingRecorder;
class VoicemailPlayback;

// The kinds in the order the page shows them.
QStringList greetingKinds();
// "1:15" for 75 000 ms.
QString greetingTime(qint64 ms);
// The greeting callers hear now, from the kind of the user's current status ("" while the
// status loads, failed or names no definition): "busy" in do-not-disturb; "away" while away, at
// lunch or on a business trip; else "unavailable", which is also the answer whenever the chosen
// kind has no own recording.
QString activeGreetingKind(const QString& statusKind, const QHash<QString, Greeting>& greetings);

// One greeting kind's card.
struct GreetingCard {
  QString kind;
  bool recorded = false;
  QString time;  // the recording's length, "" when none
  bool active = false;
  bool operator==(const GreetingCard&) const = default;
};

class GreetingsState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString mailboxId READ mailboxId WRITE setMailboxId NOTIFY changed)
  // "loading", "failed" or "ready".
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  // "vm.greet.forbidden" or "vm.greet.failed" after a failed load.
  Q_PROPERTY(QString loadErrorKey READ loadErrorKey NOTIFY changed)
  // One row per kind (roles kind, recorded, time, active); a row changes only when its card does.
  Q_PROPERTY(QAbstractListModel* cards READ cardsModel CONSTANT)
  Q_PROPERTY(QString pendingKind READ pendingKind NOTIFY changed)
  Q_PROPERTY(bool recording READ recording NOTIFY changed)
  Q_PROPERTY(bool hasPending READ hasPending NOTIFY changed)
  Q_PROPERTY(int elapsedMs READ elapsedMs NOTIFY changed)
  Q_PROPERTY(double level READ level NOTIFY levelChanged)
  Q_PROPERTY(QString playingKind READ playingKind NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(bool micDenied READ micDenied NOTIFY changed)

 public:
  explicit GreetingsState(QObject* parent = nullptr);
  ~GreetingsState() override;

  QString mailboxId() const { return mailboxId_; }
  void setMailboxId(const QString& id);
  QString phase() const;
  QString loadErrorKey() const { return loadError_; }
  const QList<GreetingCard>& cards() const { return cards_.items(); }
  QAbstractListModel* cardsModel() { return &cards_; }
  QString pendingKind() const { return pendingKind_; }
  bool recording() const { return recording_; }
  bool hasPending() const { return pending_.has_value(); }
  int elapsedMs() const { return elapsedMs_; }
  double level() const { return level_; }
  QString playingKind() const { return playingKind_; }
  bool busy() const { return busy_; }
  QString message() const { return message_; }
  bool micDenied() const { return micDenied_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  Q_INVOKABLE void record(const QString& kind);
  Q_INVOKABLE void stopRecording();
  Q_INVOKABLE void togglePlay(const QString& kind);
  Q_INVOKABLE void save();
  Q_INVOKABLE void discard();
  // The file the user picked for the kind ("" when the picker was dismissed).
  Q_INVOKABLE void upload(const QString& kind, const QUrl& file);
  // After the page's question was answered with "reset".
  Q_INVOKABLE void reset(const QString& kind);

  // For tests: the recorder's source element (the microphone by default).
  void setSource(const QString& source) { source_ = source; }
  std::optional<QByteArray> pending() const { return pending_; }
  QString recordingFolder() const;

 signals:
  void changed();
  void levelChanged();

 private:
  void refreshCards();
  void load(bool showLoading);
  void store(const QString& kind, const QByteArray& bytes);
  void tick();
  void onFinished(const std::optional<QByteArray>& wav);
  std::shared_ptr<core::ApiClient> api();
  VoicemailPlayback& player();

  QString mailboxId_;
  QHash<QString, Greeting> greetings_;
  QString statusKind_;
  bool loaded_ = false;
  QString loadError_;
  QString pendingKind_;
  bool recording_ = false;
  std::optional<QByteArray> pending_;
  int elapsedMs_ = 0;
  double level_ = 0;
  QString playingKind_;
  bool heardPlaying_ = false;
  bool busy_ = false;
  QString message_;
  bool micDenied_ = false;
  bool started_ = false;
  QString source_ = QStringLiteral("pulsesrc");
  QTimer ticks_;
  platform::KeyedListModel<GreetingCard> cards_;
  std::unique_ptr<GreetingRecorder> recorder_;
  std::unique_ptr<VoicemailPlayback> player_;
  quint64 loadGeneration_ = 0;
};

}  // namespace tarn::voicemail
