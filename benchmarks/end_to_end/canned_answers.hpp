#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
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

// `content_encoding` (e.g. "gzip") names how `body` is already encoded, if at all.
CannedAnswer make_answer(int status, std::string_view body, std::string_view content_encoding = {});

// /cpu: the server's own CPU time so far in nanoseconds, so the benchmark
// can show what the server costs per request.
CannedAnswer cpu_answer();
// /sent: the bytes of canned answers written so far over HTTP/1.1, so the
// benchmark can show what a request costs on the wire.
CannedAnswer sent_answer(std::uint64_t bytes);

// Built before the first connection and only read afterwards.
struct AnswerTable {
  std::map<std::string, CannedAnswer, std::less<>> by_path;
  // The same answers gzip-compressed, for HTTP/1.1 requests that accept it;
  // only the paths worth compressing have one.
  std::map<std::string, CannedAnswer, std::less<>> gzip_by_path;
  CannedAnswer not_found = make_answer(404, R"({"message":"not found"})");
  // How long every canned answer waits before it leaves (a remote service's
  // latency); /cpu is a probe and never waits.
  std::chrono::milliseconds delay{0};
  // The speed of the link HTTP/1.1 answers are written at, in bytes per
  // second; 0 writes them as fast as the socket takes them.
  std::uint64_t bytes_per_second = 0;
};

// What the HTTP/1.1 connections have written of canned answers (probes left
// out), for /sent; shared by every connection.
inline std::atomic<std::uint64_t> g_sent_bytes{0};

// How a request asks for its answer.
struct AnswerWish {
  std::string_view path;
  bool accepts_gzip = false;
};

// The answer to `path`. /cpu's and /sent's are made now, into `fresh`; the
// others live in the table.
const CannedAnswer& answer_to(const AnswerTable& table, std::string_view path, CannedAnswer& fresh);
// The same, compressed when the request accepts gzip and the table has it so.
const CannedAnswer& answer_to(const AnswerTable& table, const AnswerWish& wish,
                              CannedAnswer& fresh);
// Whether the answer to `path` is a probe (/cpu, /sent): never late, never
// paced and not counted in /sent.
bool is_probe(std::string_view path);
// How long the answer to `path` waits before it leaves.
std::chrono::milliseconds delay_of(const AnswerTable& table, std::string_view path);

}  // namespace valmora::end_to_end
