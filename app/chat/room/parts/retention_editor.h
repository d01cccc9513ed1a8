#pragma once
// The room's message-retention sheet: the period in force and where it comes from, a legal
// hold, and, for those who may change it, the company's policy or the room's own period in days
// or years within the server's bounds. `begin` opens the sheet and reads the room's retention
// (again on `retry`); `save` refuses an amount out of bounds without sending it, else writes both
// keys (the other null; both null for the company's policy), reads the room again so that its
// banner follows, and closes. A failed save keeps what was typed and says why.
//   GET chat/rooms/{id}/message-retention        -> MessageRetention
//   PUT chat/rooms/{id}/message-retention (If-Match "*") {retention_days, retention_years}
// Threading: event loop only. Answers that come after the sheet closed change nothing.

#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_settings.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/alive.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

class ChatRoomScreen;

class MessageRetentionApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<MessageRetention> fetch(QString roomId) const;
  QCoro::Task<MessageRetention> put(QString roomId, std::optional<qint64> days, std::optional<qint64> years) const;
};

// The days a typed amount stands for: a whole number above 0, at most 10 for years (365 days
// each), then within [minDays, maxDays]; none otherwise.
std::optional<qint64> parseRetentionAmount(const QString& text, bool years, qint64 minDays, qint64 maxDays);

// How the editor starts for a loaded retention.
struct RetentionFields {
  bool custom = false;
  bool years = false;
  QString amount;
  bool operator==(const RetentionFields&) const = default;
};
RetentionFields retentionFieldsOf(const MessageRetention& retention);

// "app.chat_ret.source_room", "…_company" or "…_default".
QString retentionSourceKey(const QString& source);
QString retentionSaveErrorKey(const ChatError& error);

class RoomRetentionState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* screen READ screen WRITE setScreen NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(QString loadErrorKey READ loadErrorKey NOTIFY changed)
  Q_PROPERTY(QString currentKey READ currentKey NOTIFY changed)
  Q_PROPERTY(int currentCount READ currentCount NOTIFY changed)
  Q_PROPERTY(QString sourceKey READ sourceKey NOTIFY changed)
  Q_PROPERTY(bool onHold READ onHold NOTIFY changed)
  Q_PROPERTY(bool mayChange READ mayChange NOTIFY changed)
  Q_PROPERTY(int minDays READ minDays NOTIFY changed)
  Q_PROPERTY(int maxDays READ maxDays NOTIFY changed)
  Q_PROPERTY(bool custom READ custom WRITE setCustom NOTIFY changed)
  Q_PROPERTY(bool years READ years WRITE setYears NOTIFY changed)
  Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY changed)
  Q_PROPERTY(bool rangeError READ rangeError NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(QString saveErrorKey READ saveErrorKey NOTIFY changed)

 public:
  explicit RoomRetentionState(QObject* parent = nullptr);
  ~RoomRetentionState() override;

  QObject* screen() const;
  void setScreen(QObject* screen);
  bool loaded() const { return retention_.has_value(); }
  QString loadErrorKey() const { return loadErrorKey_; }
  QString currentKey() const;
  int currentCount() const;
  QString sourceKey() const { return retention_ ? retentionSourceKey(retention_->source) : QString(); }
  bool onHold() const { return retention_ && retention_->onHold; }
  bool mayChange() const { return retention_ && retention_->mayChange; }
  int minDays() const { return retention_ ? int(retention_->minDays) : 0; }
  int maxDays() const { return retention_ ? int(retention_->maxDays) : 0; }
  bool custom() const { return custom_; }
  void setCustom(bool on);
  bool years() const { return years_; }
  void setYears(bool on);
  QString amount() const { return amount_; }
  void setAmount(const QString& text);
  bool rangeError() const { return rangeError_; }
  bool saving() const { return saving_; }
  QString saveErrorKey() const { return saveErrorKey_; }

  Q_INVOKABLE void begin();
  Q_INVOKABLE void retry();
  Q_INVOKABLE void save();
  // The sheet was closed: answers still coming change nothing.
  Q_INVOKABLE void closed();

 signals:
  void changed();
  void opened();
  void done();

 private:
  QCoro::Task<void> load(int generation);
  QCoro::Task<void> write(int generation, std::optional<qint64> days, std::optional<qint64> years);

  QPointer<ChatRoomScreen> screen_;
  QString roomId_;
  int generation_ = 0;  // one per opening
  std::optional<MessageRetention> retention_;
  QString loadErrorKey_;
  bool custom_ = false;
  bool years_ = false;
  QString amount_;
  bool rangeError_ = false;
  bool saving_ = false;
  QString saveErrorKey_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::chat
