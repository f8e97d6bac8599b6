// The platform's paste command, run through captureOutput.

#include <vantor/clipboard/clipboard.hpp>

#include <cerrno>
#include <string_view>

#include <vantor/clipboard/capture.hpp>
#include <vantor/text/text.hpp>

namespace vantor::clipboard {

namespace {

#ifndef __APPLE__
bool isSet(const std::vector<std::string>& environment, std::string_view name) {
  const auto value = environmentValue(environment, name);
  return value && !value->empty();
}
#endif

std::string describe(const std::string& command, const CaptureResult& r) {
  switch (r.status) {
    case CaptureStatus::exited:
      return command + " exited with status " + std::to_string(r.exitCode);
    case CaptureStatus::notStarted:
      return command + " could not be started (errno " + std::to_string(r.error) + ")";
    case CaptureStatus::signalled:
      return command + " ended by signal " + std::to_string(r.signal);
    case CaptureStatus::timedOut:
      return command + " did not finish in time";
    case CaptureStatus::tooLong:
      return command + " wrote more than the limit";
    case CaptureStatus::failed:
      break;
  }
  return command + ": reading its output failed (errno " + std::to_string(r.error) + ")";
}

// The length of the longest prefix that does not end inside a UTF-8
// character: a character the cut left unfinished is dropped.
std::size_t completeUtf8Prefix(std::string_view bytes) {
  // The last character's lead byte is at most three continuation bytes back.
  std::size_t start = bytes.size();
  for (std::size_t back = 0; back < 4 && start > 0; ++back) {
    --start;
    if ((static_cast<unsigned char>(bytes[start]) & 0xC0U) != 0x80U) break;
  }
  return text::isUnfinishedRune(bytes.substr(start)) ? start : bytes.size();
}

}  // namespace

std::vector<std::vector<std::string>> pasteCommands(
    [[maybe_unused]] const std::vector<std::string>& environment) {
#ifdef __APPLE__
  return {{"pbpaste"}};
#else
  std::vector<std::vector<std::string>> out;
  // Without --no-newline wl-paste adds a line feed the clipboard does not hold.
  if (isSet(environment, "WAYLAND_DISPLAY")) out.push_back({"wl-paste", "--no-newline"});
  if (isSet(environment, "DISPLAY")) {
    out.push_back({"xclip", "-selection", "clipboard", "-o"});
    out.push_back({"xsel", "--clipboard", "--output"});
  }
  return out;
#endif
}

ReadResult readText(const ReadOptions& options) {
  const std::vector<std::string> environment =
      options.environment ? *options.environment : processEnvironment();
  for (const auto& command : pasteCommands(environment)) {
    CaptureResult r = captureOutput(
        command, {.timeLimit = options.timeLimit, .maxBytes = options.maxBytes, .environment = environment});
    // Not installed: the next one may be. Any other failure is the answer.
    if (r.status == CaptureStatus::notStarted && r.error == ENOENT) continue;
    // A clipboard larger than the bound still pastes its beginning, which is
    // all a one-line input keeps; the cut never splits a character.
    if (r.status == CaptureStatus::tooLong) {
      r.output.resize(completeUtf8Prefix(r.output));
      return {.text = std::move(r.output), .failure = {}};
    }
    if (!r.succeeded()) return {.text = std::nullopt, .failure = describe(command.front(), r)};
    return {.text = std::move(r.output), .failure = {}};
  }
  return {.text = std::nullopt, .failure = "no clipboard command found"};
}

}  // namespace vantor::clipboard
