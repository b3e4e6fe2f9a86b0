#pragma once
// The editor's state root. Created with the plug-in instance and kept for its whole life,
// window or no window; used only on the host's main thread. It holds the editor side of the
// engine link, the product's display name and version, and the editor's copy of every
// parameter value (table values, table order), which the host's changes reach through `pump`.
//
// The state is shared between the shell's CLAP calls and the window callbacks through an
// EditorHandle: a single-threaded shared handle with an in-use flag. An entry point that finds
// the state held skips its work or fails; it never waits.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <span>
#include <vector>

#include "quillet-bridge/engine_link.h"
#include "quillet-bridge/param_spec.h"

namespace quillet {

class EditorState {
public:
    // Values start as the table's defaults.
    EditorState(std::unique_ptr<bridge::EngineLink> link, std::span<const bridge::ParamSpec> table,
                std::string display_name, std::string version);
    virtual ~EditorState();

    EditorState(const EditorState&) = delete;
    EditorState& operator=(const EditorState&) = delete;

    bridge::EngineLink& engine_link() noexcept { return *link_; }
    std::string_view display_name() const noexcept { return display_name_; }
    std::string_view version() const noexcept { return version_; }

    std::span<const bridge::ParamSpec> table() const noexcept { return table_; }
    std::size_t param_count() const noexcept { return values_.size(); }
    // The editor's current value of a parameter (table index below param_count()).
    float value(std::size_t index) const noexcept { return values_[index]; }

    // Takes in the values the host changed since the last pump; returns how many.
    std::size_t pump();

    // Set whenever the editor sends the host something it has not collected yet (a value, a
    // gesture, a full load); taken by the shell when it decides whether to ask for a flush.
    void mark_host_flush_needed() noexcept { host_flush_needed_ = true; }
    bool take_host_flush_needed() noexcept { return std::exchange(host_flush_needed_, false); }

private:
    std::unique_ptr<bridge::EngineLink> link_;
    std::span<const bridge::ParamSpec> table_;
    std::vector<float> values_;
    std::string display_name_;
    std::string version_;
    bool host_flush_needed_ = false;
};

// Main-thread shared handle with an in-use flag. Readers may overlap each other; a modifier
// excludes everyone. Borrowing never waits: it fails when the state is held incompatibly.
class EditorHandle {
    struct Cell {
        std::unique_ptr<EditorState> state;
        int32_t readers = 0;    // shared holds
        bool modifying = false; // exclusive hold
    };

public:
    class Borrow {
    public:
        Borrow(Borrow&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)), mut_(other.mut_) {}
        Borrow& operator=(Borrow&&) = delete;
        ~Borrow() { release(); }
        EditorState& operator*() const noexcept { return *cell_->state; }
        EditorState* operator->() const noexcept { return cell_->state.get(); }

    private:
        friend class EditorHandle;
        Borrow(Cell* cell, bool mut) noexcept : cell_(cell), mut_(mut) {}
        void release() noexcept;
        Cell* cell_;
        bool mut_;
    };

    EditorHandle() = default;
    explicit EditorHandle(std::unique_ptr<EditorState> state);

    explicit operator bool() const noexcept { return cell_ && cell_->state; }
    bool in_use() const noexcept { return cell_ && (cell_->modifying || cell_->readers > 0); }
    bool held_for_modification() const noexcept { return cell_ && cell_->modifying; }

    // A shared hold; none while the state is held for modification.
    std::optional<Borrow> try_borrow() const noexcept;
    // An exclusive hold; none while the state is held at all.
    std::optional<Borrow> try_borrow_mut() const noexcept;

private:
    std::shared_ptr<Cell> cell_;
};

}  // namespace quillet
