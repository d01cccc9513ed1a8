/*
 * Turns typed coordinates, the device's position or a point picked on the map into one location
 * message, and starts live shares. The ways to a single place all meet in post, which checks the
 * room, chooses the client id and sends. The send, pick and live actions return at once while
 * busy_ is set; otherwise they detach a coroutine. Each coroutine takes an alive guard before its
 * first wait and touches the object afterwards only if the guard still holds, since the sheet may
 * be gone by then.
 */
#include "app/chat/room/parts/location_sheet.h"

#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/chat_limits_provider.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_api.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/live_location.h"
#include "app/chat/service/room_send.h"
#include "app/core/position/location_service.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QJsonObject>

#include <cmath>

namespace tarn::chat {
namespace {

std::optional<double> numberOf(QString text) {
  // "47,5" reads as 47.5, while "1,234.5" ends up with two points and is refused.
  text = text.trimmed().replace(u',', u'.');
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

std::optional<TypedPlace> typedPlace(const QString& lat, const QString& lon) {
  const std::optional<double> a = numberOf(lat);
  const std::optional<double> o = numberOf(lon);
  if (!a || !o || *a < -90 || *a > 90 || *o < -180 || *o > 180) return std::nullopt;
  return TypedPlace{*a, *o};
}

QString placeCoordinatesText(double lat, double lon) {
  return QString::number(lat, 'f', 5) + QStringLiteral(", ") + QString::number(lon, 'f', 5);
}

LocationSheetState::LocationSheetState(QObject* parent) : RoomScreenPart(Follow::whenSet, parent) {}

void LocationSheetState::setLat(const QString& text) {
  if (text == lat_) return;
  lat_ = text;
  emit changed();
}

void LocationSheetState::setLon(const QString& text) {
  if (text == lon_) return;
  lon_ = text;
  emit changed();
}

void LocationSheetState::setLabel(const QString& text) {
  if (text == label_) return;
  label_ = text;
  emit changed();
}

QString LocationSheetState::coordinates() const {
  const std::optional<TypedPlace> place = typedPlace(lat_, lon_);
  return place ? placeCoordinatesText(place->lat, place->lon) : QString();
}

// The client key and id are left alone: typing an unsent place again after a reset still sends it
// under the same id.
void LocationSheetState::reset() {
  lat_.clear();
  lon_.clear();
  label_.clear();
  errorKey_.clear();
  emit changed();
}

void LocationSheetState::send() {
  if (busy_) return;
  const std::optional<TypedPlace> place = typedPlace(lat_, lon_);
  errorKey_ = place ? QString() : QStringLiteral("app.chatloc.bad_place");
  if (!place) {
    emit changed();
    return;
  }
  platform::detach(post(*place, label_.trimmed()), QStringLiteral("chat place"));
}

void LocationSheetState::sendCurrentPosition() {
  if (busy_) return;
  platform::detach(locateAndPost(), QStringLiteral("chat position"));
}

QCoro::Task<void> LocationSheetState::locateAndPost() {
  platform::AliveGuard alive = lifetime_.guard();
  busy_ = true;
  errorKey_.clear();
  emit changed();
  std::optional<platform::DevicePosition> found;
  try {
    QCoro::Task<platform::DevicePosition> asking = core::currentPosition(container());
    // A LocationFailure leaves `found` empty; control then goes on below, so busy_ is lowered and
    // the reason shown before the coroutine stops.
    found = co_await std::move(asking);
  } catch (const platform::LocationFailure& e) {
    if (!alive) co_return;
    errorKey_ = core::locationProblemKey(e.problem);
  }
  if (!alive) co_return;
  busy_ = false;
  emit changed();
  if (!found) co_return;
  // post raises busy_ again for the send itself. The empty label is left out of the message, and
  // this is the one path that passes an accuracy.
  QCoro::Task<void> posting = post(TypedPlace{found->latitude, found->longitude}, QString(), found->accuracyM);
  co_await std::move(posting);
}

bool LocationSheetState::liveOffered() {
  try {
    return readChatLimits(container()).liveLocation && container().read(liveLocationProvider) != nullptr;
  } catch (const platform::ProviderError&) {
    return false;  // not in a scope yet
  }
}

// Only a room that reports encryption as off gets through; no room at all, or an unknown state,
// counts as encrypted. A refusal also writes errorKey_ and signals, so ask only when about to act,
// not to query the state.
bool LocationSheetState::refusedAsEncrypted() {
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  if (room && !room->e2eEnabled().value_or(true)) return false;
  errorKey_ = QStringLiteral("app.chatloc.encrypted");
  emit changed();
  return true;
}

void LocationSheetState::pickOnMap() {
  if (busy_ || refusedAsEncrypted()) return;
  platform::detach(locateAndPick(), QStringLiteral("chat map pick"));
}

QCoro::Task<void> LocationSheetState::locateAndPick() {
  platform::AliveGuard alive = lifetime_.guard();
  busy_ = true;
  errorKey_.clear();
  emit changed();
  std::optional<platform::DevicePosition> found;
  // The lambda writes `found` by reference, which holds because the attempt is awaited within this
  // same frame. outcomeOf turns a failure into a value, so a missing position leads to the wide
  // map instead of an error on the sheet.
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<platform::DevicePosition> asking = core::currentPosition(container(), std::chrono::seconds(3));
    found = co_await std::move(asking);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.message", "no position in time: the picker starts on the whole map",
                                 ran.failure());
    found.reset();
  }
  if (!alive) co_return;
  // Lowered before pickerWanted goes out, as sendPicked ignores a point that arrives while busy_
  // is set.
  busy_ = false;
  emit changed();
  if (found)
    emit pickerWanted(found->latitude, found->longitude, 15);
  else
    emit pickerWanted(20, 0, 3);
}

void LocationSheetState::sendPicked(double lat, double lon) {
  // The finite tests are needed beside the ranges: std::abs(NaN) > 90 is false. The limits
  // themselves, 90 and 180, are accepted.
  if (busy_ || !std::isfinite(lat) || !std::isfinite(lon) || std::abs(lat) > 90 || std::abs(lon) > 180) return;
  platform::detach(post(TypedPlace{lat, lon}, QString()), QStringLiteral("chat picked place"));
}

void LocationSheetState::startLiveShare(int seconds) {
  if (busy_ || refusedAsEncrypted()) return;
  emit done();
  platform::detach(startLive(seconds), QStringLiteral("chat live location"));
}

// The room is held by its shared pointer across the wait. If the sheet's state is gone when the
// answer comes, the message is not merged here and a failure raises no toast.
QCoro::Task<void> LocationSheetState::startLive(int seconds) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<LiveLocationController> live = container().read(liveLocationProvider);
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  if (!live || !room) co_return;
  QString problem;
  try {
    QCoro::Task<ChatMessage> starting = live->start(room->roomId(), seconds);
    const ChatMessage message = co_await std::move(starting);
    if (alive) room->upsertMessage(message);
  } catch (const platform::LocationFailure& e) {
    problem = core::locationProblemKey(e.problem);
  } catch (const ChatError& e) {
    problem = mediaFailureKey(e, FailedSendKind::location);
  }
  if (alive && !problem.isEmpty()) emit toast(problem);
}

