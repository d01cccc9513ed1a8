// A failure the code goes on without is logged once, not once per repeat: a poll that fails
// every few seconds leaves one line, then one at the 10th, 100th, … repeat.
#include "app/platform/async/handled_failure.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QStringList* captured = nullptr;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (captured) captured->append(message);
}

void failAndNote(const char* outcome) {
  try {
    throw std::runtime_error("server answered 404");
  } catch (...) {
    tarn::platform::noteHandledFailure("test.area", outcome);
  }
}

}  // namespace

TEST(HandledFailure, ARepeatedFailureIsToldOnceThenAtEachTenfold) {
  QStringList lines;
  captured = &lines;
  const QtMessageHandler previous = qInstallMessageHandler(capture);
  for (int i = 0; i < 12; ++i) failAndNote("the list was not read; the rows shown stay");
  failAndNote("the picture was not read; initials show");
  qInstallMessageHandler(previous);
  captured = nullptr;
  ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0], "[test.area] the list was not read; the rows shown stay: server answered 404");
  EXPECT_TRUE(lines[1].endsWith("(10 times so far)")) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].startsWith("[test.area] the picture was not read")) << lines[2].toStdString();
}
