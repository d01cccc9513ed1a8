#pragma once
// HubRow: one row of a call history list as screens show it (the calls tab, the caller's side
// pane), made from a call record; HubRowCache keeps the rows of unchanged records.
// Threading: event loop only.

#include "app/core/history/call_record.h"
#include "app/core/history/caller_names.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace tarn::recents {

struct HubRow {
  QString key;                               // "call:" + record id, or "vm:" + message id
  QString rowType = QStringLiteral("call");  // "call" or "voicemail"
  QString recordId;
  QString label;        // the caller's name, else the shown number
  QString number;       // the counterpart as recorded
  QString shownNumber;  // formatPhoneNumber of it
  QString directionLabel;
  QString kind;             // "missed", "in", "out", "internal", "blocked"
  QString timeText;         // "HH:mm" local
  QString day;              // ISO date of the local day: the header groups
  bool firstOfDay = false;  // the first shown row of its day carries the day's heading
  bool local = false;       // from the device log, not (yet) on the server
  bool canCallBack = false;
  QString summary;     // the assistant's summary of the call ("" when none)
  QString spokenName;  // what a screen reader says for a call: who, which way, how long, when
  // A voice message's row: its id, its two lines and its folder ("new", "old", "saved").
  QString messageId;
  QString title;
  QString detail;
  QString folder;
  QDateTime start;  // a message's received time
  bool operator==(const HubRow&) const = default;
};

// Rows of the merged list, newest first (the list is sorted by start already).
HubRow hubRowOf(const CallRecord& record, const std::function<QString(const QString&)>& text,
                const std::optional<QString>& myExtension = std::nullopt, const NameLookup& names = {});
bool rowMatchesSearch(const HubRow& row, const QString& query);
// A row title that is a phone number (an optional plus, a digit, then digits, blanks, brackets,
// dots and hyphens): drawn on one line, scaled down to fit, where a name wraps and is cut.
bool historyTitleIsNumber(const QString& title);

// Rows already built for unchanged records, so that one new or changed call costs one row and
// not a formatting pass over the whole history.
class HubRowCache {
 public:
  // The rows do not follow a change of `names`: clear() the cache when the names change.
  const HubRow& rowOf(const CallRecord& record, const std::function<QString(const QString&)>& text,
                      const std::optional<QString>& myExtension, const NameLookup& names = {});
  // Drops the rows not asked for since the last sweep.
  void sweep();
  void clear() { rows_.clear(); }

 private:
  // One table marked with the pass that last asked for each row: a sweep drops the unmarked
  // ones in place, where moving the asked-for rows to a new table cost a hash insert per row.
  struct Entry {
    CallRecord record;
    std::optional<QString> myExtension;
    HubRow row;
    quint64 pass = 0;
  };
  QHash<QString, Entry> rows_;
  quint64 pass_ = 1;
};

}  // namespace tarn::recents
