#pragma once
// The tray menu is one menu, built by the desktop shell; features bring parts of it. A part is
// a list of entries in the tray service's form ({type "normal" | "separator" | "submenu", key,
// label, checked, disabled, items}) placed in a group of the menu; the shell puts the groups in
// their order and sends the whole menu to the host's tray. A chosen entry's key comes back to the
// part that gave it. The board is up once the host's tray service took a menu; until then the
// parts' entries are kept, and a part that only reads its data for a tray starts then.
// Threading: event loop only.

#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tarn::platform {

class ChannelHub;
class TimerService;

// Where a part goes: the status group (under the header line), the call group, the work group
// (new call, new message, then the parts), the assistant group.
enum class TrayGroup { status, call, work, assistant };

struct TrayPlace {
  TrayGroup group = TrayGroup::work;
  int order = 0;  // lower first within the group, then by id
};

class TrayMenuBoard {
 public:
  using Chooser = std::function<void(const QString& key)>;
  // Gives (or replaces) a part's entries; the chooser runs for keys of its entries.
  void set(const QString& id, TrayPlace place, const QVariantList& items, Chooser choose);
  void remove(const QString& id);
  // A part's count for the tray icon's badge (the missed calls); the badge is their sum.
  void setBadge(const QString& id, int count);
  int badge() const;
  // The user's presence as the tray icon shows it: "available", "away", "dnd", or "" (none). The
  // status part sets it.
  void setPresence(const QString& presence);
  const QString& presence() const { return presence_; }
  // The entries of a group, the parts by order, then id.
  QVariantList group(TrayGroup group) const;
  // Runs the chooser of the part whose entries hold the key; false when no part has it.
  bool choose(const QString& key) const;

  bool isUp() const { return up_; }
  void setUp(bool up);

  // Told after every change of a part's entries, and when the board comes up.
  [[nodiscard]] Subscription onChanged(std::function<void()> changed);
  [[nodiscard]] Subscription onUp(std::function<void()> up);

 private:
  struct Part {
    TrayPlace place;
    QVariantList items;
    Chooser choose;
  };
  void tell(std::map<int, std::function<void()>>& listeners);

  std::map<QString, Part> parts_;
  std::map<QString, int> badges_;
  QString presence_;
  bool up_ = false;
  int nextListener_ = 0;
  std::map<int, std::function<void()>> changed_;
  std::map<int, std::function<void()>> upListeners_;
};

// One board for the container's life.
extern const Provider<std::shared_ptr<TrayMenuBoard>> trayMenuBoardProvider;

// A feature's part of the tray menu on the board.
class TrayMenuPart {
 public:
  // `delivered` runs once the board is up (at once when it already is).
  TrayMenuPart(std::shared_ptr<TrayMenuBoard> board, QString id, TrayPlace place, TrayMenuBoard::Chooser choose,
               std::function<void()> delivered = {});
  ~TrayMenuPart();
  TrayMenuPart(const TrayMenuPart&) = delete;
  TrayMenuPart& operator=(const TrayMenuPart&) = delete;
  void show(const QVariantList& items);
  void setBadge(int count) { board_->setBadge(id_, count); }
  void setPresence(const QString& presence) { board_->setPresence(presence); }
  // A tray service took the menu.
  bool up() const { return board_->isUp(); }
  // What the tray got of this part (none before the board is up).
  std::optional<QVariantList> shown() const { return up() ? std::optional<QVariantList>(items_) : std::nullopt; }

 private:
  std::shared_ptr<TrayMenuBoard> board_;
  QString id_;
  TrayPlace place_;
  TrayMenuBoard::Chooser choose_;
  QVariantList items_;
  Subscription up_;
};

// Whether an entry of these (at any depth) carries the key.
bool trayItemsHoldKey(const QVariantList& items, const QString& key);

}  // namespace tarn::platform
