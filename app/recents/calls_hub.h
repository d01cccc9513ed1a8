#pragma once
// CallsHub: the state behind the calls tab's list. It walks the server's call history page by
// page (missed calls only in the missed segment), merges the device's records that the server
// does not have yet, leaves out the calls the user deleted here, puts the voice messages among
// the calls of "all", applies the search and shows the result as rows of a keyed list model,
// newest first, each with its day for the headers.
// A change between "all" and "missed" restarts the walk; every load carries a generation and a
// late result of an older one is dropped.
// Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"
#include "app/recents/call_record.h"
#include "app/recents/caller_names.h"
#include "app/recents/device_call_log.h"
#include "app/recents/history_api.h"
#include "app/types/enums/platform_call_enums.h"
#include "app/voicemail/public/voicemail.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::recents {

using types::CallsSegment;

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

// One row of the merged list: the call or the message at `index` of the given lists.
struct HubPick {
  bool voicemail = false;
  qsizetype index = 0;
  bool operator==(const HubPick&) const = default;
};
// The rows of a segment, newest first. In "all" an inbound call that left a message is shown by
// the message's row; a message older than the last loaded call waits while older pages remain
// (`hasMore`), so it is not shown above calls that are still missing. "missed" shows the calls,
// "voicemail" the messages.
QList<HubPick> buildHubRows(CallsSegment segment, const QList<CallRecord>& calls, bool hasMore,
                            const QList<voicemail::VoicemailMessage>& messages);

// Rows already built for unchanged records, so that one new or changed call costs one row and
// not a formatting pass over the whole history.
class HubRowCache {
 public:
  // The rows do not follow a change of `names`: clear() the cache when the names change.
  const HubRow& rowOf(const CallRecord& record, const std::function<QString(const QString&)>& text,
                      const std::optional<QString>& myExtension, const NameLookup& names = {});
  // Drops the rows not asked for since the last sweep.
  void sweep();
  void clear() { rows_.clear(), used_.clear(); }

 private:
  struct Entry {
    CallRecord record;
    std::optional<QString> myExtension;
    HubRow row;
  };
  QHash<QString, Entry> rows_;
  QHash<QString, Entry> used_;
};

class CallsHub : public QObject {
  Q_OBJECT

 public:
  struct Sources {
    std::function<std::shared_ptr<CallHistoryRepository>()> repository;
    LocalCallLog* localLog = nullptr;  // may be null
    HiddenCalls* hidden = nullptr;     // may be null
    std::function<std::optional<QString>()> activeAccountId;
    std::function<QString(const QString&)> text;  // full key -> text
  };
  CallsHub(Sources sources, CallsSegment segment = CallsSegment::all, QObject* parent = nullptr);

  platform::KeyedListModel<HubRow>& rows() { return rows_; }
  const QList<CallRecord>& serverItems() const { return items_; }
  // The signed-in user's extension, once the first page has asked for the user.
  const std::optional<QString>& myExtension() const { return myExtension_; }
  CallsSegment segment() const { return segment_; }
  bool loading() const { return loading_; }
  bool loaded() const { return loaded_; }
  const QString& error() const { return error_; }
  bool hasMore() const { return cursor_.has_value() && error_.isEmpty(); }
  bool canLoadMore() const { return cursor_.has_value(); }
  bool localOnly() const { return localOnly_; }
  const QString& searchText() const { return search_; }
  bool searchVisible() const { return searchVisible_; }
  // The record of a row ("call:<id>").
  std::optional<CallRecord> recordOf(const QString& key) const;

  QCoro::Task<void> setFilter(CallsSegment segment);
  // Restarts the walk: a new generation, no items, the first page.
  QCoro::Task<void> refresh();
  QCoro::Task<void> loadMore();
  void setSearchText(const QString& text);
  // Names the rows after the user's contacts (the rows are built again).
  void setNameLookup(NameLookup names);
  void setSearchVisible(bool visible);
  void hide(const QString& key);
  void unhide(const QString& key);
  // The user's voice messages and their rows (one per message, same order), for "all".
  void setVoicemails(QList<voicemail::VoicemailMessage> messages, QList<HubRow> rows);

 signals:
  void changed();

 private:
  QCoro::Task<void> loadPage(std::optional<QString> cursor, int generation);
  void rebuild();

  Sources sources_;
  CallsSegment segment_;
  platform::KeyedListModel<HubRow> rows_;
  QList<CallRecord> items_;
  std::optional<QString> cursor_;
  std::optional<QString> userId_;
  std::optional<QString> myExtension_;
  int generation_ = 0;
  bool loading_ = false;
  bool loaded_ = false;
  bool localOnly_ = false;
  QString error_;
  QString search_;
  bool searchVisible_ = false;
  QList<CallRecord> shown_;  // merged, hidden removed, searched
  QList<voicemail::VoicemailMessage> messages_;
  QList<HubRow> messageRows_;
  HubRowCache cache_;
  NameLookup names_;
};

}  // namespace tarn::recents
