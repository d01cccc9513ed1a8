#pragma once
// The state objects of the phonebook segments of the people screen and of the contact editor.
//
// ContactBookListState: the contacts of one book (company or personal) that match the search,
// 50 a page by cursor, reloaded when the book, the search or a saved contact changes.
// ContactPageState: one stored contact as its page shows it (name, company, book, numbers,
// e-mail and notes), whether the user may change it, and its removal after a confirmation.
// ContactEditorState: creates a contact in the book it is given, or changes one in its own book
// (never in another); validation shows after the first save attempt.
// The computer's address book joins the book list (its part ContactBookDevice): in my contacts its entries (once the
// user allowed it to be read) are rows of book "device", and under a search in either book its entries that match are
// the phone matches. The device notice asks for the access ("ask"), says it was refused ("denied") or that the computer
// has no address book ("missing"). The access state is read (never asked) when my contacts are shown or a search
// begins. Threading: event loop only.

#include "app/contacts/contact_book_device.h"
#include "app/contacts/contact_row.h"
#include "app/core/directory/phonebook.h"
#include "app/platform/async/subscription.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::contacts {

// Follows the right to manage the company phonebook for a screen state: none while it is read,
// then true or false (false after a failure).
void followPhonebookRight(platform::ViewModel& state, std::function<void(std::optional<bool>)> onChange);

// One number of a contact page: the phone or the mobile, with the text key of its kind.
struct ContactNumber {
  QString number;
  QString labelKey;  // also the row's key: a contact has one number of each kind
  bool operator==(const ContactNumber&) const = default;
};