QCoro::Task<void> LocationSheetState::post(TypedPlace place, QString label, std::optional<double> accuracyM) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  // The room is looked up again at this point, since the device position may have taken a while
  // and the earlier checks, if there were any, are old.
  if (!room) co_return;
  // A place would reach the server in the clear: not into an encrypted room (or one not known).
  if (refusedAsEncrypted()) co_return;
  // 17 significant digits tell any two doubles apart, so different places get different keys.
  // 47.5, 8.5 and "Home" give "loc|47.5|8.5|Home"; another label makes it another message with a
  // new id. Accuracy is not part of the key.
  const QString key = QStringLiteral("loc|%1|%2|%3").arg(place.lat, 0, 'g', 17).arg(place.lon, 0, 'g', 17).arg(label);
  if (key != clientKey_) {
    clientKey_ = key;
    clientId_ = platform::newClientId();
  }
  SendMessageRequest request;
  request.clientId = clientId_;
  QJsonObject location{{QStringLiteral("lat"), place.lat}, {QStringLiteral("lon"), place.lon}};
  if (!label.isEmpty()) location.insert(QStringLiteral("label"), label);
  if (accuracyM) location.insert(QStringLiteral("accuracy_m"), *accuracyM);
  request.location = location;
  busy_ = true;
  emit changed();
  QCoro::Task<RoomSendOutcome> sending =
      sendRoomMessage(container(), room, std::move(request), QStringLiteral("the place"));
  const RoomSendOutcome sent = co_await std::move(sending);
  if (!alive) co_return;
  if (!sent.message) emit toast(mediaFailureKey(sent.refusal.value_or(ChatError{}), FailedSendKind::location));
  busy_ = false;
  emit changed();
  // After a failure the key stays, so a retry of the same place repeats its client id.
  if (!sent.message) co_return;
  // Once sent, the key is forgotten: sending the same place again on purpose gets a new id and is
  // a message of its own.
  clientKey_.clear();
  emit done();
}

}  // namespace tarn::chat
