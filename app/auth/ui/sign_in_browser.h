#pragma once
// SignInBrowser: the sign-in form's ways through the browser (state.browser in QML): single
// sign-on, with the server's provider or without, and Duo after the server asked for it. The
// browser's return link (velk://sso, velk://duo) finishes them in ExternalSignIn; this part
// starts, cancels and shows them. A refused start becomes the form's error; the form's busy
// flag covers the start.
// Threading: event loop only.

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::auth {

class ExternalSignIn;
class SignInScreenState;

class SignInBrowser : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool ssoWaiting READ ssoWaiting NOTIFY changed)
  Q_PROPERTY(bool ssoFailed READ ssoFailed NOTIFY changed)
  Q_PROPERTY(bool ssoNoBrowser READ ssoNoBrowser NOTIFY changed)
  Q_PROPERTY(bool ssoAddressCopied READ ssoAddressCopied NOTIFY changed)
  Q_PROPERTY(bool duoOffered READ duoOffered NOTIFY changed)
  Q_PROPERTY(bool duoWaiting READ duoWaiting NOTIFY changed)

 public:
  explicit SignInBrowser(SignInScreenState& form);

  bool ssoWaiting() const;
  bool ssoFailed() const;
  bool ssoNoBrowser() const;
  bool ssoAddressCopied() const;
  bool duoOffered() const { return duoOffered_ && !duoWaiting(); }
  bool duoWaiting() const;

  // The browser sign-ins go through this object (the shell's); none leaves them inert.
  void setExternalSignIn(ExternalSignIn* external);
  // The server asked for Duo for the typed account (or, false, the account changed).
  void setDuoOffered(bool offered);
  // A late return link of an earlier attempt must not sign in: both attempts end, the offer goes.
  void dropAttempts();

  // Opens the server's single sign-on in the browser; the velk://sso link finishes it.
  Q_INVOKABLE void startSso();
  // One of the server's providers by its id.
  Q_INVOKABLE void startSsoWith(const QString& providerId);
  QCoro::Task<bool> beginSso(std::optional<QString> provider = std::nullopt);
  Q_INVOKABLE void cancelSso();
  // No browser took the single sign-on address: puts it on the clipboard for the user.
  Q_INVOKABLE void copySsoAddress();
  // After the server asked for Duo: opens its prompt in the browser; velk://duo finishes it.
  Q_INVOKABLE void startDuo();
  QCoro::Task<bool> beginDuo();
  // Gives up the waiting Duo attempt (the browser was closed): its return link no longer counts.
  Q_INVOKABLE void cancelDuo();

 signals:
  void changed();

 private:
  // Asks the server for a browser sign-in; a refusal becomes the form's error.
  QCoro::Task<bool> runBrowserStart(std::function<QCoro::Task<bool>()> start, QString what);

  SignInScreenState& form_;
  ExternalSignIn* external_ = nullptr;
  bool duoOffered_ = false;
};

}  // namespace tarn::auth
