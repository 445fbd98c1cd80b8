/*
 * Drives run_with_io, the loop that reads request lines, passes each to a handler and writes one
 * line per answer, with sources and sinks held in memory. The source cuts its input into chunks
 * and can fail at the end; the sink takes short writes and can fail, stall or refuse a flush.
 * run() joins them with EchoHandler and returns the text written and the error, if any, while the
 * tests on large and streamed results call run_with_io directly. Where a Log is attached, it
 * records the order of the steps.
 */
#include "valmora/rpc_server/adapters/stdio_rpc_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace valmora::rpc_server::adapters {
namespace {

using domain::RpcRequest;
using domain::RpcResponse;
using json::JsonValue;

using Log = std::vector<std::string>;

// Hands out `data` at most `chunk` bytes per read, then fails with `error`
// if one is given, else reports the end.
struct MemorySource {
  explicit MemorySource(std::string bytes, std::size_t chunk_size = 8192,
                        std::optional<ProcessError> failure = std::nullopt)
      : data(std::move(bytes)), chunk(chunk_size), error(std::move(failure)) {}

  std::string data;
  // A small chunk makes one line arrive over several reads.
  std::size_t chunk;
  std::optional<ProcessError> error;
  // Not owned; null means that nothing is recorded.
  Log* log = nullptr;
  std::size_t position = 0;

  Result<std::size_t, ProcessError> read(std::span<char> buffer) {
    if (log != nullptr) log->push_back("read");
    // The failure comes only after all bytes were handed out, so the loop has seen the whole input
    // before it. With an error set, the end of input is not reported at all.
    if (position == data.size() && error) return fail(*error);
    // The smallest of the chunk, the room in the buffer and what is left. When nothing is left
    // this is 0, which is how the end is reported.
    const std::size_t count = std::min({chunk, buffer.size(), data.size() - position});
    std::memcpy(buffer.data(), data.data() + position, count);
    position += count;
    return count;
  }
};

// Takes at most `chunk` bytes per write; after `capacity` bytes it fails with
// `error`, or takes nothing when no error is given.
struct MemorySink {
  explicit MemorySink(std::string* output = nullptr, std::size_t chunk_size = 1 << 20,
                      std::size_t capacity_bytes = std::string::npos,
                      std::optional<ProcessError> failure = std::nullopt,
                      std::optional<ProcessError> flush_failure = std::nullopt)
      : written(output),
        chunk(chunk_size),
        capacity(capacity_bytes),
        error(std::move(failure)),
        flush_error(std::move(flush_failure)) {}

  // Borrowed from the caller, so the text can still be read after the loop is done with the sink.
  // It must be set before the first write.
  std::string* written;
  std::size_t chunk;
  // The limit counts all bytes in the string since the start, not those of one write; npos means
  // no limit.
  std::size_t capacity;
  std::optional<ProcessError> error;
  std::optional<ProcessError> flush_error;
  Log* log = nullptr;

  Result<std::size_t, ProcessError> write(std::span<const char> bytes) {
    if (log != nullptr) log->push_back("write");
    // A write that crosses the limit is still taken up to it; only the next one fails or takes
    // nothing.
    if (written->size() >= capacity) {
      if (error) return fail(*error);
      // Taking nothing without an error must not make the loop try forever; it has to end with an
      // error of its own.
      return std::size_t{0};
    }
    const std::size_t count = std::min({chunk, bytes.size(), capacity - written->size()});
    written->append(bytes.data(), count);
    return count;
  }
  Result<void, ProcessError> flush() {
    if (log != nullptr) log->push_back("flush");
    // The bytes are already in the string when the flush fails, so the answer shows in the output
    // even though the loop ends.
    if (flush_error) return fail(*flush_error);
    return {};
  }
};

// Answers with the method as the result, so each output line shows which
// request it belongs to.
struct EchoHandler {
  Log* log = nullptr;
  // The id is moved out while the method is copied into the result.
  RpcResponse handle_request(RpcRequest request) const {
    if (log != nullptr) log->push_back("handle " + request.method);
    return RpcResponse{std::move(request.id), JsonValue(request.method), {}};
  }
};

// The two types for file descriptors are checked beside the ones held in memory, so what the tests
// show about the loop rests on the same interface that the real streams meet.
static_assert(ports::RpcRequestHandler<EchoHandler>);
static_assert(ByteSource<MemorySource>);
static_assert(ByteSink<MemorySink>);
static_assert(ByteSource<FdSource>);
static_assert(ByteSink<FdSink>);

// Output is compared byte for byte, so the order of the members matters. The method is inserted
// without escaping and must not need any.
std::string answer(int id, std::string_view method) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"result":")" + std::string(method) +
         "\"}\n";
}

