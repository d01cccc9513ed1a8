/*
 * Works out the columns of the action grid and keeps the state of a colleague's page. Setting the
 * user id starts a watch on the directory; each usable directory state picks the person anew and
 * emits changed, and the slot connected in the constructor rebuilds the number rows from it.
 * Because dial accepts only numbers in those rows, changed has to be emitted whenever person_
 * changes. Calls and the direct room run as detached coroutines that report back through signals.
 */
#include "app/chat/room/profile_header.h"

#include "app/call/phone/call_placer.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/public/chat_room_admin_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/core/directory/colleague_directory.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>
#include <QtCore/QUrl>

#include <algorithm>
#include <cmath>

namespace tarn::chat {

// Example: 4 actions in a width of 320 at scale 1 with short words. A tile is 76 wide, (320 + 8) /
// 84 leaves room for 3, so 2 rows are needed and the result is 2 columns: two and two instead of
// three and one.
int actionGridColumns(int count, double width, double textScale, double widestWord) {
  if (count <= 0) return 1;
  // A scale below 1 still gives 76 and one above 2 gives 152; only a longer word makes the tile
  // wider than that.
  const double tile = std::max(std::clamp(textScale, 1.0, 2.0) * 76.0, widestWord);
  // n tiles have n - 1 gaps of 8 between them, so one more gap is added to the width before
  // dividing. The lower bound of 1 also keeps the division by room below from dividing by zero.
  const int room = std::clamp(int(std::floor((width + 8.0) / (tile + 8.0))), 1, 4);
  if (room >= count) return count;
  // Both divisions round up: first the rows needed at full width, then the columns that spread the
  // actions over those rows.
  const int rows = (count + room - 1) / room;
  return (count + rows - 1) / rows;
}

TeamMemberState::TeamMemberState(QObject* parent)
    : ViewModel(parent),
      numbers_([](const TeamNumberRow& r) { return r.kind; },
               {platform::listRole("number", &TeamNumberRow::number),
                platform::listRole("labelKey", &TeamNumberRow::labelKey),
                platform::listRole("numberKey", &TeamNumberRow::numberKey),
                platform::listRole("callKey", &TeamNumberRow::callKey)}) {
  // Direct connections run in the order they were made, and this one is made in the constructor,
  // so later listeners to changed find the rows already rebuilt.
  connect(this, &TeamMemberState::changed, this, [this] {
    QList<TeamNumberRow> rows;
    auto add = [&rows](const QString& kind, const QString& number, const char* label) {
      // The object names count the rows shown, not the kinds: without an extension the mobile
      // number is team-number-0.
      const auto i = rows.size();
      rows.append({kind, number, QString::fromLatin1(label), QStringLiteral("team-number-%1").arg(i),
                   QStringLiteral("team-call-%1").arg(i)});
    };
    if (person_ && !person_->extension.trimmed().isEmpty())
      add(QStringLiteral("extension"), person_->extension.trimmed(), "app.people.extension");
    if (person_ && person_->mobile && !person_->mobile->trimmed().isEmpty())
      add(QStringLiteral("mobile"), person_->mobile->trimmed(), "app.people.mobile");
    numbers_.setItems(std::move(rows));
  });
}

TeamMemberState::~TeamMemberState() {
  // The guards and the directory watch end here, while the members still exist; the watch callback
  // uses `this`, and the base destructor runs only after the members are gone.
  lifetime_.end();
  releaseSubscriptions();
}

void TeamMemberState::setUserId(const QString& id) {
  if (id == userId_) return;
  userId_ = id;
  // The former person goes at once, so that their name and numbers are not shown under the new id.
  person_.reset();
  loaded_ = false;
  emit changed();
  if (watching_ || id.isEmpty()) return;
  watching_ = true;
  watch(contacts::colleagueDirectoryProvider, [this](const contacts::ColleagueDirectoryState& s) {
    // An empty list that is still loading is no answer yet, so loaded_ stays false and the person
    // does not count as missing. Entries that are already there are used even while loading goes
    // on.
    if (s.entries.isEmpty() && s.loading) return;
    loaded_ = true;
    person_.reset();
    // The callback compares with userId_ as it is when it runs, not as it was when the watch
    // began. If two entries share the id, the last one is taken.
    for (const contacts::DirectoryEntry& p : s.entries)
      if (p.userId == userId_) person_ = p;
    emit changed();
  });
}

QString TeamMemberState::subtitle() const {
  if (!person_) return {};
  QStringList parts;
  if (!person_->jobTitle.trimmed().isEmpty()) parts.append(person_->jobTitle.trimmed());
  if (!person_->department.trimmed().isEmpty()) parts.append(person_->department.trimmed());
  return parts.join(QStringLiteral(" · "));
}

void TeamMemberState::call(bool video) {
  if (!person_ || person_->extension.trimmed().isEmpty()) return;
  platform::detach(runDial(person_->extension.trimmed(), video), QStringLiteral("team member call"));
}

void TeamMemberState::dial(const QString& number) {
  // Only the person's own numbers are dialled from their page.
  for (const TeamNumberRow& r : numbers())
    if (r.number == number) {
      platform::detach(runDial(number, false), QStringLiteral("team member call"));
      return;
    }
}

QCoro::Task<void> TeamMemberState::runDial(QString number, bool video) {
  platform::AliveGuard alive = lifetime_.guard();
  // The coroutine holds the placer itself, so a call that is being dialled does not depend on the
  // page staying open.
  const std::shared_ptr<recents::CallPlacer> placer = container().read(recents::callPlacerProvider);
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<void> dialling = placer->dial(number, video);
    co_await std::move(dialling);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    // Once the page is gone a failure is dropped, with neither a log line nor a toast.
    if (!alive) co_return;
    qWarning().noquote() << "[team] the call did not start:" << qUtf8Printable(platform::describeError(ran.failure()));
    emit toastRequested(QStringLiteral("app.chat.call_failed"));
  }
}

void TeamMemberState::message() {
  // busy_ is set before the first wait of the coroutine, so a second tap during the request is
  // ignored.
  if (!person_ || busy_) return;
  platform::detach(runMessage(person_->userId), QStringLiteral("team member message"));
}

QCoro::Task<void> TeamMemberState::runMessage(QString userId) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatRoomsService> rooms = container().read(roomServiceProvider);
  busy_ = true;
  emit changed();
  try {
    QCoro::Task<ChatRoomDetail> opening = rooms->admin().openDirectRoom(userId);
    const ChatRoomDetail detail = co_await std::move(opening);
    if (!alive) co_return;
    busy_ = false;
    emit changed();
    // Encoding keeps the id a single path segment: an id "a/b" becomes "/chat/a%2Fb".
    emit openRequested(QStringLiteral("/chat/") + QString::fromUtf8(QUrl::toPercentEncoding(detail.room.id)));
  } catch (const ChatError&) {
    if (!alive) co_return;
    busy_ = false;
    emit changed();
    emit toastRequested(QStringLiteral("app.chat_ctl.failed"));
  }
}

}  // namespace tarn::chat
