// The platform's paste command, run through captureOutput.

#include <vantor/clipboard/clipboard.hpp>

#include <cerrno>
#include <string_view>

#include <vantor/clipboard/capture.hpp>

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
// character: a lead byte whose continuation bytes the cut left out is dropped.
std::size_t completeUtf8Prefix(std::string_view bytes) {
  std::size_t end = bytes.size();
  std::size_t back = 0;
  while (back < 4 && back < end && (static_cast<unsigned char>(bytes[end - 1 - back]) & 0xC0U) == 0x80U)
    ++back;
  if (back == end) return end;
  const auto lead = static_cast<unsigned char>(bytes[end - 1 - back]);
  std::size_t need = 1;
  if ((lead & 0xE0U) == 0xC0U)
    need = 2;
  else if ((lead & 0xF0U) == 0xE0U)
    need = 3;
  else if ((lead & 0xF8U) == 0xF0U)
    need = 4;
  if (need > back + 1) end -= back + 1;
  return end;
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
