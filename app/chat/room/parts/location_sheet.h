#pragma once
// The place to send, picked without a map: latitude and longitude typed (each within the
// globe), an optional label; the coordinates read back with five decimals. Send posts the
// place to the room of `screen` (a ChatRoomScreen) and merges the reply into it; the same
// place keeps its client id until it is sent, so a retry cannot post it twice. A refused
// place stays on the sheet with its reason; a server failure is a `toast`. An end-to-end
// encrypted room (or one whose state is not known) takes none: the place would reach the
// server in the clear. The current position is asked of the computer only when the user
// chooses to send it, to pick near it on the map, or to share it live; a live share starts
// with the sheet closed (its failure is a `toast`), and is offered only where the server
// allows live location.
// Threading: event loop only.

#include "app/chat/public/room_screen_part.h"
#include "app/platform/async/alive.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

class ChatRoomScreen;

struct TypedPlace {
  double lat = 0;
  double lon = 0;
  bool operator==(const TypedPlace&) const = default;
};
// None unless both read as numbers (a "," may stand for the decimal point) within
// -90..90 and -180..180.
std::optional<TypedPlace> typedPlace(const QString& lat, const QString& lon);
// "47.12346, 8.50000".
QString placeCoordinatesText(double lat, double lon);

class LocationSheetState : public RoomScreenPart {
  Q_OBJECT
  Q_PROPERTY(QString lat READ lat WRITE setLat NOTIFY changed)
  Q_PROPERTY(QString lon READ lon WRITE setLon NOTIFY changed)
  Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY changed)
  // The place read back ("" until both coordinates read).
  Q_PROPERTY(QString coordinates READ coordinates NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool liveOffered READ liveOffered NOTIFY changed)

 public:
  explicit LocationSheetState(QObject* parent = nullptr);

  QString lat() const { return lat_; }
  void setLat(const QString& text);
  QString lon() const { return lon_; }
  void setLon(const QString& text);
  QString label() const { return label_; }
  void setLabel(const QString& text);
  QString coordinates() const;
  QString errorKey() const { return errorKey_; }
  bool busy() const { return busy_; }
  bool liveOffered();

  Q_INVOKABLE void reset();
  Q_INVOKABLE void send();
  // Sends where the computer is (asked only now): its position and accuracy, no name. A
  // position that cannot be had stays on the sheet as its reason.
  Q_INVOKABLE void sendCurrentPosition();
  // Opens the map picker (pickerWanted) at the computer's position when it answers within 3 s,
  // else at 20, 0 zoomed out; the picked point is sent by sendPicked.
  Q_INVOKABLE void pickOnMap();
  Q_INVOKABLE void sendPicked(double lat, double lon);
  // Closes the sheet and shares the computer's position with the room for `seconds`.
  Q_INVOKABLE void startLiveShare(int seconds);

 signals:
  void done();
  void toast(const QString& key);
  void pickerWanted(double lat, double lon, int zoom);

 private:
  QCoro::Task<void> post(TypedPlace place, QString label, std::optional<double> accuracyM = std::nullopt);
  QCoro::Task<void> locateAndPost();
  QCoro::Task<void> locateAndPick();
  QCoro::Task<void> startLive(int seconds);
  // The room takes no place in the clear: says so on the sheet.
  bool refusedAsEncrypted();

  QString lat_;
  QString lon_;
  QString label_;
  QString errorKey_;
  bool busy_ = false;
  QString clientKey_;  // the place the client id is for
  QString clientId_;
};

}  // namespace tarn::chat
