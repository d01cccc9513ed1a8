/*
 * Builds the nested variant maps from which a message is drawn. messageBubbleView is the entry for
 * a whole message: it answers system lines at once, and for others collects the main content and
 * then a list of decorations, each made by a small builder that tags its map with a "kind". Labels
 * leave here as a key with arguments, not as finished words. Links of previews, tasks and cards
 * pass safeLinkUrl, and pictures are looked up in the context's image map. Nothing is kept between
 * calls, so a changed context, such as a new `now` or image, needs a new call.
 */
#include "app/chat/message/message_bubble.h"

#include "app/platform/text/shown_text.h"

#include "app/chat/message/body_text.h"
#include "app/chat/message/gif_view.h"
#include "app/chat/message/markdown.h"
#include "app/chat/message/message_text.h"
#include "app/chat/model/message_list.h"
#include "app/chat/public/file_kind_of.h"
#include "app/chat/service/chat_images.h"

#include <QtCore/QLocale>
#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QVariantList>

namespace tarn::chat {

namespace {

QVariantMap text(const QString& key, const QVariantMap& args = {}) {
  return QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("args"), args}};
}

// Cuts at a grapheme boundary, so a letter with combining marks or an emoji of several code units
// stays whole. An empty string gives an empty result; if no boundary is found, one code unit is
// taken.
QString firstGrapheme(const QString& s) {
  if (s.isEmpty()) return QString();
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, s);
  const qsizetype end = graphemes.toNextBoundary();
  return s.left(end > 0 ? end : 1).toUpper();
}

// Shown in the computer's time zone, in the short format of the given locale.
QString timestampText(const ChatTime& at, const QString& locale) {
  return QLocale(locale).toString(at.dateTime().toLocalTime(), QLocale::ShortFormat);
}

// Only the listed providers form a key of their own, for instance "app.chat_collab.task_jira". Any
// other value shares one key, so an unexpected provider cannot produce a key made from its name.
QString taskSystemKey(const QString& provider) {
  if (provider == u"jira" || provider == u"helpdesk" || provider == u"crm")
    return QStringLiteral("app.chat_collab.task_") + provider;
  return QStringLiteral("app.chat_collab.task_other");
}

// Chips come in a fixed order: forwarded, urgent, saved. With no flag set the list would be empty,
// so the caller checks the flags first. The message id in each chip id keeps chips of different
// messages apart.
QVariantMap tagsView(const ChatMessage& m) {
  QVariantList chips;
  if (m.forwarded.value_or(false)) {
    // A name of blanks only counts as missing and selects the wording without a name.
    const QString name = m.forwardedFrom ? m.forwardedFrom->name.trimmed() : QString();
    chips.append(QVariantMap{
        {QStringLiteral("id"), QStringLiteral("chat-forwarded-") + m.id},
        {QStringLiteral("text"),
         name.isEmpty() ? text(QStringLiteral("app.chat_collab.forwarded"))
                        : text(QStringLiteral("app.chat_collab.forwarded_from"), {{QStringLiteral("name"), name}})},
        {QStringLiteral("icon"), QStringLiteral("forward")},
        {QStringLiteral("strong"), false}});
  }
  if (m.urgent.value_or(false))
    chips.append(QVariantMap{{QStringLiteral("id"), QStringLiteral("chat-urgent-") + m.id},
                             {QStringLiteral("text"), text(QStringLiteral("app.chat_collab.urgent"))},
                             {QStringLiteral("icon"), QStringLiteral("urgent")},
                             {QStringLiteral("strong"), true}});
  if (m.starred.value_or(false))
    chips.append(QVariantMap{{QStringLiteral("id"), QStringLiteral("chat-starred-") + m.id},
                             {QStringLiteral("text"), text(QStringLiteral("app.chat_collab.saved_tag"))},
                             {QStringLiteral("icon"), QStringLiteral("saved")},
                             {QStringLiteral("strong"), false}});
  return QVariantMap{{QStringLiteral("kind"), QStringLiteral("tags")}, {QStringLiteral("chips"), chips}};
}

