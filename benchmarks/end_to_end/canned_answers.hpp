#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

// What the canned-body server answers, per path, for both of its protocols.
namespace valmora::end_to_end {

struct CannedAnswer {
  int status = 200;
  // Status line, headers and body in one buffer, written whole over HTTP/1.1;
  // HTTP/2 sends the body alone, from the same bytes.
  std::string http1;
  std::size_t body_start = 0;

  std::string_view body() const { return std::string_view(http1).substr(body_start); }
};

CannedAnswer make_answer(int status, std::string_view body);

// /cpu: the server's own CPU time so far in nanoseconds, so the benchmark
// can show what the server costs per request.
CannedAnswer cpu_answer();

// Built before the first connection and only read afterwards.
struct AnswerTable {
  std::map<std::string, CannedAnswer, std::less<>> by_path;
  CannedAnswer not_found = make_answer(404, R"({"message":"not found"})");
  // How long every canned answer waits before it leaves (a remote service's
  // latency); /cpu is a probe and never waits.
  std::chrono::milliseconds delay{0};
};

// The answer to `path`. /cpu's is made now, into `fresh`; the others live in
// the table.
const CannedAnswer& answer_to(const AnswerTable& table, std::string_view path, CannedAnswer& fresh);
// How long the answer to `path` waits before it leaves.
std::chrono::milliseconds delay_of(const AnswerTable& table, std::string_view path);

}  // namespace valmora::end_to_end
