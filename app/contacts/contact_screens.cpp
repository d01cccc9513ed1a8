/*
 * Runs the book list, the contact page and the contact editor, turning awaited API calls into
 * properties that views reread on changed(). They meet in personalContactsProvider: a bump after a
 * write makes a started list and an opened page read again. The states' coroutines copy alive_
 * before awaiting and test it before touching members afterwards; list and page loads also compare
 * generation_, so an overtaken answer is dropped. The list keeps server items, address-book
 * entries and integration hits apart and merges them in showRows(). It loads nothing before
 * start(), while the page subscribes on its first open().
 */
#include "app/contacts/contact_screens.h"

#include "app/contacts/letter_groups.h"
#include "app/contacts/resume_refresher.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/device_contacts.h"
#include "app/core/history/recents_providers.h"
#include "app/core/offline/net_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/screens/app_lifecycle.h"

#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <algorithm>

namespace tarn::contacts {

namespace {

// Both read functions return this with exactly one of the two set, so a caller may test contact
// alone and take problem otherwise.
struct ContactRead {
  std::optional<BookContact> contact;
  std::optional<ContactProblem> problem;  // set when there is no contact
};

// What a failed book call shows: the book's own problem, or the generic one, noted once.
ContactProblem problemOf(const std::exception_ptr& failure, const char* outcome) {
  // A ContactError returns before the note is made, so only other failures are noted and shown as
  // generic.
  if (const auto* e = platform::errorAs<ContactError>(failure)) return e->kind;
  platform::noteHandledFailure("contacts", outcome, failure);
  return ContactProblem::generic;
}

// One contact from its book; a contact that is not there reads as changed.
QCoro::Task<ContactRead> readContact(std::shared_ptr<core::ApiClient> api, ContactBook book, QString id) {
  // The parameters are taken by value because the coroutine outlives the call that started it; the
  // lambda's references then point into its own frame.
  ContactRead out;
  QCoro::Task<platform::Outcome<std::optional<BookContact>>> getting =
      platform::outcomeOf([&] { return getContact(api, book, id); });
  const platform::Outcome<std::optional<BookContact>> got = co_await std::move(getting);
  if (!got) {
    out.problem = problemOf(got.failure(), "contact not read");
    co_return out;
  }
  out.contact = got.value();
  // A successful call with an empty answer is not a failure: it leaves contact unset and is told
  // apart here from a failed read.
  if (!out.contact) out.problem = ContactProblem::changed;
  co_return out;
}

// An address-book entry by its id, read again from the computer's books.
QCoro::Task<ContactRead> readDeviceContact(std::shared_ptr<DeviceContactsSource> source, QString id) {
  ContactRead out;
  QCoro::Task<std::optional<QList<BookContact>>> listing = platform::valueOrNothing(
      [&]() -> QCoro::Task<QList<BookContact>> {
        // Thrown inside the wrapped call, so an absent or unsupported address book ends on the
        // same path as a failed listing: no value, then the generic problem.
        if (!source || !source->supported()) throw std::runtime_error("no address book");
        QCoro::Task<QList<BookContact>> reading = source->listContacts();
        co_return co_await std::move(reading);
      },
      "contacts", "address book entry not read");
  const std::optional<QList<BookContact>> all = co_await std::move(listing);
  if (!all) {
    out.problem = ContactProblem::generic;
    co_return out;
  }
  // The whole listing is scanned without stopping, so if two entries shared an id the last one
  // would be returned.
  for (const BookContact& c : *all)
    if (c.id == id) out.contact = c;
  if (!out.contact) out.problem = ContactProblem::changed;
  co_return out;
}

}  // namespace

// A value that is not there is passed on as nullopt rather than false. The page keeps that third
// state, while the list folds it into false.
void followPhonebookRight(platform::ViewModel& state, std::function<void(std::optional<bool>)> onChange) {
  state.watch(canManageCompanyPhonebookProvider, [onChange = std::move(onChange)](const platform::AsyncValue<bool>& v) {
    onChange(v.hasValue() ? std::optional<bool>(v.value()) : std::nullopt);
  });
}

ContactBookListState::ContactBookListState(QObject* parent)
    : platform::ViewModel(parent), rows_(contactRowModel()), device_(new ContactBookDevice(*this)) {
  // The two connections form a one-way chain: entries read by the device part rebuild the rows,
  // and the changed() that follows makes the device part redraw. A redraw that led back to
  // entriesRead would loop.
  connect(this, &ContactBookListState::changed, device_, &ContactBookDevice::redraw);
  connect(device_, &ContactBookDevice::entriesRead, this, [this] {
    showRows();
    emit changed();
  });
}

ContactBookListState::~ContactBookListState() {
  // The lifecycle observer and the watches hold a bare this, so they are ended here. Running
  // coroutines cannot be recalled; they hold their own share of the flag and find it false when
  // they resume.
  lifecycle_.cancel();
  *alive_ = false;
  releaseSubscriptions();
}

// Makes no explicit first load: the watch on personalContactsProvider notifies with its current
// value and that calls refresh(). started_ has to be true by then, because refresh() does nothing
// before it.
void ContactBookListState::start() {
  if (started_) return;
  started_ = true;
  lifecycle_ = platform::AppLifecycleHub::instance().observe([this](platform::AppLifecycle state) {
    if (state == platform::AppLifecycle::resumed && shown_) refreshIfStale();
  });
  watch(core::backOnlineProvider, [this](int) {
    if (shown_) refreshIfStale();
  });
  // A saved or deleted contact reloads the list (the first notification is the current value).
  watch(personalContactsProvider, [this](int) { refresh(); });
  followPhonebookRight(*this, [this](std::optional<bool> right) {
    const bool now = right.value_or(false);
    // An unknown right counts as none, so going from unknown to refused changes nothing and sends
    // no signal.
    if (now == canManage_) return;
    canManage_ = now;
    emit changed();
  });
  if (book_ == ContactBook::personal) device_->refreshAccess();
}

// Rebuilds both models from scratch, so it can be called after a change to any of the sources.
// Server items arrive already filtered by the query; address-book entries are filtered here. In
// the personal book they join the rows and the matches become empty; in the company book they are
// matches only, and a query of blanks such as "  " gives none.
void ContactBookListState::showRows() {
  QList<BookContact> all = items_;
  QList<ContactRow> matches;
  for (const BookContact& c : device_->entries()) {
    if (!deviceContactMatches(c, query_)) continue;
    if (book_ == ContactBook::personal)
      all.append(c);
    else if (!query_.trimmed().isEmpty())
      matches.append(contactRow(c));
  }
  rows_->setItems(letterGroupedRows(all, hitRows_));
  device_->matches().setItems(matches);
}

QString ContactBookListState::newContactBook() const {
  return bookName(book_ == ContactBook::company && canManage_ ? ContactBook::company : ContactBook::personal);
}

// Unknown names, the device book and the current book are ignored. The rows are rebuilt before the
// reload so that address-book entries move at once between the rows and the matches.
void ContactBookListState::setBook(const QString& name) {
  const std::optional<ContactBook> b = bookNamed(name);
  if (!b || *b == ContactBook::device || *b == book_) return;
  book_ = *b;
  showRows();
  emit changed();
  refresh();
  if (started_ && book_ == ContactBook::personal) device_->refreshAccess();
}

void ContactBookListState::setQuery(const QString& q) {
  if (q == query_) return;
  query_ = q;
  // Refilters the address-book entries at once, without waiting for the server's answer to the new
  // query.
  showRows();
  emit changed();
  refresh();
  // The access is read here only if it has not been read yet, so typing further letters does not
  // repeat it.
  if (started_ && !query_.trimmed().isEmpty() && !device_->accessRead()) device_->refreshAccess();
}

void ContactBookListState::refresh() {
  if (!started_) return;
  platform::detach(loadPage(true), QStringLiteral("[contacts] book"));
}

void ContactBookListState::loadMore() {
  // No cursor means the last page is in. While a first page loads, the cursor still belongs to the
  // list being replaced, so no further page is asked with it.
  if (!started_ || !cursor_ || loading_ || loadingMore_) return;
  platform::detach(loadPage(false), QStringLiteral("[contacts] book"));
}

void ContactBookListState::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  emit changed();
  if (shown_) refreshIfStale();
}