QVariantMap previewView(const LinkPreview& p, const BubbleContext& c) {
  const std::optional<QString> url = safeLinkUrl(p.url);
  // Preview pictures share the image map with other pictures, under "lp:" plus the preview's id.
  const QString image = p.hasImage ? c.images.value(QStringLiteral("lp:") + p.id) : QString();
  return QVariantMap{{QStringLiteral("kind"), QStringLiteral("preview")},
                     {QStringLiteral("id"), p.id},
                     {QStringLiteral("siteName"), p.siteName},
                     {QStringLiteral("title"), p.title},
                     {QStringLiteral("description"), p.description},
                     {QStringLiteral("hasImage"), p.hasImage},
                     {QStringLiteral("image"), image.startsWith(u"data:") ? image : QString()},
                     {QStringLiteral("url"), url.value_or(QString())}};
}

// An ended call takes the ended wording whether or not it was a conference, and can no longer be
// joined. The duration is worked out against c.now, so for a running call the view is a snapshot.
QVariantMap callView(const ChatCall& call, const BubbleContext& c) {
  const bool ended = call.endedAt.has_value();
  const QString key = ended             ? QStringLiteral("app.chat_collab.call_ended")
                      : call.conference ? QStringLiteral("app.chat_collab.call_group_running")
                                        : QStringLiteral("app.chat_collab.call_running");
  return QVariantMap{{QStringLiteral("kind"), QStringLiteral("call")},
                     {QStringLiteral("id"), call.id},
                     {QStringLiteral("video"), call.video},
                     {QStringLiteral("ended"), ended},
                     {QStringLiteral("text"), text(key, {{QStringLiteral("duration"), callDurationText(call, c.now)}})},
                     {QStringLiteral("canJoin"), !ended}};
}

QVariantMap tasksView(const QList<ChatTask>& tasks) {
  QVariantList rows;
  for (const ChatTask& t : tasks) {
    // A task whose link is missing or refused keeps its row, with an empty url.
    const std::optional<QString> url = t.url ? safeLinkUrl(*t.url) : std::nullopt;
    rows.append(QVariantMap{{QStringLiteral("id"), t.id},
                            {QStringLiteral("system"), taskSystemKey(t.provider)},
                            {QStringLiteral("ref"), t.externalRef},
                            {QStringLiteral("url"), url.value_or(QString())}});
  }
  return QVariantMap{{QStringLiteral("kind"), QStringLiteral("tasks")}, {QStringLiteral("tasks"), rows}};
}

// The count comes from the caller, which merges two sources. Without thread data the row shows
// nothing unread and not followed.
QVariantMap threadView(const ChatMessage& m, qint64 count) {
  return QVariantMap{{QStringLiteral("kind"), QStringLiteral("thread")},
                     {QStringLiteral("count"), count},
                     {QStringLiteral("unread"), m.thread ? m.thread->unread : 0},
                     {QStringLiteral("following"), m.thread ? m.thread->following : false}};
}

// A photo or video: the placeholder's shape (the picture itself once fetched comes in the row).
QVariantMap mediaTileView(const ChatAttachment& a) {
  // An attachment with no playable kind counts as a photo here, because the caller also sends
  // image types that playableKind does not name.
  const bool video = playableKind(a).value_or(QString()) == u"video";
  const QSize size = mediaTileSize(a.width, a.height, 260);
  return QVariantMap{{QStringLiteral("video"), video},
                     {QStringLiteral("width"), size.width()},
                     {QStringLiteral("height"), size.height()},
                     {QStringLiteral("hasDuration"), video && a.durationMs.has_value()},
                     {QStringLiteral("label"),
                      text(video ? QStringLiteral("app.chat_x.video_play") : QStringLiteral("app.chat_x.photo_open"),
                           {{QStringLiteral("name"), a.fileName}})}};
}

