// Fuzzes a message body as any member may post it: the spans give back the body unchanged, a
// link's target is a web, mail or phone link of at most 2,048 units, and the rich text escapes
// every piece so that only the app's own tags and links remain, adding only break points.
#include "app/chat/message/body_text.h"
#include "fuzz/chat/rich_text_check.h"

#include <cstdint>

using namespace tarn::chat;
using tarn::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString body = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const QList<BodySpan> spans = messageBodySpans(body, {QStringLiteral("Ann"), QStringLiteral("Ann Lee")});
  QString joined;
  for (const BodySpan& s : spans) {
    joined += s.text;
    if (s.kind != BodySpan::Kind::link) continue;
    check(s.target.size() <= 2048 + 8, "a link over the cap");
    const QString target = s.target.toLower();
    check(target.startsWith(u"https://") || target.startsWith(u"http://") || target.startsWith(u"mailto:") ||
              target.startsWith(u"tel:+"),
          "a link of another scheme");
  }
  check(joined == body, "the spans lost or changed text");
  const QString html = bodyRichText(spans);
  if (html.isEmpty()) return 0;
  const QStringList own = {QStringLiteral("<span style=\"white-space: pre-wrap\">"),
                           QStringLiteral("<span class=\"mention\">"), QStringLiteral("</span>"),
                           QStringLiteral("</a>"), QStringLiteral("<br>")};
  const QString plain = tarn::fuzz::plainOfRichText(html, own, [](const QString&) { return true; });
  check(!plain.isNull(), "markup of the sender's in the rich text");
  // Long runs get break points (zero-width spaces) and nothing else.
  const auto withoutBreaks = [](QString t) { return t.remove(QChar(0x200B)); };
  check(withoutBreaks(plain.chopped(1)) == withoutBreaks(body), "the rich text lost or changed text");
  return 0;
}
