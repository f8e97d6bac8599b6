#pragma once
/// @file
/// Markdown (CommonMark with the table, strike-through, autolink and task-list
/// extensions) rendered for a terminal: text with SGR escape sequences, laid
/// out in blocks with margins and padding to a fixed width. Rendering happens
/// in memory and never touches a terminal; the background question of the
/// "auto" style is answered by the caller.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <vantor/markdown/style.hpp>

namespace vantor::markdown {

/// How Renderer::create() makes a renderer.
struct RendererOptions {
  /// "auto" (dark or light after the background), "dark" or "light".
  std::string style = "auto";
  /// Asked once, when the renderer is made with "auto"; absent counts as dark.
  std::function<bool()> backgroundIsDark;
  /// The layout width every block is measured against.
  int wordWrap = 80;
};

/// A rendering.
struct RenderResult {
  std::string text;   ///< The rendered text (all of it when there is no error).
  std::string error;  ///< empty on success; then `text` is the whole rendering
};

class Renderer;
struct NewRendererResult;
namespace detail {
struct RendererCache;
}

/// Renders markdown for a terminal at a fixed width: see the file's description.
class Renderer {
 public:
  /// A renderer of this style sheet at this width.
  explicit Renderer(MarkdownStyleSheet sheet, int wordWrap = 80);
  /// Fails with "<name>: style not found" for a style name it does not know.
  static NewRendererResult create(const RendererOptions& options);

  /// Renders `markdown`.
  [[nodiscard]] RenderResult render(std::string_view markdown) const;
  [[nodiscard]] const MarkdownStyleSheet& styleSheet() const { return sheet_; }  ///< The style sheet.
  [[nodiscard]] int wordWrap() const { return wordWrap_; }                       ///< The layout width.

 private:
  MarkdownStyleSheet sheet_;
  int wordWrap_;
  /// What every rendering with the sheet works out the same, worked out once
  /// when first needed (and shared by copies, which have the same sheet).
  std::shared_ptr<detail::RendererCache> cache_;
};

/// What Renderer::create() made.
struct NewRendererResult {
  std::optional<Renderer> renderer;  ///< The renderer, unless an error says why not.
  std::string error;  ///< Why no renderer was made ("<name>: style not found"); empty otherwise.
};

/// Blocks leave this many columns to their content at least: a block whose
/// indent and margins would leave less (deep nesting, a narrow wordWrap) is
/// laid out without them, so no line is ever wider than the layout width.
inline constexpr int kMinimumContentWidth = 8;
/// Block quotes, lists and items nest at most this deep (the document
/// counted); deeper ones are laid out as part of the innermost open block, so
/// rendering time stays proportional to the text for any nesting.
inline constexpr int kMaximumDepth = 24;

}  // namespace vantor::markdown
