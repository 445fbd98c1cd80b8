#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "piped_child.hpp"

// The valmora server started with pipes on its standard streams, driven the
// way a client drives it: request lines in, answer lines out.
namespace valmora::end_to_end {

class ServerUnderTest {
 public:
  ServerUnderTest(const std::string& executable, const std::vector<std::string>& environment);
  ~ServerUnderTest();
  ServerUnderTest(const ServerUnderTest&) = delete;
  ServerUnderTest& operator=(const ServerUnderTest&) = delete;

  // Writes `line` `count` times (from a second thread, so that neither pipe
  // can fill up and stall both sides) and reads the `count` answers. False
  // when an answer is not a success or the server ends early.
  bool exchange(const std::string& line, std::size_t count);
  // The same, for a run that cannot go on without every answer: throws,
  // naming `scenario`, where `exchange` gives false.
  void exchange_for(const std::string& scenario, const std::string& line, std::size_t count);

  pid_t pid() const noexcept { return child_.pid; }

 private:
  bool read_answers(std::size_t count);

  PipedChild child_;
  std::string first_bytes_;  // the start of the answer being read
};

}  // namespace valmora::end_to_end
