/*
 * Reads the Replaces and Refer-To text forms and runs the REFER traffic of one confirmed dialog in
 * both directions. Going out, refer() builds the target and awaits the final status, while
 * incoming NOTIFY bodies become queued session signals until closeStatuses() shuts them off.
 * Coming in, onRefer() asks the call, keeps the REFER's CSeq as the open subscription, answers 202
 * and starts the NOTIFY series, which notifyRefer() carries on until a final status marks it done.
 */
#include "app/sip/dialog/invite_transfer.h"

#include "app/platform/async/detach.h"
#include "app/sip/dialog/invite_session.h"
#include "app/sip/ua/sip_trace.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <algorithm>

namespace tarn::sip {

std::optional<ReplacesId> parseReplaces(const QString& value) {
  const QStringList parts = value.split(u';');
  ReplacesId id;
  id.callId = parts.first().trimmed();
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QString part = parts[i].trimmed();
    const qsizetype eq = part.indexOf(u'=');
    const QString name = part.left(eq).trimmed().toLower();
    // A parameter without "=", such as early-only, has eq = -1: left(-1) keeps the whole text as
    // its name and the value is empty. A repeated tag overwrites the earlier one.
    const QString v = eq < 0 ? QString() : part.mid(eq + 1).trimmed();
    if (name == u"to-tag") id.toTag = v;
    if (name == u"from-tag") id.fromTag = v;
  }
  if (id.callId.isEmpty() || id.toTag.isEmpty() || id.fromTag.isEmpty()) return std::nullopt;
  // Ids and tags are words and tokens: no blank or control character may ride along.
  for (const QString* part : {&id.callId, &id.toTag, &id.fromTag})
    if (std::any_of(part->begin(), part->end(), [](QChar c) { return c.unicode() <= 0x20 || c.unicode() >= 0x7f; }))
      return std::nullopt;
  return id;
}

std::optional<ReferTarget> parseReferTo(const QString& value) {
  const QString uri = nameAddrUri(value).trimmed();
  const qsizetype q = uri.indexOf(u'?');
  ReferTarget t;
  // Without a "?" q is -1, and left(-1) is the whole URI.
  t.uri = uri.left(q);
  const QString scheme = t.uri.section(u':', 0, 0).toLower();
  if ((scheme != u"sip" && scheme != u"sips") || !t.uri.contains(u'@') || t.uri.contains(u' ')) return std::nullopt;
  if (q >= 0)
    for (const QString& header : uri.mid(q + 1).split(u'&')) {
      // Splitting on "&" comes before percent-decoding, so an encoded "&" stays inside its value:
      // "Replaces=a%3Bto-tag%3D1" gives "a;to-tag=1".
      const qsizetype eq = header.indexOf(u'=');
      if (eq > 0 && header.left(eq).compare(u"replaces", Qt::CaseInsensitive) == 0)
        t.replaces = QUrl::fromPercentEncoding(header.mid(eq + 1).toUtf8());
    }
  return t;
}

QCoro::Task<int> InviteTransfer::refer(QString target, std::shared_ptr<InviteSession> replaces) {
  auto self = session_.shared_from_this();
  InviteSession& s = session_;
  if (s.state_ != SessionState::confirmed || !s.uaAlive()) co_return 481;
  QString uri = s.normalizer_ ? s.normalizer_(target) : target;  // throws for a target that cannot be dialled
  if (replaces) {
    // Written from the view of the party that will receive it: its own tag, our remoteTag, is the
    // to-tag, and our local tag is the from-tag.
    const QString value = replaces->callId() + QStringLiteral(";to-tag=") +
                          replaces->route().remoteTag.value_or(QString()) + QStringLiteral(";from-tag=") +
                          replaces->localTag();
    // Encoding keeps the value's ";" and "=" from being read as URI syntax: "a;to-tag=1" becomes
    // "a%3Bto-tag%3D1".
    uri += QStringLiteral("?Replaces=") + QString::fromLatin1(QUrl::toPercentEncoding(value));
  }
  // The builder holds s by reference, which stays valid across the co_await because self owns the
  // session.
  auto sending = s.sendAnsweringChallenge(
      [&s, uri] {
        SipMessage req = s.buildRequest(QStringLiteral("REFER"));
        req.addHeader(u"contact", s.ua_->contactHeader());
        req.addHeader(u"refer-to", u'<' + uri + u'>');
        return req;
      },
      QStringLiteral("REFER"), QString());
  const int status = co_await std::move(sending);
  co_return status;
}

