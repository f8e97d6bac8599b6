#pragma once
// A visitor made of lambdas, one per alternative (internal to the loop).

namespace vantor::loop::detail {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace vantor::loop::detail
