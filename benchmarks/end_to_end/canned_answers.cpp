#include "canned_answers.hpp"

#include <ctime>

namespace valmora::end_to_end {

namespace {
constexpr std::string_view kCpuPath = "/cpu";

std::string_view reason_phrase(int status) { return status == 200 ? "OK" : "Not Found"; }
}  // namespace

CannedAnswer make_answer(int status, std::string_view body) {
  CannedAnswer answer;
  answer.status = status;
  answer.http1 = "HTTP/1.1 " + std::to_string(status) + " ";
  answer.http1 += reason_phrase(status);
  answer.http1 += "\r\nContent-Type: application/json\r\nContent-Length: ";
  answer.http1 += std::to_string(body.size());
  answer.http1 += "\r\n\r\n";
  answer.body_start = answer.http1.size();
  answer.http1 += body;
  return answer;
}

CannedAnswer cpu_answer() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  const long long nanoseconds = now.tv_sec * 1000000000LL + now.tv_nsec;
  return make_answer(200, std::to_string(nanoseconds));
}

const CannedAnswer& answer_to(const AnswerTable& table, std::string_view path,
                              CannedAnswer& fresh) {
  if (path == kCpuPath) {
    fresh = cpu_answer();
    return fresh;
  }
  const auto found = table.by_path.find(path);
  return found != table.by_path.end() ? found->second : table.not_found;
}

std::chrono::milliseconds delay_of(const AnswerTable& table, std::string_view path) {
  return path == kCpuPath ? std::chrono::milliseconds{0} : table.delay;
}

}  // namespace valmora::end_to_end
