#pragma once
// The settings hub ("/settings"): which entries a query lists and how they are laid out
// (layoutHub, pure), where a route opens in the split layout's detail pane, the badge tints, and
// the screen's state (query, open search, open advanced group) with the rows QML shows.
// Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"
#include "app/platform/screens/screen_state.h"
#include "app/registry/feature_registry.h"

#include <QtCore/QString>

#include <array>
#include <optional>
#include <vector>

namespace tarn::settings {

// An entry as the hub sees it: texts already looked up.
struct HubEntryView {
  QString id;
  shell::SettingsGroup group = shell::SettingsGroup::advanced;
  QString title;
  QString hint;      // what the search matches; "" none
  QString subtitle;  // what the row shows
  QString keywords;
  int order = 100;
  int index = 0;  // build order: the tie-break within a group
  bool searchOnly = false;
  bool hiddenWhileSearching = false;
  shell::SettingsRowKind kind = shell::SettingsRowKind::link;
  QString route;
  QString control;
};

struct HubLayoutInput {
  QString query;
  bool advancedOpen = false;
  bool signedIn = false;
  std::array<QString, 5> headings;  // by SettingsGroup
  QString accountsText;             // already lower case
  QString profileText;
};

// One row of the hub's column. kind: "heading" (a group's heading), "entry", "advanced" (the
// collapsible group's own row), "accounts" (the accounts panel), "empty", "signOutAll".
struct HubRow {
  QString key;
  QString kind;
  QString group;
  QString entryId;
  QString title;
  QString subtitle;
  QString rowKind;  // entry: "link", "page" or "control"
  QString route;
  QString control;
  QString tint;
  bool operator==(const HubRow&) const = default;
};

struct HubLayout {
  bool profileShown = false;
  bool accountsShown = false;
  std::vector<HubRow> rows;
};

QString settingsGroupName(shell::SettingsGroup group);
// The query as the filter reads it: trimmed, lower case.
QString normalizedHubQuery(const QString& query);
// Whether an entry passes the filter of a normalised query.
bool hubEntryMatches(const HubEntryView& entry, const QString& q, const std::array<QString, 5>& headings);
HubLayout layoutHub(std::vector<HubEntryView> entries, const HubLayoutInput& in);

// Whether a route opens in the split layout's detail pane (else it is pushed on the router).
bool settingsOpensInDetail(const QString& route);
// The accent tint of an entry's badge: blue, indigo, purple, orange, teal, cyan, brown or grey.
QString settingsBadgeTint(const QString& entryId);

using HubRowModel = platform::KeyedListModel<HubRow>;

class SettingsHubState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY hubChanged)
  Q_PROPERTY(bool searchOpen READ searchOpen NOTIFY hubChanged)
  Q_PROPERTY(bool advancedOpen READ advancedOpen NOTIFY hubChanged)
  Q_PROPERTY(bool profileShown READ profileShown NOTIFY hubChanged)
  Q_PROPERTY(bool accountsShown READ accountsShown NOTIFY hubChanged)
  Q_PROPERTY(QAbstractListModel* rows READ rowsModel CONSTANT)

 public:
  explicit SettingsHubState(QObject* parent = nullptr);
  ~SettingsHubState() override;

  QString query() const { return query_; }
  void setQuery(const QString& query);
  bool searchOpen() const { return searchOpen_; }
  bool advancedOpen() const { return advancedOpen_; }
  bool profileShown() const { return layout_.profileShown; }
  bool accountsShown() const { return layout_.accountsShown; }
  QAbstractListModel* rowsModel() const { return rows_; }
  const std::vector<HubRow>& rows() const { return layout_.rows; }

  // Flips the search; closing it clears the query.
  Q_INVOKABLE void toggleSearch();
  Q_INVOKABLE void toggleAdvanced();
  // Lists the entries again (the window's shorter side decides whether it counts as wide).
  Q_INVOKABLE void refresh(double shortSide = -1);
  // The page (full URL) a route shows in the detail pane, "" when it goes through the router.
  Q_INVOKABLE QString detailPage(const QString& route) const;
  // The page (full URL) of a sub-page row: it always opens in the detail pane when there is one.
  Q_INVOKABLE QString subPage(const QString& route) const;
  // The `route` value that page is given: {location, params, query}.
  Q_INVOKABLE QVariantMap detailRoute(const QString& route) const;

 signals:
  void hubChanged();

 protected:
  void onStart() override;

 private:
  std::vector<HubEntryView> entries();
  QString query_;
  bool searchOpen_ = false;
  bool advancedOpen_ = false;
  double shortSide_ = 0;
  HubLayout layout_;
  HubRowModel* rows_ = nullptr;
};

}  // namespace tarn::settings
