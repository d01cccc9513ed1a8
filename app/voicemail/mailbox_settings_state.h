#pragma once
// The mailbox settings section of the mailbox settings page (MailboxSettingsSection.qml): for one
// mailbox, how new messages go out by e-mail and to which address (PATCH with If-Match; a stale
// version reloads so the next save carries the new one), and setting or changing the PIN. One
// busy flag serves both forms; an answer after the page closed changes nothing.
// Threading: event loop only.

#include "app/platform/state/view_model.h"
#include "app/voicemail/public/voicemail.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace tarn::voicemail {

// The e-mail delivery modes in the order they are offered.
QStringList emailDeliveryModes();
// The mode shown as current: the mailbox's when it is one of the four, else "off".
QString currentEmailMode(const std::optional<VoicemailBox>& box);
// The PIN state line's text key (under "app.") and whether it is highlighted.
QString pinStateKey(const VoicemailBox& box);
// "" when the address may be sent (empty, or text@text.text), else the field's error key.
QString emailAddressError(const QString& trimmed);
// "" when the new PIN and its repeat may be sent, else the field's error key.
QString newPinError(const QString& newPin, const QString& repeat);

class MailboxSettingsState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString mailboxId READ mailboxId WRITE setMailboxId NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QStringList modes READ modes CONSTANT)
  Q_PROPERTY(QString currentMode READ currentMode NOTIFY changed)
  Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
  Q_PROPERTY(QString emailMessage READ emailMessage NOTIFY changed)
  Q_PROPERTY(bool emailSuccess READ emailSuccess NOTIFY changed)
  Q_PROPERTY(QString emailFieldError READ emailFieldError NOTIFY changed)
  Q_PROPERTY(bool pinSet READ pinSet NOTIFY changed)
  Q_PROPERTY(bool locked READ locked NOTIFY changed)
  Q_PROPERTY(QString pinStateKey READ pinState NOTIFY changed)
  Q_PROPERTY(bool pinStateHighlighted READ pinStateHighlighted NOTIFY changed)
  Q_PROPERTY(QString pinMessage READ pinMessage NOTIFY changed)
  Q_PROPERTY(bool pinSuccess READ pinSuccess NOTIFY changed)
  Q_PROPERTY(QString pinFieldError READ pinFieldError NOTIFY changed)

 public:
  explicit MailboxSettingsState(QObject* parent = nullptr);
  ~MailboxSettingsState() override;

  QString mailboxId() const { return mailboxId_; }
  void setMailboxId(const QString& id);
  bool loaded() const { return box_.has_value(); }
  bool loadFailed() const { return loadFailed_; }
  bool busy() const { return busy_; }
  QStringList modes() const { return emailDeliveryModes(); }
  QString currentMode() const { return currentEmailMode(box_); }
  QString address() const { return address_; }
  void setAddress(const QString& a);
  QString emailMessage() const { return emailMessage_; }
  bool emailSuccess() const { return emailSuccess_; }
  QString emailFieldError() const { return emailFieldError_; }
  bool pinSet() const { return box_ && box_->pinSet; }
  bool locked() const { return box_ && box_->locked; }
  QString pinState() const { return box_ ? pinStateKey(*box_) : QString(); }
  bool pinStateHighlighted() const { return box_ && (box_->locked || box_->pinMustChange); }
  QString pinMessage() const { return pinMessage_; }
  bool pinSuccess() const { return pinSuccess_; }
  QString pinFieldError() const { return pinFieldError_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  // A mode row passes its mode; the save button and the address field pass "".
  Q_INVOKABLE void saveEmail(const QString& mode);
  // The PIN fields as typed; they stay with QML (never stored here, never logged).
  Q_INVOKABLE void changePin(const QString& currentPin, const QString& newPin, const QString& repeat);

  // For tests: the loaded mailbox.
  std::optional<VoicemailBox> mailbox() const { return box_; }

 signals:
  void changed();
  void addressChanged();
  // The PIN change went through: the page empties its three PIN fields.
  void pinChanged();

 private:
  // Reads the mailbox; true when the page is still open afterwards.
  QCoro::Task<bool> load();
  std::shared_ptr<core::ApiClient> api();
  void take(const VoicemailBox& box);

  QString mailboxId_;
  std::optional<VoicemailBox> box_;
  bool loadFailed_ = false;
  bool busy_ = false;
  bool started_ = false;
  QString address_;
  QString emailMessage_;
  bool emailSuccess_ = false;
  QString emailFieldError_;
  QString pinMessage_;
  bool pinSuccess_ = false;
  QString pinFieldError_;
};

}  // namespace tarn::voicemail