// The age counts from the last first page that came in; loading further pages does not renew it.
// False means that no reload was started by this call.
bool ContactBookListState::refreshIfStale() {
  if (!started_ || reloading_ || !loadIsStale(loadedAt_, container().read(core::clockProvider)->now())) return false;
  reload();
  return true;
}

// Only appends, so a caller with a first page must clear items_ beforehand. An id already listed
// keeps its earlier entry: with a and b listed, a page of b and c gives a, b, c. Without this,
// overlapping pages would show a contact twice.
void ContactBookListState::takePage(const BookPage& page) {
  for (const BookContact& c : page.items)
    if (std::none_of(items_.cbegin(), items_.cend(), [&](const BookContact& o) { return o.id == c.id; }))
      items_.append(c);
  // An empty cursor is stored as none, otherwise hasMore() would stay true after the last page.
  cursor_ = page.nextCursor && !page.nextCursor->isEmpty() ? page.nextCursor : std::nullopt;
  showRows();
}

void ContactBookListState::setHits(QObject* model) {
  if (model == hitsModel_) return;
  // Drops all connections from the old model to this object; its later changes would otherwise
  // overwrite the new model's hits.
  if (hitsModel_) disconnect(hitsModel_, nullptr, this, nullptr);
  auto* hits = dynamic_cast<platform::KeyedListModel<ExternalRow>*>(model);
  hitsModel_ = hits;
  if (!hits) {
    setHitRows({});
    // Needed besides the signal in setHitRows(), which returns silently when the hits are equal,
    // for example when there were none before. The hits property has changed even then.
    emit changed();
    return;
  }
  // Each step of the model's change is a whole list again; the rows follow the last.
  const auto follow = [this, hits] { setHitRows(hits->items()); };
  connect(hits, &QAbstractItemModel::modelReset, this, follow);
  connect(hits, &QAbstractItemModel::rowsInserted, this, follow);
  connect(hits, &QAbstractItemModel::rowsRemoved, this, follow);
  connect(hits, &QAbstractItemModel::rowsMoved, this, follow);
  connect(hits, &QAbstractItemModel::dataChanged, this, follow);
  // The signals tell only of later changes, so the rows the model already holds are taken here.
  follow();
  emit changed();
}

