/*
 * Sorts a file into a display kind from its name's extension and its MIME type; the first matching
 * rule wins, so the order of the checks decides when the two disagree.
 */
#include "app/chat/public/file_kind_of.h"

#include <initializer_list>

namespace tarn::chat {

FileKind fileKindOf(const QString& fileName, const QString& mimeType) {
  const qsizetype dot = fileName.lastIndexOf(u'.');
  // The part after the last dot counts: "a.tar.gz" gives "gz", and a name without a dot gives an
  // empty extension that matches no rule.
  const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
  const QString mime = mimeType.toLower();
  auto extIn = [&ext](std::initializer_list<const char*> list) {
    for (const char* e : list)
      if (ext == QLatin1String(e)) return true;
    return false;
  };
  auto mimeHas = [&mime](std::initializer_list<const char*> list) {
    for (const char* m : list)
      if (mime.contains(QLatin1String(m))) return true;
    return false;
  };
  if (mime == u"application/pdf" || ext == u"pdf") return FileKind::pdf;
  // Runs before the sheet rule, so a CSV file is text even when its MIME type mentions Excel.
  if (mime.startsWith(u"text/") || extIn({"txt", "csv", "json", "md", "log", "xml"}) || mime == u"application/json")
    return FileKind::text;
  if (extIn({"xls", "xlsx", "ods", "numbers"}) || mimeHas({"spreadsheet", "excel"})) return FileKind::sheet;
  if (extIn({"ppt", "pptx", "odp", "key"}) || mimeHas({"presentation", "powerpoint"})) return FileKind::slides;
  if (extIn({"doc", "docx", "odt", "rtf", "pages"}) || mimeHas({"wordprocessing", "msword"})) return FileKind::doc;
  if (extIn({"zip", "rar", "7z", "gz", "tar"}) || mimeHas({"zip", "compressed"})) return FileKind::archive;
  // Media kinds go by MIME type alone: "photo.png" with an empty type ends as other.
  if (mime.startsWith(u"audio/")) return FileKind::audio;
  if (mime.startsWith(u"video/")) return FileKind::video;
  if (mime.startsWith(u"image/")) return FileKind::image;
  return FileKind::other;
}

}  // namespace tarn::chat
