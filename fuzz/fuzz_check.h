#pragma once
// What the fuzz targets share: the input as Qt text and bytes, an invariant that aborts with its
// reason, and the strict record readers' round trip.

#include "app/core/records/cursor_page.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace tarn::fuzz {

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QString textOf(const uint8_t* data, size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
  }
}

// A record either reads or throws DecodeError (nothing else escapes), and one that reads is
// written and read back to the same record.
template <typename Record>
void roundTrip(const QJsonObject& o, const char* name) {
  std::optional<Record> read;
  try {
    read = Record::fromJson(o);
  } catch (const core::DecodeError&) {
    return;
  }
  std::optional<Record> again;
  try {
    again = Record::fromJson(read->toJson());
  } catch (const core::DecodeError& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    check(false, "a record read does not read back from its own JSON");
  }
  if (!(*again == *read)) std::fprintf(stderr, "%s changed on the way back\n", name);
  check(*again == *read, "a record changed on the way back");
}

}  // namespace tarn::fuzz