void ContactBookListState::setHitRows(const QList<ExternalRow>& hits) {
  // Compares the list as given, duplicates included. A model step that leaves the hits equal costs
  // no rebuild and no signal.
  if (hits == hits_) return;
  hits_ = hits;
  hitRows_.clear();
  // The first hit with a key wins and a hit without a key is left out: keys a, b, a and an empty
  // one give rows a and b.
  QSet<QString> keys;
  for (const ExternalRow& h : hits) {
    ContactRow r = externalHitRow(h);
    // A hit is listed once, however often an integration names it.
    if (r.hitKey.isEmpty() || keys.contains(r.hitKey)) continue;
    keys.insert(r.hitKey);
    hitRows_.append(std::move(r));
  }
  showRows();
  emit changed();
}

ContactPick ContactBookListState::rowAt(int index) const {
  if (index < 0 || index >= rows_->size()) return {};
  return pickOf(rows_->at(index));
}

void ContactBookListState::reload() {
  if (!started_) {
    // Answered at once, so that a caller waiting for refreshed() is not left waiting.
    emit refreshed(true);
    return;
  }
  // The reload already running sends refreshed() for this call too.
  if (reloading_) return;
  if (book_ == ContactBook::personal) device_->refreshAccess();
  platform::detach(reloadInPlace(), QStringLiteral("[contacts] book"));
}

QCoro::Task<void> ContactBookListState::reloadInPlace() {
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  // A page asked before this reload is stale once it is in.
  const int generation = ++generation_;
  reloading_ = true;
  // A further page overtaken by this reload leaves loadPage() without resetting its flag, so the
  // flag is reset here; otherwise loadMore() would stay blocked.
  loadingMore_ = false;
  QCoro::Task<std::optional<BookPage>> fetching = platform::valueOrNothing(
      [&] { return fetchBookPage(api, book_, query_, std::nullopt); }, "contacts", "book not read again");
  const std::optional<BookPage> page = co_await std::move(fetching);
  // Comes before any use of a member, since the object may be gone after the await.
  if (!*alive) co_return;
  // Cleared before the generation check: even a dropped answer ends this reload, and leaving the
  // flag set would block every later one.
  reloading_ = false;
  // A restart meanwhile (another book or search) has the list; this answer is dropped.
  if (generation != generation_) {
    emit refreshed(true);
    co_return;
  }
  if (page) {
    // This reload may have overtaken a first page, whose coroutine then returns without clearing
    // loading_.
    loading_ = false;
    errorKey_.clear();
    // Cleared only now that the new page is in, which is what keeps the rows in place during the
    // wait and after a failure.
    items_.clear();
    loadedAt_ = container().read(core::clockProvider)->now();
    takePage(*page);
    emit changed();
  }
  emit refreshed(page.has_value());
}

