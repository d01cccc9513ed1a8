#pragma once
// AccountScope: runs a page's view-models for another saved account. Given an account id that is
// not the active one and a target (the page), every view-model below the target reads a state
// container under the run's in which the API client is that account's (its own client chain and
// server) and the lists the features named (FeatureRegistry::run().addAccountScoped) are built afresh
// over it. With the active account's id, or none, it changes nothing.
//
//   SimplePage { id: page
//       AccountScope { objectName: "blocklist-scope"; accountId: page.otherAccount; target: page }
//       CallBlocksState { id: blocks } }
//
// An id that names no saved account makes no scope and sets unknownAccount: the page then reads
// nothing. The scope is made while the page is being created, before any view-model picks its container,
// and is fixed from then on. The view-models keep it alive as long as they live.
// Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/QQmlParserStatus>

#include <memory>
#include <vector>

namespace tarn::platform {
class Override;
class ProviderContainer;
}  // namespace tarn::platform

namespace tarn::core {

// The overrides of a scope for `accountId`: the API client over that account's own clients, then
// `extra` (the features' lists, built afresh).
std::vector<platform::Override> accountScopeOverrides(const QString& accountId, std::vector<platform::Override> extra);

class AccountScope : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(QString accountId READ accountId WRITE setAccountId NOTIFY accountIdChanged)
  Q_PROPERTY(QObject* target READ target WRITE setTarget NOTIFY targetChanged)
  // True when the view-models below the target read another account's state.
  Q_PROPERTY(bool scoped READ scoped NOTIFY scopedChanged)
  // The id names no saved account: the page reads nothing (another account's state would be
  // wrong, and there is no connection for an account that is not saved).
  Q_PROPERTY(bool unknownAccount READ unknownAccount NOTIFY scopedChanged)

 public:
  explicit AccountScope(QObject* parent = nullptr);
  ~AccountScope() override;

  QString accountId() const { return accountId_; }
  void setAccountId(const QString& id);
  QObject* target() const { return target_; }
  void setTarget(QObject* target);
  bool scoped() const { return container_ != nullptr; }
  bool unknownAccount() const { return unknown_; }

  void classBegin() override {}
  void componentComplete() override;

 signals:
  void accountIdChanged();
  void targetChanged();
  void scopedChanged();

 private:
  void build();
  QString accountId_;
  QPointer<QObject> target_;
  bool fixed_ = false;
  bool unknown_ = false;
  std::shared_ptr<platform::ProviderContainer> container_;
};

}  // namespace tarn::core