// A line that cannot be parsed has no known id, so the answer carries null. -32700 is the JSON-RPC
// code for a parse error.
const std::string kParseError =
    std::string(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})") +
    "\n";

struct Outcome {
  std::string output;
  std::optional<ProcessError> error;
};

// Runs the loop to its end or first failure. The sink passed in serves as a template: its limits
// and errors are kept, while its target and log are replaced, so one table entry can be used
// without an output string of its own.
Outcome run(MemorySource source, MemorySink sink_template = MemorySink(), Log* log = nullptr) {
  std::string output;
  MemorySink sink = sink_template;
  sink.written = &output;
  sink.log = log;
  source.log = log;
  auto result = run_with_io(EchoHandler{log}, std::move(source), sink);
  return Outcome{output, result ? std::nullopt : std::optional<ProcessError>(result.error())};
}

// Bytes that are not UTF-8 end the loop with this error, whereas valid text that is not JSON gets
// an answer and the loop goes on.
const ProcessError kInvalidUtf8{"stream did not contain valid UTF-8", std::nullopt};

struct LoopCase {
  std::string_view name;
  std::string input;
  std::string output;
  std::optional<ProcessError> error;
};

// Requests are written in the short array form, the id first and then the method.
std::vector<LoopCase> loop_cases() {
  // Only a line feed ends a line, so two arrays around a lone carriage return are one line and
  // give one parse error. A form feed counts as blank when a line holds nothing else, but JSON
  // does not allow it before a value. UTF-8 is checked before blankness, so a bad byte among
  // spaces still ends the loop; answers already given remain, and the lines after it get none.
  return {
      {"empty input", "", "", std::nullopt},
      {"blank lines only", "\n\n   \n\t \t\n\xC2\xA0\n\r\n\r\n\xE3\x80\x80\x0B\x0C", "",
       std::nullopt},
      {"line feed ends a line", "[1,\"a\"]\n", answer(1, "a"), std::nullopt},
      {"carriage return before the line feed", "[1,\"a\"]\r\n[2,\"b\"]\r\n",
       answer(1, "a") + answer(2, "b"), std::nullopt},
      {"last line without a line feed", "[1,\"a\"]\n[2,\"b\"]", answer(1, "a") + answer(2, "b"),
       std::nullopt},
      {"last line ending in a carriage return", "[2,\"b\"]\r", answer(2, "b"), std::nullopt},
      {"lone carriage return stays in the line", "[1,\"a\"]\r[2,\"b\"]\n", kParseError,
       std::nullopt},
      {"leading spaces", "   [1,\"a\"]\n", answer(1, "a"), std::nullopt},
      {"leading form feed", "\f[1,\"a\"]\n", kParseError, std::nullopt},
      {"leading no-break space", "\xC2\xA0[1,\"a\"]\n", kParseError, std::nullopt},
      {"nul byte is not blank", std::string("\0\n", 2), kParseError, std::nullopt},
      {"plain text, then a request", "hello\n[3,\"c\"]\n", kParseError + answer(3, "c"),
       std::nullopt},
      {"three requests in order", "[1,\"a\"]\n\n[2,\"b\"]\n[3,\"c\"]\n",
       answer(1, "a") + answer(2, "b") + answer(3, "c"), std::nullopt},
      {"invalid UTF-8 after valid lines", "[1,\"a\"]\nx\n[3,\"\xFF\"]\n[4,\"d\"]\n",
       answer(1, "a") + kParseError, kInvalidUtf8},
      {"invalid UTF-8 in a line of spaces", "[1,\"a\"]\n \xFF \n", answer(1, "a"), kInvalidUtf8},
      {"invalid UTF-8 in the last line", "[1,\"a\"]\n\xC3", answer(1, "a"), kInvalidUtf8},
      {"surrogate encoded in UTF-8", "\xED\xA0\x80\n", "", kInvalidUtf8},
  };
}

TEST(StdioRpcServerTest, AnswersEachNonBlankLineInOrder) {
  // Reads of one byte make every line arrive in pieces.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{8192}}) {
    for (const LoopCase& c : loop_cases()) {
      const Outcome outcome = run(MemorySource(c.input, chunk));
      EXPECT_EQ(outcome.output, c.output) << c.name << ", chunk " << chunk;
      EXPECT_EQ(outcome.error, c.error) << c.name << ", chunk " << chunk;
    }
  }
}

TEST(StdioRpcServerTest, FlushesEachAnswerBeforeReadingOn) {
  Log log;
  // Each request line is 8 bytes long with its line feed, so a chunk of 8 delivers exactly one
  // line per read.
  const Outcome outcome = run(MemorySource("[1,\"a\"]\n[2,\"b\"]\n", 8), MemorySink(), &log);
  EXPECT_EQ(outcome.output, answer(1, "a") + answer(2, "b"));
  // A client that waits for its answer before sending the next request would hang if the flush
  // came after the next read. The last read is the one that finds the end.
  EXPECT_EQ(log, (Log{"read", "handle a", "write", "flush", "read", "handle b", "write", "flush",
                      "read"}));
}

