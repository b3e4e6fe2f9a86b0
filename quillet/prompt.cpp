/*
 * Passes a prompt's answer between threads through PromptSlot: answer and cancel fill it under its
 * mutex, and Prompt::answer takes the result once. It reads the state under the same lock, resets
 * the slot to Pending with empty text, and then drops its handle.
 */
#include "quillet/prompt.h"

namespace quillet {

void PromptSlot::answer(std::string text) {
    std::lock_guard lock(mutex_);
    state_ = State::Answered;
    text_ = std::move(text);
}

void PromptSlot::cancel() {
    std::lock_guard lock(mutex_);
    state_ = State::Cancelled;
    text_.clear();
}

Prompt::Answer Prompt::answer() {
    if (!slot_) return {};
    Answer a;
    {
        std::lock_guard lock(slot_->mutex_);
        switch (slot_->state_) {
            case PromptSlot::State::Pending:
                return {};
            case PromptSlot::State::Answered:
                a = {Status::Answered, std::move(slot_->text_)};
                break;
            case PromptSlot::State::Cancelled:
                a = {Status::Cancelled, {}};
                break;
        }
        // The reset means the same answer is never returned twice.
        slot_->state_ = PromptSlot::State::Pending;
        slot_->text_.clear();
    }
    handle_.reset();
    return a;
}

}  // namespace quillet
