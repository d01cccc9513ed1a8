/*
 * Gives QML a thin, stateless front to the bubble helpers: it converts and bounds values coming
 * from QML and leaves the arithmetic and link rules to free functions.
 */
#include "app/chat/message/chat_bubbles_qml.h"

#include "app/chat/message/message_text.h"
#include "app/chat/message/voice_player.h"

#include "app/chat/message/body_text.h"

#include <QtCore/QDebug>
#include <QtCore/QVariantList>
#include <QtGui/QDesktopServices>

#include <algorithm>
#include <cmath>

namespace tarn::chat {

ChatBubblesQml* ChatBubblesQml::create(QQmlEngine*, QJSEngine*) { return new ChatBubblesQml; }

bool ChatBubblesQml::openMail(const QString& url) const {
  if (!url.trimmed().startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)) return false;
  const std::optional<QUrl> target = mailLinkTarget(url);
  if (!target) {
    qInfo().noquote() << "[link] not opened: a mail link with more than addresses, subject, body, cc and bcc";
    // True means handled, not opened: false would pass the refused link on to the shell's link
    // check.
    return true;
  }
  if (!QDesktopServices::openUrl(*target)) qInfo().noquote() << "[link] not opened: no mail program accepted it";
  return true;
}

QVariantList ChatBubblesQml::voiceBars(const QVariantList& levels, double width) const {
  QList<int> source;
  // Out-of-range levels are bounded, so 300 becomes 255 and -5 becomes 0; a value that is no
  // number counts as 0.
  for (const QVariant& v : levels) source.append(std::clamp(v.toInt(), 0, 255));
  QVariantList out;
  for (const int bar : resampleBars(source, voiceBarCount(width))) out.append(bar);
  return out;
}

double ChatBubblesQml::voiceSeek(double x, double width, bool rightToLeft) const {
  return voiceSeekFraction(x, width, rightToLeft);
}

// Converting NaN or infinity to an integer is undefined, so such a position shows as zero.
QString ChatBubblesQml::playerTime(double ms) const { return formatPlayerTime(std::isfinite(ms) ? qint64(ms) : 0); }

double ChatBubblesQml::swipeSettle(double offset, double velocity, double leading, double trailing) const {
  // The qualified name is needed: unqualified, the call would find this method and recurse.
  return tarn::chat::swipeSettle(offset, velocity, leading, trailing);
}

}  // namespace tarn::chat
