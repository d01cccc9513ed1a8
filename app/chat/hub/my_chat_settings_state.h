#pragma once
// The user's own chat settings page: quiet hours (its part `quiet`), an out-of-office time with a
// note, read receipts, link previews, and the writing-style profile (its part `style`).
// Edits stay on the page until Save; the style profile's actions take effect at once.
//   GET | PUT  chat/me/settings       (PUT If-Match "*")  MyChatSettingsUpdate -> the settings
//   GET chat/me/style-profile -> the profile, read with the settings
// Threading: event loop only.

#include "app/platform/state/view_model.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat::hub {

// The save's body, keys in their order of the record; the note only with a time, the time in UTC.
QJsonObject myChatSettingsBody(bool hidePreviews, const std::optional<QDateTime>& outOfOfficeUntil, const QString& note,
                               const QJsonObject& quietHours, const QString& zoneText, bool sendReceipts);

class MyQuietHours;
class MyStyleProfile;

class MyChatSettingsState : public platform::ViewModel {
  Q_OBJECT
  Q_MOC_INCLUDE("app/chat/hub/my_quiet_hours.h")
  Q_MOC_INCLUDE("app/chat/hub/my_style_profile.h")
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
  // The writing-style profile and its actions.
  Q_PROPERTY(tarn::chat::hub::MyStyleProfile* style READ style CONSTANT)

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
  MyStyleProfile* style() const { return style_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  // The out-of-office end picked as a local date and time; clear sets none.
  Q_INVOKABLE void setOutOfOffice(int year, int month, int day, int hour, int minute);
  Q_INVOKABLE void clearOutOfOffice();
  Q_INVOKABLE void save();

 signals:
  void changed();

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> runSave(QJsonObject body);

  MyQuietHours* quiet_ = nullptr;
  MyStyleProfile* style_ = nullptr;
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
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat::hub
