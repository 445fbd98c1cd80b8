/*
 * Sorts the outcome of a GET into a usable response or a SourceFailure. The order of the checks
 * matters: 404 is singled out before the other client errors, and the status is judged before the
 * body, so a 500 with a broken body is SourceUnavailable, not InvalidResponse.
 */
#include "valmora/web_client/get_json.hpp"

namespace valmora::web_client {

Result<HttpResponse, SourceFailure> judge_answer(GetOutcome&& outcome) {
  if (!outcome) {
    return fail(SourceFailure{SourceFailure::Kind::SourceUnavailable, outcome.error().message()});
  }
  const HttpResponse& response = outcome.value();
  if (response.status == 404) return fail(SourceFailure{SourceFailure::Kind::NotFound, {}});
  if (response.is_client_error() || response.is_server_error()) {
    return fail(
        SourceFailure{SourceFailure::Kind::SourceUnavailable, response.status_error_message()});
  }
  if (response.body_failed) {
    return fail(SourceFailure{SourceFailure::Kind::InvalidResponse, response.body_error_message()});
  }
  // `response` refers into `outcome`, so the move has to come after the last check.
  return std::move(outcome).value();
}

}  // namespace valmora::web_client
