#include "app/chat/model/text_pieces.h"

#include <gtest/gtest.h>

#include "tests/support/record_checks.h"
#include "tests/types/enums/qstring_printer.h"

using namespace tarn::chat;
using tarn::test::expectValueRecord;

TEST(ChatTextPieces, TextForms) {
  tarn::test::expectTextForms({
      {MentionSegment{"@Ops Desk", true}.toString(), "MentionSegment(@Ops Desk, true)"},
      {MentionSegment{"! see you", false}.toString(), "MentionSegment(! see you, false)"},
      {LinkSegment{"www.example.org", QUrl("https://www.example.org")}.toString(),
       "LinkSegment(www.example.org, https://www.example.org)"},
      {LinkSegment{"+49 (30) 1234-567", QUrl("tel:+49301234567")}.toString(),
       "LinkSegment(+49 (30) 1234-567, tel:+49301234567)"},
      {LinkSegment{". Thanks", std::nullopt}.toString(), "LinkSegment(. Thanks, null)"},
      {MdSpan{"plain"}.toString(), "(plain)"},
      {MdSpan{"x", true, true, true}.toString(), "bic(x)"},
      {MdSpan{"x", true, false, true}.toString(), "bc(x)"},
      {MdSpan{"x", false, true, false}.toString(), "i(x)"},
  });
}

TEST(ChatTextPieces, EqualityAndHashTakeEveryField) {
  expectValueRecord(MentionPiece{"@Ann", true}, {{"@Anna", true}, {"@Ann", false}});
  const QUrl mail("mailto:ann@example.org");
  expectValueRecord(LinkPiece{"ann@example.org", mail}, {{"ann@example.com", mail},
                                                         {"ann@example.org", std::nullopt},
                                                         {"ann@example.org", QUrl("mailto:bob@example.org")}});
  expectValueRecord(
      MdSpan{"t", true, false, false},
      {{"u", true, false, false}, {"t", false, false, false}, {"t", true, true, false}, {"t", true, false, true}});
}