QCoro::Task<void> ContactBookListState::loadPage(bool first) {
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  // A first page opens a new generation and a further page joins the current one. If loadMore()
  // holds 4 and refresh() moves to 5, the further page arrives with 4 and is dropped instead of
  // being added to the new list.
  const int generation = first ? ++generation_ : generation_;
  (first ? loading_ : loadingMore_) = true;
  errorKey_.clear();
  emit changed();
  QCoro::Task<platform::Outcome<BookPage>> fetching =
      platform::outcomeOf([&] { return fetchBookPage(api, book_, query_, first ? std::nullopt : cursor_); });
  const platform::Outcome<BookPage> page = co_await std::move(fetching);
  // Worked out before the checks below, so a failure is noted even when its answer is dropped. It
  // touches no member; on success the value is not used.
  const ContactProblem problem = page ? ContactProblem::generic : problemOf(page.failure(), "book page not loaded");
  if (!*alive || generation != generation_) co_return;
  (first ? loading_ : loadingMore_) = false;
  if (page) {
    // The old items stay until the new first page has arrived; a further page is added to them.
    if (first) {
      items_.clear();
      loadedAt_ = container().read(core::clockProvider)->now();
    }
    takePage(page.value());
  } else {
    // A failed page keeps the rows and the cursor.
    errorKey_ =
        problem == ContactProblem::forbidden ? contactProblemText(problem) : QStringLiteral("app.polish.failed_people");
  }
  emit changed();
}

ContactEditorState::ContactEditorState(QObject* parent) : platform::ViewModel(parent) {}
ContactEditorState::~ContactEditorState() { *alive_ = false; }

void ContactEditorState::open(const QString& book, const QString& id) {
  const std::optional<ContactBook> b = bookNamed(book);
  // The device book cannot be edited here, so it falls back to the personal book, as an unknown
  // name does.
  book_ = b && *b != ContactBook::device ? *b : ContactBook::personal;
  if (id.isEmpty()) {
    openOn(book_, std::nullopt);
    return;
  }
  platform::detach(load(book_, id), QStringLiteral("[contacts] editor"));
}

QCoro::Task<void> ContactEditorState::load(ContactBook book, QString id) {
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  loading_ = true;
  emit changed();
  QCoro::Task<ContactRead> reading = readContact(api, book, id);
  ContactRead read = co_await std::move(reading);
  if (!*alive) co_return;
  loading_ = false;
  if (read.contact) {
    openOn(book, read.contact);
  } else {
    // Only the problem is set; the fields and contact_ stay as they were.
    problem_ = read.problem;
    emit changed();
  }
}

// Whether contact_ is set decides later between update and create in write(). The flags and the
// problem are reset so that a reused editor starts without old error texts and can save again.
void ContactEditorState::openOn(ContactBook book, std::optional<BookContact> contact) {
  book_ = book;
  contact_ = std::move(contact);
  firstName_ = contact_ ? contact_->firstName : QString();
  lastName_ = contact_ ? contact_->lastName : QString();
  phone_ = contact_ ? contact_->phone : QString();
  mobile_ = contact_ ? contact_->mobile : QString();
  company_ = contact_ ? contact_->company : QString();
  email_ = contact_ ? contact_->email : QString();
  notes_ = contact_ ? contact_->notes : QString();
  saving_ = submitted_ = false;
  problem_.reset();
  emit changed();
}

void ContactEditorState::setField(const QString& name, const QString& value) {
  QString* field = name == u"firstName"  ? &firstName_
                   : name == u"lastName" ? &lastName_
                   : name == u"phone"    ? &phone_
                   : name == u"mobile"   ? &mobile_
                   : name == u"company"  ? &company_
                   : name == u"email"    ? &email_
                   : name == u"notes"    ? &notes_
                                         : nullptr;
  // An unknown name is ignored, and an equal value sends no signal, which keeps a field that
  // writes back what it reads from looping.
  if (!field || *field == value) return;
  *field = value;
  emit changed();
}

