#pragma once
// The escaping invariant of the app's rich text: outside its own tags there is no "<", ">" or
// '"', and every link's target passes `acceptHref`. Returns the text with the tags taken out
// and the entities read back, or a null string when the invariant fails.
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdio>
#include <cstdlib>

namespace tarn::fuzz {

inline QString unescapeHtml(QString text) {
  text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return text;
}

template <typename AcceptHref>
QString plainOfRichText(const QString& html, const QStringList& ownTags, AcceptHref acceptHref) {
  QString plain;
  qsizetype i = 0;
  while (i < html.size()) {
    const QChar c = html.at(i);
    if (c == u'>' || c == u'"') return QString();
    if (c != u'<') {
      plain += c;
      ++i;
      continue;
    }
    if (QStringView(html).mid(i).startsWith(u"<a href=\"")) {
      const qsizetype end = html.indexOf(QStringLiteral("\">"), i + 9);
      if (end < 0) return QString();
      const QString href = html.mid(i + 9, end - i - 9);
      if (href.contains(u'<') || href.contains(u'>') || href.contains(u'"') || !acceptHref(unescapeHtml(href)))
        return QString();
      i = end + 2;
      continue;
    }
    bool own = false;
    for (const QString& tag : ownTags) {
      if (QStringView(html).mid(i).startsWith(tag)) {
        if (tag == u"<br>") plain += u'\n';
        i += tag.size();
        own = true;
        break;
      }
    }
    if (!own) return QString();
  }
  return unescapeHtml(plain).append(u'\x01');  // never null, even when empty
}

inline void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace tarn::fuzz
