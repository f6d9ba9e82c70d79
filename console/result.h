// How operations report their outcome, in the libraries and the programs alike:
// - An operation that can fail or that the user can give up returns an op_result. The
//   type is [[nodiscard]] and converts to no number, so a caller that drops the result
//   or tests it as a truth value does not build.
// - A question about how things stand (is there such a file, is this the defaults
//   report) returns bool.
// - DOS error codes stay in the host layer (platform/dos_*) and the file helpers
//   (console/files): callers above them see an op_result, and where a message names the
//   system's reason, a text or a code kept for that message alone.
#pragma once

enum class [[nodiscard]] op_result : unsigned char {
  op_failed,      // not done; what was there before is as it was
  op_done,
  op_abandoned,   // the user gave it up at a prompt: not done, and not to be retried
};
using enum op_result;
