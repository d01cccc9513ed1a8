#pragma once
// The user's own chat settings page: quiet hours (its part `quiet`), an out-of-office time with a
// note, read receipts, link previews, and the writing-style profile.
// Edits stay on the page until Save; the style profile's actions take effect at once.
//   GET | PUT  chat/me/settings       (PUT If-Match "*")  MyChatSettingsUpdate -> the settings
//   GET | PUT | DELETE chat/me/style-profile (If-Match "*" on writes) -> the profile
//   POST chat/me/style-profile/build {language: null} -> the profile
// Threading: event loop only.

#include "app/platform/state/view_model.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::chat::hub {

// The save's body, keys in their order of the record; the note only with a time, the time in UTC.
QJsonObject myChatSettingsBody(bool hidePreviews, const std::optional<QDateTime>& outOfOfficeUntil, const QString& note,
                               const QJsonObject& quietHours, const QString& zoneText, bool sendReceipts);

class MyQuietHours;

class MyChatSettingsState : public platform::ViewModel {
  Q_OBJECT
  Q_MOC_INCLUDE("app/chat/hub/my_quiet_hours.h")
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(bool saved READ saved NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  // Days, from and to, and the time zone.
  Q_PROPERTY(tarn::chat::hub::MyQuietHours* quiet READ quiet CONSTANT)
  Q_PROPERTY(bool hasOutOfOffice READ hasOutOfOffice NOTIFY changed)
  Q_PROPERTY(QString outOfOfficeText READ outOfOfficeText NOTIFY changed)
  Q_PROPERTY(QString noteText READ noteText WRITE setNoteText NOTIFY changed)
  Q_PROPERTY(bool sendReceipts READ sendReceipts WRITE setSendReceipts NOTIFY changed)
  Q_PROPERTY(bool hidePreviews READ hidePreviews WRITE setHidePreviews NOTIFY changed)
  Q_PROPERTY(bool styleOptedIn READ styleOptedIn NOTIFY changed)
  Q_PROPERTY(QString styleText READ styleText WRITE setStyleText NOTIFY changed)
  Q_PROPERTY(bool styleTextChanged READ styleTextChanged NOTIFY changed)
  Q_PROPERTY(bool styleBuilt READ styleBuilt NOTIFY changed)
  Q_PROPERTY(int styleMessageCount READ styleMessageCount NOTIFY changed)
  Q_PROPERTY(bool styleBusy READ styleBusy NOTIFY changed)
  Q_PROPERTY(QString styleErrorKey READ styleErrorKey NOTIFY changed)
  Q_PROPERTY(QString styleNoticeKey READ styleNoticeKey NOTIFY changed)

 public:
  explicit MyChatSettingsState(QObject* parent = nullptr);
  ~MyChatSettingsState() override;

  bool loaded() const { return settings_.has_value(); }
  bool loadFailed() const { return loadFailed_; }
  bool saving() const { return saving_; }
  bool saved() const { return saved_; }
  QString errorKey() const { return errorKey_; }
  MyQuietHours* quiet() const { return quiet_; }
  bool hasOutOfOffice() const { return outOfOfficeUntil_.has_value(); }
  QString outOfOfficeText() const;
  const std::optional<QDateTime>& outOfOfficeUntil() const { return outOfOfficeUntil_; }
  QString noteText() const { return noteText_; }
  void setNoteText(const QString& text);
  bool sendReceipts() const { return sendReceipts_; }
  void setSendReceipts(bool on);
  bool hidePreviews() const { return hidePreviews_; }
  void setHidePreviews(bool on);
  bool styleOptedIn() const { return style_.value(QStringLiteral("opted_in")).toBool(); }
  QString styleText() const { return styleText_; }
  void setStyleText(const QString& text);
  bool styleTextChanged() const { return styleText_ != style_.value(QStringLiteral("profile_text")).toString(); }
  bool styleBuilt() const {
    return style_.contains(QStringLiteral("built_at")) && !style_.value(QStringLiteral("built_at")).isNull();
  }
  int styleMessageCount() const { return style_.value(QStringLiteral("message_count")).toInt(); }
  bool styleBusy() const { return styleBusy_; }
  QString styleErrorKey() const { return styleErrorKey_; }
  QString styleNoticeKey() const { return styleNoticeKey_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  // The out-of-office end picked as a local date and time; clear sets none.
  Q_INVOKABLE void setOutOfOffice(int year, int month, int day, int hour, int minute);
  Q_INVOKABLE void clearOutOfOffice();
  Q_INVOKABLE void save();
  Q_INVOKABLE void setStyleOptIn(bool on);
  Q_INVOKABLE void buildStyle();
  Q_INVOKABLE void saveStyleText();
  Q_INVOKABLE void deleteStyle();

 signals:
  void changed();

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> runSave(QJsonObject body);
  void runStyle(QString method, QString path, QJsonObject body, QString noticeKey);
  QCoro::Task<void> styleTask(QString method, QString path, QJsonObject body, QString noticeKey);

  MyQuietHours* quiet_ = nullptr;
  std::optional<QJsonObject> settings_;
  bool started_ = false;
  bool loadFailed_ = false;
  bool saving_ = false;
  bool saved_ = false;
  QString errorKey_;
  std::optional<QDateTime> outOfOfficeUntil_;
  QString noteText_;
  bool sendReceipts_ = true;
  bool hidePreviews_ = false;
  QJsonObject style_;
  QString styleText_;
  bool styleBusy_ = false;
  QString styleErrorKey_;
  QString styleNoticeKey_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat::hub
