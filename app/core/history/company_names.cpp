/*
 * Looks up callers' names in the company phone book, in batches, and publishes them as a name
 * index. request() turns numbers into digit forms and queues the new ones; run() drains the queue,
 * and each batch that finds contacts rebuilds the index from everything found so far. build()
 * resets all of this for a new account epoch and raises the generation, by which a run that is
 * still suspended notices that it is outdated.
 */
#include "app/core/history/company_names.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonDocument>

namespace tarn::recents {

namespace {

constexpr int kBatch = 50;

}  // namespace

QStringList companyLookupForms(const QString& number) {
  QString digits;
  for (const QChar c : number)
    if (c >= u'0' && c <= u'9') digits.append(c);
  if (digits.size() < 3) return {};
  QStringList forms{digits};
  // "+49 30 1234567" gives 49301234567, 9301234567, 301234567 and 01234567. Shorter numbers are
  // asked for only as they are.
  if (digits.size() >= 10)
    for (int cut = 1; cut <= 3 && digits.size() - cut >= 7; ++cut) forms.append(digits.mid(cut));
  return forms;
}

// A contact with both numbers gives two pairs, phone first. Pairs with an empty name may occur
// here; buildNameByNumberIndex drops them.
QList<std::pair<QString, QString>> contactNamePairs(const QList<contacts::BookContact>& found) {
  QList<std::pair<QString, QString>> pairs;
  for (const contacts::BookContact& c : found) {
    const QString name = c.shownName();
    for (const QString& number : {c.phone, c.mobile})
      if (!number.isEmpty()) pairs.append({number, name});
  }
  return pairs;
}

// The parameters are taken by value so that they live in the coroutine's frame while the request
// is under way.
QCoro::Task<QList<contacts::BookContact>> findCompanyContacts(std::shared_ptr<core::ApiClient> api, QStringList forms) {
  core::RestGroup group(api->httpClient(), api->baseUrl());
  const core::OptionalPairs query{{QStringLiteral("filter"), QStringLiteral("number:in:") + forms.join(u',')},
                                  {QStringLiteral("limit"), QStringLiteral("200")}};
  std::optional<contacts::ContactProblem> problem;
  platform::Response reply;
  try {
    platform::RequestOptions request =
        group.compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("phonebook")), query);
    QCoro::Task<platform::Response> sending = group.send(std::move(request));
    reply = co_await std::move(sending);
  } catch (const platform::HttpException& e) {
    problem = e.response ? contacts::contactProblemOf(e.response->statusCode, core::problemCode(*e.response))
                         : contacts::contactProblemOf(0, std::nullopt);
  }
  if (problem) throw contacts::ContactError(*problem);
  // Decoding happens outside the try block, so its errors leave as they are and not as
  // ContactError; run() counts them as a generic failure.
  const contacts::ContactPage page = contacts::ContactPage::fromJson(reply.data);
  QList<contacts::BookContact> out;
  for (const contacts::Contact& c : page.items)
    out.append(contacts::BookContact::of(c, contacts::ContactBook::company));
  co_return out;
}

CallerNameIndex CompanyNameLookup::build(platform::Ref& ref) {
  (void)ref.watch(core::accountEpochProvider);
  api_ = ref.watch(core::apiClientProvider);
  try {
    user_ = auth::hasUserSession(ref.watch(auth::authStateProvider));
  } catch (const std::exception&) {
    platform::noteHandledFailure("core.history", "no sign-in state: no company names looked up");
    user_ = false;  // a container without sign-in (the calls list alone) looks nothing up
  }
  // Raised on every build, so that a run suspended in a request discards its result instead of
  // adding it to the new account's names.
  ++generation_;
  requested_.clear();
  queue_.clear();
  found_.clear();
  // Cleared even if an old run is still suspended, so the new epoch can start its own run at once.
  scheduled_ = false;
  forbidden_ = false;
  return {};
}

void CompanyNameLookup::request(const QStringList& numbers) {
  if (forbidden_ || !user_ || !api_) return;
  for (const QString& number : numbers)
    for (const QString& form : companyLookupForms(number)) {
      if (requested_.contains(form)) continue;
      requested_.insert(form);
      queue_.append(form);
    }
  // With a run already scheduled or active, queueing is enough: its loop tests the queue again
  // after each batch.
  if (queue_.isEmpty() || scheduled_) return;
  scheduled_ = true;
  platform::detach(run(generation_), QStringLiteral("[recents] company names"));
}

QCoro::Task<void> CompanyNameLookup::run(int generation) {
  const auto guard = alive();
  // The numbers handed over in this turn go out together.
  QCoro::Task<void> waiting = platform::nextTurn();
  co_await std::move(waiting);
  // The guard is tested before any member, because the notifier may be gone after an await. 120
  // queued forms go out as 50, 50 and 20.
  while (guard && generation == generation_ && !queue_.isEmpty()) {
    const QStringList batch = queue_.mid(0, kBatch);
    queue_.remove(0, batch.size());
    QList<contacts::BookContact> found;
    std::optional<contacts::ContactProblem> problem;
    QCoro::Task<platform::Outcome<QList<contacts::BookContact>>> finding =
        platform::outcomeOf([this, &batch] { return findCompanyContacts(api_, batch); });
    platform::Outcome<QList<contacts::BookContact>> looked = co_await std::move(finding);
    if (looked) {
      found = std::move(looked).value();
    } else if (const auto* e = platform::errorAs<contacts::ContactError>(looked.failure())) {
      problem = e->kind;
    } else {
      platform::noteHandledFailure("core.history", "the company contacts were not read; counted as a failed lookup",
                                   looked.failure());
      problem = contacts::ContactProblem::generic;
    }
    if (!guard || generation != generation_) co_return;  // another account: its build started afresh
    // The queue is emptied as well, and request() returns early from now on until build() clears
    // the flag.
    if (problem == contacts::ContactProblem::forbidden) {
      forbidden_ = true;
      queue_.clear();
      break;
    }
    if (problem) {
      // The forms are forgotten but not queued again, so a failing server does not keep this loop
      // turning; they return when request() names them again.
      for (const QString& form : batch) requested_.remove(form);
      continue;
    }
    if (found.isEmpty()) continue;
    found_.append(found);
    // The index is built anew from all contacts, which keeps those found first ahead when two
    // share a number.
    setState(buildNameByNumberIndex(contactNamePairs(found_)));
  }
  // An outdated run must leave the flag alone, since it may by now belong to the new epoch's run.
  if (guard && generation == generation_) scheduled_ = false;
}

const platform::NotifierProvider<CompanyNameLookup> companyNameLookupProvider(
    QStringLiteral("companyNameLookupProvider"));

}  // namespace tarn::recents
