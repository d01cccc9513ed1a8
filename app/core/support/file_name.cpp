#include "app/core/support/file_name.h"

#include <QtCore/QTemporaryFile>

#include <cerrno>

#include <unistd.h>

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>

namespace tarn::core {

namespace {

// Bidirectional embeddings, overrides and isolates: "invoice\u202Efdp.exe" would read as
// "invoiceexe.pdf".
bool reordersText(char16_t c) {
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString sanitizeFileName(const QString& name) {
  const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  QString last = name.mid(cut + 1);
  static const QString refused = QStringLiteral(":*?\"<>|");
  for (QChar& c : last)
    if (c.category() == QChar::Other_Control || reordersText(c.unicode()) || refused.contains(c)) c = QLatin1Char('_');
  last = last.trimmed();
  if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..")) return QStringLiteral("file");
  return last;
}

namespace {

// Cut to at most `bytes` UTF-8 bytes without splitting a surrogate pair.
QString cutToUtf8(const QString& text, qsizetype bytes) {
  qsizetype used = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const qsizetype size = QStringView(text).mid(i, units).toUtf8().size();
    if (used + size > bytes) break;
    used += size;
    i += units;
  }
  return text.left(i);
}

void splitName(const QString& name, QString& stem, QString& ext) {
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot > 0 && name.size() - dot <= 17) {
    stem = name.left(dot);
    ext = name.mid(dot);
  } else {
    stem = name;
    ext.clear();
  }
}

}  // namespace

QString savedFileName(const QString& name) {
  const QString clean = sanitizeFileName(name);
  if (clean.toUtf8().size() <= kMaxSavedNameBytes) return clean;
  QString stem, ext;
  splitName(clean, stem, ext);
  return cutToUtf8(stem, kMaxSavedNameBytes - ext.toUtf8().size()).trimmed() + ext;
}

std::optional<QString> writeNewFile(const QString& folder, const QString& name, const QByteArray& bytes) {
  if (!QDir().mkpath(folder)) {
    qWarning() << "[files] the folder cannot be made:" << folder;
    return std::nullopt;
  }
  const QString first = savedFileName(name);
  QString stem, ext;
  splitName(first, stem, ext);
  for (int n = 0; n < 10000; ++n) {
    const QString path = QDir(folder).filePath(n == 0 ? first : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      if (QFileInfo::exists(path)) continue;
      qWarning() << "[files] cannot create" << path << out.errorString();
      return std::nullopt;
    }
    if (out.write(bytes) != bytes.size() || !out.flush()) {
      qWarning() << "[files] writing failed:" << path << out.errorString();
      out.close();
      out.remove();
      return std::nullopt;
    }
    out.close();
    return path;
  }
  qWarning() << "[files] every copy number is taken for" << first;
  return std::nullopt;
}

std::optional<QString> writeNewFileAtomically(const QString& folder, const QString& name, const QByteArray& bytes) {
  if (!QDir().mkpath(folder)) {
    qWarning() << "[files] the folder cannot be made:" << folder;
    return std::nullopt;
  }
  QTemporaryFile part(QDir(folder).filePath(QStringLiteral(".part-XXXXXX")));
  if (!part.open() || part.write(bytes) != bytes.size() || !part.flush() || ::fsync(part.handle()) != 0) {
    qWarning() << "[files] writing failed in" << folder;
    return std::nullopt;
  }
  const QString first = savedFileName(name);
  QString stem, ext;
  splitName(first, stem, ext);
  for (int n = 0; n < 10000; ++n) {
    const QString path = QDir(folder).filePath(n == 0 ? first : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext));
    // link() never replaces a name that exists: the whole file appears under a free name at once.
    if (::link(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(path).constData()) == 0) return path;
    if (errno != EEXIST) {
      qWarning() << "[files] cannot create" << path;
      return std::nullopt;
    }
  }
  qWarning() << "[files] every copy number is taken for" << first;
  return std::nullopt;
}

}  // namespace tarn::core
