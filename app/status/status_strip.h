#pragma once
// The home shell's status strip: the one condition that matters most right now (no network, a
// phone line that needs attention, calls that cannot arrive, the office closed, an update
// waiting). Items are derived from other holders' state each time one changes; nothing is
// stored and no dismissal is remembered.

#include "app/call/phone/phone_state.h"
#include "app/core/accounts/app_update.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::status {

enum class StripSeverity { danger, warning, info };

struct StatusStripItem {
  QString id;  // also the strip's key: "status-strip-" + id
  int order = 0;
  StripSeverity severity = StripSeverity::info;
  QStringList titleKeys;                // texts joined with " · "
  QString titleVersion;                 // the {version} argument of a title text, when known
  QString actionKey;                    // none: no action label
  QString detailKey;                    // the accessibility text; none: the title alone
  QString tapRoute;                     // none: not tappable; "sheet:update" opens the update sheet
  std::optional<QSet<QString>> places;  // home tabs; none: every tab
  bool operator==(const StatusStripItem&) const = default;
};

// What the readiness report says of blocking issues, as far as the strip cares.
struct StripReadiness {
  bool blockingOther = false;  // a blocking issue that is not a push issue
  bool blockingPush = false;   // a blocking push issue
  bool pushRecheck = false;    // one of those push issues is fixed by checking again
  bool operator==(const StripReadiness&) const = default;
};

struct StripOffice {
  bool ringMobile = false;
};

struct StatusStripInputs {
  types::NetState net = types::NetState::online;
  call::PhoneState phone;
  StripReadiness readiness;
  std::optional<StripOffice> office;  // set while the office is offline
  std::optional<core::AppUpdate> update;
};

// The phone line needs the user: a line problem on a line that is not registered, a failed
// set-up, or a failed registration of a set-up line.
bool lineNeedsAttention(const call::PhoneState& phone);
// A call that has not ended.
bool callInProgress(const call::PhoneState& phone);

// Every current item, by order; equal orders keep network, line, readiness, office, update.
QList<StatusStripItem> statusStripItems(const StatusStripInputs& in);
// The first item shown on a home tab.
std::optional<StatusStripItem> stripItemFor(const QList<StatusStripItem>& items, const QString& place);

}  // namespace tarn::status
