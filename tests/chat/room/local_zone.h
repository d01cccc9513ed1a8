#pragma once
// Runs a test with the process's local time zone set to `zone`, then puts the old one back.

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <cstdlib>
#include <ctime>

class LocalZone {
 public:
  explicit LocalZone(const char* zone) : before_(qEnvironmentVariable("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~LocalZone() {
    if (before_.isEmpty()) {
      qunsetenv("TZ");
    } else {
      qputenv("TZ", before_.toUtf8());
    }
    tzset();
  }
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;

 private:
  QString before_;
};