// A file that is not played inline: its kind, name and "size · EXT" line.
QVariantMap documentView(const ChatAttachment& a, const BubbleContext& c) {
  const FileKind kind = fileKindOf(a.fileName, a.contentType);
  QStringList meta{formatFileSizeShort(a.sizeBytes, QLocale(c.locale))};
  const qsizetype dot = a.fileName.lastIndexOf(u'.');
  // The extension is what follows the last dot: "report.tar.gz" adds "GZ". A name without a dot,
  // or ending in one, leaves the size alone on the line.
  if (dot >= 0 && dot + 1 < a.fileName.size()) meta.append(a.fileName.mid(dot + 1).toUpper());
  return QVariantMap{
      {QStringLiteral("name"), a.fileName},
      {QStringLiteral("kind"), fileKindName(kind)},
      {QStringLiteral("colour"), fileKindColour(kind)},
      {QStringLiteral("meta"), meta.join(QStringLiteral(" · "))},
      {QStringLiteral("label"), text(QStringLiteral("app.convo_doc.open"), {{QStringLiteral("name"), a.fileName}})}};
}

QVariantMap contactView(const ChatMessage& m, const ChatCardContact& contact, const BubbleContext& c) {
  // An empty string counts as missing, the same as no value.
  const auto present = [](const std::optional<QString>& v) { return v && !v->isEmpty(); };
  // The extension is preferred to the phone number for dialling; with neither, dial is empty. Both
  // still appear in the details, followed by the email address.
  const QString dial = present(contact.extension) ? *contact.extension
                       : present(contact.phone)   ? *contact.phone
                                                  : QString();
  QStringList details;
  for (const std::optional<QString>* v : {&contact.extension, &contact.phone, &contact.email})
    if (present(*v)) details.append(**v);
  // A contact without a user id, or who is the reader, cannot be messaged from the card.
  const QString userId = contact.userId.value_or(QString());
  return QVariantMap{
      {QStringLiteral("messageId"), m.id}, {QStringLiteral("name"), contact.name},
      {QStringLiteral("userId"), userId},  {QStringLiteral("details"), details},
      {QStringLiteral("dial"), dial},      {QStringLiteral("canMessage"), !userId.isEmpty() && userId != c.myUserId}};
}

}  // namespace

// Uses the same inclusive limit as cardView. The two must stay in step: an image that cardView
// marks as previewed but that is absent from this list would be left out by whoever relies on it.
QList<QString> cardPreviewIds(const ChatCard& card) {
  QList<QString> ids;
  for (const ChatCardImage& i : card.images)
    if (i.sizeBytes <= kCardImagePreviewMax) ids.append(i.attachmentId);
  return ids;
}

