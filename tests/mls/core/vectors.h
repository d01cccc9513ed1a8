#pragma once
// Loads the interoperability vectors (read from tests/data at test time) and hex helpers.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "mls/core/device.h"

namespace tarn::mls::test {

// Every case of a vector file for cipher suite 1 (or every case when the file has no suite).
inline nlohmann::json loadVectors(const std::string& name, bool suiteOnly = true) {
  std::string path = std::string(TARN_TEST_DATA_DIR) + "/mls-test-vectors/" + name;
  std::ifstream in(path);
  if (!in) {
    ADD_FAILURE() << "missing vector file " << path;
    return nlohmann::json::array();
  }
  nlohmann::json all = nlohmann::json::parse(in);
  if (!suiteOnly) return all;
  nlohmann::json out = nlohmann::json::array();
  for (auto& c : all)
    if (c.value("cipher_suite", 0) == 1) out.push_back(c);
  return out;
}

inline Bytes hex(const nlohmann::json& j) {
  std::string s = j.get<std::string>();
  Bytes b;
  for (size_t i = 0; i + 1 < s.size(); i += 2) b.push_back(uint8_t(std::stoi(s.substr(i, 2), nullptr, 16)));
  return b;
}

inline std::string toHex(BytesView b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (uint8_t c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

inline void reportCount(const std::string& file, size_t n) {
  std::cout << "[vectors] " << file << ": " << n << " cases" << std::endl;
  ::testing::Test::RecordProperty("cases", int(n));
}

}  // namespace tarn::mls::test
