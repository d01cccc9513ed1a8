#pragma once
// The states of the greetings section and of its recorder sheet.
//   GreetingsState         the greetings, one playing at a time (a second tap stops it; the end of
//                          playback is not followed), whether the caller may record
//   GreetingRecorderState  one take at a time from the microphone: the elapsed time counts ticks
//                          of 100 ms and the take stops by itself past 59 s; under 300 ms is too
//                          short; a microphone that cannot open (or stops by itself) counts as
//                          refused, never as an empty take; saving creates a greeting or, asked
//                          first, replaces one; a refused upload keeps the take
// Threading: event loop only.

#include "app/admin/routing/greetings/routing_greetings.h"
#include "app/admin/routing/queues/routing_queues_state.h"

#include <QtCore/QTimer>

#include <memory>

namespace tarn::voicemail {
class GreetingRecorder;
class VoicemailPlayback;
}  // namespace tarn::voicemail

namespace tarn::admin {

struct GreetingRowView {
  QString id;
  QString name;
  QString subtitle;
  bool operator==(const GreetingRowView&) const = default;
};

// What the recorder is opened with for a greeting recorded again (empty for an unknown id).
struct GreetingPick {
  Q_GADGET
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(double version READ versionNumber)

 public:
  QString id;
  QString name;
  qint64 version = 0;
  // QML's numbers are doubles; a record's version stays well inside their exact range.
  double versionNumber() const { return double(version); }
  bool operator==(const GreetingPick&) const = default;
};

class GreetingsState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "empty", "list"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool canRecord READ canRecord NOTIFY changed)
  Q_PROPERTY(QString playingId READ playingId NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)

 public:
  explicit GreetingsState(QObject* parent = nullptr);
  ~GreetingsState() override;
  Q_INVOKABLE void start();
  Q_INVOKABLE void reload();
  Q_INVOKABLE void togglePlayback(const QString& id);
  // Before the recorder opens: playback stops.
  Q_INVOKABLE void stopPlayback();
  Q_INVOKABLE tarn::admin::GreetingPick greeting(const QString& id) const;
  QCoro::Task<void> playTask(QString id);

  QString phase() const;
  QString errorKey() const { return errorKey_; }
  bool canRecord() const;
  QString playingId() const { return playingId_; }
  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<GreetingRowView>& rows() { return *rows_; }

 signals:
  void changed();
  void toast(const QString& key, const QVariantMap& args);

 private:
  std::unique_ptr<platform::KeyedListModel<GreetingRowView>> rows_;
  std::unique_ptr<voicemail::VoicemailPlayback> player_;
  types::PermissionState permissions_;
  QList<GreetingRow> greetings_;
  bool loaded_ = false;
  QString errorKey_;
  QString playingId_;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class GreetingRecorderState : public RoutingPageState {
  Q_OBJECT
  Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
  Q_PROPERTY(QString greetingName READ greetingName NOTIFY changed)
  Q_PROPERTY(bool recording READ recording NOTIFY changed)
  Q_PROPERTY(qint64 elapsedMs READ elapsedMs NOTIFY changed)
  Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
  Q_PROPERTY(double level READ level NOTIFY changed)
  Q_PROPERTY(bool hasTake READ hasTake NOTIFY changed)
  Q_PROPERTY(QString messageKey READ messageKey NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(int limitSeconds READ limitSeconds CONSTANT)

 public:
  explicit GreetingRecorderState(QObject* parent = nullptr);
  ~GreetingRecorderState() override;

  // A new greeting (id "") or one to record again.
  Q_INVOKABLE void open(const QString& id, const QString& name, qint64 version);
  Q_INVOKABLE void start();
  Q_INVOKABLE void stop();
  Q_INVOKABLE void listen();
  Q_INVOKABLE void save();
  // The sheet goes: a running take is dropped, playback stops.
  Q_INVOKABLE void close();
  // One tick of the take's clock (the timer's, or a test's).
  void tick();
  QCoro::Task<void> saveTask();

  // The microphone's GStreamer source ("pulsesrc" unless a test says otherwise) and the tick.
  static void setSourceForTests(const QString& source);
  void setTickIntervalMs(int ms) { ticks_.setInterval(ms); }

  bool isNew() const { return greetingId_.isEmpty(); }
  QString greetingName() const { return greetingName_; }
  bool recording() const { return recording_; }
  qint64 elapsedMs() const { return elapsedMs_; }
  QString elapsedText() const { return minutesAndSeconds(elapsedMs_); }
  double level() const { return level_; }
  bool hasTake() const { return take_.has_value(); }
  const std::optional<QByteArray>& take() const { return take_; }
  QString messageKey() const { return messageKey_; }
  bool saving() const { return saving_; }
  QString name() const { return name_; }
  void setName(const QString& name);
  int limitSeconds() const { return kGreetingLimitSeconds; }

 signals:
  void changed();
  void closed(bool saved);

 private:
  void finished(const std::optional<QByteArray>& wav);
  void dropRecorder();

  std::unique_ptr<voicemail::GreetingRecorder> recorder_;
  std::unique_ptr<voicemail::VoicemailPlayback> player_;
  QTimer ticks_;
  QString greetingId_;
  QString greetingName_;
  qint64 greetingVersion_ = 0;
  bool recording_ = false;
  bool stopping_ = false;
  qint64 elapsedMs_ = 0;
  double level_ = 0;
  std::optional<QByteArray> take_;
  QString messageKey_;
  bool saving_ = false;
  QString name_;
};

}  // namespace tarn::admin