QVariantMap cardView(const ChatCard& card, const BubbleContext& c) {
  // A colour that does not parse gives an empty accent and leaves the rest of the card intact.
  const std::optional<QColor> accent = parseHexColor(card.color);
  QVariantList fields;
  for (const ChatCardField& f : card.fields)
    fields.append(QVariantMap{{QStringLiteral("label"), f.label},
                              {QStringLiteral("html"), markdownRichText(parseMarkdown(f.value))},
                              {QStringLiteral("inline"), f.isInline}});
  QVariantList images;
  for (const ChatCardImage& i : card.images) {
    // Without a "/" lastIndexOf gives -1, so the whole content type is used. For "image/png" and
    // no alt text the file name becomes "image.png".
    const QString subtype = i.contentType.mid(i.contentType.lastIndexOf(u'/') + 1);
    const QString base = i.alt.isEmpty() ? QStringLiteral("image") : i.alt;
    const bool previewed = i.sizeBytes <= kCardImagePreviewMax;
    // An image above the limit is not looked up at all and counts as failed from the start. One
    // within it has three states: no entry yet is pending, a data URL is shown, and the word
    // "failed" selects the file tile.
    const QString source = previewed ? c.images.value(i.attachmentId) : QString();
    images.append(QVariantMap{{QStringLiteral("id"), i.attachmentId},
                              {QStringLiteral("alt"), i.alt},
                              {QStringLiteral("fileName"), base + QLatin1Char('.') + subtype},
                              {QStringLiteral("size"), formatFileSize(i.sizeBytes, c.locale)},
                              {QStringLiteral("previewed"), previewed},
                              // pending: previewed and no picture yet; failed: the file tile
                              {QStringLiteral("source"), source.startsWith(u"data:") ? source : QString()},
                              {QStringLiteral("failed"), !previewed || source == u"failed"}});
  }
  QVariantList files;
  for (const ChatCardFile& f : card.files)
    files.append(QVariantMap{{QStringLiteral("id"), f.attachmentId},
                             {QStringLiteral("name"), f.fileName},
                             {QStringLiteral("size"), formatFileSize(f.sizeBytes, c.locale)}});
  QVariantList buttons;
  for (const ChatCardButton& b : card.buttons) {
    const std::optional<QString> url = safeLinkUrl(b.url);
    // A button without an accepted link is left out entirely, as it would have nothing to open.
    if (!url) continue;
    // An unknown style falls back to secondary.
    const QString variant = b.style == u"primary"  ? QStringLiteral("primary")
                            : b.style == u"danger" ? QStringLiteral("danger")
                                                   : QStringLiteral("secondary");
    buttons.append(QVariantMap{
        {QStringLiteral("label"), b.label}, {QStringLiteral("variant"), variant}, {QStringLiteral("url"), *url}});
  }
  // Only the parts present are collected, so the separator appears just when there is both a text
  // and a time.
  QStringList footer;
  if (card.footer) {
    if (card.footer->text && !card.footer->text->isEmpty()) footer.append(*card.footer->text);
    if (card.footer->timestamp) footer.append(timestampText(*card.footer->timestamp, c.locale));
  }
  return QVariantMap{{QStringLiteral("accent"), accent ? accent->name() : QString()},
                     {QStringLiteral("title"), card.title.value_or(QString())},
                     {QStringLiteral("titleLink"), safeLinkUrl(card.titleUrl).value_or(QString())},
                     {QStringLiteral("html"), markdownRichText(parseMarkdown(card.text))},
                     {QStringLiteral("fields"), fields},
                     {QStringLiteral("images"), images},
                     {QStringLiteral("files"), files},
                     {QStringLiteral("buttons"), buttons},
                     {QStringLiteral("footer"), footer.join(QStringLiteral(" · "))}};
}

// Everything that depends on time follows from one isPollOpen result for c.now, so the state line
// and the close button agree with each other.
QVariantMap pollView(const ChatPoll& poll, const BubbleContext& c) {
  const bool open = isPollOpen(poll, c.now);
  // The kind line is a list of separate texts: single or multiple choice, then anonymous if it
  // applies, then the number of voters.
  QVariantList kind{text(poll.multiple ? QStringLiteral("app.chat_collab.poll_multiple")
                                       : QStringLiteral("app.chat_collab.poll_single"))};
  if (poll.anonymous) kind.append(text(QStringLiteral("app.chat_collab.poll_anonymous")));
  kind.append(text(QStringLiteral("app.chat_collab.poll_voters"), {{QStringLiteral("count"), poll.voters}}));
  QVariantList options;
  for (const ChatPollOption& o : poll.options) {
    const int percent = pollOptionPercent(poll, o);
    options.append(QVariantMap{{QStringLiteral("index"), o.index},
                               {QStringLiteral("text"), o.text},
                               {QStringLiteral("votes"), o.votes},
                               {QStringLiteral("percent"), percent},
                               {QStringLiteral("voted"), poll.myVotes.contains(o.index)}});
  }
  QVariantMap state;
  // Closed is tested first, so a poll that is no longer open does not announce its closing date.
  // An open one without a date gets the plain open wording.
  if (!open)
    state = text(QStringLiteral("app.chat_collab.poll_closed"));
  else if (!poll.closesAt)
    state = text(QStringLiteral("app.chat_collab.poll_open"));
  else
    state = text(QStringLiteral("app.chat_collab.poll_closes"),
                 {{QStringLiteral("time"),
                   QLocale(c.locale).toString(poll.closesAt->dateTime().toLocalTime().date(), QLocale::ShortFormat)}});
  // The creator or someone who may manage can close the poll, and only while it is open. With no
  // creator recorded, just the manage right counts.
  const bool mayClose = (poll.createdBy && *poll.createdBy == c.myUserId) || c.mayManage;
  return QVariantMap{{QStringLiteral("kind"), QStringLiteral("poll")},
                     {QStringLiteral("id"), poll.id},
                     {QStringLiteral("question"), poll.question},
                     {QStringLiteral("multiple"), poll.multiple},
                     {QStringLiteral("kindLine"), kind},
                     {QStringLiteral("options"), options},
                     {QStringLiteral("open"), open},
                     {QStringLiteral("state"), state},
                     {QStringLiteral("canWho"), !poll.anonymous},
                     {QStringLiteral("canClose"), open && mayClose}};
}

