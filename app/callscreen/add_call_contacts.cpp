/*
 * Searches the personal and the company phone book for one query and joins the hits into a single
 * list. Each fetch is wrapped by contactsOf(), which turns a page into AddContact entries and a
 * failure into an empty list, so the provider can await both without handling errors itself.
 */
#include "app/callscreen/add_call_contacts.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/directory/phonebook.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::call::ui {

namespace {

QCoro::Task<QList<AddContact>> contactsOf(QCoro::Task<contacts::BookPage> fetching) {
  // A phone book that fails is left out of the search; the others still answer.
  QCoro::Task<QList<AddContact>> reading = platform::valueOr(
      [fetching = std::move(fetching)]() mutable -> QCoro::Task<QList<AddContact>> {
        const contacts::BookPage page = co_await std::move(fetching);
        QList<AddContact> out;
        for (const contacts::BookContact& c : page.items) {
          AddContact a;
          a.name = c.shownName();
          // The phone number comes before the mobile, and blank ones are dropped. A contact left
          // without numbers stays in the list but gives no pick, because addCallContactPicks()
          // goes through the numbers.
          for (const QString& n : {c.phone, c.mobile})
            if (!n.trimmed().isEmpty()) a.numbers << n;
          out << a;
        }
        co_return out;
      },
      QList<AddContact>{}, "call ui", "a phone book left out of the search");
  co_return co_await std::move(reading);
}

}  // namespace

const platform::Family<QString, platform::FutureProvider<QList<AddContact>>> addCallContactSearchProvider(
    QStringLiteral("addCallContactSearchProvider"),
    [](const QString& query) {
      return [query](platform::Ref& ref) -> QCoro::Task<QList<AddContact>> {
        const bool user = auth::hasUserSession(ref.watch(auth::authStateProvider));
        std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
        // Without a user session or a client the result is an empty list, not an error, and no
        // request is sent.
        if (!user || !api) co_return QList<AddContact>{};
        // Both searches are under way before either is awaited.
        QCoro::Task<QList<AddContact>> personal =
            contactsOf(contacts::fetchBookPage(api, contacts::ContactBook::personal, query, std::nullopt));
        QCoro::Task<QList<AddContact>> company =
            contactsOf(contacts::fetchBookPage(api, contacts::ContactBook::company, query, std::nullopt));
        // The await order fixes the list order, whichever book answers first.
        // addCallContactPicks() keeps the first entry for a number, so a personal contact wins
        // over a company one with the same number.
        QList<AddContact> out = co_await std::move(personal);
        const QList<AddContact> more = co_await std::move(company);
        out << more;
        co_return out;
      };
    },
    platform::Retention::autoDispose);

}  // namespace tarn::call::ui