ContactFormValues ContactEditorState::values() const {
  // Filled by position with seven strings, so swapping two of them would still compile and store
  // the values in the wrong fields.
  return ContactFormValues{phone_, firstName_, lastName_, company_, mobile_, email_, notes_};
}

QString ContactEditorState::nameError() const {
  return submitted_ && !contactHasName(values()) ? QStringLiteral("app.contacts.err.need_name") : QString();
}
// The number is checked even when blank, unlike the mobile below, where blank passes as not given.
QString ContactEditorState::phoneError() const {
  return submitted_ && !isValidContactNumber(phone_) ? QStringLiteral("app.contacts.err.phone") : QString();
}
QString ContactEditorState::mobileError() const {
  return submitted_ && !mobile_.trimmed().isEmpty() && !isValidContactNumber(mobile_)
             ? QStringLiteral("app.contacts.err.phone")
             : QString();
}

void ContactEditorState::save() {
  if (saving_ || loading_) return;
  // Has to be set before the checks below: the three error methods return nothing until submitted_
  // is true, and invalid values would go through.
  submitted_ = true;
  emit changed();
  if (!nameError().isEmpty() || !phoneError().isEmpty() || !mobileError().isEmpty()) return;
  platform::detach(write(), QStringLiteral("[contacts] save"));
}

QCoro::Task<void> ContactEditorState::write() {
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  // Taken before the await, because the container is needed afterwards even if the editor has been
  // destroyed.
  platform::ProviderContainer* c = &container();
  saving_ = true;
  problem_.reset();
  emit changed();
  // A contact is changed in the book it came from.
  QCoro::Task<platform::Outcome<BookContact>> writing = platform::outcomeOf([&] {
    // The version read with the contact goes along with the update, and the book is the contact's
    // own rather than book_.
    return contact_ ? updateContact(api, contact_->id, contact_->version, values(), contact_->book)
                    : createContact(api, values(), book_);
  });
  const platform::Outcome<BookContact> written = co_await std::move(writing);
  std::optional<ContactProblem> problem;
  if (!written) problem = problemOf(written.failure(), "contact not written");
  // Stands before the alive check on purpose: the write has happened, so the list and the page
  // must read again even when the editor was closed meanwhile.
  if (!problem) c->readNotifier(personalContactsProvider).bump();
  if (!*alive) co_return;
  if (!problem) {
    // saving_ stays true after success, so a second save() does nothing while the page leaves;
    // openOn() clears it.
    emit done(QStringLiteral("app.contacts.saved"));
    co_return;
  }
  saving_ = false;
  problem_ = problem;
  emit changed();
}

bool contactEditable(ContactBook book, std::optional<bool> canManageCompanyPhonebook) {
  switch (book) {
    case ContactBook::personal:
      return true;
    case ContactBook::company:
      return canManageCompanyPhonebook.value_or(false);
    case ContactBook::device:
      return false;
  }
  // Reached only by a value outside the enumerators, which counts as not editable.
  return false;
}

ContactPageState::ContactPageState(QObject* parent)
    : platform::ViewModel(parent),
      numbers_(std::make_unique<platform::KeyedListModel<ContactNumber>>(
          [](const ContactNumber& n) { return n.labelKey; },
          std::vector<platform::ListRole<ContactNumber>>{platform::listRole("number", &ContactNumber::number),
                                                         platform::listRole("labelKey", &ContactNumber::labelKey)})) {
  // Connected first, so the numbers are in before any view hears of the change.
  connect(this, &ContactPageState::changed, this, &ContactPageState::showNumbers);
}
ContactPageState::~ContactPageState() {
  *alive_ = false;
  // Ends the watches set up in open(), whose callbacks use this object.
  releaseSubscriptions();
}

