#pragma once
// DeskPhoneClaimForm: the claim panel's form (claim.form in QML): the vendor, an existing
// extension (searched, the first 25 shown) or a new one with its owner, the MAC the phone did not
// tell, and the provision that checks them. Its errors show under the form; a provision that
// takes hands the outcome to the panel.
// Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"
#include "app/settings/deskphones/desk_phone_service.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <algorithm>
#include <memory>
#include <optional>

namespace tarn::settings {

class DeskPhoneClaimState;

struct ExtensionChoice {
  QString id;
  QString number;
  QString name;
  bool chosen = false;
  bool operator==(const ExtensionChoice&) const = default;
};

// An owner the new extension can be given: a user, or none (id "").
struct DeskPhoneUserChoice {
  QString id;
  QString label;
  bool operator==(const DeskPhoneUserChoice&) const = default;
};

class DeskPhoneClaimForm : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool vendorChoiceShown READ vendorChoiceShown NOTIFY changed)
  Q_PROPERTY(QStringList vendors READ vendors CONSTANT)
  Q_PROPERTY(QString chosenVendor READ chosenVendor NOTIFY changed)
  Q_PROPERTY(bool targetChoiceShown READ targetChoiceShown NOTIFY changed)
  Q_PROPERTY(QString target READ target NOTIFY changed)
  Q_PROPERTY(bool loadingExtensions READ loadingExtensions NOTIFY changed)
  Q_PROPERTY(QAbstractListModel* extensions READ extensions CONSTANT)
  Q_PROPERTY(int extensionCount READ extensionCount NOTIFY changed)
  Q_PROPERTY(QString number READ number NOTIFY changed)
  Q_PROPERTY(bool macShown READ macShown CONSTANT)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // The new extension's owner choices, roles userId, label: none, then the first 250 users;
  // empty without users.
  Q_PROPERTY(QAbstractListModel* users READ usersModel CONSTANT)
  Q_PROPERTY(int userCount READ userCount NOTIFY changed)
  Q_PROPERTY(QString chosenUser READ chosenUser NOTIFY changed)

 public:
  explicit DeskPhoneClaimForm(DeskPhoneClaimState& claim);
  ~DeskPhoneClaimForm() override;

  bool vendorChoiceShown() const;
  QStringList vendors() const;
  QString chosenVendor() const;
  bool targetChoiceShown() const;
  QString target() const { return target_; }
  bool loadingExtensions() const { return loading_; }
  QAbstractListModel* extensions() { return &shownExtensions_; }
  int extensionCount() const { return shownExtensions_.size(); }
  QString number() const { return number_; }
  bool macShown() const;
  QString errorKey() const { return errorKey_; }
  QString errorText() const { return errorText_; }
  bool busy() const { return busy_; }
  const QList<DeskPhoneUserChoice>& users() const { return users_.items(); }
  QAbstractListModel* usersModel() { return &users_; }
  int userCount() const { return std::max(0, users_.size() - 1); }
  QString chosenUser() const { return chosenUser_; }

  Q_INVOKABLE void chooseVendor(const QString& name);
  Q_INVOKABLE void setTarget(const QString& target);
  Q_INVOKABLE void setSearch(const QString& text);
  Q_INVOKABLE void chooseExtension(const QString& id);
  Q_INVOKABLE void setNumber(const QString& text);
  Q_INVOKABLE void setName(const QString& text) { name_ = text; }
  Q_INVOKABLE void setMac(const QString& text) { mac_ = text; }
  // Only a user of the loaded list (or "" for none) is taken.
  Q_INVOKABLE void chooseUser(const QString& id);
  Q_INVOKABLE void provision();

  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> run(ProvisionIntent intent);
  void refilter();
  void fail(const QString& key);

  DeskPhoneClaimState& claim_;
  std::optional<PhoneVendor> vendor_;
  QString target_ = QStringLiteral("existing");
  bool loading_ = true;
  QList<ExtensionChoice> allExtensions_;
  platform::KeyedListModel<ExtensionChoice> shownExtensions_;
  QString search_;
  QString chosenExtension_;
  platform::KeyedListModel<DeskPhoneUserChoice> users_;
  QString chosenUser_;
  QString number_, name_, mac_;
  QString errorKey_, errorText_;
  bool busy_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::settings
