#pragma once
// The administrator's retention dialog of one room: its retention period in days (empty: the
// company's policy) and its legal hold. It loads once it is shown, offers Save only once loaded,
// refuses a period that is not empty or a whole number from 1 to 3650 without sending it, and
// closes after a successful save; a failed save keeps what was typed and says so.
//   GET chat/rooms/{id}/retention                  -> {legal_hold, retention_days}
//   PUT chat/rooms/{id}/retention (If-Match "*")   {legal_hold, retention_days (null: none)}
// Threading: event loop only. Answers that come after the dialog ended change nothing.

#include "app/core/http/api_client.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat::hub {

struct RoomRetention {
  bool legalHold = false;
  std::optional<qint64> retentionDays;
  bool operator==(const RoomRetention&) const = default;
  static RoomRetention fromJson(const QJsonObject& o);  // throws core::DecodeError
};

class RoomRetentionAdminApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<RoomRetention> getRoomRetention(QString roomId) const;
  QCoro::Task<RoomRetention> putRoomRetention(QString roomId, std::optional<qint64> days, bool legalHold) const;
};

// Empty after trimming, or a whole number from 1 to 3650.
bool isValidRetentionDays(const QString& text);

class AdminRetentionState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY changed)
  Q_PROPERTY(QString days READ days WRITE setDays NOTIFY changed)
  Q_PROPERTY(bool legalHold READ legalHold WRITE setLegalHold NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(bool saveFailed READ saveFailed NOTIFY changed)
  Q_PROPERTY(bool daysInvalid READ daysInvalid NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)

 public:
  explicit AdminRetentionState(QObject* parent = nullptr);
  ~AdminRetentionState() override;

  QString roomId() const { return roomId_; }
  void setRoomId(const QString& id);
  QString days() const { return days_; }
  void setDays(const QString& text);
  bool legalHold() const { return legalHold_; }
  void setLegalHold(bool on);
  bool loaded() const { return loaded_; }
  bool loadFailed() const { return loadFailed_; }
  bool saveFailed() const { return saveFailed_; }
  bool daysInvalid() const { return daysInvalid_; }
  bool saving() const { return saving_; }

  // Loads the room's retention (once; the dialog calls it when it is first shown).
  Q_INVOKABLE void load();
  Q_INVOKABLE void save();
  QCoro::Task<void> loadTask();
  QCoro::Task<void> saveTask();

 signals:
  void changed();
  // Saved: the dialog closes.
  void saved();

 private:
  QString roomId_;
  QString days_;
  bool legalHold_ = false;
  bool started_ = false;
  bool loaded_ = false;
  bool loadFailed_ = false;
  bool saveFailed_ = false;
  bool daysInvalid_ = false;
  bool saving_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat::hub