namespace {

QString sipfragReason(int status) {
  switch (status) {
    case 100:
      return QStringLiteral("Trying");
    case 180:
      return QStringLiteral("Ringing");
    case 200:
      return QStringLiteral("OK");
    case 404:
      return QStringLiteral("Not Found");
    case 480:
      return QStringLiteral("Temporarily Unavailable");
    case 486:
      return QStringLiteral("Busy Here");
    case 487:
      return QStringLiteral("Request Terminated");
    case 603:
      return QStringLiteral("Decline");
    default:
      // Statuses not listed get a generic text: 202 becomes "OK", 500 becomes "Service
      // Unavailable".
      return status < 300 ? QStringLiteral("OK") : QStringLiteral("Service Unavailable");
  }
}

}  // namespace

void InviteTransfer::onRefer(const SipMessage& request) {
  InviteSession& s = session_;
  const QStringList referTo = request.headerValues(u"refer-to");
  const auto target = referTo.size() == 1 ? parseReferTo(referTo.first()) : std::nullopt;
  if (!target) {
    s.respond(request, 400, QStringLiteral("Bad Request"));
    return;
  }
  // One transfer at a time: a second REFER while one runs is declined like a refused one.
  const bool busy = takenCSeq_ && !takenDone_;
  // Without a linked call nobody could decide on the transfer or report its outcome, so that is
  // declined too.
  if (busy || s.state_ != SessionState::confirmed || !s.call_) {
    s.respond(request, 603, QStringLiteral("Decline"));
    return;
  }
  const auto previous = takenCSeq_;
  // Opened before the call is asked, since notifyRefer() does nothing while takenCSeq_ is empty or
  // takenDone_ is set.
  takenCSeq_ = request.cseqNumber();
  takenDone_ = false;
  if (!s.call_->onRefer(*target, request.header(u"referred-by"))) {
    // Either way the next REFER is not busy: takenCSeq_ is empty again if there was no earlier
    // one, or names an earlier transfer that was already done.
    takenCSeq_ = previous;
    takenDone_ = true;
    s.respond(request, 603, QStringLiteral("Decline"));
    return;
  }
  SipMessage accepted = buildResponse(request, 202, QStringLiteral("Accepted"));
  accepted.addHeader(u"contact", s.ua_->contactHeader());
  s.ua_->send(accepted);
  // Runs after the 202 is handed over, so the first NOTIFY cannot precede the answer that opens
  // its subscription.
  platform::detach(notifyRefer(100, false), QStringLiteral("refer progress"));
}

QCoro::Task<void> InviteTransfer::notifyRefer(int status, bool final) {
  auto self = session_.shared_from_this();
  InviteSession& s = session_;
  if (!takenCSeq_ || takenDone_ || s.state_ != SessionState::confirmed || !s.uaAlive()) co_return;
  // Set before the await, so a status reported while this NOTIFY is still in flight stops at the
  // check above.
  if (final) takenDone_ = true;
  const QString body = QStringLiteral("SIP/2.0 %1 %2\r\n").arg(status).arg(sipfragReason(status));
  const QString subscription =
      final ? QStringLiteral("terminated;reason=noresource") : QStringLiteral("active;expires=60");
  auto sending = s.sendAnsweringChallenge(
      [&s, this, body, subscription] {
        SipMessage req = s.buildRequest(QStringLiteral("NOTIFY"));
        req.addHeader(u"contact", s.ua_->contactHeader());
        req.addHeader(u"event", QStringLiteral("refer;id=%1").arg(takenCSeq_.value_or(0)));
        req.addHeader(u"subscription-state", subscription);
        req.addHeader(u"content-type", QStringLiteral("message/sipfrag;version=2.0"));
        req.setBody(body);
        return req;
      },
      QStringLiteral("NOTIFY"), body);
  const int answered = co_await std::move(sending);
  // A refusal is only logged; after a final status the transfer stays done and nothing is sent
  // again.
  if (answered >= 300) qCWarning(lcSip) << "refer progress refused:" << answered;
}

void InviteTransfer::closeStatuses() {
  if (closed_) return;
  closed_ = true;
  InviteSession* s = &session_;
  // Queued behind the statuses already posted to the same session, so listeners get those first.
  // Posting to s also drops the call if the session is destroyed before it runs.
  QMetaObject::invokeMethod(
      s, [s] { Q_EMIT s->referStatusesEnded(); }, Qt::QueuedConnection);
}

void InviteTransfer::onNotify(const SipMessage& request) {
  static const QRegularExpression frag(QStringLiteral("SIP/2\\.0\\s+(\\d{3})"));
  // The first status line found anywhere in the body counts: "SIP/2.0 180 Ringing" yields 180. A
  // body without one is ignored.
  const auto m = frag.match(request.body());
  if (!m.hasMatch() || closed_) return;
  const int status = m.captured(1).toInt();
  InviteSession* s = &session_;
  QMetaObject::invokeMethod(
      s, [s, status] { Q_EMIT s->referStatus(status); }, Qt::QueuedConnection);
}

}  // namespace tarn::sip
