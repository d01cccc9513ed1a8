// ChatError from HTTP failures: the kind by status, the code and detail from the body.
#include "app/chat/model/chat_error.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;

namespace {
platform::HttpException failure(std::optional<int> status, const char* body = nullptr) {
  std::optional<platform::Response> response;
  if (status) {
    response.emplace();
    response->statusCode = *status;
    if (body)
      response->data = QJsonDocument::fromJson(QByteArray(body)).isNull()
                           ? QJsonValue(QString::fromUtf8(body))
                           : (QJsonDocument::fromJson(QByteArray(body)).isObject()
                                  ? QJsonValue(QJsonDocument::fromJson(QByteArray(body)).object())
                                  : QJsonValue(QJsonDocument::fromJson(QByteArray(body)).array()));
  }
  return platform::HttpException(
      status ? platform::HttpFailureKind::badResponse : platform::HttpFailureKind::connectionError,
      platform::RequestOptions{}, response);
}
}  // namespace

TEST(ChatErrorFromHttp, KindCodeStatusDetail) {
  struct Case {
    const char* name;
    std::optional<int> status;
    const char* body;
    ChatErrorKind kind;
    std::optional<QString> code;
    std::optional<QString> detail;
  };
  const QString longest(300, QLatin1Char('d'));
  const QByteArray exact = "{\"detail\":\"  " + longest.toLatin1() + "  \"}";
  const QByteArray tooLong = "{\"detail\":\"" + longest.toLatin1() + "x\"}";
  const Case cases[] = {
      {"busy", 429, R"({"code":"X"})", ChatErrorKind::busy, QStringLiteral("X"), std::nullopt},
      {"server error", 500, nullptr, ChatErrorKind::generic, std::nullopt, std::nullopt},
      {"no response", std::nullopt, nullptr, ChatErrorKind::generic, std::nullopt, std::nullopt},
      {"refused file", 413, R"({"code":"VELK-TOO-LARGE","detail":" Too large. "})", ChatErrorKind::fileRefused,
       QStringLiteral("VELK-TOO-LARGE"), QStringLiteral("Too large.")},
      {"bad request", 400, nullptr, ChatErrorKind::fileRefused, std::nullopt, std::nullopt},
      {"unsupported", 415, nullptr, ChatErrorKind::fileRefused, std::nullopt, std::nullopt},
      {"unprocessable", 422, nullptr, ChatErrorKind::fileRefused, std::nullopt, std::nullopt},
      {"forbidden", 403, R"({"code":7,"detail":5})", ChatErrorKind::forbidden, std::nullopt, std::nullopt},
      {"not an object", 403, R"(["code"])", ChatErrorKind::forbidden, std::nullopt, std::nullopt},
      {"blank detail", 409, R"({"detail":"   "})", ChatErrorKind::generic, std::nullopt, std::nullopt},
      {"300 characters", 409, exact.constData(), ChatErrorKind::generic, std::nullopt, longest},
      {"301 characters", 409, tooLong.constData(), ChatErrorKind::generic, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const ChatError e = ChatError::fromHttp(failure(c.status, c.body));
    EXPECT_EQ(e.kind, c.kind) << c.name;
    EXPECT_EQ(e.code, c.code) << c.name;
    EXPECT_EQ(e.status, c.status) << c.name;
    EXPECT_EQ(e.detail, c.detail) << c.name;
    const ChatError reduced = ChatError::kindAndCode(failure(c.status, c.body));
    EXPECT_EQ(reduced.kind, c.kind) << c.name;
    EXPECT_EQ(reduced.code, c.code) << c.name;
    EXPECT_FALSE(reduced.status || reduced.detail || reduced.outdated) << c.name;
  }
  EXPECT_EQ(ChatError::fromHttp(failure(429, R"({"code":"X"})")).toString(),
            QStringLiteral("ChatError(kind: busy, code: X, status: 429, outdated: false)"));
}
