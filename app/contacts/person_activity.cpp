/*
 * Two sources feed the page: call records matched by phone number, and the chat room list searched
 * by user id. Joined numbers form the key of a provider that reads one history page and filters
 * it; the view model keeps the matching records and cuts them to a limit when it builds rows.
 * Rooms are kept likewise, so a new limit or user id is answered from memory without another read.
 * Setters may run in any order before start(), but neither source is followed until then. Dates
 * are compared as local calendar days and written through ICU, with ISO or 24-hour fallbacks.
 */
#include "app/contacts/person_activity.h"

#include "app/chat/model/chat_rooms.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/history/history_api.h"
#include "app/core/history/recents_providers.h"
#include "app/core/l10n/icu_formats.h"
#include "app/core/l10n/localizer.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/timeout.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <chrono>
#include <mutex>

namespace tarn::contacts {
namespace {

using namespace std::chrono_literals;

// Keeps ASCII digits and drops the rest, plus sign included: "+1 (555) 010-1234" gives
// "15550101234". Digits of other scripts are dropped too, so a number written in them counts as
// empty.
QString digitsOf(const QString& text) {
  QString out;
  for (const QChar c : text)
    if (c >= u'0' && c <= u'9') out += c;
  return out;
}

// Undoes recentCallsKey inside the provider, which is handed nothing but the key string. A key of
// commas and blanks gives an empty list, and the provider then answers without a request.
QStringList keyNumbers(const QString& key) {
  QStringList out;
  for (const QString& part : key.split(u',', Qt::SkipEmptyParts))
    if (!part.trimmed().isEmpty()) out.append(part.trimmed());
  return out;
}

// ICU's list is read once, on first use, and kept for the life of the process. Its names use
// underscores, such as "en_US", which is why intlLocaleOf rewrites the dashes of a tag before
// asking.
const QSet<QString>& dateLocales() {
  static const QSet<QString> names = [] {
    QSet<QString> out;
    int32_t count = 0;
    const icu::Locale* list = icu::DateFormat::getAvailableLocales(count);
    for (int32_t k = 0; k < count; ++k) out.insert(QString::fromLatin1(list[k].getName()));
    return out;
  }();
  return names;
}

// The skeleton's pattern in the locale, applied to the moment in local time; formatters are
// kept per locale and skeleton (ICU's are not safe for concurrent calls, so one lock).
QString formatSkeleton(const QDateTime& moment, const QString& locale, const char16_t* skeleton) {
  static std::mutex lock;
  static QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formats;
  const std::lock_guard guard(lock);
  const QString cacheKey = locale + u'|' + QString::fromUtf16(skeleton);
  std::shared_ptr<icu::SimpleDateFormat> format = formats.value(cacheKey);
  if (!format) {
    const icu::Locale icuLocale(locale.toLatin1().constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    // Each failure path returns an ISO date such as "2024-03-05" and leaves the cache untouched,
    // so the next call for this locale and skeleton tries again.
    if (U_FAILURE(status) || !generator) return moment.toLocalTime().date().toString(Qt::ISODate);
    // A skeleton names fields, not their order: "MMMd" becomes month before day in US English and
    // day before month in German. Using it directly as a pattern would fix one order for every
    // language.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return moment.toLocalTime().date().toString(Qt::ISODate);
    format = std::make_shared<icu::SimpleDateFormat>(pattern, icuLocale, status);
    if (U_FAILURE(status)) return moment.toLocalTime().date().toString(Qt::ISODate);
    formats.insert(cacheKey, format);
  }
  icu::UnicodeString out;
  format->format(static_cast<UDate>(moment.toMSecsSinceEpoch()), out);
  // The length is passed explicitly because ICU's buffer need not end in a null. QString copies
  // the characters, so the result outlives the local `out`.
  return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

QString appLocaleTag() { return core::currentLocaleTag().value_or(QStringLiteral("en")); }

}  // namespace

// Suffix matching lets a number with a country code meet the same one without it: "15550101234"
// ends with "5550101234". The seven-digit floor keeps a short extension such as "204" from
// matching every long number that ends in 204; an extension has to be equal. Two numbers without
// digits, such as withheld callers, do not match each other.
bool callNumbersMatch(const QString& a, const QString& b) {
  const QString x = digitsOf(a), y = digitsOf(b);
  if (x.isEmpty() || y.isEmpty()) return false;
  if (x == y) return true;
  return x.size() >= 7 && y.size() >= 7 && (x.endsWith(y) || y.endsWith(x));
}

// Equal keys mean the same provider entry, so blanks are removed here: {" 101 ", "", "102"} and
// {"101", "102"} both give "101,102". Order and duplicates are kept, so the same numbers in
// another order form another key.
QString recentCallsKey(const QStringList& numbers) {
  QStringList kept;
  for (const QString& n : numbers)
    if (!n.trimmed().isEmpty()) kept.append(n.trimmed());
  return kept.join(u',');
}

// `myExtension` helps otherPartyNumber decide which end of the call is not the user.
QList<recents::CallRecord> callsWithNumbers(const QList<recents::CallRecord>& records, const QStringList& numbers,
                                            const std::optional<QString>& myExtension) {
  QList<recents::CallRecord> out;
  for (const recents::CallRecord& r : records) {
    const QString other = recents::otherPartyNumber(r, myExtension);
    for (const QString& n : numbers) {
      if (!callNumbersMatch(other, n)) continue;
      out.append(r);
      // One match is enough; without the break, a call matching two of the person's numbers would
      // be listed twice.
      break;
    }
  }
  return out;
}

const platform::Family<QString, platform::FutureProvider<QList<recents::CallRecord>>> recentCallsWithNumbersProvider(
    QStringLiteral("recentCallsWithNumbersProvider"),
    [](const QString& key) {
      return [numbers = keyNumbers(key)](platform::Ref& ref) -> QCoro::Task<QList<recents::CallRecord>> {
        if (numbers.isEmpty()) co_return {};
        // Selecting the yes-or-no answer means that account changes which leave it as it was do
        // not run the history read again. Signing in or out does.
        const bool userSession = ref.watch(platform::select(
            auth::authStateProvider, [](const auth::AuthState& s) { return auth::hasUserSession(s); }));
        if (!userSession) co_return {};
        std::shared_ptr<recents::CallHistoryRepository> history = ref.watch(recents::callHistoryRepositoryProvider);
        // Read rather than watched: the timers are a tool for the time limit, and a change of them
        // is no reason to fetch the calls again.
        platform::TimerService* timers = ref.read(core::timersProvider);
        if (!history || !timers) co_return {};
        // A failure leaves the section saying there were no calls; the page itself stands.
        QCoro::Task<QList<recents::CallRecord>> calls = platform::valueOr(
            [&]() -> QCoro::Task<QList<recents::CallRecord>> {
              QCoro::Task<recents::CallHistoryRepository::Me> asking = history->currentUser();
              // The 30 second limit covers the question who the user is, which must be answered
              // first: the user id selects the history to read and the extension is needed for
              // matching. Running out of time ends in the same empty list as other failures.
              QCoro::Task<recents::CallHistoryRepository::Me> bounded =
                  platform::withTimeout(std::move(asking), std::chrono::milliseconds(30s), *timers);
              const recents::CallHistoryRepository::Me me = co_await std::move(bounded);
              QCoro::Task<recents::CallRecordPage> reading = history->fetchCallPage(me.userId);
              const recents::CallRecordPage page = co_await std::move(reading);
              co_return callsWithNumbers(page.items, numbers, me.extension);
            },
            QList<recents::CallRecord>(), "contacts", "recent calls not read");
        co_return co_await std::move(calls);
      };
    },
    platform::Retention::autoDispose);

// For "sr-Latn-XX" the names tried are "sr_Latn_XX", then "sr_Latn", then "sr". Script comes
// before bare language because the language alone may stand for another script: "zh" would turn a
// Traditional Chinese reader's dates into Simplified.
QString intlLocaleOf(const QString& tag, const std::function<bool(const QString&)>& exists) {
  QString name = tag;
  name.replace(u'-', u'_');
  if (!name.isEmpty() && exists(name)) return name;
  const QByteArray latin = name.toLatin1();
  const icu::Locale canonical = icu::Locale::createCanonical(latin.constData());
  const QString language = QString::fromLatin1(canonical.getLanguage());
  const QString script = QString::fromLatin1(canonical.getScript());
  QStringList tries{QString::fromLatin1(canonical.getName())};
  if (!script.isEmpty()) tries.append(language + u'_' + script);
  tries.append(language);
  for (const QString& t : tries)
    if (!t.isEmpty() && exists(t)) return t;
  return QStringLiteral("en");
}

QString formatRelativeDayWith(const QDateTime& moment, const QDateTime& now, const QString& localeTag,
                              const std::function<QString(const QDateTime&)>& timeOf) {
  const QDateTime local = moment.toLocalTime();
  // Calendar days, not spans of 24 hours: a message from 23:50 seen at 00:10 is one day old and
  // gets a weekday, although twenty minutes have passed. Both moments must be in local time first,
  // or the day would change at the wrong midnight.
  const qint64 days = local.date().daysTo(now.toLocalTime().date());
  if (days <= 0) return timeOf(local);
  const QString locale = intlLocaleOf(localeTag, [](const QString& n) { return dateLocales().contains(n); });
  // Stops at six days because a message seven days old falls on today's weekday, and its label
  // would read like a recent one.
  if (days < 7) return formatSkeleton(local, locale, u"E");
  // On 2 January 2025, a moment of 20 December 2024 is 13 days back and in another year, so the
  // year is added; one of 20 December seen on 30 December goes without it.
  return formatSkeleton(local, locale, local.date().year() == now.toLocalTime().date().year() ? u"MMMd" : u"yMMMd");
}

QString formatRelativeDay(const QDateTime& moment, const QDateTime& now) {
  const QString tag = appLocaleTag();
  return formatRelativeDayWith(moment, now, tag, [tag](const QDateTime& t) {
    return core::formatTime(t, tag).value_or(t.time().toString(QStringLiteral("HH:mm")));
  });
}

// Unlike formatRelativeDayWith, a start dated after today is not treated as today: its day count
// is negative, so it gets the full date.
RecentCallRow recentCallRow(const recents::CallRecord& record, const QDateTime& now, const QString& localeTag) {
  RecentCallRow row;
  row.id = record.id;
  const QDateTime start = record.startTime.toLocalTime();
  const qint64 days = start.date().daysTo(now.toLocalTime().date());
  if (days == 0) {
    row.dayKey = QStringLiteral("app.screens.recents.today");
  } else if (days == 1) {
    row.dayKey = QStringLiteral("app.screens.recents.yesterday");
  } else {
    row.dayText = core::formatDate(start, localeTag).value_or(start.date().toString(Qt::ISODate));
  }
  row.time = core::formatTime(start, localeTag).value_or(start.time().toString(QStringLiteral("HH:mm")));
  const bool missed = record.isMissed();
  // Missed is tested first here but last for `kind` below. A record that is both missed and
  // internal therefore reads as missed while its icon stays "internal".
  row.directionKey = missed                            ? QStringLiteral("app.history.missed")
                     : record.direction == u"outbound" ? QStringLiteral("app.history.out")
                     : record.direction == u"internal" ? QStringLiteral("app.history.internal")
                                                       : QStringLiteral("app.history.in");
  if (record.talkMs > 0) row.talkTime = recents::formatTalkTime(record.talkMs);
  row.kind = record.direction == u"outbound"   ? QStringLiteral("outgoing")
             : record.direction == u"internal" ? QStringLiteral("internal")
             : missed                          ? QStringLiteral("missed")
                                               : QStringLiteral("incoming");
  return row;
}

std::optional<chat::RoomLastMessage> lastDirectMessage(const QList<chat::ChatRoom>& rooms, const QString& userId) {
  // Without this check an empty id, as on a contact's page, would match a direct room whose peer
  // id is empty and show a stranger's message.
  if (userId.isEmpty()) return std::nullopt;
  for (const chat::ChatRoom& room : rooms)
    if (room.isDirect() && room.peerUserId == userId) return room.lastMessage;
  return std::nullopt;
}

// Rows are keyed by record id, which is how the model tells them apart from one setItems to the
// next. The quoted names are the roles a QML delegate reads, so renaming one means changing the
// delegates too.
PersonActivity::PersonActivity(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<RecentCallRow>>(
          [](const RecentCallRow& r) { return r.id; },
          std::vector<platform::ListRole<RecentCallRow>>{
              platform::listRole("recordId", &RecentCallRow::id), platform::listRole("dayKey", &RecentCallRow::dayKey),
              platform::listRole("dayText", &RecentCallRow::dayText), platform::listRole("time", &RecentCallRow::time),
              platform::listRole("directionKey", &RecentCallRow::directionKey),
              platform::listRole("talkTime", &RecentCallRow::talkTime),
              platform::listRole("kind", &RecentCallRow::kind)})) {}

PersonActivity::~PersonActivity() = default;

// Before start() this just stores the numbers. Afterwards followCalls compares keys, so a change
// in blanks alone does not read the history again.
void PersonActivity::setNumbers(const QStringList& numbers) {
  if (numbers == numbers_) return;
  numbers_ = numbers;
  emit inputChanged();
  followCalls();
}

// The records are already held in full, so raising the limit from 4 to 10 shows more of them
// without a request. Zero or a negative limit shows no rows.
void PersonActivity::setLimit(int limit) {
  if (limit == limit_) return;
  limit_ = limit;
  emit inputChanged();
  showCalls();
}

void PersonActivity::setUserId(const QString& userId) {
  if (userId == userId_) return;
  userId_ = userId;
  emit inputChanged();
  showMessage();
}

// Computed at each read, so the label follows the current day when the property is read again.
// Without a sender name the day label stands alone, with no separator.
QString PersonActivity::messageDetail() const {
  if (!message_) return {};
  QStringList parts;
  const QString sender = message_->senderName.value_or(QString()).trimmed();
  if (!sender.isEmpty()) parts.append(sender);
  parts.append(formatRelativeDay(message_->at.dateTime()));
  return parts.join(QStringLiteral(" · "));
}

void PersonActivity::start() {
  if (started_) return;
  // Must be set before followCalls below, which returns at once while it is false.
  started_ = true;
  watch(chat::chatRoomsProvider, [this](const chat::ChatRoomsState& s) {
    // Kept so that setUserId can look up another person without waiting for the room list to
    // change.
    rooms_ = s.rooms;
    showMessage();
  });
  followCalls();
}

void PersonActivity::followCalls() {
  if (!started_) return;
  const QString key = recentCallsKey(numbers_);
  // An unchanged key needs no work while its subscription is alive, or when it is empty and there
  // is nothing to follow. A non-empty key whose subscription has ended is listened to again.
  if (key == key_ && (callsWatch_.isActive() || key.isEmpty())) return;
  key_ = key;
  // The old subscription ends before the records are cleared, so an answer for the previous
  // numbers cannot fill the list under the new ones.
  callsWatch_.cancel();
  records_.clear();
  callsShown_ = false;
  if (!key_.isEmpty()) {
    callsWatch_ = container().listen(
        recentCallsWithNumbersProvider(key_),
        [this](const platform::AsyncValue<QList<recents::CallRecord>>& v) {
          // Until the history answers the section is left out.
          callsShown_ = v.hasValue();
          records_ = v.hasValue() ? v.value() : QList<recents::CallRecord>();
          showCalls();
        },
        platform::ListenOptions{true});
  }
  // Runs even with no key, so rows of the previous numbers leave the screen at once.
  showCalls();
}

void PersonActivity::showCalls() {
  QList<RecentCallRow> rows;
  // Taken once for the whole pass, so rows built around midnight agree on which day is today.
  const QDateTime now = core::nowFor(*this);
  const QString tag = appLocaleTag();
  for (const recents::CallRecord& r : records_) {
    // The limit counts matching calls, since `records_` was filtered by the provider.
    if (rows.size() >= limit_) break;
    rows.append(recentCallRow(r, now, tag));
  }
  rows_->setItems(rows);
  emit changed();
}

void PersonActivity::showMessage() {
  message_ = lastDirectMessage(rooms_, userId_);
  emit changed();
}

}  // namespace tarn::contacts
