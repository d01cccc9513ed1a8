/*
 * Lists voice and message campaigns together and sends their commands. CampaignBoard does the
 * requests: loadRows() merges both kinds into CampaignRow and apply() sends one command.
 * CampaignsPanelState keeps those rows in rowsHeld_ for its checks and shows them as cards made by
 * campaignCardRow(). The cards carry kind and commands as plain names, which runAction() turns
 * back into enums, checks against permission and status, and passes to run(). That sends the
 * command and asks the PanelLoader for a reload, so a new status comes from the next load, not
 * from the command's reply.
 */
#include "app/contactcentre/supervisor/campaigns_panel.h"

#include "app/contactcentre/agent/agent_api.h"
#include "app/contactcentre/agent/agent_services.h"
#include "app/contactcentre/supervisor/supervisor_api.h"
#include "app/contactcentre/supervisor/supervisor_console.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/state/permission_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

#include <algorithm>

namespace tarn::contactcentre {

namespace {

using types::CampaignAction;
using types::CampaignKind;

constexpr int kPageSize = 200;

// The inverse of kindOf(): the name goes out in a card's kind and comes back through runAction(),
// so both must agree on the spelling.
QString kindName(CampaignKind kind) {
  return kind == CampaignKind::message ? QStringLiteral("message") : QStringLiteral("voice");
}

std::optional<CampaignKind> kindOf(const QString& name) {
  if (name == u"voice") return CampaignKind::voice;
  if (name == u"message") return CampaignKind::message;
  return std::nullopt;
}

// Compares with campaignActionName(), which also fills a card's commands, so the names need no
// second table here.
std::optional<CampaignAction> actionOf(const QString& name) {
  for (CampaignAction a : {CampaignAction::start, CampaignAction::pause, CampaignAction::resume, CampaignAction::stop})
    if (campaignActionName(a) == name) return a;
  return std::nullopt;
}

// The status's own text, or the status as it came when this client has none for it.
QString statusText(const QString& status) {
  const QString key = QStringLiteral("camp_status_") + status;
  const QString text = supervisorText(key);
  // A missing text comes back as its full key, and the comparison depends on that exact prefix:
  // status "archived" without a text gives "app.supervisor_area.camp_status_archived", so
  // "archived" is shown.
  return text == QStringLiteral("app.supervisor_area.") + key ? status : text;
}

}  // namespace

CampaignRow messageCampaignRow(const MessageCampaign& c) {
  // Done is whatever is no longer pending, so it does not mean delivered: total 100 and pending 40
  // give 60 done.
  const qint64 total = c.counts.total.value();
  return CampaignRow{CampaignKind::message,  c.id, c.name, c.status, total, total - c.counts.pending.value(),
                     c.counts.failed.value()};
}

double campaignProgressFraction(const CampaignRow& row) {
  // Tested before the division, so a campaign without a total shows no progress. Otherwise 30 of
  // 120 gives 0.25, and the clamp holds 130 of 120 at 1.0.
  if (row.total <= 0) return 0;
  return std::clamp(double(row.done) / double(row.total), 0.0, 1.0);
}

// Used both for the commands on a card and for the check in runAction(), so what is offered and
// what is accepted stay the same. A status not named here allows none.
QList<CampaignAction> campaignCommands(const QString& status) {
  if (status == u"draft" || status == u"scheduled") return {CampaignAction::start};
  if (status == u"running") return {CampaignAction::pause, CampaignAction::stop};
  if (status == u"paused") return {CampaignAction::resume, CampaignAction::stop};
  return {};
}

bool canControlCampaigns(const types::PermissionState& permissions, CampaignKind kind) {
  return permissions.has(kind == CampaignKind::voice ? QStringLiteral("queues:write")
                                                     : QStringLiteral("messaging:write"));
}

QCoro::Task<QList<CampaignRow>> CampaignBoard::loadRows(bool includeMessages, bool includeDialer) const {
  if (!api_) throw NoAccount();
  // The coroutine's own share of the client, kept across the waits below, as the API group
  // references come from it.
  const std::shared_ptr<core::ApiClient> api = api_;
  QList<CampaignRow> rows;
  if (includeDialer) {
    const CampaignsApi& dialer = api->group<CampaignsApi>();
    QCoro::Task<QList<DialerCampaign>> walking = core::collectPages20<DialerCampaign>(
        [&dialer](const std::optional<QString>& cursor) { return dialer.listCampaigns(cursor, kPageSize); });
    // A failure of either list throws out of loadRows() and fails the whole load; the live figures
    // below may be missing without that.
    const QList<DialerCampaign> campaigns = co_await std::move(walking);
    for (const DialerCampaign& c : campaigns) {
      CampaignRow row{CampaignKind::voice, c.id, c.name, c.status};
      // Costs one further request per running or paused campaign, made one after another, so the
      // loading time grows with their number.
      if (c.status == u"running" || c.status == u"paused") {
        // Unread, the row shows without its progress.
        auto attempt = platform::valueOrNothing([&] { return dialer.liveStats(c.id); }, "supervisor",
                                                "live figures of a campaign not read");
        if (const std::optional<CampaignLiveStats> live = co_await std::move(attempt)) {
          row.total = live->progress.total.value();
          row.done = live->progress.dialled.value();
        }
      }
      rows.append(row);
    }
  }
  if (includeMessages) {
    const MessageCampaignsApi& messages = api->group<MessageCampaignsApi>();
    QCoro::Task<QList<MessageCampaign>> walking = core::collectPages20<MessageCampaign>(
        [&messages](const std::optional<QString>& cursor) { return messages.listCampaigns(cursor, kPageSize); });
    const QList<MessageCampaign> campaigns = co_await std::move(walking);
    for (const MessageCampaign& c : campaigns) rows.append(messageCampaignRow(c));
  }
  co_return rows;
}

// The campaign in the reply is dropped, and a failure goes to the caller, where run() has it
// noted.
QCoro::Task<void> CampaignBoard::apply(CampaignKind kind, QString campaignId, CampaignAction action) const {
  if (!api_) throw NoAccount();
  const std::shared_ptr<core::ApiClient> api = api_;
  if (kind == CampaignKind::voice) {
    QCoro::Task<DialerCampaign> sending = api->group<CampaignsApi>().command(std::move(campaignId), action);
    (void)co_await std::move(sending);
  } else {
    QCoro::Task<MessageCampaign> sending = api->group<MessageCampaignsApi>().command(std::move(campaignId), action);
    (void)co_await std::move(sending);
  }
}

const platform::Provider<std::shared_ptr<CampaignBoard>> campaignBoardProvider(
    QStringLiteral("campaignBoardProvider"),
    [](platform::Ref& ref) { return std::make_shared<CampaignBoard>(ref.watch(core::apiClientProvider)); });

CampaignCardRow campaignCardRow(const CampaignRow& row) {
  CampaignCardRow card;
  card.kind = kindName(row.kind);
  // The kind is part of the key because voice and message rows share one list: "voice/7" and
  // "message/7" can stand side by side.
  card.rowKey = card.kind + u'/' + row.id;
  card.id = row.id;
  card.name = row.name;
  card.statusLine =
      supervisorText(row.kind == CampaignKind::voice ? QStringLiteral("camp_voice") : QStringLiteral("camp_message")) +
      QStringLiteral(" \u00B7 ") + statusText(row.status);
  card.progressText = supervisorText(QStringLiteral("camp_progress"),
                                     {{QStringLiteral("done"), row.done}, {QStringLiteral("total"), row.total}});
  if (row.failed > 0)
    card.failedText = supervisorText(QStringLiteral("camp_failed_count"), {{QStringLiteral("count"), row.failed}});
  card.fraction = campaignProgressFraction(row);
  for (CampaignAction a : campaignCommands(row.status)) card.commands.append(campaignActionName(a));
  return card;
}

CampaignsPanelState::CampaignsPanelState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<CampaignCardRow>>(
          [](const CampaignCardRow& r) { return r.rowKey; },
          std::vector<platform::ListRole<CampaignCardRow>>{
              platform::listRole("rowKey", &CampaignCardRow::rowKey),
              platform::listRole("kind", &CampaignCardRow::kind),
              platform::listRole("campaignId", &CampaignCardRow::id),
              platform::listRole("campaignName", &CampaignCardRow::name),
              platform::listRole("statusLine", &CampaignCardRow::statusLine),
              platform::listRole("progressText", &CampaignCardRow::progressText),
              platform::listRole("failedText", &CampaignCardRow::failedText),
              platform::listRole("fraction", &CampaignCardRow::fraction),
              platform::listRole("commands", &CampaignCardRow::commands)})),
      loader_(*this, QStringLiteral("[supervisor] campaigns"),
              {[this] { return load(); }, [this] { return rowsHeld_.has_value(); }, [this] { emit changed(); }}) {}

