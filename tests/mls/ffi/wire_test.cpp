// The wire encoding byte for byte: readers refuse short, negative and over-long input, writers
// give the documented layouts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "mls/ffi/wire.h"
#include "tests/mls/ffi/bridge_harness.h"

namespace tarn::mls::ffi {
namespace {

using test::b;
using test::concat;

Bytes taken(WireWriter& w) {
  int32_t n = 0;
  uint8_t* p = w.take(&n);
  Bytes out(p, p + n);
  std::free(p);
  return out;
}

TEST(WireWriter, DocumentedLayouts) {
  struct Case {
    const char* name;
    std::function<void(WireWriter&)> write;
    Bytes want;
  };
  const Bytes gid(16, 0xAA);
  const std::vector<Case> cases = {
      {"empty bytes", [](WireWriter& w) { w.bytes(Bytes{}); }, {0, 0, 0, 0}},
      {"empty list", [](WireWriter& w) { w.bytesList({}); }, {0, 0, 0, 0}},
      {"absent welcome", [](WireWriter& w) { w.optionalBytes(std::nullopt); }, {0}},
      {"present empty welcome", [](WireWriter& w) { w.optionalBytes(Bytes{}); }, {1, 0, 0, 0, 0}},
      {"merge succeeded", [](WireWriter& w) { w.code(ReplyCode::success); }, {0}},
      {"own leaf 2", [](WireWriter& w) { w.code(ReplyCode::success).u32(2); }, {0, 2, 0, 0, 0}},
      {"no groups", [](WireWriter& w) { w.code(ReplyCode::success).bytesList({}); }, {0, 0, 0, 0, 0}},
      {"handle 1",
       [](WireWriter& w) { w.code(ReplyCode::success).handle(1, 688); },
       {0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0xB0, 0x02, 0, 0}},
      {"no such group",
       [](WireWriter& w) {
         w.code(ReplyCode::error).error({MlsFfiError::Kind::rejected, "no such group"});
       },
       concat({{0x01, 0, 0, 0, 0, 0x0D, 0, 0, 0}, b("no such group")})},
      {"internal",
       [](WireWriter& w) {
         w.code(ReplyCode::error).error({MlsFfiError::Kind::internal, std::string(kInternalErrorText)});
       },
       concat({{0x01, 0x01, 0, 0, 0, 0x24, 0, 0, 0}, b("internal error (processing panicked)")})},
      {"pending commit without welcome",
       [&](WireWriter& w) {
         w.code(ReplyCode::success).pendingCommit({gid, {7, 8}, std::nullopt});
       },
       concat({{0x00, 0x10, 0, 0, 0}, gid, {2, 0, 0, 0, 7, 8}, {0}})},
      {"two members",
       [](WireWriter& w) {
         w.members({{1, {0x41}, {0x51, 0x52}}, {3, {}, {0x53}}});
       },
       {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x41, 2, 0, 0, 0, 0x51, 0x52, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x53}},
      {"panic text", [](WireWriter& w) { w.code(ReplyCode::panic).text("x"); }, {3, 1, 0, 0, 0, 'x'}},
  };
  for (const auto& c : cases) {
    WireWriter w;
    c.write(w);
    EXPECT_EQ(taken(w), c.want) << c.name;
  }
  EXPECT_EQ(b("internal error (processing panicked)").size(), 36u);
}

TEST(WireReader, ReadsTheWorkedEncryptRequest) {
  const Bytes gid(16, 0x5C);
  const Bytes req = concat({{0x01, 0, 0, 0, 0, 0, 0, 0}, {0x10, 0, 0, 0}, gid, {0x03, 0, 0, 0, 0x61, 0x62, 0x63}});
  ASSERT_EQ(req.size(), 35u);
  WireReader r(req.data(), req.size());
  EXPECT_EQ(r.handleNumber(), 1u);
  EXPECT_EQ(r.bytes(), gid);
  EXPECT_EQ(r.bytes(), b("abc"));
  EXPECT_NO_THROW(r.finish());
}

TEST(WireReader, FaultsOnMalformedInput) {
  struct Case {
    const char* name;
    Bytes input;
    std::function<void(WireReader&)> read;
  };
  const std::vector<Case> cases = {
      {"short u32", {1, 2, 3}, [](WireReader& r) { r.u32(); }},
      {"short handle", {1, 0, 0, 0, 0, 0, 0}, [](WireReader& r) { r.handleNumber(); }},
      {"negative length", {0xFF, 0xFF, 0xFF, 0xFF}, [](WireReader& r) { r.bytes(); }},
      {"length past the end", {5, 0, 0, 0, 1, 2}, [](WireReader& r) { r.bytes(); }},
      {"negative count", {0xFE, 0xFF, 0xFF, 0xFF}, [](WireReader& r) { r.bytesList(); }},
      {"count beyond the rest", {3, 0, 0, 0, 0, 0, 0, 0}, [](WireReader& r) { r.bytesList(); }},
      {"huge u32 count", {0xFF, 0xFF, 0xFF, 0x7F}, [](WireReader& r) { r.u32List(); }},
      {"element fault stops the list", {2, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0}, [](WireReader& r) { r.bytesList(); }},
      {"trailing byte",
       {0, 0, 0, 0, 0},
       [](WireReader& r) {
         r.bytes();
         r.finish();
       }},
      {"9-byte create_group",
       {1, 0, 0, 0, 0, 0, 0, 0, 0},
       [](WireReader& r) {
         r.handleNumber();
         r.finish();
       }},
  };
  for (const auto& c : cases) {
    WireReader r(c.input.data(), c.input.size());
    EXPECT_THROW(c.read(r), WireFault) << c.name;
  }
}

TEST(WireReader, ListsAndEmptyValues) {
  const Bytes in = {2, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  WireReader r(in.data(), in.size());
  EXPECT_EQ(r.u32List(), (std::vector<uint32_t>{7, 9}));
  EXPECT_TRUE(r.bytesList().empty());
  EXPECT_EQ(r.bytesList(), std::vector<Bytes>{Bytes{}});
  EXPECT_NO_THROW(r.finish());
}

}  // namespace
}  // namespace tarn::mls::ffi
