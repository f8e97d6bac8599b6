#include <vantor/loop/event_loop.hpp>

#include <execinfo.h>
#include <unistd.h>
#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include <vantor/loop/frame_writer.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/term/colour_query.hpp>
#include <vantor/term/reader.hpp>
#include <vantor/term/signals.hpp>
#include <vantor/term/terminal.hpp>

namespace vantor::loop {

namespace {

using Clock = FramePacer::Clock;

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kEnterAltScreen = "\x1b[?1049h\x1b[2J\x1b[H";
constexpr std::string_view kLeaveAltScreen = "\x1b[?1049l";
constexpr std::size_t kReadSize = 256;
constexpr auto kReaderGrace = std::chrono::milliseconds(500);
// How long the first frame may wait for the Init effect. Drawing it before
// the alternate screen is entered would leave it (and any scrolling it
// caused) on the user's normal screen. The switch itself takes microseconds;
// the limit is generous so a loaded machine still makes it, and bounds only
// how long a slow Init effect keeps the screen empty.
constexpr auto kFirstFrameHold = std::chrono::seconds(1);

// Messages the loop posts to itself; they never reach Update.
struct LoopError {
  std::string text;
};
struct EffectFault {
  std::string text;
};

// The loop's inbox. Shared with every thread that posts, so an effect that
// finishes after the run has ended posts into a queue nobody reads.
class Queue {
 public:
  void post(Message message) {
    {
      const std::lock_guard lock(mutex_);
      items_.push_back(std::move(message));
    }
    ready_.notify_one();
  }
  // The next message; waits without a time limit, or until `deadline` when
  // one is given (nullopt when it passes first).
  std::optional<Message> take(std::optional<Clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    const auto hasItems = [this] { return !items_.empty(); };
    if (deadline) {
      if (!ready_.wait_until(lock, *deadline, hasItems)) {
        return std::nullopt;
      }
    } else {
      ready_.wait(lock, hasItems);
    }
    Message message = std::move(items_.front());
    items_.pop_front();
    return message;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Message> items_;
};

// Posted after the message of an effect asked for at start (Init's, and those
// of the batches it yields), so the loop knows when they have all been handled.
struct InitEffectDone {};

void startEffect(const std::shared_ptr<Queue>& queue, Effect effect, bool announceDone = false) {
  if (!effect) {
    return;
  }
  std::thread([queue, effect = std::move(effect), announceDone] {
    try {
      Message message = effect();
      if (!message.empty()) {
        queue->post(std::move(message));
      }
    } catch (const std::exception& fault) {
      queue->post(EffectFault{fault.what()});
    } catch (...) {
      queue->post(EffectFault{"unknown exception"});
    }
    if (announceDone) {
      queue->post(InitEffectDone{});
    }
  }).detach();
}

// The input thread's state; the thread holds it too, so the loop may stop
// waiting for a reader that does not finish in time.
struct Reader {
  explicit Reader(term::CancelReader cancelReader) : reader(std::move(cancelReader)) {}
  term::CancelReader reader;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
};

void readInput(const std::shared_ptr<Reader>& reader, const std::shared_ptr<Queue>& queue) {
  std::array<char, kReadSize> buffer{};
  for (bool reading = true; reading;) {
    const term::CancelReader::Result result = reader->reader.read(buffer);
    switch (result.status) {
      case term::CancelReader::Status::data: {
        DecodeResult decoded = decodeInput(std::string_view(buffer.data(), result.count));
        if (decoded.invalidUtf8) {
          queue->post(LoopError{"could not decode rune"});
          reading = false;
          break;
        }
        for (MouseEvent& event : decoded.mouse) {
          queue->post(std::move(event));
        }
        for (KeyEvent& key : decoded.keys) {
          queue->post(std::move(key));
        }
        break;
      }
      case term::CancelReader::Status::failed:
        queue->post(LoopError{result.error.message.empty() ? "unknown error" : result.error.message});
        reading = false;
        break;
      case term::CancelReader::Status::endOfInput:  // no error: no more keys
      case term::CancelReader::Status::cancelled:
        reading = false;
        break;
    }
  }
  {
    const std::lock_guard lock(reader->mutex);
    reader->done = true;
  }
  reader->finished.notify_all();
}

void watchSignals(term::SignalPipe& signals, const std::shared_ptr<Queue>& queue, int outputFd,
                  bool outputIsTerminal) {
  while (const std::optional<term::Signal> signal = signals.wait()) {
    switch (*signal) {
      case term::Signal::interrupt:
      case term::Signal::terminate:
        queue->post(QuitMessage{});
        break;
      case term::Signal::windowChange: {
        if (!outputIsTerminal) {
          break;
        }
        term::Error error;
        if (const std::optional<term::Size> size = term::size(outputFd, &error)) {
          queue->post(WindowSizeEvent{size->columns, size->rows});
        } else {
          // term's text already says what was being read and why it failed.
          queue->post(LoopError{error ? error.message : std::string("the terminal size cannot be read")});
        }
        break;
      }
    }
  }
}

}  // namespace

struct EventLoop::State {
  Erased model;
  Options options;
};

EventLoop::EventLoop(Erased model, Options options)
    : state_(std::make_unique<State>(State{std::move(model), options})) {
  if (options.outputFd == 1) {
    term::standardOutputColours().enableCaching();
  }
}

EventLoop::~EventLoop() = default;

RunResult EventLoop::run() {
  Erased& model = state_->model;
  const Options& options = state_->options;
  const int out = options.outputFd;

  term::Error error;
  term::Input input = options.inputFd >= 0 ? term::Input::borrow(options.inputFd) : term::Input::open(error);
  if (error) {
    return {error.message};
  }
  const bool inputIsTerminal = term::isTerminal(input.fd());
  std::optional<term::RawMode> rawMode =
      inputIsTerminal ? term::RawMode::enable(input.fd(), error) : std::nullopt;
  if (inputIsTerminal && !rawMode) {
    return {error.message.empty() ? "unknown error" : error.message};
  }
  const bool outputIsTerminal = term::isTerminal(out);
  auto queue = std::make_shared<Queue>();

  std::optional<term::SignalPipe> signals =
      options.handleSignals ? term::SignalPipe::install(error) : std::nullopt;
  if (options.handleSignals && !signals) {
    return {error.message.empty() ? "unknown error" : error.message};
  }
  std::thread signalThread;
  if (signals) {
    signalThread = std::thread(watchSignals, std::ref(*signals), queue, out, outputIsTerminal);
  }

  FrameWriter writer([out](std::string_view bytes) { term::writeAll(out, bytes); });
  FramePacer pacer(std::chrono::duration_cast<Clock::duration>(options.frameInterval));
  std::optional<std::string> pending;  // a frame held back by the pacer
  bool altScreen = false;

  std::optional<Clock::time_point> firstFrameHold;  // the first frame waits for Init's effects
  int startEffectsRunning = 0;                        // announced effects not yet done

  const auto drawNow = [&](std::string frame) {
    pending.reset();
    if (writer.draw(frame)) {
      pacer.drawn(Clock::now());
    }
  };
  const auto drawPending = [&] {
    std::string frame = std::move(*pending);  // drawNow resets `pending`
    drawNow(std::move(frame));
  };
  const auto releaseFirstFrame = [&] {
    firstFrameHold.reset();
    if (pending) {
      drawPending();
    }
  };
  const auto requestFrame = [&](std::string frame) {
    if (firstFrameHold || !pacer.request(Clock::now())) {
      pending = std::move(frame);
    } else {
      drawNow(std::move(frame));
    }
  };

  std::shared_ptr<Reader> reader;
  std::thread readerThread;
  std::string errorText;
  std::optional<std::string> fault;
  std::array<void*, 64> stack{};
  int stackDepth = 0;

  term::writeAll(out, kHideCursor);
  try {
    Effect initEffect = model.init();
    if (initEffect) {
      firstFrameHold = Clock::now() + kFirstFrameHold;
      startEffectsRunning = 1;
      startEffect(queue, std::move(initEffect), true);
      pending = model.view();
    } else {
      drawNow(model.view());
    }

    std::optional<term::CancelReader> cancelReader = term::CancelReader::create(input.fd(), error);
    if (!cancelReader) {
      errorText = error.message.empty() ? "unknown error" : error.message;
    } else {
      reader = std::make_shared<Reader>(std::move(*cancelReader));
      readerThread = std::thread(readInput, reader, queue);
      if (outputIsTerminal) {
        if (const std::optional<term::Size> size = term::size(out)) {
          queue->post(WindowSizeEvent{size->columns, size->rows});
        }
      }
    }

    while (errorText.empty()) {
      if (firstFrameHold && Clock::now() >= *firstFrameHold) {
        releaseFirstFrame();
      } else if (pending && !firstFrameHold && pacer.due(Clock::now())) {
        drawPending();
      }
      std::optional<Clock::time_point> deadline = firstFrameHold;
      if (!deadline && pending) {
        deadline = pacer.deadline();
      }
      std::optional<Message> message = queue->take(deadline);
      if (!message) {
        continue;  // the held frame is due
      }
      if (message->is<InitEffectDone>()) {
        if (--startEffectsRunning == 0 && firstFrameHold) {
          releaseFirstFrame();
        }
        continue;
      }
      if (message->is<QuitMessage>()) {
        break;
      }
      if (const auto* loopError = message->as<LoopError>()) {
        errorText = loopError->text;
        break;
      }
      if (const auto* effectFault = message->as<EffectFault>()) {
        throw std::runtime_error(effectFault->text);
      }
      if (const auto* batchMessage = message->as<BatchMessage>()) {
        // While the first frame waits, a batch's effects count as asked for
        // at start: Init may well return a batch holding the switch.
        for (const Effect& effect : batchMessage->effects) {
          const bool announce = firstFrameHold.has_value() && static_cast<bool>(effect);
          startEffectsRunning += announce ? 1 : 0;
          startEffect(queue, effect, announce);
        }
        continue;
      }
      if (message->is<EnterAltScreenMessage>() && !altScreen) {
        altScreen = true;
        term::writeAll(out, kEnterAltScreen);
        writer.reset();
      }
      if (const auto* size = message->as<WindowSizeEvent>()) {
        writer.setSize(size->width, size->height);
      }
      startEffect(queue, model.update(*message));
      requestFrame(model.view());
    }
    if (errorText.empty()) {
      drawNow(model.view());
    }
  } catch (const std::exception& caught) {
    fault = caught.what();
    stackDepth = ::backtrace(stack.data(), static_cast<int>(stack.size()));
  } catch (...) {
    fault = "unknown exception";
    stackDepth = ::backtrace(stack.data(), static_cast<int>(stack.size()));
  }

  if (reader) {
    reader->reader.cancel();
    bool done = false;
    {
      std::unique_lock lock(reader->mutex);
      done = reader->finished.wait_for(lock, kReaderGrace, [&] { return reader->done; });
    }
    if (done) {
      readerThread.join();
    } else {
      readerThread.detach();  // it holds what it uses
    }
  }
  if (signals) {
    signals->wake();
    signalThread.join();
    signals.reset();
  }
  term::writeAll(out, kShowCursor);
  if (altScreen) {
    term::writeAll(out, kLeaveAltScreen);
  }
  if (rawMode) {
    rawMode->restore();
  }

  if (fault) {
    term::writeAll(out, "Caught panic:\n\n" + *fault + "\n\nRestoring terminal...\n\n");
    ::backtrace_symbols_fd(stack.data(), stackDepth, STDERR_FILENO);
    return {};
  }
  return {errorText};
}

}  // namespace vantor::loop
