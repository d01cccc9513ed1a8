#include "app/core/identity/caller_identity.h"
#include "app/platform/async/handled_failure.h"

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
template <typename T>
QCoro::Task<std::optional<T>> bounded(QCoro::Task<std::optional<T>> task, std::chrono::milliseconds limit,
                                      platform::TimerService& timers) {
  QCoro::Task<std::optional<T>> limited = platform::withTimeout(std::move(task), limit, timers);
  try {
    co_return co_await std::move(limited);
  } catch (...) {
    platform::noteHandledFailure("core.identity", "a caller source failed or did not answer in time");
  }
  co_return std::nullopt;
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
      std::optional<BookMatch> found;
      try {
        QCoro::Task<std::optional<BookMatch>> asking = (*book)(party.number);
        QCoro::Task<std::optional<BookMatch>> limited = bounded(std::move(asking), sources.sourceLimit, timers);
        found = co_await std::move(limited);
      } catch (...) {
        platform::noteHandledFailure("core.identity", "the phone book lookup failed; the caller shows without it");
      }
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
      std::optional<QByteArray> bytes;
      try {
        QCoro::Task<std::optional<QByteArray>> reading = sources.avatarBytes(*colleague);
        QCoro::Task<std::optional<QByteArray>> limited = bounded(std::move(reading), sources.sourceLimit, timers);
        bytes = co_await std::move(limited);
      } catch (...) {
        platform::noteHandledFailure("core.identity", "the colleague picture was not read; initials show");
      }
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
