// Fuzzes the Markdown of bot and webhook cards: the rich text escapes every piece of the
// source, so only the parser's own tags remain, and every link passes safeLinkUrl.
#include "app/chat/message/markdown.h"
#include "fuzz/chat/rich_text_check.h"

#include <QtCore/QRegularExpression>

#include <cstdint>

using namespace tarn::chat;
using tarn::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  QString html = markdownRichText(parseMarkdown(text));
  // The list's start number is the only attribute besides a link's target.
  static const QRegularExpression start(QStringLiteral("<ol start=\"[0-9]{1,9}\">"));
  html.replace(start, QStringLiteral("<ol>"));
  const QStringList own = {QStringLiteral("<p>"),    QStringLiteral("</p>"),         QStringLiteral("<b>"),
                           QStringLiteral("</b>"),   QStringLiteral("<i>"),          QStringLiteral("</i>"),
                           QStringLiteral("<code>"), QStringLiteral("</code>"),      QStringLiteral("<pre>"),
                           QStringLiteral("</pre>"), QStringLiteral("<blockquote>"), QStringLiteral("</blockquote>"),
                           QStringLiteral("<ul>"),   QStringLiteral("</ul>"),        QStringLiteral("<ol>"),
                           QStringLiteral("</ol>"),  QStringLiteral("<li>"),         QStringLiteral("</li>"),
                           QStringLiteral("</a>"),   QStringLiteral("<br>")};
  const QString plain =
      tarn::fuzz::plainOfRichText(html, own, [](const QString& href) { return safeLinkUrl(href) == href; });
  check(!plain.isNull(), "markup of the sender's or an unsafe link in the rich text");
  return 0;
}
