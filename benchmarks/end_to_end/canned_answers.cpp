/*
 * Builds complete HTTP/1.1 answers and picks the one for a request. Canned answers are returned by
 * reference from the table, while the two probe answers change between requests and are built into
 * the caller's `fresh`. A request that accepts gzip tries the compressed table first and then
 * takes the plain lookup.
 */
#include "canned_answers.hpp"

#include <ctime>

namespace valmora::end_to_end {

namespace {
constexpr std::string_view kCpuPath = "/cpu";
constexpr std::string_view kSentPath = "/sent";

// Every status but 200 gets the 404 phrase, so a further status needs its own case here.
std::string_view reason_phrase(int status) { return status == 200 ? "OK" : "Not Found"; }
}  // namespace

CannedAnswer make_answer(int status, std::string_view body, std::string_view content_encoding) {
  CannedAnswer answer;
  answer.status = status;
  answer.http1 = "HTTP/1.1 " + std::to_string(status) + " ";
  answer.http1 += reason_phrase(status);
  answer.http1 += "\r\nContent-Type: application/json\r\n";
  if (!content_encoding.empty()) {
    answer.http1 += "Content-Encoding: ";
    answer.http1 += content_encoding;
    answer.http1 += "\r\n";
  }
  answer.http1 += "Content-Length: ";
  answer.http1 += std::to_string(body.size());
  answer.http1 += "\r\n\r\n";
  // Taken after the blank line and before the body is appended, so body() begins at the first body
  // byte.
  answer.body_start = answer.http1.size();
  answer.http1 += body;
  return answer;
}

CannedAnswer cpu_answer() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  // The long long factor keeps the sum in whole nanoseconds: 2 s and 5 ns give 2000000005.
  const long long nanoseconds = now.tv_sec * 1000000000LL + now.tv_nsec;
  return make_answer(200, std::to_string(nanoseconds));
}

CannedAnswer sent_answer(std::uint64_t bytes) { return make_answer(200, std::to_string(bytes)); }

bool is_probe(std::string_view path) { return path == kCpuPath || path == kSentPath; }

// The result may refer to `fresh` or to the table, so both must outlive its use, and `fresh` must
// not be refilled meanwhile.
const CannedAnswer& answer_to(const AnswerTable& table, std::string_view path,
                              CannedAnswer& fresh) {
  if (path == kCpuPath) {
    fresh = cpu_answer();
    return fresh;
  }
  if (path == kSentPath) {
    fresh = sent_answer(g_sent_bytes.load());
    return fresh;
  }
  // The maps compare with std::less<>, so a string_view is looked up without building a
  // std::string.
  const auto found = table.by_path.find(path);
  return found != table.by_path.end() ? found->second : table.not_found;
}

const CannedAnswer& answer_to(const AnswerTable& table, const AnswerWish& wish,
                              CannedAnswer& fresh) {
  if (wish.accepts_gzip) {
    const auto found = table.gzip_by_path.find(wish.path);
    if (found != table.gzip_by_path.end()) return found->second;
  }
  return answer_to(table, wish.path, fresh);
}

std::chrono::milliseconds delay_of(const AnswerTable& table, std::string_view path) {
  return is_probe(path) ? std::chrono::milliseconds{0} : table.delay;
}

}  // namespace valmora::end_to_end
