#pragma once
// Between the computer's position (device_position.h) and its module (libtarn_position.so beside
// libApp): the module holds Qt Positioning, loaded when a position is first asked for, so that a
// start that asks none never loads it.

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>

namespace tarn::platform::position_source {

struct Fix {
  double latitude = 0;
  double longitude = 0;
  double accuracyM = 0;  // 0 when the source gives none
};

enum class Problem { denied, off, unavailable };

// One source of positions; its fixes and failures come on the event loop, never from a call.
class Source {
 public:
  virtual ~Source() = default;
  virtual void requestUpdate(int timeoutMs) = 0;
  virtual void startUpdates() = 0;
  virtual void stopUpdates() = 0;
};

// The platform's default source (an empty `plugin`) or the named plugin with its parameters;
// null when there is no such source. Only valid fixes reach `onFix`.
using Make = Source* (*)(const QString& plugin, const QVariantMap& parameters, std::function<void(const Fix&)> onFix,
                         std::function<void(Problem)> onFailure);

inline constexpr const char* kModuleFile = "libtarn_position.so";
inline constexpr const char* kMake = "tarn_position_source_make";

}  // namespace tarn::platform::position_source
