#pragma once
// Sign-ins that finish in the browser: single sign-on and Duo. The screen starts one with an
// authorisation address the server gave it; the browser opens it, and the server sends the
// user back with a velk:// link ("velk://sso?code=…&state=…", "velk://duo?duo_code=…&state=…").
// A return link counts only while its attempt is pending; it then completes the attempt
// against the server and signs in through AuthController.
//   POST /api/v1/auth/oidc/start {client, provider?} / duo/start {login, password, client}
//                                    -> {authorization_url, binding}
//   POST /api/v1/auth/oidc/complete {state, code, binding, client}  -> token reply
//   GET  /api/v1/me (with the new token)                             -> the e-mail
//   POST /api/v1/auth/duo/complete  {state, duo_code, client} + X-Velk-Duo-Binding -> token reply
// Threading: event loop only.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::auth {

class AuthController;

// "TarnPhone/<version> (Linux)"; "0.0.0" for an empty version.
QString clientString(const QString& appVersion);

class ExternalSignIn : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool ssoWaiting READ ssoWaiting NOTIFY changed)
  Q_PROPERTY(bool ssoFailed READ ssoFailed NOTIFY changed)
  // No browser took the single sign-on address: the attempt still waits for its return link,
  // and the user may copy the address into a browser by hand.
  Q_PROPERTY(bool ssoNoBrowser READ ssoNoBrowser NOTIFY changed)
  Q_PROPERTY(bool ssoAddressCopied READ ssoAddressCopied NOTIFY changed)
  Q_PROPERTY(bool duoWaiting READ duoWaiting NOTIFY changed)

 public:
  using OpenUrl = std::function<bool(const QUrl&)>;
  ExternalSignIn(AuthController& auth, QString appVersion, OpenUrl openUrl, QObject* parent = nullptr);

  bool ssoWaiting() const { return sso_.has_value() && ssoWaiting_; }
  bool ssoFailed() const { return ssoFailed_; }
  bool ssoNoBrowser() const { return sso_.has_value() && !ssoAddress_.isEmpty(); }
  bool ssoAddressCopied() const { return ssoAddressCopied_; }
  bool duoWaiting() const { return duo_.has_value(); }

  // Remembers the attempt and opens the address in the browser; false when the server
  // address does not normalise (failed) or no browser took the address (no browser).
  bool startSso(const QString& serverUrl, const QString& binding, const QUrl& authorisationUrl);
  Q_INVOKABLE void cancelSso();
  // Puts the waiting attempt's address on the clipboard, only when the user asks for it.
  Q_INVOKABLE bool copySsoAddress();
  bool startDuo(const QString& serverUrl, const QString& login, const QString& binding, const QUrl& authorisationUrl);
  Q_INVOKABLE void cancelDuo();

  // Asks the server where the browser goes, then starts as above. False when the server
  // refused (the failure is thrown as AuthException) or no browser took the address.
  QCoro::Task<bool> beginSso(QString serverUrl, std::optional<QString> provider = std::nullopt);
  QCoro::Task<bool> beginDuo(QString serverUrl, QString login, QString password);

  // Acts only on its own link while its attempt waits; true when the link was its own.
  QCoro::Task<bool> handleSsoReturn(QUrl link);
  QCoro::Task<bool> handleDuoReturn(QUrl link);

 signals:
  void changed();

 private:
  struct Attempt {
    QString serverUrl;
    QString binding;
    QString login;
  };
  AuthController& auth_;
  QString version_;
  OpenUrl open_;
  std::optional<Attempt> sso_;
  std::optional<Attempt> duo_;
  bool ssoWaiting_ = false;
  bool ssoFailed_ = false;
  QString ssoAddress_;  // set only while no browser took the waiting attempt's address
  bool ssoAddressCopied_ = false;
};

}  // namespace tarn::auth
