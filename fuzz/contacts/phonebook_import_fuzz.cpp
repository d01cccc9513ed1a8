// Fuzzes the phone-book import on arbitrary bytes: the picked file's text (UTF-8 only, at most
// the cap, no byte-order mark kept) and the server's import report, which reads or throws
// DecodeError and nothing else.
#include "app/contacts/phonebook_import.h"
#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tarn::contacts;

namespace {
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_phonebook_import: %s\n", what);
    std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  if (const std::optional<QString> text = decodeCsvBytes(bytes)) {
    check(!text->startsWith(QChar(0xFEFF)), "a byte-order mark kept");
    check(text->toUtf8().size() <= bytes.size(), "text out of nothing");
  }
  const QJsonDocument doc = QJsonDocument::fromJson(bytes);
  if (!doc.isObject()) return 0;
  try {
    const PhonebookImportReport report = PhonebookImportReport::fromJson(doc.object());
    for (const PhonebookImportError& e : report.errors) (void)importErrorReasonKey(e.code);
  } catch (const tarn::core::DecodeError&) {
  }
  return 0;
}
