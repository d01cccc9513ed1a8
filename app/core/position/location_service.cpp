#include "app/core/position/location_service.h"

namespace tarn::core {

const platform::Provider<platform::PositionSourceChoice> positionSourceProvider(
    QStringLiteral("positionSourceProvider"), [](platform::Ref&) { return platform::PositionSourceChoice{}; });

QString locationProblemKey(platform::LocationProblem problem) {
  switch (problem) {
    case platform::LocationProblem::denied:
      return QStringLiteral("app.chatloc.denied");
    case platform::LocationProblem::off:
      return QStringLiteral("app.chatloc.off");
    case platform::LocationProblem::unavailable:
      break;
  }
  return QStringLiteral("app.chatloc.unavailable");
}

QCoro::Task<platform::DevicePosition> currentPosition(platform::ProviderContainer& container,
                                                      std::optional<std::chrono::milliseconds> limit) {
  const platform::PositionSourceChoice choice = container.read(positionSourceProvider);
  const std::chrono::milliseconds bound = limit.value_or(std::chrono::seconds(20));
  QCoro::Task<platform::DevicePosition> asking = platform::currentDevicePosition(choice, bound);
  const platform::DevicePosition position = co_await std::move(asking);
  co_return position;
}

}  // namespace tarn::core
