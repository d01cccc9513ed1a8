/*
 * Registers the call screen's types with QML and connects their texts to the shell. Types defined
 * elsewhere are exposed through small foreign structs, so their own headers need no QML
 * registration. The two types QML creates itself, the screen state and the route follower, are
 * subclasses whose constructors install the shell's text lookup.
 */
#pragma once
// The call screen's state and the call host's routing as QML types.
#include "app/callscreen/call_route_follower.h"
#include "app/callscreen/call_screen_state.h"
#include "app/registry/shell_services.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace tarn::call::ui {

// A value type: QML handles it by copy, and its name begins in lower case as QML requires of value
// types.
struct CallQualityChipForeign {
  Q_GADGET
  QML_FOREIGN(tarn::call::ui::CallQualityChip)
  QML_VALUE_TYPE(callQualityChip)
};

struct CallerVerificationBadgeForeign {
  Q_GADGET
  QML_FOREIGN(tarn::call::ui::CallerVerificationBadge)
  QML_VALUE_TYPE(callerVerificationBadge)
};

struct CallToggleLookForeign {
  Q_GADGET
  QML_FOREIGN(tarn::call::ui::CallToggleLook)
  QML_VALUE_TYPE(callToggleLook)
};

// Registered by name so that QML can use the type and its enums, but creating one there fails with
// the given message; instances come from C++.
struct CallOnScreenForeign {
  Q_GADGET
  QML_FOREIGN(tarn::call::ui::CallOnScreen)
  QML_NAMED_ELEMENT(CallOnScreen)
  QML_UNCREATABLE("given by the call screen")
};

struct CallerBlockForeign {
  Q_GADGET
  QML_FOREIGN(tarn::call::ui::CallerBlock)
  QML_NAMED_ELEMENT(CallerBlock)
  QML_UNCREATABLE("given by the call screen")
};

struct CallPendingDialForeign {
  Q_GADGET
  QML_FOREIGN(tarn::call::ui::CallPendingDial)
  QML_NAMED_ELEMENT(CallPendingDial)
  QML_UNCREATABLE("given by the call screen")
};

struct CallControlsForeign {
  Q_GADGET
  QML_FOREIGN(tarn::call::ui::CallControls)
  QML_NAMED_ELEMENT(CallControls)
  QML_UNCREATABLE("given by the call screen")
};

struct OtherCallsForeign {
  Q_GADGET
  QML_FOREIGN(tarn::call::ui::OtherCalls)
  QML_NAMED_ELEMENT(OtherCalls)
  QML_UNCREATABLE("given by the call screen")
};

struct CallCameraForeign {
  Q_GADGET
  QML_FOREIGN(tarn::call::ui::CallCamera)
  QML_NAMED_ELEMENT(CallCamera)
  QML_UNCREATABLE("given by the call screen")
};

struct CallMicLevelForeign {
  Q_GADGET
  QML_FOREIGN(tarn::call::ui::CallMicLevel)
  QML_NAMED_ELEMENT(CallMicLevel)
  QML_UNCREATABLE("given by the call screen")
};

struct CallNoticesForeign {
  Q_GADGET
  QML_FOREIGN(tarn::call::ui::CallNotices)
  QML_NAMED_ELEMENT(CallNotices)
  QML_UNCREATABLE("given by the call screen")
};

struct CallRosterForeign {
  Q_GADGET
  QML_FOREIGN(tarn::call::ui::CallRoster)
  QML_NAMED_ELEMENT(CallRoster)
  QML_UNCREATABLE("given by the call screen")
};

struct CallColleaguesForeign {
  Q_GADGET
  QML_FOREIGN(tarn::call::ui::CallColleagues)
  QML_NAMED_ELEMENT(CallColleagues)
  QML_UNCREATABLE("given by the call screen")
};

struct CallSheetsForeign {
  Q_GADGET
  QML_FOREIGN(tarn::call::ui::CallSheets)
  QML_NAMED_ELEMENT(CallSheets)
  QML_UNCREATABLE("given by the call screen")
};

// The shell's texts for the call screens (the shell lives in App, beside these types).
inline void useShellTexts() {
  // The lambda captures nothing and asks for the shell at each lookup, so it may be installed
  // before the shell exists. Until then a lookup returns the key itself, and a text read that
  // early shows the raw key until it is read again.
  installAppText([](const QString& key, const QVariantMap& args) {
    const shell::ShellServices* app = shell::shellServices();
    return app ? app->text(key, 0, args) : key;
  });
}

class CallScreenStateQml : public CallScreenState {
  Q_OBJECT
  QML_NAMED_ELEMENT(CallScreenState)
 public:
  // The base constructor runs first, so a text looked up inside it would not yet go through a
  // lookup installed here.
  explicit CallScreenStateQml(QObject* parent = nullptr) : CallScreenState(parent) { useShellTexts(); }
};

class CallRouteFollowerQml : public CallRouteFollower {
  Q_OBJECT
  QML_NAMED_ELEMENT(CallRouteFollower)
 public:
  // Installs the same lookup as the screen state does, so texts work whichever of the two QML
  // creates first; a repeated install only sets an equal function again.
  explicit CallRouteFollowerQml(QObject* parent = nullptr) : CallRouteFollower(parent) { useShellTexts(); }
};

}  // namespace tarn::call::ui