// A message without structured member data carries only its body as "plain". Otherwise "plain" is
// sent along with the keyed text.
QVariantMap memberLineView(const ChatMessage& m, const QString& myUserId) {
  QVariantMap line{{QStringLiteral("kind"), QStringLiteral("member")}};
  if (!m.memberLine) {
    line.insert(QStringLiteral("plain"), m.body);
    return line;
  }
  const MemberLine& ml = *m.memberLine;
  QStringList targets;
  bool meTarget = false;
  for (const ChatUserRef& t : ml.targets) {
    if (t.userId == myUserId) meTarget = true;
    // The reader's own entry is blanked and removed after the loop, because the "_you" wording
    // already speaks to them. With targets of the reader, Ann and Bo the argument is "Ann, Bo".
    targets.append(t.userId == myUserId ? QString() : t.name);
  }
  targets.removeAll(QString());
  const bool meActor = ml.actor.userId == myUserId;
  // Being the actor outranks being a target: a reader who is both gets the "_by_you" key.
  const QString key = QStringLiteral("app.chat_member.") + ml.event +
                      (meActor    ? QStringLiteral("_by_you")
                       : meTarget ? QStringLiteral("_you")
                                  : QString());
  line.insert(QStringLiteral("text"), text(key, {{QStringLiteral("actor"), ml.actor.name},
                                                 {QStringLiteral("targets"), targets.join(QStringLiteral(", "))}}));
  line.insert(QStringLiteral("plain"), m.body);
  return line;
}

