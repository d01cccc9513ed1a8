#pragma once
// The shell as feature screens see it in QML (the singleton `ShellServices`): the run's texts,
// navigation, the action sheet, the branding and the account's sign-in state. Features and the design system
// read these instead of the shell's own `Shell`; the shell implements them and hands its
// implementation in once (setQmlShellServicesSource).
// Threading: event loop only.

#include "app/platform/router/router.h"
#include "app/registry/adaptive_sheet.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

class QQmlComponent;
class QQuickItem;
class QQmlEngine;
class QJSEngine;

namespace tarn::shell {

class QmlShellServices : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ShellServices)
  QML_SINGLETON
  Q_PROPERTY(tarn::platform::Router* router READ router CONSTANT)
  // The action sheet: ShellServices.sheets.showAdaptiveSheet({title, message, items}, done).
  Q_PROPERTY(tarn::shell::AdaptiveSheets* sheets READ sheets CONSTANT)
  Q_PROPERTY(int textRevision READ textRevision NOTIFY textsChanged)
  // Whether the account's server can be reached: "online", "reconnecting" or "offline".
  Q_PROPERTY(QString netState READ netState NOTIFY netStateChanged)
  Q_PROPERTY(QString loginName READ loginName NOTIFY authChanged)
  Q_PROPERTY(bool addingAccount READ addingAccount NOTIFY authChanged)
  // A sign-in, sign-out or account switch is under way.
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  // BrandLogo: the logo's image source (empty: the product mark) and its label.
  Q_PROPERTY(QString brandLogoSource READ brandLogoSource NOTIFY brandingChanged)
  Q_PROPERTY(QString brandLogoLabel READ brandLogoLabel NOTIFY brandingChanged)

 public:
  using QObject::QObject;

  // The running shell's (made by the source when none runs yet: a screen shown on its own).
  static QmlShellServices* create(QQmlEngine* engine, QJSEngine*);

  virtual platform::Router* router() const = 0;
  virtual AdaptiveSheets* sheets() const = 0;
  virtual int textRevision() const = 0;
  virtual QString netState() const = 0;
  virtual QString loginName() const = 0;
  virtual bool addingAccount() const = 0;
  virtual bool busy() const = 0;
  virtual QString brandLogoSource() const = 0;
  virtual QString brandLogoLabel() const = 0;

  // A text key looked up in the current catalogue; `revision` only makes bindings follow.
  Q_INVOKABLE virtual QString text(const QString& key, int revision = 0, const QVariantMap& args = {}) const = 0;
  Q_INVOKABLE virtual bool go(const QString& location) = 0;
  Q_INVOKABLE virtual bool push(const QString& location) = 0;
  // Opens `location` in the detail pane's navigator `from` sits in, else as push() does
  // (ShellNavigation::pushFrom): a page that can stand in a hub's detail pane goes deeper this way.
  Q_INVOKABLE virtual bool pushFrom(QQuickItem* from, const QString& location) = 0;
  Q_INVOKABLE virtual void requestTab(const QString& tab, const QString& filter = {}) = 0;
  // Opens `location` where the user is (ShellNavigation::openInShell).
  Q_INVOKABLE virtual bool openInShell(const QString& location, const QString& pageUrl, const QVariantMap& props = {},
                                       QObject* detail = nullptr, QQmlComponent* builder = nullptr) = 0;
  // A web address in the browser or a link of the app's own schemes; false when refused.
  Q_INVOKABLE virtual bool openExternalLink(const QString& url) = 0;
  // The page (full URL) a feature brings for another's place by id; "" while none does.
  Q_INVOKABLE virtual QString featurePage(const QString& id) const = 0;
  // A new state object for the diagnostics page (owned by the page that asked).
  Q_INVOKABLE virtual QObject* newDiagnostics() = 0;
  Q_INVOKABLE virtual void signOut() = 0;
  Q_INVOKABLE virtual void cancelAddAccount() = 0;

 signals:
  void textsChanged();
  void netStateChanged();
  void authChanged();
  void busyChanged();
  void brandingChanged();
};

// The router named to QML (without a QML name of its own), so that bindings and the linter see
// its members.
struct QmlRouterType {
  Q_GADGET
  QML_FOREIGN(tarn::platform::Router)
  QML_ANONYMOUS
};

using QmlShellServicesSource = QmlShellServices* (*)(QQmlEngine* engine);
void setQmlShellServicesSource(QmlShellServicesSource source);

}  // namespace tarn::shell
