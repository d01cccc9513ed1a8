#pragma once
// Between the app and its address book module (libtarn_addressbook_eds.so beside libApp): the
// module holds libebook and the twenty-odd libraries only it brings, loaded on the first read, so
// that a start that never reads the computer's address book never loads them.
// Threading: event loop only; the callbacks run on it, at most one of them, once.

#include "app/platform/addressbook/device_card.h"

#include <QtCore/QList>

#include <functional>
#include <memory>

namespace tarn::platform::eds {

class Read {
 public:
  virtual ~Read() = default;
  // What is on its way stops; no callback runs after this (nor after the read is destroyed).
  virtual void cancel() = 0;
};

struct Callbacks {
  std::function<void(QList<DeviceCard>)> done;
  std::function<void(QString why)> unavailable;
};

using StartRead = std::unique_ptr<Read> (*)(Callbacks callbacks);

inline constexpr const char* kModuleFile = "libtarn_addressbook_eds.so";
inline constexpr const char* kStartRead = "tarn_eds_start_read";

}  // namespace tarn::platform::eds
