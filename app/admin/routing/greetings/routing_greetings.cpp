/*
 * Turns the prompt records of the REST group into GreetingRow values and holds the small
 * conversions the greeting states show them with. A request takes its arguments by value, so its
 * coroutine frame keeps the client and the bytes while it is suspended. greetingsProvider feeds
 * the list through fetchGreetings, while audio, creation and replacement are called directly with
 * a client. None of the writes touches the provider, so a caller that wants the new list has to
 * invalidate it.
 */
#include "app/admin/routing/greetings/routing_greetings.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_failure.h"

#include <unicode/locid.h>

#include <algorithm>

namespace tarn::admin {

GreetingRow greetingRowOf(const Prompt& p) { return {p.id, p.name, p.locale, p.durationMs, p.version}; }

// Minutes are not folded into hours: 65999 ms gives "1:05" and 3600000 ms gives "60:00". A
// negative length counts as 0.
QString minutesAndSeconds(qint64 ms) {
  const qint64 seconds = std::max<qint64>(0, ms) / 1000;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Each language stands here once, so the order does not affect greetingLocaleFor. With a second
// entry for a language, the earlier one would take that language's unmatched regions.
const QStringList& greetingLocales() {
  static const QStringList locales{QStringLiteral("en"), QStringLiteral("es-MX"),   QStringLiteral("pt-BR"),
                                   QStringLiteral("fr"), QStringLiteral("de"),      QStringLiteral("it"),
                                   QStringLiteral("ru"), QStringLiteral("zh-Hans"), QStringLiteral("ja")};
  return locales;
}

QString canonicalLanguage(const QString& language) {
  const icu::Locale canonical = icu::Locale::createCanonical(language.toLower().toUtf8().constData());
  const QString out = QString::fromUtf8(canonical.getLanguage());
  // ICU may yield no language for a malformed tag; the lowercased input then stands in, so the
  // result is empty only for empty input.
  return out.isEmpty() ? language.toLower() : out;
}

QString greetingLocaleFor(const QString& tag) {
  // The hyphen keeps a match on whole subtags: "en-GB" matches "en", but a longer language code
  // that merely starts with "en" does not.
  for (const QString& l : greetingLocales())
    if (tag == l || tag.startsWith(l + u'-')) return l;
  // Only the language is compared now, so "pt-PT" gives "pt-BR" and "zh-Hant-TW" gives "zh-Hans".
  const QString language = canonicalLanguage(tag.section(u'-', 0, 0));
  for (const QString& l : greetingLocales())
    if (l.section(u'-', 0, 0) == language) return l;
  return QStringLiteral("en");
}

QString greetingLocaleFor(const QLocale& locale) { return greetingLocaleFor(locale.bcp47Name()); }

// Linear in decibels: -30 gives 0.5 and -15 gives 0.75.
double greetingLevelOf(double dbfs) { return std::clamp((dbfs + 60.0) / 60.0, 0.0, 1.0); }

QCoro::Task<QList<GreetingRow>> fetchGreetings(std::shared_ptr<core::ApiClient> api) {
  QCoro::Task<QList<GreetingRow>> guarded =
      core::guardAdminCall<QList<GreetingRow>>([api]() -> QCoro::Task<QList<GreetingRow>> {
        QCoro::Task<core::CursorPage<Prompt>> reading = api->group<IvrApi>().listPrompts();
        const core::CursorPage<Prompt> page = co_await std::move(reading);
        QList<GreetingRow> rows;
        for (const Prompt& p : page.items) rows.append(greetingRowOf(p));
        co_return rows;
      });
  co_return co_await std::move(guarded);
}

QCoro::Task<QByteArray> greetingAudio(std::shared_ptr<core::ApiClient> api, QString id) {
  QCoro::Task<QByteArray> guarded = core::guardAdminCall<QByteArray>([api, id]() -> QCoro::Task<QByteArray> {
    QCoro::Task<QByteArray> reading = api->group<IvrApi>().getPromptAudio(id);
    co_return co_await std::move(reading);
  });
  co_return co_await std::move(guarded);
}

QCoro::Task<GreetingRow> createGreeting(std::shared_ptr<core::ApiClient> api, QString name, QString locale,
                                        QByteArray wav) {
  QCoro::Task<GreetingRow> guarded =
      core::guardAdminCall<GreetingRow>([api, name, locale, wav]() -> QCoro::Task<GreetingRow> {
        QCoro::Task<Prompt> writing = api->group<IvrApi>().createPrompt(name, locale, wav);
        const Prompt made = co_await std::move(writing);
        co_return greetingRowOf(made);
      });
  co_return co_await std::move(guarded);
}

// Only the id and version of the row are sent. The updated record in the answer is dropped, so
// replacing again with the same row would send the old version; reread the list first.
QCoro::Task<void> replaceGreetingAudio(std::shared_ptr<core::ApiClient> api, GreetingRow row, QByteArray wav) {
  QCoro::Task<void> guarded = core::guardAdminCall<void>([api, row, wav]() -> QCoro::Task<void> {
    QCoro::Task<Prompt> writing = api->group<IvrApi>().putPromptAudio(row.id, row.version, wav);
    co_await std::move(writing);
  });
  co_await std::move(guarded);
}

const platform::FutureProvider<QList<GreetingRow>> greetingsProvider(
    QStringLiteral("greetingsProvider"), [](platform::Ref& ref) -> QCoro::Task<QList<GreetingRow>> {
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      // A missing client is raised as a failure, because an empty list would read as an account
      // without greetings.
      if (!api) throw core::ApiError::blankForm();
      QCoro::Task<QList<GreetingRow>> loading = fetchGreetings(api);
      co_return co_await std::move(loading);
    });

}  // namespace tarn::admin
