#pragma once
// The desktop talk key: while the channel screen shows and a channel is joined, the chosen
// desktop key is a global hot key "velk.ptt" (the host's global_hot_keys channel) whose presses
// and releases go to PttService::onKey; leaving the channel or the screen gives it up. A key the
// host refuses (another program holds it) is logged "[ptt] talk key not registered: <error>"
// and not tried again until the next join.
// Threading: event loop only.

#include "app/types/enums/chat_people_enums.h"

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::platform {
class GlobalHotKeys;
}

namespace tarn::ptt {

class PttService;

inline constexpr const char* kTalkHotKeyId = "velk.ptt";

// The host's name of the combination; none for `off`.
std::optional<QString> pttDesktopHotKey(types::PttDesktopKey key);

class PttDesktopKeyBinder : public QObject {
 public:
  PttDesktopKeyBinder(std::shared_ptr<PttService> service, platform::GlobalHotKeys& keys,
                      types::PttDesktopKey key = types::PttDesktopKey::ctrlShiftSpace);
  ~PttDesktopKeyBinder() override;
  // The hot key is registered with the host.
  bool registered() const { return registered_; }

 private:
  void follow();
  QCoro::Task<void> bind(QString keys);

  std::shared_ptr<PttService> service_;
  platform::GlobalHotKeys& keys_;
  types::PttDesktopKey key_;
  bool joined_ = false;
  bool registered_ = false;
  int generation_ = 0;
  QMetaObject::Connection connection_;
};

}  // namespace tarn::ptt
