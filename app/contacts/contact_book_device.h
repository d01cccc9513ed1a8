#pragma once
// ContactBookDevice: the computer's address book in a book list (books.device in QML): the
// access it was given, its entries, the notice that asks for the access, and the entries that
// match a search in another book (the phone matches). The list folds the entries into its rows.
// Threading: event loop only.

#include "app/contacts/contact_row.h"
#include "app/core/directory/phonebook.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::contacts {

class ContactBookListState;

class ContactBookDevice : public QObject {
  Q_OBJECT
  // "", "ask", "denied" or "missing": the device notice shown first in my contacts.
  Q_PROPERTY(QString notice READ notice NOTIFY changed)
  // My contacts wait for the address book (the list shows the notice and a spinner).
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  // The address book could not be read and my contacts have no other entries.
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  // The address book's entries that match the search, under a book that is not my contacts.
  Q_PROPERTY(QObject* matches READ matchesObject CONSTANT)
  Q_PROPERTY(int matchCount READ matchCount NOTIFY changed)

 public:
  explicit ContactBookDevice(ContactBookListState& list);
  ~ContactBookDevice() override;

  QString notice() const;
  bool loading() const;
  bool failed() const;
  QObject* matchesObject() { return matches_.get(); }
  platform::KeyedListModel<ContactRow>& matches() { return *matches_; }
  int matchCount() const { return matches_->size(); }
  // The entries the list shows: read, and only once the user allowed it.
  QList<BookContact> entries() const { return granted() ? entries_ : QList<BookContact>{}; }
  bool accessRead() const { return accessRead_; }

  // The notice's allow button: asks for the address book, and reads it once allowed.
  Q_INVOKABLE void requestAccess();
  // The notice's button after a refusal.
  Q_INVOKABLE void openSettings();
  // Reads the address book again (the retry of its failure).
  Q_INVOKABLE void load();
  // The phone match at `index` as the list's rowAt() gives a row.
  Q_INVOKABLE tarn::contacts::ContactPick matchAt(int index) const;

  // Reads the access (never asks), and the entries when it is given.
  void refreshAccess();
  void redraw() { emit changed(); }

 signals:
  void changed();
  // The entries were read again; the list's rows follow them.
  void entriesRead();

 private:
  bool granted() const { return access_ == u"granted"; }
  // Reads the access, or asks for it; reads the entries once it is given.
  QCoro::Task<void> takeAccess(bool ask);
  QCoro::Task<void> readEntries();

  ContactBookListState& list_;
  std::unique_ptr<platform::KeyedListModel<ContactRow>> matches_;
  QString access_ = QStringLiteral("notAsked");
  bool accessRead_ = false;
  bool loading_ = false;
  bool failed_ = false;
  bool missing_ = false;
  QList<BookContact> entries_;
  int generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::contacts
