#pragma once
// The quick actions of a contact row of the people screen's books (long press, or the menu key
// on a focused row): call its phone, open it, star or unstar it (server contacts only), and
// block its phone in the blocklist's sheet. Only the phone counts for calling and blocking, not
// the mobile. A text to the phone is offered while the user has company lines to text from.
// Texts of the menu take the contact's name. A star goes to the server at once and is all or
// nothing; the screen is told how it went (starResult) for its toast.
// Threading: event loop only.

#include "app/core/directory/favourites.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::contacts {

struct ContactQuickAction {
  QString action;    // "call", "message", "open", "favourite", "block"
  QString labelKey;  // read with {name}
  QString key;       // the control's key: "contact-quick-<action>-<id>"
  bool operator==(const ContactQuickAction&) const = default;
};
// The entries for a contact of `book` ("company", "personal", "device"), in the menu's order;
// `smsLines`: the user has company lines to text from.
QList<ContactQuickAction> contactQuickActions(const QString& book, const QString& id, const QString& phone,
                                              bool starred, bool smsLines = false);

class ContactQuickActions : public platform::ViewModel {
  Q_OBJECT
  // Bumped when the starred contacts change, so the menu's labels follow.
  Q_PROPERTY(int revision READ revision NOTIFY changed)

 public:
  explicit ContactQuickActions(QObject* parent = nullptr);
  ~ContactQuickActions() override;

  int revision() const { return revision_; }
  Q_INVOKABLE void start();
  Q_INVOKABLE bool isStarred(const QString& contactId);
  // [{action, labelKey, key}] for the contact.
  Q_INVOKABLE QVariantList actionsFor(const QString& book, const QString& id, const QString& phone);
  // Dials the contact's phone (trimmed, checked).
  Q_INVOKABLE void call(const QString& phone);
  Q_INVOKABLE void toggleStar(const QString& contactId, const QString& name);

 signals:
  void changed();
  // textKey: "app.people.starred", "app.people.unstarred" or "app.people.star_failed".
  void starResult(const QString& textKey, const QString& name, bool failed);

 private:
  QCoro::Task<void> star(QString contactId, QString name);

  int revision_ = 0;
  QList<FavouriteItem> contacts_;
  bool smsLines_ = false;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::contacts
