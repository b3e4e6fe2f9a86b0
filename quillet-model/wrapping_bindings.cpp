/*
 * Bindings that decorate another binding: WrappingBinding passes each slot straight to the inner
 * binding it owns, while Described replaces the tooltip and Dimmed replaces the dimmed flag and
 * the parameter list. Every other call still goes through inner_. The wrapper owns the inner
 * binding for its whole life, so wrappers can be nested, each layer changing one aspect.
 */
#include "quillet-model/wrapping_bindings.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace quillet {

// ---- WrappingBinding ----

WrappingBinding::WrappingBinding(std::unique_ptr<Binding> inner) : inner_(std::move(inner)) {
    // Every forwarding method dereferences inner_ without a check, so a null binding is refused
    // here rather than at first use.
    if (!inner_) throw std::invalid_argument("a wrapping binding needs a binding to wrap");
}

void WrappingBinding::on_event(const ControlEvent& event, Edit& edit) {
    inner_->on_event(event, edit);
}

ControlState WrappingBinding::display(const Model& model) const {
    return inner_->display(model);
}

std::vector<uint32_t> WrappingBinding::params() const {
    return inner_->params();
}

std::optional<std::string> WrappingBinding::describe(const Model& model) const {
    return inner_->describe(model);
}

Cursor WrappingBinding::cursor(const Model& model) const {
    return inner_->cursor(model);
}

std::optional<std::string> WrappingBinding::attach(const ControlInfo& control,
                                                   std::span<const bridge::ParamSpec> specs) {
    return inner_->attach(control, specs);
}

// ---- Described ----

Described::Described(std::unique_ptr<Binding> inner, std::string text)
    : WrappingBinding(std::move(inner)),
      text_([text = std::move(text)](const Model&) { return std::optional<std::string>(text); }) {}

Described::Described(std::unique_ptr<Binding> inner, TextFn text)
    : WrappingBinding(std::move(inner)), text_(std::move(text)) {}

std::optional<std::string> Described::describe(const Model& model) const {
    // An empty TextFn, or one that returns nullopt, falls back to the wrapped binding's tooltip;
    // the fixed-text constructor's lambda returns its text on every call, so it never falls back.
    if (text_) {
        if (auto text = text_(model)) return text;
    }
    return inner_->describe(model);
}

// ---- Dimmed ----

Dimmed::Dimmed(std::unique_ptr<Binding> inner, std::function<bool(const Model&)> test,
               std::vector<uint32_t> extra_params)
    : WrappingBinding(std::move(inner)),
      test_(std::move(test)),
      extra_params_(std::move(extra_params)) {}

ControlState Dimmed::display(const Model& model) const {
    ControlState s = inner_->display(model);
    // This overwrites whatever dimmed flag the inner binding reported; with no test the result is
    // not dimmed, even when the inner binding set the flag.
    s.dimmed = test_ && test_(model);
    return s;
}

std::vector<uint32_t> Dimmed::params() const {
    std::vector<uint32_t> all = inner_->params();
    // Extras are added after the inner list and only if not already present, e.g. inner {3, 5}
    // with extras {5, 9} gives {3, 5, 9}; duplicates within the inner list itself are kept.
    for (uint32_t p : extra_params_) {
        if (std::find(all.begin(), all.end(), p) == all.end()) all.push_back(p);
    }
    return all;
}

}  // namespace quillet
