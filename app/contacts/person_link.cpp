/*
 * Finding the person and opening them are kept apart: free functions search the colleagues, then
 * the contact books, and PersonLink turns the result into one signal. The search stops at the
 * first hit, so a book is asked only when the steps before it found nobody. Because the lookup
 * suspends, PersonLink may be destroyed before it ends; a shared flag tells the coroutine to stop.
 */
#include "app/contacts/person_link.h"

#include "app/contacts/people_screen_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/colleague_directory.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QUrl>

namespace tarn::contacts {

// The user id is checked against the whole list before any number, so a colleague with the right
// id wins over an earlier one with the same number. An id that matches nobody falls through to the
// number.
std::optional<DirectoryEntry> colleagueForRow(const QList<DirectoryEntry>& colleagues, const QString& userId,
                                              const QString& number) {
  if (!userId.isEmpty())
    for (const DirectoryEntry& e : colleagues)
      if (e.userId == userId) return e;
  const QString n = number.trimmed();
  // A missing mobile is compared as an empty string, so a blank number let through here would
  // match the first colleague without one.
  if (n.isEmpty()) return std::nullopt;
  for (const DirectoryEntry& e : colleagues)
    if (e.extension == n || e.mobile.value_or(QString()) == n) return e;
  return std::nullopt;
}

// The strings are taken by value because the coroutine uses them after it has suspended, when the
// caller's may be gone. The container is a reference and must outlive the lookup.
QCoro::Task<PersonFound> findPersonForRow(platform::ProviderContainer& container, QString number, QString userId) {
  QCoro::Task<QList<DirectoryEntry>> loading = loadColleaguesOrEmpty(container);
  const QList<DirectoryEntry> colleagues = co_await std::move(loading);
  PersonFound found;
  found.colleague = colleagueForRow(colleagues, userId, number);
  const QString n = number.trimmed();
  if (found.colleague || n.isEmpty()) co_return found;
  std::shared_ptr<core::ApiClient> api = container.read(core::apiClientProvider);
  if (!api) co_return found;
  for (const ContactBook book : {ContactBook::personal, ContactBook::company}) {
    // A failed search counts as no match, so trouble with the personal book still lets the company
    // book be asked.
    QCoro::Task<std::optional<BookContact>> looking =
        platform::valueOr([&] { return findByNumber(api, book, n); }, std::optional<BookContact>(), "contacts",
                          "this book cannot be searched: not found there");
    found.contact = co_await std::move(looking);
    if (found.contact) break;
  }
  co_return found;
}

PersonLink::PersonLink(QObject* parent) : platform::ViewModel(parent) {}

PersonLink::~PersonLink() { *alive_ = false; }

void PersonLink::open(const QString& number, const QString& userId) {
  platform::detach(run(number, userId), QStringLiteral("[contacts] person link"));
}

QCoro::Task<void> PersonLink::run(QString number, QString userId) {
  // The coroutine's own copy keeps the flag alive after the object is destroyed. It has to be
  // checked after the wait and before any signal.
  const std::shared_ptr<bool> alive = alive_;
  platform::ProviderContainer& c = container();
  QCoro::Task<PersonFound> finding = findPersonForRow(c, number, userId);
  const PersonFound found = co_await std::move(finding);
  if (!*alive) co_return;
  if (found.colleague) {
    // Changes two fields of the stored state and writes the rest back as it was. This happens
    // before the signal, so the people screen already finds the colleague selected when it opens.
    PeopleScreenMemory memory = c.read(peopleScreenMemoryProvider);
    memory.selectedId = found.colleague->userId;
    memory.segment = QStringLiteral("team");
    c.readNotifier(peopleScreenMemoryProvider).setState(memory);
    emit openColleague(found.colleague->userId);
  } else if (found.contact) {
    // Encoding keeps the id one path segment: an id "a/b" becomes "a%2Fb" instead of adding a
    // level.
    emit openContact(QStringLiteral("/contacts/") + bookName(found.contact->book) + u'/' +
                     QString::fromUtf8(QUrl::toPercentEncoding(found.contact->id)));
  } else {
    emit notFound();
  }
}

}  // namespace tarn::contacts