void ContactPageState::open(const QString& book, const QString& id) {
  const std::optional<ContactBook> b = bookNamed(book);
  book_ = b.value_or(ContactBook::personal);
  id_ = id;
  // load() keeps the present contact when a read fails, so without this reset a failed open would
  // go on showing the previous contact.
  contact_.reset();
  if (!started_) {
    started_ = true;
    followPhonebookRight(*this, [this](std::optional<bool> right) {
      if (right == canManage_) return;
      canManage_ = right;
      emit changed();
    });
    // A save in the editor (or anywhere) reads the contact again.
    bool first = true;
    // The first notification is only the current value and open() loads by itself below, so it is
    // skipped to avoid reading twice. The lambda is mutable because it keeps its own copy of
    // first.
    watch(personalContactsProvider, [this, first](int) mutable {
      if (first) {
        first = false;
        return;
      }
      // After a delete the page's own bump arrives here with deleting_ still true; reading then
      // would look for a contact that is gone.
      if (!deleting_) platform::detach(load(), QStringLiteral("[contacts] page"));
    });
  }
  platform::detach(load(), QStringLiteral("[contacts] page"));
}

QCoro::Task<void> ContactPageState::load() {
  const std::shared_ptr<bool> alive = alive_;
  // Opening another contact or a saved change starts a newer load; the older answer then fails the
  // check below and cannot replace it.
  const int generation = ++generation_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  loading_ = true;
  emit changed();
  QCoro::Task<ContactRead> reading = book_ == ContactBook::device
                                         ? readDeviceContact(container().read(deviceContactsSourceProvider), id_)
                                         : readContact(api, book_, id_);
  ContactRead read = co_await std::move(reading);
  if (!*alive || generation != generation_) co_return;
  loading_ = false;
  // A failed read again keeps the contact shown.
  if (read.contact) contact_ = std::move(read.contact);
  // A failed read again stays silent while a contact is shown; the problem appears only when there
  // is nothing to show.
  problem_ = contact_ ? std::nullopt : read.problem;
  emit changed();
}

// Runs on each changed(), so the model follows contact_ without separate calls. With no contact
// the list becomes empty.
void ContactPageState::showNumbers() {
  QList<ContactNumber> out;
  const auto add = [&out](const QString& number, const char* label) {
    if (number.trimmed().isEmpty()) return;
    out.append({number.trimmed(), QString::fromLatin1(label)});
  };
  if (contact_) {
    add(contact_->phone, "app.contacts.field.phone");
    add(contact_->mobile, "app.contacts.field.mobile");
  }
  numbers_->setItems(out);
}

QStringList ContactPageState::numberList() const {
  QStringList out;
  if (contact_)
    for (const QString& n : contactNumbers(*contact_)) out.append(n.trimmed());
  return out;
}

QString ContactPageState::primaryNumber() const {
  if (!contact_) return {};
  const QStringList numbers = contactNumbers(*contact_);
  return numbers.isEmpty() ? QString() : numbers.first().trimmed();
}

QString ContactPageState::editRoute() const {
  if (!contact_) return {};
  // Encoding keeps an id with a slash in one route segment: "a/b" becomes "a%2Fb". Both values go
  // into a single arg() call, which does not take the "%2" of the encoded id for a place marker.
  return QStringLiteral("/contacts/%1/%2/edit")
      .arg(bookName(contact_->book), QString::fromUtf8(QUrl::toPercentEncoding(contact_->id)));
}

void ContactPageState::remove() {
  // editable() is false without a contact, which is what lets erase() read contact_ unchecked.
  if (deleting_ || !editable()) return;
  platform::detach(erase(), QStringLiteral("[contacts] delete"));
}

QCoro::Task<void> ContactPageState::erase() {
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  platform::ProviderContainer* c = &container();
  // A copy, because open() can reset contact_ during the await while the call still uses the id,
  // version and book.
  const BookContact contact = *contact_;
  deleting_ = true;
  emit changed();
  QCoro::Task<platform::Outcome<void>> removing =
      platform::outcomeOf([&] { return deleteContact(api, contact.id, contact.version, contact.book); });
  const platform::Outcome<void> removed = co_await std::move(removing);
  std::optional<ContactProblem> problem;
  if (!removed) problem = problemOf(removed.failure(), "contact not deleted");
  if (!*alive) co_return;
  if (!problem) {
    // Still deleting: the page leaves, and the lists read their books again.
    emit deleted();
    // Uses the pointer taken before the await, since a receiver of deleted() may already have
    // destroyed this object.
    c->readNotifier(personalContactsProvider).bump();
    co_return;
  }
  // Cleared and announced before failed(), so the page can be used again by the time the message
  // appears.
  deleting_ = false;
  emit changed();
  emit failed(contactProblemText(*problem));
}

}  // namespace tarn::contacts