CampaignsPanelState::~CampaignsPanelState() { lifetime_.end(); }

const QList<CampaignRow>& CampaignsPanelState::heldRows() const {
  static const QList<CampaignRow> none;
  return rowsHeld_ ? *rowsHeld_ : none;
}

void CampaignsPanelState::followPermissions(const types::PermissionState& p) {
  const bool voice = canControlCampaigns(p, CampaignKind::voice);
  const bool message = canControlCampaigns(p, CampaignKind::message);
  // Other permission changes end here, so the view is told just when one of the two control rights
  // differs.
  if (voice == canVoice_ && message == canMessage_) return;
  canVoice_ = voice;
  canMessage_ = message;
  emit changed();
}

void CampaignsPanelState::start() {
  if (loader_.started()) return;
  watch(types::permissionsProvider, [this](const types::PermissionState& p) { followPermissions(p); });
  loader_.start(container().read(panelRefreshInterval));
}

void CampaignsPanelState::retry() { loader_.retry(); }

QCoro::Task<void> CampaignsPanelState::load() {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<CampaignBoard> board = container().read(campaignBoardProvider);
  // Read anew for each load, so changed read rights take effect with the next one. Without either
  // right loadRows() sends no request and gives an empty list, which counts as data and not as a
  // failure.
  const types::PermissionState permissions = container().read(types::permissionsProvider);
  std::optional<QList<CampaignRow>> got;
  auto attempt = platform::valueOrNothing(
      [&] {
        return board->loadRows(permissions.has(QStringLiteral("messaging:read")),
                               permissions.has(QStringLiteral("queues:read")));
      },
      "supervisor", "campaigns not read");
  got = co_await std::move(attempt);
  if (!alive || !loader_.finish(got.has_value())) co_return;
  QList<CampaignCardRow> cards;
  for (const CampaignRow& r : *got) cards.append(campaignCardRow(r));
  // The raw rows are kept beside the cards because runAction() needs the status itself, which a
  // card holds just as display text.
  rowsHeld_ = std::move(*got);
  try {
    rows_->setItems(cards);
  } catch (const platform::ListModelError& e) {
    qInfo().noquote() << "[supervisor] campaigns not shown:" << e.what();  // a repeated id
  }
  emit changed();
}

