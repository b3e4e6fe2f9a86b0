#pragma once
// Asking the user for a line of text outside the editor window, for hosts where the editor
// cannot get the keyboard, and the clipboard a text field pastes from. Both are optional: a
// field without them is edited in place and pastes nothing. Main thread only; a prompter may
// answer from elsewhere through the shared slot, which the field reads only from its poll.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

// Where a prompter leaves its answer.
class PromptSlot {
  public:
    void answer(std::string text);
    void cancel();

  private:
    friend class Prompt;
    std::mutex mutex_;
    enum class State { Pending, Answered, Cancelled } state_ = State::Pending;
    std::string text_;
};

// A question in progress.
class Prompt {
  public:
    enum class Status { Pending, Answered, Cancelled };
    struct Answer {
        Status status = Status::Pending;
        std::string text;  // Answered only
    };

    // `handle` is whatever is asking the user (a dialog process, a window); released with the
    // answer.
    Prompt(std::shared_ptr<PromptSlot> slot, std::shared_ptr<void> handle)
        : slot_(std::move(slot)), handle_(std::move(handle)) {}

    // Takes the answer if one arrived (the slot returns to pending and the handle is released);
    // otherwise says pending.
    Answer answer();

  private:
    std::shared_ptr<PromptSlot> slot_;
    std::shared_ptr<void> handle_;
};

class TextPrompter {
  public:
    virtual ~TextPrompter() = default;
    virtual Prompt ask(std::string_view title, std::string_view initial) = 0;
};

class ClipboardSource {
  public:
    virtual ~ClipboardSource() = default;
    // The clipboard's text, if it holds any.
    virtual std::optional<std::string> text() = 0;
};

}  // namespace quillet