// The map holds only what departs from a plain text message, so the presence of a key carries
// meaning. Several steps test keys set by earlier ones: card or contact must come before "bare",
// "gif" and "live", and "hideBody" before the body is laid out.
QVariantMap messageBubbleView(const ChatMessage& m, const BubbleContext& c) {
  if (m.systemKind == u"member") return memberLineView(m, c.myUserId);
  // The retention notice takes its text from the card when there is one and falls back to the
  // message body.
  if (m.systemKind == u"retention") {
    const QString title = m.card ? m.card->title.value_or(QString()) : QString();
    const QString body = m.card && m.card->text ? *m.card->text : m.body;
    return QVariantMap{{QStringLiteral("kind"), QStringLiteral("retention")},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("text"), body}};
  }
  const bool deleted = m.isDeleted();
  QVariantMap view;
  // Set even for a deleted message, so its row still names the bot.
  if (m.bot) {
    view.insert(QStringLiteral("botName"), m.bot->name);
    view.insert(QStringLiteral("botInitial"), firstGrapheme(m.bot->name.trimmed()));
    view.insert(QStringLiteral("botHeader"), c.runStarts);
  }
  if (!deleted && m.card) {
    // A contact replaces the ordinary card; the view never has both.
    if (m.card->contact)
      view.insert(QStringLiteral("contact"), contactView(m, *m.card->contact, c));
    else
      view.insert(QStringLiteral("card"), cardView(*m.card, c));
  }
  // A card or contact takes the place of the gif and live location views, and also of the body.
  const bool extra = view.contains(QStringLiteral("card")) || view.contains(QStringLiteral("contact"));
  // A sticker stands without a bubble unless it comes from a bot.
  if (!deleted && m.gif && m.gif->sticker.value_or(false) && !m.bot && !extra)
    view.insert(QStringLiteral("bare"), true);
  if (!deleted && m.gif && !extra) view.insert(QStringLiteral("gif"), gifView(*m.gif, c.gifHosts, c.images));
  if (!deleted && m.liveLocation && !extra) view.insert(QStringLiteral("live"), QVariant::fromValue(*m.liveLocation));
  // These kinds are drawn in place of the text. A poll counts too, although its own view is added
  // further down among the decorations.
  if (!deleted && (extra || m.location || m.liveLocation || m.gif || m.poll))
    view.insert(QStringLiteral("hideBody"), true);
  if (!deleted && !view.contains(QStringLiteral("hideBody"))) {
    // An encrypted message is laid out from the decrypted text alone. While that is missing the
    // body is empty, and m.body is not used in its place.
    const QString body = m.encrypted.value_or(false) ? c.decrypted.value_or(QString()) : m.body;
    QList<QString> names;
    for (const QString& userId : m.mentions)
      if (const QString name = c.memberNames.value(userId); !name.isEmpty()) names.append(name);
    // Laid out on the event loop: a bounded head with its long runs broken, the rest on Read more.
    const platform::text::Preview preview = platform::text::previewOf(body);
    // Sent only when the preview differs from the body; a missing key means the body can be shown
    // as it is.
    if (preview.text != body) view.insert(QStringLiteral("bodyShown"), preview.text);
    if (preview.cut) {
      view.insert(QStringLiteral("bodyCut"), true);
      view.insert(QStringLiteral("bodyWhole"), platform::text::breakLongRuns(body));
    }
    // An empty result adds no key, which leaves the plain text in use.
    if (const QString html = bodyRichText(messageBodySpans(preview.text, names)); !html.isEmpty()) {
      view.insert(QStringLiteral("bodyHtml"), html);
      if (preview.cut) view.insert(QStringLiteral("bodyWholeHtml"), bodyRichText(messageBodySpans(body, names)));
    }
  }
  // A message with a card shows no separate attachment.
  if (!deleted && m.attachment && !m.card) {
    const QString kind = playableKind(*m.attachment).value_or(QString());
    // An image type without a playable kind still gets a picture tile; the type is lowercased
    // first, so "IMAGE/TIFF" matches as well. A playable kind other than image or video gets
    // neither a tile nor a document row here.
    const bool picture = kind == u"image" || kind == u"video" ||
                         (kind.isEmpty() && m.attachment->contentType.toLower().startsWith(u"image/"));
    if (picture)
      view.insert(QStringLiteral("media"), mediaTileView(*m.attachment));
    else if (kind.isEmpty())
      view.insert(QStringLiteral("document"), documentView(*m.attachment, c));
  }
  // Only removal by a moderator sets a notice key; other deletions leave it out.
  if (deleted && m.deletedByModerator.value_or(false))
    view.insert(QStringLiteral("noticeKey"), QStringLiteral("app.chat_x.deleted_by_moderator"));

  // The order of these steps is the order of the list: tags, link preview, poll, call, tasks,
  // thread, retry. A deleted message gets none of them.
  QVariantList decorations;
  if (!deleted) {
    if (m.forwarded.value_or(false) || m.urgent.value_or(false) || m.starred.value_or(false))
      decorations.append(tagsView(m));
    if (m.linkPreview && !c.hideLinkPreviews) decorations.append(previewView(*m.linkPreview, c));
    if (m.poll) decorations.append(pollView(*m.poll, c));
    if (m.call) decorations.append(callView(*m.call, c));
    if (m.tasks && !m.tasks->isEmpty()) decorations.append(tasksView(*m.tasks));
    // The larger count wins, so with 2 in the message and 3 in the context the row says 3. The row
    // is left out inside a thread and for messages that are themselves replies.
    const qint64 replies = std::max(m.replyCount, c.replyCount.value_or(0));
    if (replies > 0 && !c.inThread && !m.parentId) decorations.append(threadView(m, replies));
    if (c.sendFailed) decorations.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("retry")}});
  }
  if (isPendingId(m.id)) view.insert(QStringLiteral("outbox"), true);
  if (!decorations.isEmpty()) view.insert(QStringLiteral("decorations"), decorations);
  // Must come last: setting the kind earlier would make the map non-empty for every message. A
  // short plain message that needs no changes returns an empty map.
  if (!view.isEmpty()) view.insert(QStringLiteral("kind"), QStringLiteral("bubble"));
  return view;
}

}  // namespace tarn::chat