void CampaignsPanelState::runAction(const QString& kind, const QString& campaignId, const QString& action) {
  const std::optional<CampaignKind> k = kindOf(kind);
  const std::optional<CampaignAction> a = actionOf(action);
  if (!busy_.isEmpty() || !rowsHeld_ || !k || !a) return;
  // Asks the container instead of canVoice_ and canMessage_, so the decision rests on the
  // permissions at this moment.
  if (!canControlCampaigns(container().read(types::permissionsProvider), *k)) return;
  for (const CampaignRow& r : *rowsHeld_) {
    if (r.kind != *k || r.id != campaignId) continue;
    // The command must suit the held status: "resume" on a running campaign ends here without a
    // message.
    if (!campaignCommands(r.status).contains(*a)) return;
    busy_ = campaignId;
    message_.clear();
    messageIsError_ = false;
    emit changed();
    platform::detach(run(*k, campaignId, r.name, *a), QStringLiteral("[supervisor] campaign"));
    return;
  }
}

// Its arguments are copies, since a refresh may replace rowsHeld_, and with it the row the name
// came from, during the wait.
QCoro::Task<void> CampaignsPanelState::run(CampaignKind kind, QString campaignId, QString name, CampaignAction action) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<CampaignBoard> board = container().read(campaignBoardProvider);
  auto attempt = platform::stepOrNote([&] { return board->apply(kind, campaignId, action); }, "supervisor",
                                      "campaign command failed");
  const bool ok = co_await std::move(attempt);
  if (!alive) co_return;
  messageIsError_ = !ok;
  message_ =
      ok ? supervisorText(QStringLiteral("camp_done_") + campaignActionName(action), {{QStringLiteral("name"), name}})
         : supervisorText(QStringLiteral("camp_failed"));
  busy_.clear();
  emit changed();
  // A failed command is followed by a reload too, which replaces a held status that may be out of
  // date.
  loader_.reload();
}

}  // namespace tarn::contactcentre
