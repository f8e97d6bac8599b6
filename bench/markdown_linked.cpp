// vantor with the markdown library linked and used at start: the two help
// texts are parsed with the GFM extensions and walked before the program runs
// as usual. The report measures its memory next to vantor's while vantor does
// not link cmark-gfm itself, so the figure with the library is known early.

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/cli/command.hpp>

#include "root/root.hpp"

namespace {

// Parses `markdown` as the renderer will and walks every node of it.
std::size_t parseAndWalk(std::string_view markdown) {
  cmark_gfm_core_extensions_ensure_registered();
  cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
  for (const char* name : {"table", "strikethrough", "autolink", "tagfilter", "tasklist"}) {
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
      cmark_parser_attach_syntax_extension(parser, extension);
    }
  }
  cmark_parser_feed(parser, markdown.data(), markdown.size());
  cmark_node* document = cmark_parser_finish(parser);
  std::size_t nodes = 0;
  cmark_iter* iter = cmark_iter_new(document);
  while (cmark_iter_next(iter) != CMARK_EVENT_DONE) ++nodes;
  cmark_iter_free(iter);
  char* text = cmark_render_commonmark(document, CMARK_OPT_DEFAULT, 80);
  std::free(text);  // NOLINT(cppcoreguidelines-no-malloc): cmark's allocation
  cmark_node_free(document);
  cmark_parser_free(parser);
  return nodes;
}

}  // namespace

int main(int argc, char** argv) {
  if (parseAndWalk(vantor::root::LongMD) + parseAndWalk(vantor::root::ExampleMD) == 0) return 1;
  vantor::root::setUpStandardOutput();
  vantor::cli::Command command = vantor::root::NewRootCmd();
  std::vector<std::string> args;
  for (int k = 1; k < argc; ++k) args.emplace_back(argv[k]);
  const int status = vantor::cli::execute(command, args, {std::cout, std::cerr});
  return status == 0 ? 0 : 1;
}
