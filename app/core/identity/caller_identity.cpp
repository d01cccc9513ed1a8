#include "app/core/identity/caller_identity.h"
#include "app/platform/async/outcome.h"

#include "app/platform/async/timeout.h"

#include <QtCore/QStringList>

namespace tarn::core {

namespace {

QString digitsOf(const QString& number) {
  QString out;
  for (const QChar c : number)
    if (c >= u'0' && c <= u'9') out.append(c);
  return out;
}

// A source that fails or does not answer in time has found nothing.
template <typename T, typename Ask>
QCoro::Task<std::optional<T>> bounded(Ask ask, std::chrono::milliseconds limit, platform::TimerService& timers,
                                      const char* outcome) {
  QCoro::Task<std::optional<T>> asking =
      platform::valueOr([&ask, limit, &timers] { return platform::withTimeout(ask(), limit, timers); },
                        std::optional<T>(), "core.identity", outcome);
  co_return co_await std::move(asking);
}

}  // namespace

CallerIdentity buildCallerIdentity(const CallParty& party, const CallerFacts& facts,
                                   const std::function<QString(const QString&)>& formatNumber) {
  const QString raw = party.number.trimmed();
  QString formatted = formatNumber ? formatNumber(raw) : raw;
  if (formatted.isEmpty()) formatted = raw;
  const QString bookName = facts.book ? facts.book->name.trimmed() : QString();
  QString title;
  for (const QString& candidate :
       {party.displayName.trimmed(), bookName, facts.directoryName.trimmed(), facts.deviceName.trimmed(), formatted}) {
    if (!candidate.isEmpty()) {
      title = candidate;
      break;
    }
  }
  QStringList parts;
  const QString detail = facts.book ? facts.book->detail.trimmed() : QString();
  if (!detail.isEmpty() && detail != title) parts.append(detail);
  if (!formatted.isEmpty() && title != formatted && title != raw) parts.append(formatted);
  CallerIdentity out;
  out.title = title;
  if (!parts.isEmpty()) out.subtitle = parts.join(QStringLiteral(" · "));
  if (!facts.avatar.isEmpty()) out.avatar = facts.avatar;
  return out;
}

QCoro::Task<CallerIdentity> lookupCallerIdentity(CallerIdentitySources sources, CallParty party,
                                                 platform::TimerService& timers) {
  CallerFacts facts;
  if (!digitsOf(party.number).isEmpty()) {
    for (const CallerIdentitySources::BookLookup* book : {&sources.personalBook, &sources.companyBook}) {
      if (!*book) continue;
      QCoro::Task<std::optional<BookMatch>> asking =
          bounded<BookMatch>([book, &party] { return (*book)(party.number); }, sources.sourceLimit, timers,
                             "the phone book lookup failed or did not answer in time; the caller shows without it");
      std::optional<BookMatch> found = co_await std::move(asking);
      if (found) {
        facts.book = std::move(found);
        break;
      }
    }
  }
  std::optional<QString> colleague;
  if (sources.directoryId) colleague = sources.directoryId(party.number);
  if (colleague && !colleague->isEmpty()) {
    if (sources.directoryName) facts.directoryName = sources.directoryName(*colleague);
    if (sources.avatarBytes) {
      QCoro::Task<std::optional<QByteArray>> reading =
          bounded<QByteArray>([&sources, &colleague] { return sources.avatarBytes(*colleague); }, sources.sourceLimit,
                              timers, "the colleague picture was not read or did not come in time; initials show");
      const std::optional<QByteArray> bytes = co_await std::move(reading);
      if (bytes) facts.avatar = *bytes;
    }
  }
  if (sources.deviceContactName) facts.deviceName = sources.deviceContactName(party.number).value_or(QString());
  co_return buildCallerIdentity(party, facts, sources.formatNumber);
}

const platform::Provider<CallerIdentityLookup> callerIdentityProvider(
    QStringLiteral("callerIdentityProvider"), [](platform::Ref&) -> CallerIdentityLookup {
      return [](CallParty party) -> QCoro::Task<std::optional<CallerIdentity>> {
        co_return buildCallerIdentity(party, CallerFacts{});
      };
    });

const platform::Provider<std::chrono::milliseconds> callerSourceLimitProvider(
    QStringLiteral("callerSourceLimitProvider"), [](platform::Ref&) { return kCallerSourceLimit; });

}  // namespace tarn::core
