#pragma once
// The computer's position, read once through Qt Positioning (in a module of its own,
// position_module.h): geoclue2 on a desktop (the
// default source), or the NMEA plugin reading a log file where a source is named (tests, or a
// receiver that writes one). Asked only when the user acts (sends a position); nothing here
// keeps a source running after the answer, except a PositionWatch while its owner holds it
// (a live location the user started).
// Threading: event loop only.

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QObject;

namespace tarn::platform {

struct DevicePosition {
  double latitude = 0;
  double longitude = 0;
  std::optional<double> accuracyM;  // above 0, or none
  bool operator==(const DevicePosition&) const = default;
};

enum class LocationProblem { denied, off, unavailable };

class LocationFailure : public std::runtime_error {
 public:
  explicit LocationFailure(LocationProblem problem);
  LocationProblem problem;
};

// Which source answers: the platform's default (empty plugin), or a named plugin with its
// parameters (for NMEA: "nmea" with {"nmea.source": a log file's path}).
struct PositionSourceChoice {
  QString plugin;
  QVariantMap parameters;
  bool operator==(const PositionSourceChoice&) const = default;
};

// One position with the best accuracy within `limit`. Fails with LocationFailure: denied when
// the platform refuses access, off when its location service is closed, unavailable when the
// computer has no source, none answers in time, or any other error.
QCoro::Task<DevicePosition> currentDevicePosition(PositionSourceChoice choice,
                                                  std::chrono::milliseconds limit = std::chrono::seconds(20));

// Every position the source reports from construction until the watch goes: each valid fix to
// `onPosition`; a failure (no source, access refused, the service closed, the source gone)
// once to `onFailure`, after which the watch reports nothing more. Callbacks run on the event
// loop, never inside the constructor.
class PositionWatch {
 public:
  PositionWatch(PositionSourceChoice choice, std::function<void(const DevicePosition&)> onPosition,
                std::function<void(LocationProblem)> onFailure);
  ~PositionWatch();
  PositionWatch(const PositionWatch&) = delete;
  PositionWatch& operator=(const PositionWatch&) = delete;

 private:
  std::unique_ptr<QObject> source_;  // the module's running source
  std::shared_ptr<bool> failed_;
};

}  // namespace tarn::platform
