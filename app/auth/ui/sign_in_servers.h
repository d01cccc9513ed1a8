#pragma once
// SignInServers: the servers of the sign-in form (state.servers in QML): those signed in to
// before, newest first, and what the server the field names offers besides a password (its
// single sign-on providers, whether it requires single sign-on, passkeys). The field itself
// stays the form's; this part asks the server it names, once per address.
// Threading: event loop only.

#include "app/auth/sign_in_options.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::auth {

class KeyedTextList;
class SignInScreenState;

class SignInServers : public QObject {
  Q_OBJECT
  // The servers signed in to before (key: the URL, label: host and port), newest first.
  Q_PROPERTY(QObject* known READ knownObject CONSTANT)
  // The typed server's single sign-on providers (key: id, label: name), and whether it
  // requires single sign-on (only with at least one provider).
  Q_PROPERTY(QObject* ssoProviders READ ssoProvidersObject CONSTANT)
  Q_PROPERTY(bool ssoRequired READ ssoRequired NOTIFY changed)

 public:
  explicit SignInServers(SignInScreenState& form);
  ~SignInServers() override;

  QObject* knownObject() const;
  QObject* ssoProvidersObject() const;
  KeyedTextList& knownList() const { return *knownList_; }
  KeyedTextList& ssoProviderList() const { return *providerList_; }
  KnownServers& known() { return known_; }
  bool ssoRequired() const { return options_.ssoRequired; }
  const SignInOptions& options() const { return options_; }

  // What asks the server for its sign-in ways; by default the two probes over a plain client.
  using OptionsProbe = std::function<QCoro::Task<SignInOptions>(QString url)>;
  void setProbe(OptionsProbe probe) { probe_ = std::move(probe); }
  // Asks the server the field names now for its other sign-in ways, once per address.
  void refresh();
  QCoro::Task<void> load();

 signals:
  // The server's sign-in ways changed.
  void changed();

 private:
  void apply(const SignInOptions& options);
  void showKnown();

  SignInScreenState& form_;
  KnownServers known_;
  std::unique_ptr<KeyedTextList> knownList_;
  std::unique_ptr<KeyedTextList> providerList_;
  OptionsProbe probe_;
  SignInOptions options_;
  std::optional<QString> probedUrl_;
  bool probed_ = false;
};

}  // namespace tarn::auth
