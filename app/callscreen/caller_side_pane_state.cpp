/*
 * Gathers what is shown beside a call: the party's name, company, notes and earlier calls. A new
 * number clears the old party's data and starts two reads, one of the call history and one of the
 * phonebooks; until a contact arrives, the getters fall back to the given name and subtitle. Both
 * reads are coroutines on this object, so after a wait they check alive_ and generation_ and drop
 * a result that came too late. load() raises the generation while loadContact() only copies it.
 */
#include "app/callscreen/caller_side_pane_state.h"

#include "app/callscreen/call_ui_texts.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/history/history_api.h"
#include "app/core/history/history_rows.h"
#include "app/core/http/api_client.h"
#include "app/core/numbers/number_format.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/models/first_of_each_key.h"

#include <QtCore/QDebug>

namespace tarn::call::ui {

namespace {
// Keeps ASCII digits only: "+1 (555) 010-1234" becomes "15550101234", and a text without digits
// gives an empty string.
QString digits(const QString& text) {
  QString out;
  for (const QChar c : text)
    if (c >= u'0' && c <= u'9') out += c;
  return out;
}
}  // namespace

bool numbersMatch(const QString& a, const QString& b) {
  const QString x = digits(a), y = digits(b);
  if (x.isEmpty() || y.isEmpty()) return false;
  if (x == y) return true;
  // Lets a number with its country code match one without: 15550101234 ends with 5550101234. Below
  // 7 digits only equality counts, so 101 does not match 5550101.
  return x.size() >= 7 && y.size() >= 7 && (x.endsWith(y) || y.endsWith(x));
}

// Both times are compared as local dates: where local time is UTC+2, a call started at 23:30 UTC
// counts for the next day.
int incomingToday(const QList<recents::CallRecord>& records, const QDateTime& now) {
  const QDate today = now.toLocalTime().date();
  int n = 0;
  for (const recents::CallRecord& r : records)
    if (r.direction == u"inbound" && r.startTime.toLocalTime().date() == today) ++n;
  return n;
}

CallerSidePaneState::CallerSidePaneState(QObject* parent)
    : platform::ViewModel(parent),
      recentCalls_([](const SideCall& c) { return c.key; },
                   {platform::listRole("key", &SideCall::key), platform::listRole("label", &SideCall::label),
                    platform::listRole("detail", &SideCall::detail), platform::listRole("missed", &SideCall::missed)}) {
}
// Coroutines still waiting hold their own copy of the pointer, so they can read the flag after
// this object is gone.
CallerSidePaneState::~CallerSidePaneState() { *alive_ = false; }

QString CallerSidePaneState::text(const QString& key, const QVariantMap& args) const { return appText(key, args); }

void CallerSidePaneState::setNumber(const QString& v) {
  if (v == number_) return;
  number_ = v;
  // Cleared before inputChanged and changed go out, so their readers do not see the new number
  // with the old party's calls or contact.
  setCalls({});
  contact_.reset();
  emit inputChanged();
  emit changed();
  // A QCoro task runs at once up to its first wait, so load() has raised generation_ before
  // loadContact() copies it. In the other order the contact read would hold an outdated generation
  // and its result would be dropped.
  platform::detach(load(), QStringLiteral("[call ui] calls with the party"));
  platform::detach(loadContact(), QStringLiteral("[call ui] the party's contact"));
}
void CallerSidePaneState::setName(const QString& v) {
  if (v == name_) return;
  name_ = v;
  // name notifies through inputChanged, but shownName, which falls back to it, through changed;
  // both must go out.
  emit inputChanged();
  emit changed();
}
void CallerSidePaneState::setSubtitle(const QString& v) {
  if (v == subtitle_) return;
  subtitle_ = v;
  emit inputChanged();
  emit changed();
}

void CallerSidePaneState::setShownAbove(const QString& v) {
  if (v == shownAbove_) return;
  shownAbove_ = v;
  emit changed();
}

QString CallerSidePaneState::shownNumber() const {
  return number_.isEmpty() ? QString() : recents::formatPhoneNumber(number_);
}

QCoro::Task<void> CallerSidePaneState::load() {
  // Raised even when the method then returns early, so emptying the number also discards reads
  // still under way.
  const int generation = ++generation_;
  const QString number = number_;
  if (digits(number).isEmpty()) co_return;
  auto& c = container();
  if (!auth::hasUserSession(c.read(auth::authStateProvider))) co_return;
  std::shared_ptr<core::ApiClient> api = c.read(core::apiClientProvider);
  if (!api) co_return;
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<QList<recents::CallRecord>> reading = platform::valueOr(
      [api, number]() -> QCoro::Task<QList<recents::CallRecord>> {
        QCoro::Task<recents::CallRecordPage> fetching =
            api->group<recents::CdrApi>().listMyCalls(std::nullopt, {}, recents::kCallPageLimit);
        const recents::CallRecordPage page = co_await std::move(fetching);
        QList<recents::CallRecord> kept;
        for (const recents::CallRecord& r : page.items)
          if (numbersMatch(recents::otherPartyNumber(r), number)) kept << r;
        co_return kept;
      },
      QList<recents::CallRecord>{}, "call ui", "calls with the party not read");
  QList<recents::CallRecord> kept = co_await std::move(reading);
  if (!*alive || generation != generation_) co_return;
  setCalls(std::move(kept));
  emit changed();
}

QCoro::Task<void> CallerSidePaneState::loadContact() {
  const int generation = generation_;
  const QString number = number_;
  if (digits(number).isEmpty()) co_return;
  auto& c = container();
  if (!auth::hasUserSession(c.read(auth::authStateProvider))) co_return;
  std::shared_ptr<core::ApiClient> api = c.read(core::apiClientProvider);
  if (!api) co_return;
  const std::shared_ptr<bool> alive = alive_;
  std::optional<contacts::BookContact> found;
  const contacts::ContactBook books[] = {contacts::ContactBook::personal, contacts::ContactBook::company};
  // A hit in the personal book ends the loop, so the company book is asked only when the first
  // gave no contact.
  for (const contacts::ContactBook book : books) {
    QCoro::Task<std::optional<contacts::BookContact>> finding =
        platform::valueOr([api, book, number] { return contacts::findByNumber(api, book, number); },
                          std::optional<contacts::BookContact>{}, "call ui", "phonebook not read for the party");
    found = co_await std::move(finding);
    // Checked inside the loop, since the number can change during either lookup.
    if (!*alive || generation != generation_) co_return;
    if (found) break;
  }
  contact_ = found;
  emit changed();
}

QString CallerSidePaneState::shownName() const {
  const QString own = contact_ ? contact_->shownName() : QString();
  return own.isEmpty() ? name_ : own;
}

QString CallerSidePaneState::shownSubtitle() const {
  const QString company = contact_ ? contact_->company.trimmed() : QString();
  return company.isEmpty() ? subtitle_.trimmed() : company;
}

QString CallerSidePaneState::otherNumber() const {
  // The comparison is by digits, so the call's own number is not offered again in another notation
  // or without its country code.
  if (!contact_ || contact_->mobile.trimmed().isEmpty() || numbersMatch(contact_->mobile, number_)) return {};
  return recents::formatPhoneNumber(contact_->mobile.trimmed());
}

QString CallerSidePaneState::notes() const { return contact_ ? contact_->notes.trimmed() : QString(); }

void CallerSidePaneState::setCalls(QList<recents::CallRecord> calls) {
  // calls_ keeps all the matching records for the count in contextLine(); the model gets at most
  // five rows.
  calls_ = std::move(calls);
  QList<SideCall> rows;
  const auto lookup = [this](const QString& key) { return text(key); };
  // A record listed twice on the page is shown once.
  for (const recents::CallRecord& r : platform::firstOfEachKey(calls_, &recents::CallRecord::id, 5)) {
    const recents::HubRow row = recents::hubRowOf(r, lookup);
    rows.append({QStringLiteral("call-side-call-") + r.id, row.directionLabel,
                 r.startTime.toLocalTime().toString(QStringLiteral("d MMM, HH:mm")), row.kind == u"missed"});
  }
  recentCalls_.setItems(rows);
}

QString CallerSidePaneState::contextLine() const {
  QStringList parts;
  if (const QString company = shownSubtitle(); !company.isEmpty() && !shownAbove_.contains(company)) parts << company;
  const int today = incomingToday(calls_, core::nowFor(*this));
  // The ringing call is added to those in the history: two earlier calls today show as 3. With
  // none the part is left out, so the count shown starts at 2.
  if (today > 0) parts << text(QStringLiteral("app.call_screen.called_today"), {{QStringLiteral("count"), today + 1}});
  return parts.join(QStringLiteral(" \u00b7 "));
}

}  // namespace tarn::call::ui
