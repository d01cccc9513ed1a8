/*
 * Drives the text field of a conversation: it describes the typed text, turns slash commands into
 * saved replies, and posts texts, templates and typing notices through the screen's repository.
 * The screen owns the busy flag, the problem and the timeline, so both sends bracket their request
 * with beginWork and endWork and then merge the result into the timeline. After an await, a send
 * checks its guard before it touches the screen or this object. Changes are announced through the
 * screen's changed signal, which this object passes on as its own.
 */
#include "app/inbox/team/inbox_composer_state.h"

#include "app/inbox/team/inbox_composer.h"
#include "app/inbox/team/inbox_conversation_state.h"
#include "app/inbox/team/inbox_repository.h"
#include "app/platform/async/detach.h"
#include "app/platform/models/first_of_each_key.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>

namespace tarn::inbox {

namespace {

// The shortest time between two typing notices, in milliseconds.
constexpr qint64 kTypingGapMs = 3000;

std::unique_ptr<platform::KeyedListModel<SavedReplyRow, QString>> savedReplyModel() {
  return std::make_unique<platform::KeyedListModel<SavedReplyRow, QString>>(
      [](const SavedReplyRow& r) { return r.replyId; },
      std::vector<platform::ListRole<SavedReplyRow>>{platform::listRole("replyId", &SavedReplyRow::replyId),
                                                     platform::listRole("shortcut", &SavedReplyRow::shortcut),
                                                     platform::listRole("title", &SavedReplyRow::title),
                                                     platform::listRole("body", &SavedReplyRow::body)});
}

}  // namespace

// The screen is still under construction when this runs, so the constructor only stores the
// reference and connects the signal.
InboxComposerState::InboxComposerState(InboxConversationScreenState& screen)
    : screen_(screen), quickReplies_(savedReplyModel()), templates_(savedReplyModel()) {
  connect(&screen, &InboxConversationScreenState::changed, this, &InboxComposerState::changed);
}

InboxComposerState::~InboxComposerState() = default;

QAbstractItemModel* InboxComposerState::quickRepliesModel() const { return quickReplies_.get(); }
QAbstractItemModel* InboxComposerState::templatesModel() const { return templates_.get(); }

bool InboxComposerState::isWhatsApp() const { return screen_.header()->channelKind() == u"whatsapp"; }

// saved_ keeps the whole list as it came, for suggestions and applyReply, while the two models get
// the rows split by kind. No signal is emitted here; the caller has to announce the change.
void InboxComposerState::setSaved(QList<QuickReply> list) {
  saved_ = std::move(list);
  QList<SavedReplyRow> quick, templates;
  // A reply the server lists twice is offered once.
  for (const QuickReply& r : platform::firstOfEachKey(saved_, &QuickReply::id)) {
    if (r.kind == u"quick_reply") quick.append({r.id, r.shortcut.value_or(QString()), r.title, r.body});
    if (r.kind == u"template") templates.append({r.id, QString(), r.title, r.body});
  }
  quickReplies_->setItems(std::move(quick));
  templates_->setItems(std::move(templates));
}

// Computed afresh from the text on each call. The counter entries are missing, not empty, when
// there is nothing to count.
QVariantMap InboxComposerState::composerInfo(const QString& text) const {
  const QString kind = screen_.header()->channelKind();
  // QString::size() would count UTF-16 units, in which one emoji can take two, so the length is
  // counted separately for the limit.
  const qsizetype length = codePointCount(text);
  QVariantMap info;
  // Blank text does not turn canSend off; send() itself drops it.
  info.insert(QStringLiteral("canSend"), !screen_.busy() && length <= channelLimit(kind));
  if (const std::optional<CounterText> c = counterText(kind, length)) {
    info.insert(QStringLiteral("counterKey"), c->key);
    info.insert(QStringLiteral("count"), qint64(c->count));
    info.insert(QStringLiteral("max"), qint64(c->max));
  }
  QVariantList suggestions;
  if (const std::optional<QString> q = slashQueryOf(text))
    for (const QuickReply& r : slashSuggestions(saved_, *q))
      suggestions.append(QVariantMap{{QStringLiteral("id"), r.id},
                                     {QStringLiteral("shortcut"), r.shortcut.value_or(QString())},
                                     {QStringLiteral("title"), r.title}});
  info.insert(QStringLiteral("suggestions"), suggestions);
  const bool anyQuick =
      std::any_of(saved_.begin(), saved_.end(), [](const QuickReply& r) { return r.kind == u"quick_reply"; });
  // The quick reply chips give way to the suggestions while a slash command has matches.
  info.insert(QStringLiteral("showQuick"), anyQuick && suggestions.isEmpty());
  info.insert(QStringLiteral("placeholders"), unfilledPlaceholders(text).join(QStringLiteral(", ")));
  return info;
}

// An unknown id leaves the text as it is. Without a conversation copy, or before the agent's name
// has arrived, the matching placeholder is filled with nothing.
QString InboxComposerState::applyReply(const QString& replyId, const QString& current) const {
  for (const QuickReply& r : saved_)
    if (r.id == replyId) {
      const std::optional<InboxConversation> c = screen_.ownCopy();
      return appliedReplyText(current, fillPlaceholders(r.body, agentName_, c ? c->contactName : QString()));
    }
  return current;
}

void InboxComposerState::send(const QString& text) {
  if (!screen_.shown().started() || !screen_.loaded()) return;
  // This comes before the busy and length checks because a matched command posts nothing: it only
  // replaces the field's text, and a second press sends it. A slash text without a match goes on
  // as an ordinary message.
  if (const std::optional<QuickReply> reply = resolveSlash(saved_, text)) {
    emit composerReplace(applyReply(reply->id, text));
    return;
  }
  if (text.trimmed().isEmpty() || codePointCount(text) > channelLimit(screen_.header()->channelKind()) ||
      screen_.busy())
    return;
  platform::detach(runSend(text), QStringLiteral("[inbox] send"));
}

// The text is taken by value, since the coroutine outlives the caller's reference. The task starts
// running at once, so busy is already set when send() returns.
QCoro::Task<void> InboxComposerState::runSend(QString text) {
  const platform::AliveGuard alive = screen_.shown().guard();
  screen_.beginWork();
  const QList<InboxMessage>& messages = screen_.timeline()->messageList();
  const bool again = failedSend_ && failedSend_->text == text;
  // A retry keeps the anchor of the first attempt. If that failed after message 7 and a poll has
  // since brought message 8, the search still starts after 7, so a text that did arrive can be
  // found.
  const std::optional<InboxMessage> after = again                ? failedSend_->after
                                            : messages.isEmpty() ? std::nullopt
                                                                 : std::optional(messages.last());
  try {
    std::shared_ptr<InboxRepository> repo = screen_.repository();
    const QString id = screen_.conversationId();
    QList<InboxMessage> sent;
    if (again) {
      QCoro::Task<QList<InboxMessage>> sending = repo->sendTextAgain(id, text, after);
      sent = co_await std::move(sending);
    } else {
      QCoro::Task<InboxMessage> sending = repo->sendText(id, text);
      sent.append(co_await std::move(sending));
    }
    // Nothing of this object or the screen may be touched after the await until the guard has been
    // checked.
    if (!alive) co_return;
    failedSend_.reset();
    // Emitted while busy is still set, so the field hears of the success before endWork allows
    // another send.
    emit composerCleared();
    screen_.endWork(std::nullopt);
    screen_.timeline()->merge(sent);
    screen_.refreshList();
  } catch (...) {
    if (!alive) co_return;
    // Only the latest failure is remembered, and it counts as a retry only if the next text is
    // exactly equal.
    failedSend_ = FailedSend{text, after};
    screen_.endWork(problemOf(std::current_exception()));
  }
}

void InboxComposerState::composerChanged(const QString& text) {
  const std::optional<InboxConversation> c = screen_.current();
  platform::Clock* clock = screen_.ticks().clock();
  if (c && c->channelKind == u"live_chat" && !text.trimmed().isEmpty() && clock) {
    const QDateTime now = clock->now();
    // The stored time starts at the epoch, so the first keystroke passes. Keystrokes at 0, 1000,
    // 2900 and 3000 ms send notices at 0 and 3000.
    if (lastTypingSentAt_.msecsTo(now) >= kTypingGapMs) {
      // Set before the request, so a notice that fails also waits out the gap.
      lastTypingSentAt_ = now;
      // The repository and id are parameters, not captures: the temporary lambda is gone after
      // this statement, while parameters live in the coroutine's frame.
      platform::detach(
          [](std::shared_ptr<InboxRepository> r, QString id) -> QCoro::Task<void> {
            QCoro::Task<bool> posting = r->postTyping(std::move(id));
            (void)co_await std::move(posting);
          }(screen_.repository(), screen_.conversationId()),
          QStringLiteral("[inbox] typing"));
    }
  }
  // Emitted for every edit; it comes back as this object's own changed through the constructor's
  // connection.
  emit screen_.changed();
}

// Builds the request synchronously, so a file that cannot be used ends the attempt before the
// screen becomes busy. The header format chooses the field to fill: IMAGE with a typed value and
// no file sets headerImage only.
void InboxComposerState::sendTemplate(const QVariantMap& form) {
  if (screen_.busy() || !screen_.shown().started() || !screen_.hasConversation()) return;
  TemplateSendRequest r;
  r.name = form.value(QStringLiteral("name")).toString();
  r.language = form.value(QStringLiteral("language")).toString();
  r.parameters = form.value(QStringLiteral("parameters")).toStringList();
  const QString format = form.value(QStringLiteral("headerFormat")).toString();
  const bool headerParameter = form.value(QStringLiteral("headerParameter")).toBool();
  const QString header = form.value(QStringLiteral("header")).toString().trimmed();
  const QUrl fileUrl = form.value(QStringLiteral("headerFile")).toUrl();
  const bool hasFile = !fileUrl.isEmpty();
  if (headerParameter) {
    const QString value = hasFile ? QString() : header;
    if (format == u"TEXT") r.headerText = value;
    if (!hasFile && format == u"IMAGE") r.headerImage = value;
    if (!hasFile && format == u"VIDEO") r.headerVideo = value;
    if (!hasFile && format == u"DOCUMENT") r.headerDocument = value;
  }
  if (hasFile && headerParameter && (format == u"IMAGE" || format == u"VIDEO" || format == u"DOCUMENT")) {
    QFile f(fileUrl.toLocalFile());
    // The size is checked before the file is read into memory; exactly 16 MiB still passes. A
    // missing file or a URL that is not local fails at open.
    if (f.size() > kMediaMaxBytes || !f.open(QIODevice::ReadOnly)) {
      screen_.setProblem(InboxProblem::file);
      emit screen_.changed();
      return;
    }
    r.headerFile = TemplateHeaderFile{QFileInfo(f).fileName(), f.readAll()};
  }
  for (const QVariant& v : form.value(QStringLiteral("buttons")).toList()) {
    const QVariantMap b = v.toMap();
    r.buttonParameters.append(
        {b.value(QStringLiteral("index")).toLongLong(), b.value(QStringLiteral("value")).toString().trimmed()});
  }
  platform::detach(runTemplate(std::move(r)), QStringLiteral("[inbox] template"));
}

// Runs like runSend, but keeps no record of a failure, so another press posts the template anew.
QCoro::Task<void> InboxComposerState::runTemplate(TemplateSendRequest request) {
  const platform::AliveGuard alive = screen_.shown().guard();
  screen_.beginWork();
  try {
    QCoro::Task<InboxMessage> sending =
        screen_.repository()->sendTemplate(screen_.conversationId(), std::move(request));
    const InboxMessage m = co_await std::move(sending);
    if (!alive) co_return;
    screen_.endWork(std::nullopt);
    screen_.timeline()->merge({m});
    screen_.refreshList();
  } catch (...) {
    if (!alive) co_return;
    screen_.endWork(problemOf(std::current_exception()));
  }
}

}  // namespace tarn::inbox