class ContactBookListState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString book READ book WRITE setBook NOTIFY changed)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  // Set while the list is on screen; shown again after a minute or more, it is read again.
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY changed)
  // The integrations' hits for the search (their list model), sorted in among the contacts.
  Q_PROPERTY(QObject* hits READ hitsObject WRITE setHits NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  // The book a new contact of this list goes to: the company book only for those who may
  // manage it, else the user's own.
  Q_PROPERTY(QString newContactBook READ newContactBook NOTIFY changed)
  // The computer's address book in this list: its notice, its entries and the phone matches.
  Q_PROPERTY(tarn::contacts::ContactBookDevice* device READ device CONSTANT)

 public:
  explicit ContactBookListState(QObject* parent = nullptr);
  ~ContactBookListState() override;
  platform::KeyedListModel<ContactRow>& rows() { return *rows_; }
  QObject* rowsObject() { return rows_.get(); }
  QString book() const { return bookName(book_); }
  void setBook(const QString& name);
  QString query() const { return query_; }
  void setQuery(const QString& q);
  QObject* hitsObject() const { return hitsModel_; }
  // Follows the rows of `model` (a list model of ExternalRow; anything else is no hits).
  void setHits(QObject* model);
  // The hits themselves, each listed once however often an integration names it.
  void setHitRows(const QList<ExternalRow>& hits);
  bool shown() const { return shown_; }
  void setShown(bool shown);
  bool loading() const { return loading_; }
  bool loadingMore() const { return loadingMore_; }
  bool hasMore() const { return cursor_.has_value(); }
  QString errorKey() const { return errorKey_; }
  int count() const { return rows_->size(); }
  QString newContactBook() const;
  ContactBookDevice* device() const { return device_; }
  // What the address book's part reads of the list.
  bool started() const { return started_; }
  bool personal() const { return book_ == ContactBook::personal; }
  bool hasBookEntries() const { return !items_.isEmpty(); }

  Q_INVOKABLE void start();
  // Starts the list again from its first page (the skeleton shows until it is in).
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void loadMore();
  // Reads the first page again while the rows stay; a call while one runs shares it. Ends with
  // refreshed(); a failure keeps the rows.
  Q_INVOKABLE void reload();
  // Reads the book again in place when its last load is a minute old or more; true when it does.
  Q_INVOKABLE bool refreshIfStale();
  // The contact at `index` (an empty pick for none or a hit).
  Q_INVOKABLE tarn::contacts::ContactPick rowAt(int index) const;

 signals:
  void changed();
  void refreshed(bool ok);

 private:
  QCoro::Task<void> loadPage(bool first);
  QCoro::Task<void> reloadInPlace();
  // Adds a page's contacts not yet listed, keeps its cursor and shows the rows.
  void takePage(const BookPage& page);
  // The rows and the phone matches from the book's items, the address book and the hits.
  void showRows();

  std::unique_ptr<platform::KeyedListModel<ContactRow>> rows_;
  ContactBookDevice* device_;
  bool canManage_ = false;
  bool started_ = false;
  ContactBook book_ = ContactBook::company;
  QString query_;
  QList<BookContact> items_;
  QPointer<QObject> hitsModel_;
  QList<ExternalRow> hits_;
  QList<ContactRow> hitRows_;
  bool shown_ = true;
  std::optional<QDateTime> loadedAt_;
  platform::Subscription lifecycle_;
  std::optional<QString> cursor_;
  bool loading_ = false;
  bool loadingMore_ = false;
  bool reloading_ = false;
  QString errorKey_;
  int generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A personal contact is always editable, a company one only with the right to manage the company
// phonebook (not while that is still being read), a device one never.
bool contactEditable(ContactBook book, std::optional<bool> canManageCompanyPhonebook);

class ContactPageState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool found READ found NOTIFY changed)
  Q_PROPERTY(QString problemKey READ problemKey NOTIFY changed)
  Q_PROPERTY(QString book READ book NOTIFY changed)
  Q_PROPERTY(QString contactId READ contactId NOTIFY changed)
  Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
  Q_PROPERTY(QString companyLine READ companyLine NOTIFY changed)
  Q_PROPERTY(QString email READ email NOTIFY changed)
  Q_PROPERTY(QString notes READ notes NOTIFY changed)
  // The phone, then the mobile, each when not blank (roles number, labelKey).
  Q_PROPERTY(QObject* numbers READ numbersObject CONSTANT)
  // The same numbers as texts.
  Q_PROPERTY(QStringList numberList READ numberList NOTIFY changed)
  Q_PROPERTY(QString primaryNumber READ primaryNumber NOTIFY changed)
  Q_PROPERTY(bool editable READ editable NOTIFY changed)
  Q_PROPERTY(bool deleting READ deleting NOTIFY changed)

 public:
  explicit ContactPageState(QObject* parent = nullptr);
  ~ContactPageState() override;

  // Reads the contact from its book, and again after any contact was saved.
  Q_INVOKABLE void open(const QString& book, const QString& id);
  // Deletes the contact (the page asked first); a refusal re-enables the page.
  Q_INVOKABLE void remove();
  // The editor's route for this contact.
  Q_INVOKABLE QString editRoute() const;

  bool loading() const { return loading_; }
  bool found() const { return contact_.has_value(); }
  QString problemKey() const { return problem_ ? contactProblemText(*problem_) : QString(); }
  QString book() const { return bookName(contact_ ? contact_->book : book_); }
  QString contactId() const { return contact_ ? contact_->id : id_; }
  QString displayName() const { return contact_ ? contact_->shownName() : QString(); }
  QString companyLine() const { return contact_ ? contactCompanyLine(*contact_) : QString(); }
  QString email() const { return contact_ ? contact_->email.trimmed() : QString(); }
  QString notes() const { return contact_ ? contact_->notes.trimmed() : QString(); }
  QObject* numbersObject() { return numbers_.get(); }
  platform::KeyedListModel<ContactNumber>& numbers() { return *numbers_; }
  QStringList numberList() const;
  QString primaryNumber() const;
  bool editable() const { return contact_ && contactEditable(contact_->book, canManage_); }
  bool deleting() const { return deleting_; }

 signals:
  void changed();
  void deleted();
  // A refused removal: the text of its kind.
  void failed(const QString& textKey);

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> erase();
  void showNumbers();

  ContactBook book_ = ContactBook::personal;
  QString id_;
  std::optional<BookContact> contact_;
  std::unique_ptr<platform::KeyedListModel<ContactNumber>> numbers_;
  std::optional<bool> canManage_;
  bool started_ = false;
  bool loading_ = false;
  bool deleting_ = false;
  std::optional<ContactProblem> problem_;
  int generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ContactEditorState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
  Q_PROPERTY(QString book READ book NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString firstName MEMBER firstName_ NOTIFY changed)
  Q_PROPERTY(QString lastName MEMBER lastName_ NOTIFY changed)
  Q_PROPERTY(QString phone MEMBER phone_ NOTIFY changed)
  Q_PROPERTY(QString mobile MEMBER mobile_ NOTIFY changed)
  Q_PROPERTY(QString company MEMBER company_ NOTIFY changed)
  Q_PROPERTY(QString email MEMBER email_ NOTIFY changed)
  Q_PROPERTY(QString notes MEMBER notes_ NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(bool submitted READ submitted NOTIFY changed)
  Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
  Q_PROPERTY(QString phoneError READ phoneError NOTIFY changed)
  Q_PROPERTY(QString mobileError READ mobileError NOTIFY changed)
  Q_PROPERTY(QString problemKey READ problemKey NOTIFY changed)

 public:
  explicit ContactEditorState(QObject* parent = nullptr);
  ~ContactEditorState() override;

  // A new contact of `book` ("company" or "personal") when id is "", else the contact with that
  // id, read from its book.
  Q_INVOKABLE void open(const QString& book, const QString& id);
  void openOn(ContactBook book, std::optional<BookContact> contact);
  Q_INVOKABLE void setField(const QString& name, const QString& value);
  Q_INVOKABLE void save();

  bool isNew() const { return !contact_; }
  QString book() const { return bookName(contact_ ? contact_->book : book_); }
  bool loading() const { return loading_; }
  bool saving() const { return saving_; }
  bool submitted() const { return submitted_; }
  QString nameError() const;
  QString phoneError() const;
  QString mobileError() const;
  QString problemKey() const { return problem_ ? contactProblemText(*problem_) : QString(); }
  ContactFormValues values() const;

 signals:
  void changed();
  // Saved; the page says so with this text and leaves.
  void done(const QString& noticeKey);

 private:
  QCoro::Task<void> load(ContactBook book, QString id);
  QCoro::Task<void> write();

  ContactBook book_ = ContactBook::personal;
  std::optional<BookContact> contact_;
  bool loading_ = false;
  QString firstName_, lastName_, phone_, mobile_, company_, email_, notes_;
  bool saving_ = false;
  bool submitted_ = false;
  std::optional<ContactProblem> problem_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::contacts
