/*
 * Loads what two inbox sheets offer and answers their questions about it. Starting a sheet
 * detaches a coroutine that takes a lifetime guard, asks the InboxRepository and, if the sheet
 * still exists, stores the result through a setter that emits changed. The template form addresses
 * its templates by row index, so the kept templates and the rows built from them must stay in the
 * same order. The placeholder and completeness rules are free functions that need no loaded state.
 */
#include "app/inbox/team/inbox_sheets.h"

#include "app/inbox/team/inbox_composer.h"
#include "app/inbox/team/inbox_notifier.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/models/first_of_each_key.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <limits>

namespace tarn::inbox {

void InboxRoutingSheetState::start() { platform::detach(run(), QStringLiteral("[inbox] route targets")); }

// A failed read yields an empty RouteTargets instead of an exception, so targets_ is set either
// way and loading() turns false.
QCoro::Task<void> InboxRoutingSheetState::run() {
  const platform::AliveGuard alive = alive_.guard();
  std::shared_ptr<InboxRepository> repo = container().read(inboxRepositoryProvider);
  QCoro::Task<RouteTargets> waiting =
      platform::valueOr([&] { return repo->loadRouteTargets(); }, RouteTargets{}, "inbox.team", "no routing targets");
  RouteTargets t = co_await std::move(waiting);
  // The sheet may be destroyed during the await, so no member is touched until the guard has been
  // asked.
  if (alive) setTargets(std::move(t));
}

QVariantList InboxRoutingSheetState::targets(const QString& kind) const {
  QVariantList out;
  if (!targets_) return out;
  for (const RouteTarget& t : targets_->ofKind(kind))
    out.append(QVariantMap{{QStringLiteral("id"), t.id}, {QStringLiteral("label"), t.label}});
  return out;
}

QString templatePreview(const QString& body, const QStringList& values) {
  static const QRegularExpression re(QStringLiteral(R"(\{\{\s*(\d+)\s*\}\})"));
  QString out;
  qsizetype last = 0;
  for (QRegularExpressionMatchIterator it = re.globalMatch(body); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += body.mid(last, m.capturedStart() - last);
    // Placeholders count from 1, the list from 0. With values "Ann" and a blank, "Hi {{1}}, {{2}}
    // {{3}}" becomes "Hi Ann, {{2}} {{3}}": blank and missing values leave the placeholder text as
    // it stands. A number too large for int converts to 0 and stays in place too.
    const int n = m.captured(1).toInt();
    const QString v = n >= 1 && n <= values.size() ? values.at(n - 1).trimmed() : QString();
    out += v.isEmpty() ? m.captured(0) : v;
    last = m.capturedEnd();
  }
  return out + body.mid(last);
}

bool templateSendable(const MessageTemplate& t, const QStringList& values, const QString& header, bool hasFile,
                      const QStringList& buttons) {
  // Surplus values are ignored; a missing or blank one refuses the form.
  for (qint64 i = 0; i < t.parameterCount; ++i)
    if (i >= values.size() || values.at(i).trimmed().isEmpty()) return false;
  if (t.headerParameter && header.trimmed().isEmpty() && !hasFile) return false;
  // Button values are matched by position, not by the stored index: with the single index 2, it is
  // buttons[0] that must be filled.
  for (qsizetype i = 0; i < t.buttonParameterIndexes.size(); ++i)
    if (i >= buttons.size() || buttons.at(i).trimmed().isEmpty()) return false;
  return true;
}

void WhatsAppTemplateFormState::start(const QString& channelId) {
  channelId_ = channelId;
  platform::detach(run(false), QStringLiteral("[inbox] templates"));
}

void WhatsAppTemplateFormState::refresh() { platform::detach(run(true), QStringLiteral("[inbox] templates")); }

QCoro::Task<void> WhatsAppTemplateFormState::run(bool refresh) {
  const platform::AliveGuard alive = alive_.guard();
  loading_ = true;
  failed_ = false;
  emit changed();
  std::shared_ptr<InboxRepository> repo = container().read(inboxRepositoryProvider);
  QCoro::Task<platform::Outcome<QList<MessageTemplate>>> waiting =
      platform::outcomeOf([&] { return repo->messageTemplates(channelId_, refresh); });
  platform::Outcome<QList<MessageTemplate>> list = co_await std::move(waiting);
  // Noted before the guard is asked, so the failure is recorded even when the form has gone.
  if (!list)
    platform::noteHandledFailure("inbox.team", "the templates were not read; the form shows the failure",
                                 list.failure());
  if (!alive) co_return;
  if (list) {
    setTemplates(std::move(list).value());
    co_return;
  }
  loading_ = false;
  // templates_ and rows_ are left as they were, so a failed refresh keeps the earlier list beside
  // the failure flag.
  failed_ = true;
  emit changed();
}

namespace {
QString templateKey(const MessageTemplate& t) { return t.name + u'/' + t.language; }
}  // namespace

WhatsAppTemplateFormState::WhatsAppTemplateFormState(QObject* parent)
    : ViewModel(parent),
      rows_([](const TemplateRow& r) { return r.key; },
            {platform::listRole("templateName", &TemplateRow::name),
             platform::listRole("language", &TemplateRow::language), platform::listRole("body", &TemplateRow::body)}) {}

// Replaces both lists in one go. Filtering and removing repeats must be finished before the rows
// are made, because templateAt, preview and sendable use a row's index directly in templates_.
void WhatsAppTemplateFormState::setTemplates(QList<MessageTemplate> list) {
  templates_.clear();
  for (MessageTemplate& t : list)
    if (t.sendable) templates_.append(std::move(t));
  // A template the server lists twice (name and language) is offered once.
  templates_ = platform::firstOfEachKey(std::move(templates_), templateKey);
  QList<TemplateRow> rows;
  for (const MessageTemplate& t : templates_)
    rows.append({templateKey(t), t.name, t.language, t.body.value_or(QString())});
  rows_.setItems(std::move(rows));
  loading_ = false;
  failed_ = false;
  emit changed();
}

WhatsAppTemplateChoice WhatsAppTemplateFormState::templateAt(int index) const {
  if (index < 0 || index >= templates_.size()) return {};
  const MessageTemplate& t = templates_.at(index);
  WhatsAppTemplateChoice c;
  c.name = t.name;
  c.language = t.language;
  c.body = t.body.value_or(QString());
  c.headerFormat = t.headerFormat.value_or(QString());
  c.headerParameter = t.headerParameter;
  c.headerText = t.headerText.value_or(QString());
  c.needsFile = t.needsFile();
  // The 64-bit counts are bounded to what the form's int can hold: -1 becomes 0, and a value above
  // the int maximum becomes that maximum.
  const auto count = [](qint64 n) { return int(std::clamp<qint64>(n, 0, std::numeric_limits<int>::max())); };
  c.parameterCount = count(t.parameterCount);
  for (const qint64 b : t.buttonParameterIndexes) c.buttons.append(count(b));
  return c;
}

QString WhatsAppTemplateFormState::preview(int index, const QStringList& values) const {
  if (index < 0 || index >= templates_.size()) return {};
  return templatePreview(templates_.at(index).body.value_or(QString()), values);
}

bool WhatsAppTemplateFormState::sendable(int index, const QStringList& values, const QString& header, bool hasFile,
                                         const QStringList& buttons) const {
  if (index < 0 || index >= templates_.size()) return false;
  return templateSendable(templates_.at(index), values, header, hasFile, buttons);
}

// A file of exactly kMediaMaxBytes is not too big. A URL that is not local, or a path with no
// file, counts as size 0 and gives false.
bool WhatsAppTemplateFormState::fileTooBig(const QUrl& file) const {
  return QFileInfo(file.toLocalFile()).size() > kMediaMaxBytes;
}

}  // namespace tarn::inbox
