#pragma once
// AccountScope: runs a page's view-models for another saved account. With an account id that
// is not the active one, the objects declared inside it read a state container below the run's
// in which the API client is that account's (its own client chain and server) and the lists
// the features named (FeatureRegistry::addAccountScoped) are built afresh over it. With the
// active account's id, or none, it changes nothing.
//
//   AccountScope { id: scope; accountId: page.otherAccount
//       CallBlocksViewModel { id: blocks } }
//
// The id is read once, when the declaration is complete: view-models pick their container at
// first use. Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/QQmlListProperty>
#include <QtQml/QQmlParserStatus>

#include <memory>
#include <vector>

namespace tarn::platform {
class Override;
class ProviderContainer;
}  // namespace tarn::platform

namespace tarn::shell {

// The overrides of a scope for `accountId`: the API client over that account's own clients, then
// `extra` (the features' lists, built afresh).
std::vector<platform::Override> accountScopeOverrides(const QString& accountId, std::vector<platform::Override> extra);

class AccountScope : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(QString accountId READ accountId WRITE setAccountId NOTIFY accountIdChanged)
  // True when the objects inside read another account's state.
  Q_PROPERTY(bool scoped READ scoped NOTIFY scopedChanged)
  Q_PROPERTY(QQmlListProperty<QObject> data READ data)
  Q_CLASSINFO("DefaultProperty", "data")

 public:
  explicit AccountScope(QObject* parent = nullptr);
  ~AccountScope() override;

  QString accountId() const { return accountId_; }
  void setAccountId(const QString& id);
  bool scoped() const { return container_ != nullptr; }
  QQmlListProperty<QObject> data();

  void classBegin() override {}
  void componentComplete() override;

 signals:
  void accountIdChanged();
  void scopedChanged();

 private:
  static void append(QQmlListProperty<QObject>* list, QObject* object);
  QString accountId_;
  bool complete_ = false;
  std::unique_ptr<platform::ProviderContainer> container_;
};

}  // namespace tarn::shell
