#pragma once
// The greetings IVRs play (prompts of kind "prompt"), over the IVR REST group:
//   fetchGreetings        the first page (200), in the server's order
//   greetingAudio         the raw bytes of one greeting (never read as JSON)
//   createGreeting        a new greeting from a WAV take, its name and locale in the query
//   replaceGreetingAudio  a take over an existing greeting, If-Match of its version
// Every call runs inside guardAdminCall: callers see ApiError only.
// Threading: event loop only.

#include "app/admin/routing/numbers/routing_numbers.h"

#include <QtCore/QByteArray>
#include <QtCore/QLocale>
#include <QtCore/QStringList>

namespace tarn::admin {

struct GreetingRow {
  QString id;
  QString name;
  QString locale;
  qint64 durationMs = 0;
  qint64 version = 0;
  bool operator==(const GreetingRow&) const = default;
};
GreetingRow greetingRowOf(const Prompt& prompt);

// "m:ss" of a length in milliseconds (whole seconds, rounded down).
QString minutesAndSeconds(qint64 ms);

// The locales greetings are filed under; "en" is the fallback.
const QStringList& greetingLocales();
// The language of a tag in ICU's canonical form ("iw" -> "he", "in" -> "id").
QString canonicalLanguage(const QString& language);
// The greeting locale for a display locale's tag ("pt-BR", "zh-Hant-TW"): the first that equals
// it or that it begins with; else the first of the same (canonical) language; else "en".
QString greetingLocaleFor(const QString& tag);
QString greetingLocaleFor(const QLocale& locale);

// A level sample in dBFS as 0..1: -60 dBFS and below give 0, 0 dBFS and above 1.
double greetingLevelOf(double dbfs);

inline constexpr qint64 kGreetingTickMs = 100;
inline constexpr qint64 kGreetingTooShortMs = 300;
inline constexpr int kGreetingLimitSeconds = 60;

QCoro::Task<QList<GreetingRow>> fetchGreetings(std::shared_ptr<core::ApiClient> api);
QCoro::Task<QByteArray> greetingAudio(std::shared_ptr<core::ApiClient> api, QString id);
QCoro::Task<GreetingRow> createGreeting(std::shared_ptr<core::ApiClient> api, QString name, QString locale,
                                        QByteArray wav);
QCoro::Task<void> replaceGreetingAudio(std::shared_ptr<core::ApiClient> api, GreetingRow row, QByteArray wav);

extern const platform::FutureProvider<QList<GreetingRow>> greetingsProvider;

}  // namespace tarn::admin