TEST(StdioRpcServerTest, AnswersLinesWaitingTogetherOneByOne) {
  Log log;
  const Outcome outcome =
      run(MemorySource{"[1,\"a\"]\n[2,\"b\"]\n[3,\"c\"]\n"}, MemorySink(), &log);
  EXPECT_EQ(outcome.output, answer(1, "a") + answer(2, "b") + answer(3, "c"));
  // One read brings all three lines, and no other read follows until they are answered. Each
  // answer still gets its own write and flush.
  EXPECT_EQ(log, (Log{"read", "handle a", "write", "flush", "handle b", "write", "flush",
                      "handle c", "write", "flush", "read"}));
}

TEST(StdioRpcServerTest, WritesAnswersInFullAcrossShortWrites) {
  // An answer here is 38 bytes long, so at 3 bytes a time it takes 13 writes, and each must go on
  // where the last one stopped.
  const Outcome outcome = run(MemorySource{"[1,\"a\"]\n[2,\"b\"]\n"}, MemorySink(nullptr, 3));
  EXPECT_EQ(outcome.output, answer(1, "a") + answer(2, "b"));
  EXPECT_EQ(outcome.error, std::nullopt);
}

// Answers with a pre-encoded string result of a given size, id included.
struct EncodedResultHandler {
  std::size_t size;
  RpcResponse handle_request(RpcRequest request) const {
    return RpcResponse{
        std::move(request.id), domain::EncodedJson{'"' + std::string(size, 'x') + '"'}, {}};
  }
};

// Pre-encoded results of any size, small or beyond a streamed piece, leave
// as the line that encoding the whole response gives.
TEST(StdioRpcServerTest, WritesLargeEncodedResultsAsTheSameLine) {
  // The two quotes add 2 bytes, so the sizes give results of 12 bytes, one byte less than a piece,
  // exactly one piece, and well over one.
  for (const std::size_t size :
       {std::size_t{10}, kAnswerPieceSize - 3, kAnswerPieceSize - 2, kAnswerPieceSize + 1000}) {
    std::string output;
    MemorySink sink(&output, 4093);
    const EncodedResultHandler handler{size};
    auto result =
        run_with_io(handler, MemorySource{"[1,\"a\"]\n[\"two\",\"b\"]\n"}, std::move(sink));
    ASSERT_TRUE(result) << size;
    std::string expected;
    // A number and a string as ids check both forms inside the envelope.
    for (const JsonValue& id : {JsonValue(1), JsonValue("two")}) {
      expected += domain::encode_rpc_response(
          RpcResponse{id, domain::EncodedJson{'"' + std::string(size, 'x') + '"'}, {}});
      expected += '\n';
    }
    EXPECT_EQ(output, expected) << size;
  }
}

// Answers with a streamed array of `count` numbers, written piece by piece.
struct StreamedResultHandler {
  std::size_t count;
  RpcResponse handle_request(RpcRequest request) const {
    // The function stored in the response takes its own copy of the count, so it does not depend
    // on the handler when it runs later.
    const std::size_t n = count;
    return RpcResponse{std::move(request.id),
                       domain::StreamedJson{[n](json::JsonTextAppender& out) {
                         out.raw("[");
                         for (std::size_t i = 0; i < n; ++i) {
                           // The comma goes before each number but the first, so a count of 0
                           // gives [] and 3 gives [0,1,2].
                           if (i > 0) out.raw(",");
                           out.integer(i);
                         }
                         out.raw("]");
                       }},
                       {}};
  }
};

