#pragma once
// A non-owning reference to a callable: the callback type of the engine interface and the link.
// It never allocates, so it is safe to build and call on the audio thread. The referenced
// callable must outlive the call it is passed to.

#include <memory>
#include <type_traits>
#include <utility>

namespace quillet::bridge {

template <class Sig>
class FnRef;

template <class R, class... Args>
class FnRef<R(Args...)> {
  public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FnRef> &&
             std::is_invocable_r_v<R, F&, Args...>) FnRef(F&& f)
    noexcept  // NOLINT: implicit by design, like a function pointer
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* o, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(args)...);
          }) {}

    R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

  private:
    void* object_;
    R (*call_)(void*, Args...);
};

}  // namespace quillet::bridge
