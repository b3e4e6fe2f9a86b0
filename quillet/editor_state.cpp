#include "quillet/editor_state.h"

namespace quillet {

EditorState::EditorState(std::unique_ptr<bridge::EngineLink> link,
                         std::span<const bridge::ParamSpec> table, std::string display_name,
                         std::string version)
    : link_(std::move(link)),
      table_(table),
      display_name_(std::move(display_name)),
      version_(std::move(version)) {
    values_.reserve(table.size());
    for (const auto& spec : table) values_.push_back(spec.default_value);
}

std::size_t EditorState::pump() {
    std::size_t drained = 0;
    link_->poll_host([&](uint32_t index, float value) {
        if (index < values_.size()) values_[index] = value;
        ++drained;
    });
    return drained;
}

EditorState::~EditorState() = default;

EditorHandle::EditorHandle(std::unique_ptr<EditorState> state)
    : cell_(std::make_shared<Cell>(Cell{std::move(state)})) {}

void EditorHandle::Borrow::release() noexcept {
    if (cell_ == nullptr) return;
    if (mut_)
        cell_->modifying = false;
    else
        --cell_->readers;
    cell_ = nullptr;
}

std::optional<EditorHandle::Borrow> EditorHandle::try_borrow() const noexcept {
    if (!*this || cell_->modifying) return std::nullopt;
    ++cell_->readers;
    return Borrow(cell_.get(), false);
}

std::optional<EditorHandle::Borrow> EditorHandle::try_borrow_mut() const noexcept {
    if (!*this || cell_->modifying || cell_->readers > 0) return std::nullopt;
    cell_->modifying = true;
    return Borrow(cell_.get(), true);
}

}  // namespace quillet