// A streamed result leaves in pieces as it is made; the line must be the one
// its whole text would give, whether it fits one piece or takes many. An
// answer that fits one piece leaves in one write, envelope included.
TEST(StdioRpcServerTest, WritesStreamedResultsAsTheSameLine) {
  // The last count makes a result of 1,288,891 bytes: 1,088,890 digits, 199,999 commas and 2
  // brackets.
  for (const std::size_t count : {std::size_t{0}, std::size_t{3}, std::size_t{200'000}}) {
    std::string output;
    Log log;
    MemorySink sink(&output, 4093);
    sink.log = &log;
    const StreamedResultHandler handler{count};
    auto result =
        run_with_io(handler, MemorySource{"[1,\"a\"]\n[\"two\",\"b\"]\n"}, std::move(sink));
    ASSERT_TRUE(result) << count;
    if (count < 1000) {
      // Two requests, each with one write and one flush, so the envelope and the result left
      // together.
      EXPECT_EQ(log, (Log{"write", "flush", "write", "flush"})) << count;
    } else {
      EXPECT_GT(log.size(), 4u) << count;
    }
    std::string expected;
    for (const JsonValue& id : {JsonValue(1), JsonValue("two")}) {
      // The handler is called again for the expected text, because encoding the whole response at
      // once must give the same line as streaming it.
      expected +=
          domain::encode_rpc_response(handler.handle_request(RpcRequest{id, "a", std::nullopt}));
      expected += '\n';
    }
    EXPECT_EQ(output, expected) << count;
  }
}

// A write that fails in the middle of a streamed result ends the loop with
// that failure, and nothing more is written.
TEST(StdioRpcServerTest, StopsAtAFailureInsideAStreamedResult) {
  const ProcessError broken_pipe{"Broken pipe (os error 32)", std::nullopt};
  std::string output;
  const StreamedResultHandler handler{200'000};
  // The limit of 300'000 bytes lies inside the first result, which is more than four times as
  // long, so the second request must not add anything.
  auto result = run_with_io(handler, MemorySource{"[1,\"a\"]\n[2,\"b\"]\n"},
                            MemorySink(&output, 4093, 300'000, broken_pipe));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), broken_pipe);
  // The sink fills up to its limit before it fails, so the length shows that writing went on to
  // that point and the partial line was left as it was.
  EXPECT_EQ(output.size(), 300'000u);
}

// A failure in reading, writing or flushing ends the loop and is returned as it is, and what was
// written before it stays.
TEST(StdioRpcServerTest, StopsAtTheFirstStreamFailure) {
  const ProcessError broken_pipe{"Broken pipe (os error 32)", std::nullopt};
  const ProcessError io_error{"Input/output error (os error 5)", std::nullopt};
  const std::string first = answer(1, "a");
  struct Case {
    std::string_view name;
    MemorySource source;
    MemorySink sink;
    std::string output;
    ProcessError error;
  };
  const std::string two = "[1,\"a\"]\n[2,\"b\"]\n";
  // The unfinished "[2," is dropped when the read fails, not answered as a parse error. A limit of
  // 5 bytes past the first answer leaves exactly 5 bytes of the second. A sink that takes nothing
  // gives no error of its own, so the loop supplies one. With a failing flush, the first answer is
  // complete but the second request is not handled.
  const std::vector<Case> cases = {
      {"read fails after a line", MemorySource("[1,\"a\"]\n[2,", 8192, io_error), MemorySink(),
       first, io_error},
      {"write fails", MemorySource(two), MemorySink(nullptr, 3, first.size() + 5, broken_pipe),
       first + answer(2, "b").substr(0, 5), broken_pipe},
      {"write takes nothing", MemorySource(two), MemorySink(nullptr, 1 << 20, first.size()), first,
       ProcessError{"failed to write whole buffer", std::nullopt}},
      {"flush fails", MemorySource(two),
       MemorySink(nullptr, 1 << 20, std::string::npos, std::nullopt, broken_pipe), first,
       broken_pipe},
  };
  for (const Case& c : cases) {
    // Source and sink are passed by value, so the table entries stay as they were.
    const Outcome outcome = run(c.source, c.sink);
    EXPECT_EQ(outcome.output, c.output) << c.name;
    EXPECT_EQ(outcome.error, c.error) << c.name;
  }
}

// Produces one request line of `size` bytes, the bulk of it inside a member
// that the request does not have, without holding the line itself.
struct LongLineSource {
  // The line starts with head, goes on with filler bytes of 'a' and ends with tail, which may also
  // hold further lines.
  std::string head;
  std::size_t filler;
  std::string tail;
  std::size_t position = 0;

  Result<std::size_t, ProcessError> read(std::span<char> buffer) {
    std::size_t count = 0;
    // Fills the buffer until it is full or the three parts are used up; after that the count stays
    // 0, which reports the end.
    while (count < buffer.size() && position < head.size() + filler + tail.size()) {
      char byte = 'a';
      if (position < head.size()) {
        byte = head[position];
      } else if (position >= head.size() + filler) {
        // The index is taken from the start of tail, so the first byte after the filler is
        // tail[0].
        byte = tail[position - head.size() - filler];
      }
      buffer[count++] = byte;
      ++position;
    }
    return count;
  }
};

// The long line must be read whole and its unknown member x passed over. The short request behind
// it shows that the loop finds the start of the next line afterwards.
TEST(StdioRpcServerTest, AnswersALineOfOneHundredMegabytes) {
  std::string output;
  auto result = run_with_io(
      EchoHandler{},
      LongLineSource{R"({"id":9,"method":"big","x":")", 100'000'000, "\"}\n[2,\"b\"]\n"},
      MemorySink(&output));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(output, answer(9, "big") + answer(2, "b"));
}

}  // namespace
}  // namespace valmora::rpc_server::adapters
