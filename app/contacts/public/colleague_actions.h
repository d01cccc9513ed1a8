#pragma once
// The actions of a colleague's page: call or video-call their extension, open the direct chat
// with them (only while chat is allowed), leave them a voicemail with the server's code (else
// "*88") followed by "*" and the extension, and copy the extension. The screen shows the notice
// as a toast and opens the room it is given.
// Threading: event loop only.

#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::contacts {

// The route of the form for a new personal contact with these values.
QString newContactRoute(const QString& name, const QString& number);
// Where saving a number as a personal contact leads: the personal contact that holds the number
// already (alreadySaved), else the form of a new one with the name split in two. A lookup that
// fails counts as no contact.
struct ContactSaveStep {
  QString route;
  bool alreadySaved = false;
};
QCoro::Task<ContactSaveStep> contactSaveStep(std::shared_ptr<core::ApiClient> api, QString name, QString number);
// The voicemail-deposit code for an extension: none unless it is 1 to 16 digits.
std::optional<QString> leaveVoicemailNumber(const QString& code, const QString& extension);

class ColleagueActions : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool chatAvailable READ chatAvailable NOTIFY changed)
  // The signed-in user ("" until the profile is read): their own page has no actions.
  Q_PROPERTY(QString meId READ meId NOTIFY changed)

 public:
  explicit ColleagueActions(QObject* parent = nullptr);
  ~ColleagueActions() override;

  bool chatAvailable() const { return chatAvailable_; }
  QString meId() const { return meId_; }
  Q_INVOKABLE void start();
  // Dials the number (checked first); `video` asks for a video call.
  Q_INVOKABLE void call(const QString& number, bool video);
  Q_INVOKABLE void message(const QString& userId);
  Q_INVOKABLE void leaveVoicemail(const QString& extension);
  Q_INVOKABLE void copyNumber(const QString& number);
  // The number in the personal contacts: the contact already there is opened (with a notice),
  // else the form for a new one, filled with the name split at its first space and the number.
  Q_INVOKABLE void saveToContacts(const QString& name, const QString& number);

 signals:
  void changed();
  void notice(const QString& textKey);
  void roomOpened(const QString& roomId);
  void routeRequested(const QString& route);

 private:
  QCoro::Task<void> openRoom(QString userId);
  QCoro::Task<void> depositVoicemail(QString extension);
  QCoro::Task<void> findOrAdd(QString name, QString number);

  bool chatAvailable_ = true;
  QString meId_;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::contacts
