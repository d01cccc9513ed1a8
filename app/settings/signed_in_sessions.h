#pragma once
// The sessions page's state for QML (SessionsPage.qml, route "/settings/sessions"): where the
// user is signed in, this device first, then every other one newest sign-in first, and ending
// one of the others. The server ends only a session of the bearer's own user.
//   SessionsApi            GET /api/v1/me/sessions?limit=50, DELETE /api/v1/me/sessions/{id}
//   SignedInSessionsState  the rows, the load failure, ending a session (asked first by the page)
// Threading: event loop only.
#include "app/core/http/api_client.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QAbstractItemModel>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::settings {

struct SignedInSession {
  QString id;
  bool current = false;
  QString client;                     // what signed in, as the server names it ("" unknown)
  std::optional<QDateTime> signedIn;  // none when the server did not say
  bool operator==(const SignedInSession&) const = default;
};

// The sessions of a reply page; items that are no object or have no id are left out.
QList<SignedInSession> signedInSessionsOf(const QJsonObject& page);

class SessionsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // The first page of 50; HTTP failures pass unchanged.
  QCoro::Task<QList<SignedInSession>> list() const;
  QCoro::Task<void> end(QString id) const;
};

class SignedInSessionsState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
  Q_PROPERTY(int others READ others NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  // The failure placeholder's text key ("" while none shows).
  Q_PROPERTY(QString failureKey READ failureKey NOTIFY changed)
  // The session being ended ("" none): its button waits.
  Q_PROPERTY(QString ending READ ending NOTIFY changed)

 public:
  explicit SignedInSessionsState(QObject* parent = nullptr);
  ~SignedInSessionsState() override;
  QAbstractItemModel* rows() const;
  int others() const;
  bool loading() const { return loading_; }
  QString failureKey() const { return failureKey_; }
  QString ending() const { return ending_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  // Ends another device's session (never this device's: signing out is the account's action).
  Q_INVOKABLE void end(const QString& id);

 signals:
  void changed();
  // The toast to show: the text key.
  void notice(const QString& key);

 private:
  QCoro::Task<void> load();
  std::unique_ptr<platform::KeyedListModel<SignedInSession, QString>> rows_;
  bool started_ = false;
  bool loading_ = true;
  QString failureKey_;
  QString ending_;
};

}  // namespace tarn::settings
